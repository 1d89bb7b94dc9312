// The replay viewer's core on a real recording (level 2 played in a window): seeking back and
// forth, stepping and taking over give the same game, frame for frame, as a straight run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/recording.h"
#include "app/replay.h"
#include "app/session.h"
#include "app/version.h"
#include "platform/core/world.h"
#include "platform/input/headless.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "support/temp_dir.h"

namespace bw::app {
namespace {

const char* const kRecording = BW_SOURCE_DIR "/tests/replays/level2-window.json";

Settings ContentSettings() {
  Settings s;
  s.contentDir = BW_SOURCE_DIR "/content";
  std::string error;
  EXPECT_TRUE(Resolve(s, error)) << error;
  return s;
}

input::InputFile Load(const std::filesystem::path& path) {
  input::InputFileLoad load = input::LoadInputFile(path);
  EXPECT_TRUE(load.file) << (load.errors.empty() ? "" : load.errors[0].Text());
  return load.file ? std::move(*load.file) : input::InputFile{};
}

// Every object's name, activity and pose, in scene order: two worlds that agree on it are
// the same game as far as the eye and the scripts can tell.
std::string Fingerprint(World& world) {
  std::ostringstream out;
  out.precision(9);
  std::vector<const Object*> todo;
  for (const auto& scene : world.Scenes())
    for (const Object* root : scene->roots) todo.push_back(root);
  while (!todo.empty()) {
    const Object* o = todo.back();
    todo.pop_back();
    const glm::vec3 p = o->position();
    const glm::quat q = o->rotation();
    out << o->name() << (o->activeInHierarchy() ? '+' : '-') << p.x << ',' << p.y << ',' << p.z << ',' << q.x
        << ',' << q.y << ',' << q.z << ',' << q.w << ';';
    for (const Object* c : o->children()) todo.push_back(c);
  }
  out << "t=" << world.timeDouble();
  return out.str();
}

// The log of a headless run of the file, as `play --headless --input` makes it.
std::vector<std::string> HeadlessLog(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  test::TempDir data("bw-replay-headless");
  Settings s = ContentSettings();
  s.dataDir = data.Path();
  input::InputFile file = Load(path);
  if (file.screen) {
    s.windowWidth = file.screen->x;
    s.windowHeight = file.screen->y;
  }
  ForgetLastRun(data.Path());  // as a fresh process
  const std::optional<uint64_t> frames = file.frames;
  input::RunLimits limits;
  limits.seconds = file.seconds.value_or(600);
  Session session;
  SessionStart start;
  start.gamePlay = !file.fullGame;
  start.level = file.level;
  start.seed = file.seed.value_or(12345);
  if (file.fullGame) limits.finished = [&] { return session.player()->Finished(); };
  start.file = std::move(file);
  start.print = [&](std::string_view l) { lines.emplace_back(l); };
  EXPECT_FALSE(session.Start(s, std::move(start)));
  if (frames) {
    limits.seconds = input::kMaxGameSeconds;
    limits.finished = [] { return false; };
    limits.afterFrame = [&] { return session.world().frameCount() >= *frames; };
  }
  input::RunUntilOutcome(session.world(), limits);
  return lines;
}

// A replay session with what it prints kept.
struct Viewer {
  explicit Viewer(input::InputFile file)
      : session(ContentSettings(), std::move(file), scratch.Path() / "play",
                [this](std::string_view line) { printed.emplace_back(line); }) {
    EXPECT_FALSE(session.Open());
    Finish();
  }
  void Finish() {
    while (session.Busy()) ASSERT_FALSE(session.Work(1.0));
  }
  void SeekTo(uint64_t frame) {
    session.SeekTo(frame);
    Finish();
    ASSERT_EQ(session.Frame(), frame);
  }
  void StepTo(uint64_t frame) {
    while (session.Frame() < frame) session.Step();
  }
  test::TempDir scratch{"bw-replay"};
  std::vector<std::string> printed;
  ReplaySession session;
};

TEST(ReplaySession, FirstPassFindsTheLengthAndTheMarksOfTheRun) {
  Viewer v(Load(kRecording));
  EXPECT_EQ(v.session.Length(), 2812u);  // the recording's frames
  EXPECT_EQ(v.session.Frame(), 0u);      // and back at its start
  std::vector<std::string> kinds;
  uint64_t last = 0;
  for (const ReplayMark& m : v.session.Marks()) {
    EXPECT_GE(m.frame, last) << m.text;
    last = m.frame;
    kinds.push_back(m.kind == ReplayMark::Kind::Handoff ? "handoff"
                    : m.kind == ReplayMark::Kind::Count ? "count"
                                                        : "outcome");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"handoff", "count", "count", "count", "handoff", "outcome"}));
  EXPECT_EQ(v.session.Marks()[2].text, "Excavator: heap 2 of 3 in 'Level2/Loader/Thrower'");
  // The level-complete panel comes at 44.33 s of game time.
  EXPECT_NEAR(static_cast<double>(v.session.Marks().back().frame) / 60, 44.33, 0.05);
}

