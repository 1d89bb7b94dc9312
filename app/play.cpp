// `beachworks` and `beachworks play`: one run of the game, in a window or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/commands.h"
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

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// One run: the world, its input file player, and the log going to stdout and the player.
// Torn down player first (it unhooks from the world), then the world, so that the scripts'
// last log lines still reach stdout.
class Session {
 public:
  ~Session() {
    log::SetSink(PrintLine);
    player_.reset();
    world_.reset();
    log::ResetSink();
  }

  World& world() { return *world_; }
  input::InputPlayer* player() { return player_.get(); }

  /// Everything up to the first frame. Returns an exit code on failure.
  /// `gamePlay`: straight into "GamePlay" (with `level` stored first, when given); else the
  /// first scene of the list.
  std::optional<int> Start(const Settings& s, std::optional<input::InputFile> file, bool gamePlay,
                           std::optional<int> level, uint32_t seed, bool window) {
    const bool fullGame = !gamePlay;
    log::SetSink([this](std::string_view line) {
      PrintLine(line);
      if (player_) player_->OnLogLine(line);
    });
    log::Line(VersionLine());  // the first line of every log says what built it
    std::string error;
    if (!Publish(s, error)) {
      PrintError(error);
      return kExitBadInput;
    }
    ClearQuit();
    if (!s.dataDir.empty()) prefs::SetDataDirOverride(s.dataDir);
    if (!OpenSettingsStore(s, window, error)) {
      PrintError(error);
      return kExitBadInput;
    }
    if (file && !file->profile.empty()) {
      // A returning player's profile, on disk before anything reads the preferences.
      prefs::Store& store = prefs::Default();
      for (const auto& [key, value] : file->profile) store.SetInt(key, value);
      store.Save();
    }
    if (level) {
      // The level selection's way: set the field, then save.
      auto& progress = game::Preferences::Instance();
      progress._level = *level;
      progress.Save();
    }
    random::Seed(seed);
    os::ClearOutcome();
    world_ = std::make_unique<World>();
    world_->Service<input::InputService>();
    world_->AddHook(Phase::Input, [applied = std::uint64_t{0}]() mutable { ApplyInputSettings(applied); });
    // Downloads may read file:// addresses inside the content folder only.
    net::NetService::Of(*world_).SetFileRoot(s.contentDir);
    if (auto why = ads::AdsService::Of(*world_).Configure(s.ads.empty() ? "fill" : s.ads)) {
      PrintError("--ads: " + *why);
      return kExitBadInput;
    }
    ui_ = input::ConnectUi(*world_, {s.windowWidth, s.windowHeight});
    auto& scenes = world_->Service<scenes::SceneService>();
    if (!scenes.LoadContent(s.contentDir)) {
      PrintError("cannot load the content in " + s.contentDir.string() + " (see the lines above)");
      return kExitBadInput;
    }
    if (auto problem = SceneListProblem(scenes.SceneNames())) {
      PrintError((s.contentDir / "scenes.json").string() + ": " + *problem);
      return kExitBadInput;
    }
    if (fullGame) {
      // The outcome is the level in play's: each new "GamePlay" starts without one.
      World* w = world_.get();
      world_->AddHook(Phase::SceneSwitch, [w] {
        if (w->ActiveScene().name == "GamePlay") os::ClearOutcome();
      });
    }
    if (gamePlay) {
      scenes.LoadScene("GamePlay");
    } else {
      scenes.LoadScene(0);  // the first scene of the list: the consent screen
    }
    if (file) player_ = std::make_unique<input::InputPlayer>(*world_, std::move(*file), ui_);
    return std::nullopt;
  }

 private:
  std::unique_ptr<World> world_;
  input::UiBridge ui_;
  std::unique_ptr<input::InputPlayer> player_;
};

// The input file, and the options the command line leaves to it.
struct Plan {
  std::optional<input::InputFile> file;
  std::optional<int> level;
  std::optional<std::string> expect;
  bool fullGame = false;
  double seconds = 600;
  uint32_t seed = random::kDefaultSeed;
};

