// `beachworks` and `beachworks play`: one run of the game, in a window or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/commands.h"
#include "app/crash_report.h"
#include "app/frame_pacer.h"
#include "app/recording.h"
#include "app/session.h"
#include "app/version.h"
#include "flow/LevelManager.h"
#include "flow/Preferences.h"
#include "flow/scene_error_screen.h"
#include "platform/ads/ads.h"
#include "platform/core/random.h"
#include "platform/core/text.h"
#include "platform/core/world.h"
#include "platform/input/headless.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "platform/os/outcome.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

#include "render_gl/window.h"

namespace bw::app {
namespace {

// Pad mappings of the player's own, in SDL's format, beside the settings.
std::string PadMappingFile() { return (settings::ConfigDir() / "gamecontrollerdb.txt").string(); }

}  // namespace

int RunHeadless(Settings s, const PlayOptions& p) {
  Plan plan;
  if (auto rc = MakePlan(p, plan)) return *rc;
  if (!plan.level && !plan.fullGame) {
    PrintError("play --headless needs --level N, a \"level\" member in the input file, or --full-game");
    return kExitBadInput;
  }
  if (plan.file && plan.file->dev) s.dev = true;
  std::string error;
  if (!Resolve(s, error)) {
    PrintError(error);
    return kExitBadInput;
  }
  if (auto rc = CheckRecording(plan, s, p.ignoreVersion)) return *rc;
  if (plan.screenW > 0) {
    s.windowWidth = plan.screenW;
    s.windowHeight = plan.screenH;
  }
  // A recording ends where its play ended: after its frames, not at the outcome.
  const std::optional<uint64_t> frames = plan.file ? plan.file->frames : std::nullopt;
  const std::filesystem::path record = RecordingFile(p, plan, s);

  input::RunResult result;
  bool shotFailed = false;
  std::string stuck;                  // a required wait that gave up
  std::string failedScene;            // a scene that could not be built
  PlayedLevel played(plan.fullGame);  // the level activation may correct the one asked for
  {
    Session session;
    SessionStart start;
    start.file = std::move(plan.file);
    start.gamePlay = !plan.fullGame;
    start.level = plan.level;
    start.seed = plan.seed;
    start.window = false;
    start.record = record;
    if (auto rc = session.Start(s, std::move(start))) return *rc;
    input::RunLimits limits;
    limits.seconds = plan.seconds;
    // A full game goes on through levels and menus: it ends once its input file has played out.
    if (plan.fullGame) limits.finished = [&] { return session.player() && session.player()->Finished(); };
    if (frames) {
      limits.seconds = input::kMaxGameSeconds;
      limits.finished = [] { return false; };
    }
    bool shot = p.screenshot.empty();
    limits.afterFrame = [&] {
      if (session.player() && !session.player()->Failed().empty()) {
        stuck = session.player()->Failed();
        return true;
      }
      // A scene that cannot be built leaves an empty world: nothing would ever happen in it.
      if (auto* scenes = session.world().FindService<scenes::SceneService>();
          scenes && !scenes->LastErrors().empty()) {
        failedScene = session.world().Scenes().empty() ? "?" : session.world().Scenes().back()->name;
        return true;
      }
      played.AfterFrame(session.world());
      if (session.recording()) session.recording()->MaybeWrite();
      if (frames && session.world().frameCount() >= *frames) return true;
      if (!shot && session.world().timeDouble() >= *p.screenshotAt - 1e-9) {
        shot = true;
        shotFailed =
            !render_gl::RenderOffscreenPng(session.world(), s.windowWidth, s.windowHeight, p.screenshot);
      }
      return false;
    };
    if (p.benchmarkFrames > 0) {
      // The window library's headless loop draws and times every frame from the start time.
      render_gl::WindowOptions o;
      o.headless = true;
      o.width = s.windowWidth;
      o.height = s.windowHeight;
      o.benchmarkFrames = p.benchmarkFrames;
      o.benchmarkFrom = p.benchmarkFrom;
      const auto wallStart = std::chrono::steady_clock::now();
      const int rc = render_gl::RunWindow(session.world(), o, [&](double dt) {
        session.world().Step(dt);
        return !QuitRequested() && !limits.afterFrame();
      });
      result.outcome = os::Outcome().value_or("running");
      result.gameTime = session.world().timeDouble();
      result.wallTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      if (rc != 0) shotFailed = true;
    } else {
      try {
        result = input::RunUntilOutcome(session.world(), limits);
      } catch (const std::exception& e) {
        // A fault no script caught: the world is in no state to go on.
        const std::string where = CrashReports::Report(e.what());
        log::Line(where);  // standard error has the line already
        return kExitProblem;
      }
    }
    if (!failedScene.empty()) {
      PrintError("the scene \"" + failedScene + "\" cannot be built (its problems are in the lines above)");
      return kExitBadInput;
    }
    if (!shot) {
      PrintError("--at " + text::Str(*p.screenshotAt) + ": the run ended before that time; no screenshot");
      shotFailed = true;
    }
    if (session.recording() && !session.recording()->Write(result.outcome)) shotFailed = true;
  }
  prefs::FlushDefault();  // a normal end keeps what was set
  settings::FlushCurrent();
  if (!stuck.empty()) {
    PrintError("input: required wait gave up at " + stuck);
    result.outcome = "stuck";
  }
  // A full game asks for no level: only a level asked for can differ from the one played.
  const int shown = played.Get().value_or(plan.level.value_or(game::Preferences::Instance().Level()));
  PrintLine(input::OutcomeLine(result, shown, plan.level.value_or(shown)));
  if (!stuck.empty()) return kExitUnexpectedOutcome;
  // A benchmark ends the run after its frames, outcome or not.
  if (plan.expect && *plan.expect != result.outcome && p.benchmarkFrames == 0) return kExitUnexpectedOutcome;
  return shotFailed ? kExitProblem : kExitOk;
}

int RunWindowMode(Settings s, const PlayOptions& p, bool straightToLevel) {
  Plan plan;
  if (auto rc = MakePlan(p, plan)) return *rc;
  std::string error;
  if (!Resolve(s, error)) {
    PrintError(error);
    return kExitBadInput;
  }
  if (auto rc = CheckRecording(plan, s, p.ignoreVersion)) return *rc;
  if (plan.screenW > 0) {
    s.windowWidth = plan.screenW;
    s.windowHeight = plan.screenH;
    s.windowGiven = true;
  }
  const std::filesystem::path record = RecordingFile(p, plan, s);
  int rc = kExitOk;
  // A player's window: More Games, Rate and the privacy page open in the desktop's browser.
  // Headless runs and tests keep the default, which only records the addresses.
  os::SetUrlOpener(os::UrlOpener::Spawn);
  {
    Session session;
    // `play` without a level plays the stored one, as the gameplay scene does.
    const bool gamePlay = !plan.fullGame && (straightToLevel || plan.level.has_value());
    SessionStart start;
    start.file = std::move(plan.file);
    start.gamePlay = gamePlay;
    start.level = plan.level;
    start.seed = plan.seed;
    start.window = true;
    start.record = record;
    if (auto failed = session.Start(s, std::move(start))) return *failed;
    render_gl::WindowOptions options;
    const settings::Store& store = settings::Current();
    options.width = store.GetInt(settings::kWindowWidth);
    options.height = store.GetInt(settings::kWindowHeight);
    options.fullscreen = store.GetBool(settings::kFullscreen);
    options.vsync = store.GetBool(settings::kVsync);
    options.benchmarkFrames = p.benchmarkFrames;
    options.benchmarkFrom = p.benchmarkFrom;
    options.padMappingFile = PadMappingFile();
    if (!p.screenshot.empty()) {
      options.screenshotPath = p.screenshot;
      options.screenshotAt = *p.screenshotAt;
      options.quitAfterScreenshot = true;  // a screenshot run is for scripts and CI
    }
    FramePacer pacer;
    PlayedLevel played(!gamePlay);
    World& world = session.world();
    const auto wallStart = std::chrono::steady_clock::now();
    bool faulted = false;
    rc = render_gl::RunWindow(world, options, [&](double) {
      // Fixed frames, as headless; a benchmark times one frame per picture.
      const int due = p.benchmarkFrames > 0 ? 1 : pacer.Due(p.speed);
      for (int i = 0; i < due; ++i) {
        world.Service<input::InputService>().SetFrameDelta(FramePacer::kFrame);
        try {
          world.Step(FramePacer::kFrame);
        } catch (const std::exception& e) {
          // A fault no script caught: the world is in no state to go on.
          const std::string where = CrashReports::Report(e.what());
          log::Line(where);  // standard error has the line already
          render_gl::ShowError("Beachworks: internal error", where);
          faulted = true;
          return false;
        }
        game::ShowSceneErrorIfFailed(world);
        played.AfterFrame(world);
        if (QuitRequested()) return false;
        // A screenshot is of the frame whose time first reaches it: the picture comes next.
        if (!options.screenshotPath.empty() && world.timeDouble() >= options.screenshotAt - 1e-9) break;
      }
      if (session.recording()) session.recording()->MaybeWrite();
      return true;
    });
    if (faulted) return kExitProblem;
    if (!session.recording()->File().empty()) {
      // The window's own outcome line, to hold against a headless replay of the recording.
      input::RunResult result;
      result.outcome = os::Outcome().value_or("running");
      result.gameTime = world.timeDouble();
      result.wallTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      const int shown = played.Get().value_or(plan.level.value_or(game::Preferences::Instance().Level()));
      session.recording()->Write(result.outcome);
      log::Line("record: " + session.recording()->File().string() + ": " +
                std::to_string(session.recording()->Recorder().Frames()) + " frames, " +
                std::to_string(session.recording()->Recorder().Events()) + " events");
      PrintLine(input::OutcomeLine(result, shown, plan.level.value_or(shown)));
    }
  }
  prefs::FlushDefault();
  settings::FlushCurrent();
  return rc;
}

}  // namespace bw::app