TEST(ReplaySession, MarkKindsOfLogLines) {
  using Kind = ReplayMark::Kind;
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
      {"Briefing: Drive the Loader to the destination", Kind::Handoff},
      {"Excavator: heap 1 of 3 in 'Level2/Loader/Thrower'", Kind::Count},
      {"Hook: placed 'WallModule_2', 2 of 6", Kind::Count},
      {"panel pnLevelComplete shown at 44.33", Kind::Outcome},
      {"panel pnGameOver shown at 12.00", Kind::Outcome},
      {"panel pnLevelComplete hidden at 50.00", std::nullopt},
      {"Count: 3", std::nullopt},
      {"level time 0:41.3, a new best", std::nullopt},
  };
  for (const auto& [line, kind] : cases) EXPECT_EQ(MarkKind(line), kind) << line;
}

// One run at a time, as in the game: each viewer ends before the next starts.
TEST(ReplaySession, SeekingBackAndForthPlaysTheSameGameAsAStraightRun) {
  std::string at1500, atEnd;
  std::vector<std::string> log;
  {
    Viewer straight(Load(kRecording));
    straight.StepTo(1500);
    at1500 = Fingerprint(straight.session.world());
    straight.StepTo(straight.session.Length());
    atEnd = Fingerprint(straight.session.world());
    log = straight.printed;
  }
  {
    Viewer seeking(Load(kRecording));
    seeking.SeekTo(2000);  // forward, past the third heap
    seeking.SeekTo(300);   // back: a new start
    seeking.SeekTo(1500);
    EXPECT_EQ(Fingerprint(seeking.session.world()), at1500);
    seeking.SeekTo(900);
    seeking.StepTo(seeking.session.Length());
    EXPECT_EQ(Fingerprint(seeking.session.world()), atEnd);
    EXPECT_FALSE(seeking.session.Diverged());
    // Each line once, in order, however often its frame was played.
    EXPECT_EQ(seeking.printed, log);
  }
  // And the log is a headless run's.
  EXPECT_EQ(log, HeadlessLog(kRecording));
}

// A whole game (menus, a level, a returning player's profile) from an input file that is not a
// recording: its end is where a headless run ends, and seeking about prints that run's log.
TEST(ReplaySession, AWholeGameSeeksAsItPlays) {
  const std::filesystem::path file = BW_SOURCE_DIR "/content/playthroughs/frontend-pause-and-locks.json";
  std::vector<std::string> log;
  {
    Viewer v(Load(file));
    const uint64_t end = v.session.Length();
    v.SeekTo(end);
    v.SeekTo(end / 2);
    v.SeekTo(end);
    EXPECT_FALSE(v.session.Diverged());
    log = v.printed;
  }
  EXPECT_EQ(log, HeadlessLog(file));
}

