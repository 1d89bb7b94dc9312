// One run of the game: the world, its input file player, its recording and its log.
#include "app/session.h"

#include <cstdio>

#include "app/commands.h"
#include "app/crash_report.h"
#include "app/version.h"
#include "flow/LevelManager.h"
#include "flow/Preferences.h"
#include "platform/ads/ads.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/stored_controls.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/os/outcome.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

namespace bw::app {

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Session::~Session() {
  log::SetSink(print_);
  CrashReports::Disarm();  // a clean end: no report
  player_.reset();
  recording_.reset();
  world_.reset();
  log::ResetSink();
}

std::optional<int> Session::Start(const Settings& s, SessionStart start) {
  if (start.print) print_ = start.print;
  auto& file = start.file;
  const bool gamePlay = start.gamePlay, window = start.window;
  const std::optional<int> level = start.level;
  const uint32_t seed = start.seed;
  std::filesystem::path record = start.record;
  const bool fullGame = !gamePlay;
  log::SetSink([this, print = print_](std::string_view line) {
    print(line);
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
  if (file) {
    // A played file brings its controls (a recording, the player's): the same keys give the
    // same axes whoever runs it.
    std::string problems;
    for (const std::string& problem : input::UseFileControls(settings::Current(), file->controls))
      problems += (problems.empty() ? "" : "\n") + file->file + ": " + problem;
    if (!problems.empty()) {
      PrintError(problems);
      return kExitBadInput;
    }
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
  header.controls = input::ControlsInForce(settings::Current());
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
  const glm::ivec2 screen = start.screen.value_or(glm::ivec2{s.windowWidth, s.windowHeight});
  ui_ = input::ConnectUi(*world_, screen);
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
  if (!start.contentChecksum.empty())
    header.content = start.contentChecksum;
  else if (!record.empty())
    header.content = ContentChecksum(s.contentDir);
  header.screenWidth = screen.x;
  header.screenHeight = screen.y;
  recording_ = std::make_unique<PlayRecording>(*world_, record, std::move(header));
  CrashReports::Arm(start.reportsDir.empty() ? prefs::DataDir() : start.reportsDir,
                    recording_->Header("", false), recording_->Recorder());
  World* w = world_.get();
  world_->AddHook(Phase::Clips, [w] { CrashReports::MaybeProvoke(w->frameCount()); });
  if (file) player_ = std::make_unique<input::InputPlayer>(*world_, std::move(*file), ui_);
  return std::nullopt;
}

void PlayedLevel::AfterFrame(World& world) {
  if (outcomeSeen_ && !fullGame_) return;
  if (auto* lm = world.FindObjectOfType<game::LevelManager>(); lm && lm->curLevel > 0) played_ = lm->curLevel;
  outcomeSeen_ = os::Outcome().has_value();
}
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

std::filesystem::path RecordingsDir(const Settings& s) {
  return (s.dataDir.empty() ? prefs::DataDir() : s.dataDir) / "recordings";
}

}  // namespace bw::app
