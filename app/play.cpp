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
    CrashReports::Disarm();  // a clean end: no report
    player_.reset();
    recording_.reset();
    world_.reset();
    log::ResetSink();
  }

  World& world() { return *world_; }
  input::InputPlayer* player() { return player_.get(); }
  PlayRecording* recording() { return recording_.get(); }

  /// Everything up to the first frame. Returns an exit code on failure.
  /// `gamePlay`: straight into "GamePlay" (with `level` stored first, when given); else the
  /// first scene of the list.
  /// `record`: the file to record the play into; empty: none.
  std::optional<int> Start(const Settings& s, std::optional<input::InputFile> file, bool gamePlay,
                           std::optional<int> level, uint32_t seed, bool window,
                           std::filesystem::path record = {}) {
    const bool fullGame = !gamePlay;
    log::SetSink([this](std::string_view line) {
      PrintLine(line);
      CrashReports::Log(line);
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
    // The Settings switch "record my plays" records every window play.
    if (record.empty() && window && settings::Current().GetBool(settings::kRecordPlays))
      record = NextRecordingFile(
          RecordingsDir(s),
          fullGame ? "game" : "level" + std::to_string(level.value_or(game::Preferences::Instance().Level())),
          kKeptRecordings);
    if (file && !file->profile.empty()) {
      // A returning player's profile, on disk before anything reads the preferences.
      prefs::Store& store = prefs::Default();
      for (const auto& [key, value] : file->profile) store.SetInt(key, value);
      store.Save();
    }
    RecordingHeader header;
    // What the play starts from: the preferences as they are now (the level is stored below).
    header.profile = ReadProfile(prefs::DataDir() / "prefs.json");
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
    // Every play is recorded in memory, for a crash report; to a file when asked.
    header.fullGame = fullGame;
    if (!fullGame) header.level = level.value_or(game::Preferences::Instance().Level());
    header.dev = s.dev;
    header.seed = seed;
    if (!record.empty()) header.content = ContentChecksum(s.contentDir);
    header.screenWidth = s.windowWidth;
    header.screenHeight = s.windowHeight;
    recording_ = std::make_unique<PlayRecording>(*world_, record, std::move(header));
    CrashReports::Arm(prefs::DataDir(), recording_->Header("", false), recording_->Recorder());
    World* w = world_.get();
    world_->AddHook(Phase::Clips, [w] { CrashReports::MaybeProvoke(w->frameCount()); });
    if (file) player_ = std::make_unique<input::InputPlayer>(*world_, std::move(*file), ui_);
    return std::nullopt;
  }

 private:
  std::unique_ptr<World> world_;
  input::UiBridge ui_;
  std::unique_ptr<PlayRecording> recording_;
  std::unique_ptr<input::InputPlayer> player_;
};

// The level a run's outcome line names: a level run the level its outcome came from, a full
// game the level last in play.
class PlayedLevel {
 public:
  explicit PlayedLevel(bool fullGame) : fullGame_(fullGame) {}
  void AfterFrame(World& world) {
    if (outcomeSeen_ && !fullGame_) return;
    if (auto* lm = world.FindObjectOfType<game::LevelManager>(); lm && lm->curLevel > 0)
      played_ = lm->curLevel;
    outcomeSeen_ = os::Outcome().has_value();
  }
  std::optional<int> Get() const { return played_; }

 private:
  bool fullGame_;
  bool outcomeSeen_ = false;
  std::optional<int> played_;
};

// The input file, and the options the command line leaves to it.
struct Plan {
  std::optional<input::InputFile> file;
  std::optional<int> level;
  std::optional<std::string> expect;
  bool fullGame = false;
  double seconds = 600;
  uint32_t seed = random::kDefaultSeed;
  int screenW = 0, screenH = 0;  // a recording's screen size; 0: the --window size
};

// A recording made with another version or on other content may play out differently: it is
// played only when asked to. Returns an exit code when it is refused.
std::optional<int> CheckRecording(const Plan& plan, const Settings& s, bool ignoreVersion) {
  if (!plan.file) return std::nullopt;
  const std::vector<std::string> why = ReplayMismatch(*plan.file, s.contentDir);
  if (why.empty()) return std::nullopt;
  for (const std::string& line : why) {
    if (ignoreVersion)
      log::Line("replay: " + line + "; playing it anyway");
    else
      PrintError(line);
  }
  if (ignoreVersion) return std::nullopt;
  PrintError("the recording may play out differently here; --ignore-version plays it anyway");
  return kExitBadInput;
}

// The recording a run makes: --record FILE, else one in the player's recordings folder.
std::filesystem::path RecordingFile(const PlayOptions& p, const Plan& plan, const Settings& s) {
  if (!p.record.empty()) return p.record;
  if (!p.recordPlays) return {};
  const std::string what = plan.fullGame ? "game"
                           : plan.level  ? "level" + std::to_string(*plan.level)
                                         : "level";
  return NextRecordingFile(RecordingsDir(s), what, kKeptRecordings);
}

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
  if (f && f->screen) {
    // A recording lays the UI out as the window it was played in.
    plan.screenW = f->screen->x;
    plan.screenH = f->screen->y;
  }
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
    if (auto rc =
            session.Start(s, std::move(plan.file), !plan.fullGame, plan.level, plan.seed, false, record))
      return *rc;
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
    if (auto failed = session.Start(s, std::move(plan.file), gamePlay, plan.level, plan.seed, true, record))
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
    FramePacer pacer;
    PlayedLevel played(!gamePlay);
    World& world = session.world();
    const auto wallStart = std::chrono::steady_clock::now();
    bool faulted = false;
    rc = render_gl::RunWindow(world, options, [&](double) {
      // Fixed frames, as headless; a benchmark times one frame per picture.
      const int due = p.benchmarkFrames > 0 ? 1 : pacer.Due();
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

std::filesystem::path RecordingsDir(const Settings& s) {
  return (s.dataDir.empty() ? prefs::DataDir() : s.dataDir) / "recordings";
}

}  // namespace bw::app