TEST(ReplaySession, StepRunsExactlyOneFixedFrame) {
  Viewer v(Load(kRecording));
  for (const uint64_t from : {uint64_t{0}, uint64_t{700}, v.session.Length() - 1}) {
    v.SeekTo(from);
    const uint64_t worldFrames = v.session.world().frameCount();
    const double time = v.session.world().timeDouble();
    v.session.Step();
    EXPECT_EQ(v.session.Frame(), from + 1);
    EXPECT_EQ(v.session.world().frameCount(), worldFrames + 1);
    // The world's first frame has no time of its own.
    if (from > 0) {
      EXPECT_NEAR(v.session.world().timeDouble() - time, ReplaySession::kFrame, 1e-9)
          << "from frame " << from;
    }
  }
  EXPECT_TRUE(v.session.AtEnd());
  v.session.Step();  // nothing past the end
  EXPECT_EQ(v.session.Frame(), v.session.Length());
}

TEST(ReplaySession, ATakenOverPlayReplaysItsWholeRun) {
  test::TempDir out("bw-takeover");
  const std::filesystem::path rec = out.Path() / "taken.json";
  std::string end;
  std::vector<std::string> log;
  {
    // 7.6 s in the excavator's stick is held back by the recording: taking over lets it go.
    Viewer live(Load(kRecording));
    live.SeekTo(460);
    ASSERT_NE(input::GetAxis("ExcvatorVer"), 0.0f);
    live.session.TakeOver(rec);
    EXPECT_TRUE(live.session.Live());
    live.session.Step();
    EXPECT_EQ(input::GetAxis("ExcvatorVer"), 0.0f);
    // The player drives on by keys, between frames as the window's keys come.
    for (const auto& [key, frames] :
         std::vector<std::pair<input::Key, int>>{{input::Key::E, 40}, {input::Key::R, 30}}) {
      input::PressKey(key);
      for (int i = 0; i < frames; ++i) live.session.Step();
      input::ReleaseKey(key);
      live.session.Step();
    }
    live.StepTo(900);
    ASSERT_TRUE(live.session.session().recording()->Write("running"));
    end = Fingerprint(live.session.world());
    log = live.printed;
  }
  input::InputFile taken = Load(rec);
  EXPECT_EQ(taken.frames, 900u);
  EXPECT_EQ(taken.content, ContentChecksum(ContentSettings().contentDir));  // checked when it is replayed
  std::ifstream text(rec);
  const std::string json((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"comment\": \"Taken over at 7.67 s of a replay of "), std::string::npos);
  Viewer replay(std::move(taken));
  EXPECT_EQ(replay.session.Length(), 900u);
  replay.StepTo(900);
  EXPECT_EQ(Fingerprint(replay.session.world()), end);
  EXPECT_EQ(replay.printed, log);
}

// The viewer asks before playing a recording of another version or other content; a file
// that names neither (a playthrough) is played as it is.
TEST(ReplaySession, RecordingsOfAnotherVersionOrOtherContentAreTold) {
  const std::filesystem::path content = ContentSettings().contentDir;
  const std::string here = ContentChecksum(content);
  struct Case {
    std::string version, content;
    std::vector<std::string> why;
  };
  const std::vector<Case> cases = {
      {"", "", {}},
      {GameVersion(), here, {}},
      {"0.0.1", here, {"rec.json: recorded with beachworks 0.0.1 (revision abc); this is " + VersionLine()}},
      {GameVersion(),
       "0000000000000000",
       {"rec.json: recorded on other content (checksum 0000000000000000; this content " + here + ")"}},
      {"0.0.1",
       "0000000000000000",
       {"rec.json: recorded with beachworks 0.0.1 (revision abc); this is " + VersionLine(),
        "rec.json: recorded on other content (checksum 0000000000000000; this content " + here + ")"}},
  };
  for (const Case& c : cases) {
    input::InputFile file;
    file.file = "rec.json";
    file.version = c.version;
    file.revision = "abc";
    file.content = c.content;
    EXPECT_EQ(ReplayMismatch(file, content), c.why) << c.version << " " << c.content;
  }
}

}  // namespace
}  // namespace bw::app
