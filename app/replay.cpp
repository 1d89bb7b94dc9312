/*
 * Plays a recording back on a timeline that can be sought. A first scan runs the whole file to
 * learn its length, its lines and its marks; then the world is started again from frame 0 for
 * viewing. A world only steps forward, so seeking back means a restart and a run up to the target.
 * Open comes first, Work then does the scan and the seeks in slices of time, and Step plays single
 * frames. TakeOver ends the replay part for good: the recorded input is dropped and the play goes
 * on live, without seeking.
 */
#include "app/replay.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "flow/Preferences.h"
#include "platform/core/world.h"
#include "platform/input/headless.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/os/outcome.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"
#include "platform/ui/ui.h"
#include "promo/CrossPromo.h"
#include "promo/PromoIcon2.h"
#include "promo/QuilloServerAds.h"

namespace bw::app {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::optional<ReplayMark::Kind> MarkKind(std::string_view line) {
  using Kind = ReplayMark::Kind;
  // Tested before the count, so a briefing that says "2 of 4" is still a handoff.
  if (line.starts_with("Briefing: ")) return Kind::Handoff;
  if (line == "panel pnLevelComplete shown" || line.starts_with("panel pnLevelComplete shown ") ||
      line.starts_with("panel pnGameOver shown"))
    return Kind::Outcome;
  // "heap 2 of 3", "placed 'BasePanel_2', 2 of 4": a number of a number, said by a machine.
  static const std::regex counted(R"(^[A-Za-z]+: .*\b\d+ of \d+\b)");
  // The word and colon in front are required: "Sorter: heap 2 of 3" matches, a bare "heap 2 of 3"
  // does not.
  if (std::regex_search(line.begin(), line.end(), counted)) return Kind::Count;
  return std::nullopt;
}

// These objects outlive a Session within the process. Without the resets a restarted run would
// begin with the state the last one left, and would not repeat it.
void ForgetLastRun(const fs::path& dataDir) {
  prefs::UseDirectory(dataDir);
  game::Preferences::ResetInstanceForTests();
  game::CrossPromo::ResetForTests();
  game::PromoIcon2::ResetForTests();
  game::QuilloServerAds::ResetForTests();
  os::ResetForTests();  // the device: activity indicator, sleep timeout, addresses opened
}

ReplaySession::ReplaySession(Settings settings, input::InputFile file, fs::path scratch,
                             std::function<void(std::string_view)> print)
    : settings_(std::move(settings)),
      file_(std::move(file)),
      scratch_(std::move(scratch)),
      print_(std::move(print)),
      played_(file_.fullGame) {
  // The replay keeps its data in the scratch folder, which Restart empties, so the player's own
  // data folder is not the one played on.
  settings_.dataDir = scratch_;
  // Taken once here, because it reads the whole content folder and Restart runs on every seek
  // back.
  checksum_ = ContentChecksum(settings_.contentDir);
}

ReplaySession::~ReplaySession() {
  // The session goes first, while the preferences and folder it works with still stand; the folder
  // is deleted last, once the preferences no longer point at it.
  session_.reset();
  prefs::ResetDefault();
  game::Preferences::ResetInstanceForTests();
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

// Only prepares the scan; its frames are run by Work. An exit code is returned if the session
// cannot start, otherwise nothing.
std::optional<int> ReplaySession::Open() {
  opened_ = Clock::now();
  scanning_ = true;
  workFrom_ = 0;
  workStart_ = Clock::now();
  return Restart();
}

std::optional<int> ReplaySession::Restart() {
  discard_ = true;  // the old world's last lines were printed when it first ran
  session_.reset();
  discard_ = false;
  std::error_code ec;
  fs::remove_all(scratch_, ec);
  fs::create_directories(scratch_, ec);
  ForgetLastRun(scratch_);
  // Only what belongs to the old world is cleared. The lines, marks, length, print position and
  // target describe the timeline and must survive a restart.
  frame_ = 0;
  lineIndex_ = 0;
  frameTime_ = 0;
  endAt_.reset();
  played_ = PlayedLevel(file_.fullGame);
  session_ = std::make_unique<Session>();
  ++starts_;
  SessionStart start;
  // Copied, not moved, as the next restart needs the file again.
  start.file = file_;
  start.gamePlay = !file_.fullGame;
  start.level = file_.level;
  // A file without a seed gets a fixed one, so that each restart runs alike.
  start.seed = file_.seed.value_or(random::kDefaultSeed);
  start.reportsDir = reportsDir_;
  // The UI is laid out as the window the play was recorded in, whatever the viewer's size.
  start.screen = file_.screen;
  start.contentChecksum = checksum_;  // a take-over's recording names the content
  start.print = [this](std::string_view line) { OnLine(line); };
  if (file_.dev) settings_.dev = true;
  return session_->Start(settings_, std::move(start));
}

void ReplaySession::OnLine(std::string_view line) {
  if (discard_) return;
  // StepOnce counts a frame after stepping, so a line made during the first step belongs to frame
  // 1, and one made while the session starts to frame 0.
  const uint64_t frame = frame_ + (stepping_ ? 1 : 0);
  if (scanning_) {
    lines_.emplace_back(line);
    if (auto kind = MarkKind(line)) marks_.push_back({*kind, frame, std::string(line)});
    return;
  }
  // Past the scan, each line is held against the one the scan stored at the same place; only the
  // first difference is kept.
  if (!diverged_ && lineIndex_ < lines_.size() && lines_[lineIndex_] != line) diverged_ = frame;
  if (lineIndex_ >= lines_.size()) lines_.emplace_back(line);  // live play: lines of its own
  // Lines already shown stay silent when run again: after 50 printed lines, a seek to the start
  // passes indexes 0 to 49 quietly and prints from index 50.
  if (lineIndex_ >= printed_) {
    print_(line);
    printed_ = lineIndex_ + 1;
  }
  ++lineIndex_;
}

void ReplaySession::StepOnce() {
  World& w = world();
  w.Service<input::InputService>().SetFrameDelta(kFrame);
  stepping_ = true;
  w.Step(kFrame);
  stepping_ = false;
  ++frame_;
  // Adds up frame lengths whatever the world's own clock does; ScanEnds relies on that.
  frameTime_ += kFrame;
  played_.AfterFrame(w);
  if (live_ && session_->recording()) session_->recording()->MaybeWrite();
}

bool ReplaySession::ScanEnds() {
  // As a headless run of the file ends (docs/command-line.md).
  if (input::InputPlayer* p = session_->player(); p && !p->Failed().empty()) return true;
  if (auto* scenes = world().FindService<scenes::SceneService>(); scenes && !scenes->LastErrors().empty())
    return true;
  if (QuitRequested()) return true;
  if (file_.frames) return frame_ >= *file_.frames;
  const double now = world().timeDouble();
  const double seconds = file_.seconds.value_or(600);
  const bool done =
      file_.fullGame ? session_->player() && session_->player()->Finished() : os::Outcome().has_value();
  // The scan runs one more second of world time after the outcome: done at 42.0, it ends at 43.0.
  // From then on the limit in seconds no longer decides.
  if (!endAt_ && done) endAt_ = now + 1;
  if (endAt_ ? now >= *endAt_ - 1e-9 : now >= seconds - 1e-9) return true;
  // A bound for a world whose clock stands still or crawls: with the default 600 s, the scan stops
  // after 12000 s worth of frames.
  return frameTime_ >= seconds * 20 - 1e-9;
}

// Runs at least one pass however small the budget. The continue statements jump to the loop's time
// check, so restarts count against the budget too.
std::optional<int> ReplaySession::Work(double budgetSeconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(budgetSeconds);
  do {
    if (scanning_) {
      StepOnce();
      if (ScanEnds()) {
        length_ = frame_;
        scanning_ = false;
        if (auto rc = Restart()) return rc;
        // A seek asked for during the scan begins only now, at frame 0, so its progress and time
        // are counted from here.
        if (target_) workStart_ = Clock::now(), workFrom_ = 0;
      }
      continue;
    }
    if (!target_) return std::nullopt;
    // The target lies behind: start over, and let the next passes step up to it.
    if (*target_ < frame_) {
      if (auto rc = Restart()) return rc;
      continue;
    }
    if (frame_ >= *target_) {
      target_.reset();
      return std::nullopt;
    }
    StepOnce();
  } while (Clock::now() < until);
  // The budget may run out on the very frame that reaches the target, which would otherwise stay
  // set until the next call.
  if (target_ && frame_ >= *target_) target_.reset();
  return std::nullopt;
}

double ReplaySession::Progress() const {
  if (scanning_) {
    // Without a frame count in the file the scan's length is unknown, and progress stays at 0.
    const double total = file_.frames ? static_cast<double>(*file_.frames) : 0;
    return total > 0 ? std::min(1.0, static_cast<double>(frame_) / total) : 0;
  }
  if (!target_ || *target_ <= workFrom_) return 1;
  // A seek from frame 100 to 300 that has reached 150 shows 50 / 200 = 0.25. The inner min keeps
  // the unsigned difference from wrapping below zero.
  return std::clamp(
      static_cast<double>(frame_ - std::min(frame_, workFrom_)) / static_cast<double>(*target_ - workFrom_),
      0.0, 1.0);
}

double ReplaySession::BusySeconds() const {
  return Busy() ? std::chrono::duration<double>(Clock::now() - workStart_).count() : 0;
}

void ReplaySession::Step() {
  // A replay stops at the scanned length; a live play goes on past it.
  if (scanning_ || (!live_ && frame_ >= length_)) return;
  StepOnce();
}

void ReplaySession::SeekTo(uint64_t frame) {
  if (live_) return;
  frame = std::min(frame, length_);
  // A new seek during a running one keeps the start time, so BusySeconds covers the whole wait.
  if (!target_) workStart_ = Clock::now();
  workFrom_ = frame < frame_ ? 0 : frame_;
  target_ = frame;
}

void ReplaySession::TakeOver(const fs::path& record) {
  if (live_ || scanning_) return;
  target_.reset();
  session_->DropPlayer();
  live_ = true;
  // From here the play makes lines of its own: all of them are printed.
  lines_.resize(std::min(lines_.size(), lineIndex_));
  // With the stored lines cut to those this world has made, OnLine has nothing left to compare
  // with. The print position may come down here, if an earlier view had gone further.
  printed_ = lineIndex_;
  // Let go of what the recording held in the next frame's input, where the recorder keeps it
  // (keys and pointers as calls, axes as the values the frame's sources wrote).
  world().Service<input::InputService>().AddSource([this](double) {
    // The source stays registered and is called again; the flag makes the release happen once.
    if (released_) return;
    released_ = true;
    ReleaseHeld();
  });
  char when[32];
  std::snprintf(when, sizeof when, "%.2f", static_cast<double>(frame_) * kFrame);
  // Only the destination and the comment change. The recorder is kept, so what it holds of the
  // replayed frames is written along with the live ones.
  session_->recording()->SetFile(record, "Taken over at " + std::string(when) + " s of a replay of " +
                                             file_.file + "; played live from there.");
}

void ReplaySession::ReleaseHeld() {
  for (int k = 1; k < static_cast<int>(input::Key::Count); ++k)
    if (input::GetKey(static_cast<input::Key>(k))) input::ReleaseKey(static_cast<input::Key>(k));
  for (int b = 1; b <= 2; ++b)
    if (input::GetMouseButton(b)) input::SetMouseButton(b, false);
  // A copy, so that the releases below cannot alter the list being walked; the axis names are
  // gathered first for the same reason.
  std::vector<input::Touch> touches(input::Touches().begin(), input::Touches().end());
  auto* ui = world().FindService<ui::UiSystem>();
  for (const input::Touch& t : touches) {
    if (t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Cancelled) continue;
    input::PointerUp(t.fingerId, t.position);
    // The window's left button is touch 0 and the UI's mouse pointer.
    if (ui) ui->PointerUp(t.fingerId == 0 ? ui::kMousePointer : t.fingerId, t.position);
  }
  std::vector<std::string> axes;
  input::ForEachAxis([&axes](std::string_view name, float value) {
    if (value != 0) axes.emplace_back(name);
  });
  for (const std::string& a : axes) input::SetAxis(a, 0);
  // Goes through the whole file, not just the part played, so a pad whose connect event lies
  // further on is disconnected as well.
  for (const input::InputEvent& e : file_.events) {
    if (const auto* raw = std::get_if<input::RawEvent>(&e.what);
        raw && raw->kind == input::RawEvent::Kind::PadConnect)
      input::DisconnectPad(raw->id);
    if (const auto* pad = std::get_if<input::PadInputEvent>(&e.what);
        pad && pad->kind == input::PadInputEvent::Kind::Connect)
      input::DisconnectPad(pad->pad);
  }
}

std::string ReplaySession::OutcomeLine() const {
  input::RunResult result;
  result.outcome = os::Outcome().value_or("running");
  result.gameTime = session_ ? session_->world().timeDouble() : 0;
  // Counted from Open, so it includes the scan, seeks and pauses.
  result.wallTime = std::chrono::duration<double>(Clock::now() - opened_).count();
  const int asked = file_.level.value_or(game::Preferences::Instance().Level());
  return input::OutcomeLine(result, played_.Get().value_or(asked), asked);
}

}  // namespace bw::app