std::optional<int> MakePlan(const PlayOptions& p, Plan& plan) {
  if (!p.input.empty()) {
    input::InputFileLoad load = input::LoadInputFile(p.input);
    if (!load.file) {
      for (const auto& e : load.errors) PrintError(e.Text());
      return kExitBadInput;
    }
    plan.file = std::move(load.file);
  }
  const input::InputFile* f = plan.file ? &*plan.file : nullptr;
  plan.fullGame = p.fullGame || (f && f->fullGame);
  if (plan.fullGame && p.level) {
    PrintError("--full-game starts at the first scene; the menu chooses the level (no --level)");
    return kExitBadInput;
  }
  if (!plan.fullGame && p.expect == "running") {
    PrintError("--expect running goes with --full-game");
    return kExitBadInput;
  }
  plan.level = p.level ? p.level : f ? f->level : std::nullopt;
  plan.expect = p.expect ? p.expect : f ? f->expect : std::nullopt;
  if (p.seconds)
    plan.seconds = *p.seconds;
  else if (f && f->seconds)
    plan.seconds = *f->seconds;
  if (p.seed)
    plan.seed = *p.seed;
  else if (f && f->seed)
    plan.seed = *f->seed;
  if (p.screenshot.empty() != !p.screenshotAt.has_value()) {
    PrintError("--screenshot FILE and --at SECONDS go together");
    return kExitBadInput;
  }
  return std::nullopt;
}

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

  input::RunResult result;
  bool shotFailed = false;
  std::string stuck;          // a required wait that gave up
  std::string failedScene;    // a scene that could not be built
  std::optional<int> played;  // the level activation may correct the one asked for
  {
    Session session;
    if (auto rc = session.Start(s, std::move(plan.file), !plan.fullGame, plan.level, plan.seed, false))
      return *rc;
    input::RunLimits limits;
    limits.seconds = plan.seconds;
    // A full game goes on through levels and menus: it ends once its input file has played out.
    if (plan.fullGame) limits.finished = [&] { return session.player() && session.player()->Finished(); };
    bool shot = p.screenshot.empty();
    bool outcomeSeen = false;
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
      // A level run names the level its outcome came from; a full game the level last in play.
      if (!outcomeSeen || plan.fullGame) {
        if (auto* lm = session.world().FindObjectOfType<game::LevelManager>(); lm && lm->curLevel > 0)
          played = lm->curLevel;
        outcomeSeen = os::Outcome().has_value();
      }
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
    } else
      result = input::RunUntilOutcome(session.world(), limits);
    if (!failedScene.empty()) {
      PrintError("the scene \"" + failedScene + "\" cannot be built (its problems are in the lines above)");
      return kExitBadInput;
    }
    if (!shot) {
      PrintError("--at " + text::Str(*p.screenshotAt) + ": the run ended before that time; no screenshot");
      shotFailed = true;
    }
  }
  prefs::FlushDefault();  // a normal end keeps what was set
  settings::FlushCurrent();
  if (!stuck.empty()) {
    PrintError("input: required wait gave up at " + stuck);
    result.outcome = "stuck";
  }
  // A full game asks for no level: only a level asked for can differ from the one played.
  const int shown = played.value_or(plan.level.value_or(game::Preferences::Instance().Level()));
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
  int rc = kExitOk;
  // A player's window: More Games, Rate and the privacy page open in the desktop's browser.
  // Headless runs and tests keep the default, which only records the addresses.
  os::SetUrlOpener(os::UrlOpener::Spawn);
  {
    Session session;
    // `play` without a level plays the stored one, as the gameplay scene does.
    const bool gamePlay = !plan.fullGame && (straightToLevel || plan.level.has_value());
    if (auto failed = session.Start(s, std::move(plan.file), gamePlay, plan.level, plan.seed, true))
      return *failed;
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
    rc = render_gl::RunWindow(session.world(), options, [&](double realDelta) {
      session.world().Step(realDelta);
      game::ShowSceneErrorIfFailed(session.world());
      return !QuitRequested();
    });
  }
  prefs::FlushDefault();
  settings::FlushCurrent();
  return rc;
}

}  // namespace bw::app
