// `beachworks replay FILE`: a recorded play in a window, with play/pause, a step of one frame,
// speeds from 0.25x to 8x, a timeline of the log's marks to seek on, and taking over. The
// window's keys and mouse drive the viewer, never the game, until the player takes over.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/crash_report.h"
#include "app/frame_pacer.h"
#include "app/recording.h"
#include "app/replay.h"
#include "app/session.h"
#include "flow/scene_error_screen.h"
#include "platform/core/world.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/os/outcome.h"
#include "platform/prefs/prefs.h"
#include "platform/settings/settings.h"
#include "render_gl/window.h"

namespace bw::app {
namespace {

namespace fs = std::filesystem;
using render_gl::OverlayItem;
using render_gl::WindowEvent;

// Entries pair by index with kSpeedLabels, and the keys 1 to 6 pick indices 0 to 5. Index 2 is
// normal speed, where Viewer starts, so a change to this list has to carry over to the labels,
// OnKey and speed_.
constexpr std::array<double, 6> kSpeeds = {0.25, 0.5, 1, 2, 4, 8};
constexpr const char* kSpeedLabels[] = {"0.25\u00d7", "0.5\u00d7", "1\u00d7",
                                        "2\u00d7",    "4\u00d7",   "8\u00d7"};
constexpr uint64_t kSeekStep = 300;       // 5 s of frames: the arrow keys
constexpr double kWorkBudget = 0.03;      // s of a picture spent seeking, so the window stays alive
constexpr double kLongWorkBudget = 0.12;  // the same once the progress bar is up
constexpr double kProgressAfter = 0.5;    // s of seeking before the progress bar shows

// Formats a frame count as minutes, seconds and tenths. For example, 3930 frames are 65.5 s, which
// gives 1 minute and a remainder of 5.5, padded to four characters: "1:05.5".
std::string Clock(uint64_t frames) {
  const double s = static_cast<double>(frames) * ReplaySession::kFrame;
  const int minutes = static_cast<int>(s / 60);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%04.1f", minutes, s - minutes * 60.0);
  return text;
}

// Rectangles are x, y, width, height. The left and lower edges count as inside and the far edges
// do not, so two rectangles that touch cannot both claim a point.
bool Inside(glm::vec4 r, glm::vec2 p) {
  return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

glm::vec4 MarkColour(ReplayMark::Kind kind) {
  switch (kind) {
    case ReplayMark::Kind::Handoff:
      return {0.45f, 0.75f, 1.0f, 1};
    case ReplayMark::Kind::Count:
      return {1.0f, 0.8f, 0.3f, 1};
    case ReplayMark::Kind::Outcome:
      // Outcome leaves the switch for the green below, which also gives the function a value to
      // return after the switch.
      break;
  }
  return {0.45f, 0.95f, 0.45f, 1};
}

enum class Control { PlayPause, Step, Speed, TakeOver, PlayAnyway, Cancel };

// Turns window events into play, seek and take-over, and draws the controls. Events mostly set
// state or a seek target; Frame then does the running, one picture at a time. An open prompt comes
// first, then pending work of the session, then live play, then paced playback. Overlay lays out
// the buttons and the timeline, and OnClick tests against that last layout, so drawing and
// clicking agree.
class Viewer {
 public:
  /// `record`: where a take-over records; empty: a new file in `recordings` named by `what`.
  Viewer(ReplaySession& rs, std::vector<std::string> mismatch, fs::path record, fs::path recordings,
         std::string what)
      : rs_(rs),
        prompt_(std::move(mismatch)),
        record_(std::move(record)),
        recordings_(std::move(recordings)),
        what_(std::move(what)) {}

  // True until the take-over, after which input belongs to the game. RunReplay passes this on
  // through the window's captured hook.
  bool Captured() const { return !rs_.Live(); }
  bool Cancelled() const { return cancelled_; }
  std::optional<int> Failed() const { return failed_; }

  // One picture's worth of the play. False ends the window.
  bool Frame() {
    // Checked before anything runs, because both flags can be set by an event between pictures:
    // Cancel in the prompt, or a fault in a single step.
    if (cancelled_ || failed_) return false;
    return Guarded([this] { return Picture(); });
  }

  void OnEvent(const WindowEvent& e) {
    switch (e.kind) {
      case WindowEvent::Kind::KeyDown:
        OnKey(e.key, e.shift);
        break;
      case WindowEvent::Kind::MouseMove:
        mouse_ = e.px;
        // A drag sends a seek for every mouse move. The seek itself runs in Picture, so moves that
        // arrive together don't each replay the recording.
        if (dragging_) SeekTo(TimelineFrame(e.px.x));
        break;
      case WindowEvent::Kind::MouseDown:
        mouse_ = e.px;
        if (e.button == 0) OnClick(e.px);
        break;
      case WindowEvent::Kind::MouseUp:
        dragging_ = false;
        break;
      case WindowEvent::Kind::Wheel:  // nothing in the viewer
        break;
    }
  }

  void Overlay(int w, int h, const render_gl::TextWidth& width, std::vector<OverlayItem>& out) {
    // The list and the measuring function belong to the caller and are kept just for the drawing
    // helpers. They are set anew on each call and must not be used from event handlers.
    out_ = &out;
    width_ = &width;
    // Layout sizes are written for a window 720 high and scaled by this: 1080 gives 1.5. The
    // limits are reached at heights of 504 and 1440.
    k_ = std::clamp(static_cast<float>(h) / 720.0f, 0.7f, 2.0f);
    // Rebuilt with each drawing, so clicks meet the buttons now on show. Once the play is live the
    // list stays empty and no viewer button can be hit.
    buttons_.clear();
    if (rs_.Live()) {
      if (liveNotice_ > 0) {
        // Counted in pictures drawn, not in frames of the play.
        --liveNotice_;
        const std::string text = "You play on; recording into " + record_.string();
        // Bottom centre, between the game's own corners of buttons.
        const float tw = width(text, 16 * k_), x = (static_cast<float>(w) - tw) / 2;
        Panel({x - 10 * k_, 8 * k_, tw + 20 * k_, 32 * k_}, 0.6f);
        Text(text, x, 18 * k_, 16 * k_, {1, 1, 1, 1});
      }
      return;
    }
    Bar(w);
    if (rs_.Busy() && rs_.BusySeconds() > kProgressAfter) Progress(w, h);
    // Drawn last, so the question lies over the bar and its buttons come after the bar's in
    // buttons_.
    if (!prompt_.empty()) Prompt(w, h);
  }

  // At the window's end: a live play's recording written, with the window play's lines.
  void Finish() {
    // Without a take-over there is no recording to write. The pointer below is used without a
    // check, so this test has to come first.
    if (!rs_.Live()) return;
    PlayRecording* rec = rs_.session().recording();
    rec->Write(os::Outcome().value_or("running"));
    PrintLine("record: " + rec->File().string() + ": " + std::to_string(rec->Recorder().Frames()) +
              " frames, " + std::to_string(rec->Recorder().Events()) + " events");
    PrintLine(rs_.OutcomeLine());
  }

 private:
  // Runs one picture's share of the play; false closes the window. The order of the tests matters:
  // an open prompt holds back even the first pass, and pending work finishes before a frame is
  // played or stepped live.
  bool Picture() {
    if (!prompt_.empty()) {
      // Nothing is being played, so the loop rests about a sixtieth of a second instead of
      // spinning. The paused case below does the same.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      return true;
    }
    if (rs_.Busy()) {
      // Once the progress bar shows, fewer pictures and more of the play a picture.
      if ((failed_ = rs_.Work(rs_.BusySeconds() > kProgressAfter ? kLongWorkBudget : kWorkBudget)))
        return false;
      if (!rs_.Busy()) {
        // The wall time spent on the work is not playing time, so pacing begins afresh at the
        // chosen speed.
        pacer_.Restart(Speed());
        NoteEnd();  // a seek to the end
      }
      return true;
    }
    if (rs_.Live()) {
      // A live play runs at normal speed, whatever speed the viewer was set to.
      const int due = pacer_.Due(1);
      for (int i = 0; i < due; ++i) {
        rs_.Step();
        game::ShowSceneErrorIfFailed(rs_.world());
        // Asked after each step, so a quit in the first of several due frames drops the rest of
        // them.
        if (QuitRequested()) return false;
      }
      return true;
    }
    if (!playing_ || rs_.AtEnd()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      return true;
    }
    const int due = pacer_.Due(Speed());
    // At high speed several frames can be due in one picture; testing the end before each step
    // stops the batch at the last recorded frame.
    for (int i = 0; i < due && !rs_.AtEnd(); ++i) rs_.Step();
    // Cleared at the end so that a later seek back stays paused there until the player presses
    // play.
    if (rs_.AtEnd()) playing_ = false;
    NoteEnd();
    return true;
  }

  double Speed() const { return kSpeeds[speed_]; }
  // The frame the viewer is at, or goes to while a seek runs: the keys and the timeline count
  // from it.
  uint64_t Shown() const { return rs_.Target().value_or(rs_.Frame()); }

  // Runs frames of the play: a fault no script caught ends the viewer with a crash report.
  template <class F>
  bool Guarded(F&& run) {
    // Covers both Picture and the single step in Act. An event handler has no result to end the
    // window with, so the code in failed_ does it: the next Frame returns false.
    try {
      return run();
    } catch (const std::exception& e) {
      // A fault no script caught: the world is in no state to go on.
      const std::string where = CrashReports::Report(e.what());
      log::Line(where);
      render_gl::ShowError("Beachworks: internal error", where);
      failed_ = kExitProblem;
      return false;
    }
  }

  // The headless run's last line, once, when the replay first reaches its end.
  void NoteEnd() {
    // endPrinted_ is not reset by a seek back, so reaching the end again prints nothing more.
    if (!rs_.AtEnd() || endPrinted_) return;
    endPrinted_ = true;
    PrintLine(rs_.OutcomeLine());
  }

  void SeekTo(uint64_t frame) { rs_.SeekTo(frame); }

  void OnKey(const std::string& key, bool shift) {
    // While the question is open, only its two answers are taken; the playback keys are swallowed.
    if (!prompt_.empty()) {
      if (key == "Return" || key == "Keypad Enter") Act(Control::PlayAnyway);
      if (key == "Escape") Act(Control::Cancel);
      return;
    }
    if (!rs_.Scanned()) return;  // nothing to seek in yet
    // Shift makes the arrow step 60 frames, 1 s, instead of 5 s.
    const uint64_t f = Shown(), step = shift ? 60 : kSeekStep;
    if (key == "Space") {
      Act(Control::PlayPause);
    } else if (key == ".") {
      Act(Control::Step);
    } else if (key == ",") {
      playing_ = false;
      // One frame back is a new start and a run up to the frame before. The test keeps the
      // unsigned count from wrapping below 0.
      if (f > 0) SeekTo(f - 1);
    } else if (key == "Left") {
      // Compared before subtracting because the counts are unsigned: from frame 200 a step of 300
      // goes to 0.
      SeekTo(f > step ? f - step : 0);
    } else if (key == "Right") {
      // May point past the end; the session limits the target to the recording's length.
      SeekTo(f + step);
    } else if (key == "Home") {
      SeekTo(0);
    } else if (key == "End") {
      SeekTo(rs_.Length());
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '6') {
      // '1' gives index 0 (0.25×) and '6' gives 5 (8×), so the digit range must match the size of
      // kSpeeds.
      SetSpeed(key[0] - '1');
    } else if (key == "-") {
      SetSpeed(std::max(0, speed_ - 1));
    } else if (key == "=" || key == "+") {
      SetSpeed(std::min(static_cast<int>(kSpeeds.size()) - 1, speed_ + 1));
    } else if (key == "[" || key == "]") {
      JumpToMark(key == "]");
    } else if (key == "T") {
      Act(Control::TakeOver);
    }
  }

  // The index is not checked here. Callers keep it within kSpeeds: the digit range, the limits of
  // the minus and plus keys, or a button's own index.
  void SetSpeed(int index) {
    speed_ = index;
    pacer_.Restart(Speed());
  }

  // The comparisons are strict, so a mark at the current frame is passed over and repeated presses
  // move on. With marks at 100, 400 and 900 and the view at 400, forward goes to 900 and back to
  // 100. Forward past the last mark does nothing; back before the first goes to frame 0. Both
  // searches take the first match, which relies on marks being in frame order.
  void JumpToMark(bool next) {
    const auto& marks = rs_.Marks();
    const uint64_t f = Shown();
    if (next) {
      for (const ReplayMark& m : marks)
        if (m.frame > f) return SeekTo(m.frame);
    } else {
      for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (it->frame < f) return SeekTo(it->frame);
      SeekTo(0);
    }
  }

  void Act(Control c, int speed = 0) {
    switch (c) {
      case Control::PlayPause:
        // Only asks for the new start; Picture does the work before it plays frames again.
        if (rs_.AtEnd()) SeekTo(0);  // play again from the start
        playing_ = !playing_ || rs_.AtEnd();
        pacer_.Restart(Speed());
        break;
      case Control::Step:
        playing_ = false;
        // A step during a seek or the first pass would disturb the run under way, so then the
        // button just pauses.
        if (!rs_.Busy())
          Guarded([this] {
            rs_.Step();
            NoteEnd();
            return true;
          });
        break;
      case Control::Speed:
        SetSpeed(speed);
        break;
      case Control::TakeOver:
        // The play goes on from the world on show, so a take-over has to wait until that world has
        // arrived at its frame.
        if (rs_.Busy()) return;
        // A file named by --record is used as it is; otherwise a name is picked now, so a replay
        // merely watched takes none.
        if (record_.empty()) record_ = NextRecordingFile(recordings_, what_, kKeptRecordings);
        rs_.TakeOver(record_);
        PrintLine("replay: taken over at " + Clock(rs_.Frame()) + "; recording into " + record_.string());
        // In pictures: about 4 s at 60 a second.
        liveNotice_ = 240;
        pacer_.Restart(1);
        break;
      case Control::PlayAnyway:
        // The lines --ignore-version writes: the log says what the play was asked to overlook.
        for (const std::string& line : prompt_) PrintLine("replay: " + line + "; playing it anyway");
        prompt_.clear();
        break;
      case Control::Cancel:
        cancelled_ = true;
        break;
    }
  }

  // The bar's buttons stay in buttons_ under the prompt. The comparison lets through only the
  // prompt's two while it is open and only the others when it is not, so a click cannot reach a
  // control behind the question.
  void OnClick(glm::vec2 p) {
    const bool asking = !prompt_.empty();
    for (const auto& b : buttons_)
      if (Inside(b.rect, p) && asking == (b.control == Control::PlayAnyway || b.control == Control::Cancel))
        return Act(b.control, b.speed);
    // Until the first pass ends the length is not known, so a place on the timeline has no frame
    // yet.
    if (!prompt_.empty() || !rs_.Scanned()) return;
    if (Inside(TimelineHitBox(), p)) {
      dragging_ = true;
      SeekTo(TimelineFrame(p.x));
    }
  }

  // Wider than the drawn bar, which is only 8 units high: 10 more above and below and 6 at either
  // end. Clicks beyond an end are clamped by TimelineFrame.
  glm::vec4 TimelineHitBox() const {
    return {timeline_.x - 6 * k_, timeline_.y - 10 * k_, timeline_.z + 12 * k_, timeline_.w + 20 * k_};
  }
  // Maps a window x to the nearest frame. With the bar from 20 to 1260, x = 640 is half way, so a
  // recording of 3600 frames gives 1800. The minimum width of 1 avoids a division by zero before
  // the bar is first laid out.
  uint64_t TimelineFrame(float x) const {
    const double t = std::clamp((x - timeline_.x) / std::max(1.0f, timeline_.z), 0.0f, 1.0f);
    return static_cast<uint64_t>(std::llround(t * static_cast<double>(rs_.Length())));
  }
  // The inverse of TimelineFrame. A length of 0 counts as 1, so an empty recording does not divide
  // by zero.
  float TimelineX(uint64_t frame) const {
    const double len = static_cast<double>(std::max<uint64_t>(rs_.Length(), 1));
    return timeline_.x + static_cast<float>(static_cast<double>(frame) / len) * timeline_.z;
  }

  // ---- drawing ----
  void Rect(glm::vec4 r, glm::vec4 c) { out_->push_back({r, c, "", 0}); }
  // A text item has a rectangle without width or height; a filled rectangle has an empty string.
  // Both share one list, and their order in it is the drawing order.
  void Text(const std::string& t, float x, float y, float size, glm::vec4 c) {
    out_->push_back({{x, y, 0, 0}, c, t, size});
  }
  void Panel(glm::vec4 r, float alpha) { Rect(r, {0.04f, 0.05f, 0.07f, alpha}); }
  // Draws the button and records its rectangle for OnClick in the same call, so what is seen is
  // what can be hit. The highlight for `on` wins over hovering; `speed` matters to Control::Speed
  // alone.
  void Button(glm::vec4 r, const std::string& label, bool on, Control c, int speed = 0) {
    const bool hover = Inside(r, mouse_);
    Rect(r, on      ? glm::vec4{0.95f, 0.65f, 0.2f, 1}
            : hover ? glm::vec4{0.32f, 0.36f, 0.42f, 1}
                    : glm::vec4{0.2f, 0.23f, 0.28f, 1});
    const float size = 16 * k_;
    Text(label, r.x + (r.z - (*width_)(label, size)) / 2, r.y + r.w / 2 - size * 0.33f, size,
         on ? glm::vec4{0.1f, 0.08f, 0.02f, 1} : glm::vec4{1, 1, 1, 1});
    buttons_.push_back({r, c, speed});
  }
  float Label(const std::string& t, float x, float y, glm::vec4 c = {1, 1, 1, 1}) {
    const float size = 16 * k_;
    Text(t, x, y, size, c);
    return (*width_)(t, size);
  }

  // The controls along the bottom: the timeline with its marks over a row of buttons.
  void Bar(int w) {
    const float k = k_, W = static_cast<float>(w);
    const float barH = 96 * k;
    Panel({0, 0, W, barH}, 0.72f);
    // Kept as a member because mouse events between drawings convert positions with it.
    timeline_ = {20 * k, 62 * k, W - 40 * k, 8 * k};
    Rect(timeline_, {0.3f, 0.32f, 0.36f, 1});
    const bool ready = rs_.Scanned();
    if (ready)
      Rect({timeline_.x, timeline_.y, TimelineX(Shown()) - timeline_.x, timeline_.w},
           {0.9f, 0.9f, 0.9f, 0.85f});
    // The marks, and the one the mouse is near (else the one the play last passed).
    const ReplayMark* hovered = nullptr;
    // The reach within which a mark counts as hovered. It shrinks to the distance of each closer
    // mark, so the nearest one wins.
    float best = 8 * k;
    const bool nearBar = Inside(TimelineHitBox(), mouse_);
    for (const ReplayMark& m : rs_.Marks()) {
      const float x = TimelineX(m.frame);
      Rect({x - 1.5f * k, timeline_.y - 6 * k, 3 * k, timeline_.w + 12 * k}, MarkColour(m.kind));
      if (nearBar && std::abs(x - mouse_.x) < best) {
        best = std::abs(x - mouse_.x);
        hovered = &m;
      }
    }
    if (ready) {
      const float x = TimelineX(Shown());
      Rect({x - 2 * k, timeline_.y - 9 * k, 4 * k, timeline_.w + 18 * k}, {1, 1, 1, 1});
    }
    const ReplayMark* caption = hovered;
    if (!caption)
      for (const ReplayMark& m : rs_.Marks())
        if (m.frame <= Shown() || !caption) caption = &m;
    if (caption) {
      const std::string text = Clock(caption->frame) + "  " + caption->text;
      const float size = 15 * k;
      const float tw = (*width_)(text, size);
      float x = hovered ? TimelineX(caption->frame) - tw / 2 : timeline_.x;
      x = std::clamp(x, 8 * k, W - tw - 8 * k);
      if (hovered) Panel({x - 6 * k, 78 * k, tw + 12 * k, 20 * k}, 0.9f);
      Text(text, x, 82 * k, size, hovered ? glm::vec4{1, 1, 1, 1} : MarkColour(caption->kind));
    } else if (nearBar && ready) {
      const std::string text = Clock(TimelineFrame(mouse_.x));
      Text(text, std::clamp(mouse_.x - 20 * k, 8 * k, W - 60 * k), 82 * k, 15 * k, {1, 1, 1, 1});
    }

    // The row: play/pause, step, the speeds, the clock, the keys, take over.
    const float y = 12 * k, bh = 34 * k;
    float x = 20 * k;
    Button({x, y, 84 * k, bh}, playing_ && !rs_.AtEnd() ? "Pause" : "Play", false, Control::PlayPause);
    x += 92 * k;
    Button({x, y, 70 * k, bh}, "Step", false, Control::Step);
    x += 86 * k;
    for (int i = 0; i < static_cast<int>(kSpeeds.size()); ++i) {
      Button({x, y, 54 * k, bh}, kSpeedLabels[i], i == speed_, Control::Speed, i);
      x += 58 * k;
    }
    x += 12 * k;
    const std::string clock = Clock(Shown()) + " / " + (ready ? Clock(rs_.Length()) : "\u2026") + "   " +
                              kSpeedLabels[speed_] + (playing_ && !rs_.AtEnd() ? "" : "   paused");
    x += Label(clock, x, y + bh / 2 - 5 * k) + 16 * k;
    const float takeW = 118 * k;
    const std::string keys =
        "Space play \u00b7 . step \u00b7 \u2190 \u2192 5 s \u00b7 [ ] marks \u00b7 1\u20136 speed \u00b7 T";
    // The key help is left out when the space between the clock and the take-over button is too
    // narrow for it.
    if ((*width_)(keys, 13 * k) < W - x - takeW - 36 * k)
      Text(keys, x, y + bh / 2 - 4 * k, 13 * k, {0.7f, 0.72f, 0.76f, 1});
    Button({W - takeW - 20 * k, y, takeW, bh}, "Take over", false, Control::TakeOver);
  }

  void Progress(int w, int h) {
    const float k = k_;
    const float pw = std::min(460 * k, static_cast<float>(w) - 40 * k), ph = 74 * k;
    const float x = (static_cast<float>(w) - pw) / 2, y = (static_cast<float>(h) - ph) / 2;
    Panel({x, y, pw, ph}, 0.88f);
    // The first pass has no known length to aim at, so its text gives just the frame reached; a
    // seek names its target too.
    const std::string text = rs_.Scanned() ? "Seeking to " + Clock(rs_.Target().value_or(rs_.Frame())) +
                                                 ": at " + Clock(rs_.Frame())
                                           : "Reading the replay\u2026 " + Clock(rs_.Frame());
    Text(text, x + 16 * k, y + ph - 28 * k, 17 * k, {1, 1, 1, 1});
    const glm::vec4 bar{x + 16 * k, y + 14 * k, pw - 32 * k, 14 * k};
    Rect(bar, {0.3f, 0.32f, 0.36f, 1});
    Rect({bar.x, bar.y, bar.z * static_cast<float>(rs_.Progress()), bar.w}, {0.95f, 0.65f, 0.2f, 1});
  }

  void Prompt(int w, int h) {
    const float k = k_, size = 16 * k;
    // The box is as wide as its widest line, up to the window's width less a margin, and grows
    // with the number of lines: two lines make it 120 + 48 = 168 units high.
    float tw = (*width_)("This replay may play out differently here:", 19 * k);
    for (const std::string& l : prompt_) tw = std::max(tw, (*width_)(l, size));
    const float pw = std::min(tw + 48 * k, static_cast<float>(w) - 20 * k);
    const float ph = (120 + 24 * static_cast<float>(prompt_.size())) * k;
    const float x = (static_cast<float>(w) - pw) / 2, top = (static_cast<float>(h) + ph) / 2;
    Panel({x, top - ph, pw, ph}, 0.94f);
    float y = top - 36 * k;
    Text("This replay may play out differently here:", x + 24 * k, y, 19 * k, {1, 0.8f, 0.3f, 1});
    for (const std::string& l : prompt_) {
      // The y axis points up, so each further line is placed by subtracting.
      y -= 26 * k;
      Text(l, x + 24 * k, y, size, {1, 1, 1, 1});
    }
    const float bw = 150 * k, bh = 36 * k, by = top - ph + 18 * k;
    Button({x + pw / 2 - bw - 10 * k, by, bw, bh}, "Play anyway", false, Control::PlayAnyway);
    Button({x + pw / 2 + 10 * k, by, bw, bh}, "Cancel", false, Control::Cancel);
  }

  struct Hit {
    glm::vec4 rect;
    Control control;
    int speed;
  };

  // Held by reference: the session must outlive the viewer.
  ReplaySession& rs_;
  // Not empty means the question is still open, and nothing of the play runs until it is cleared.
  std::vector<std::string> prompt_;
  fs::path record_, recordings_;
  std::string what_;
  FramePacer pacer_;
  // An index into kSpeeds, not a factor: 2 is 1×.
  int speed_ = 2;
  bool playing_ = true, dragging_ = false, cancelled_ = false, endPrinted_ = false;
  int liveNotice_ = 0;
  std::optional<int> failed_;
  // Outside the window, so no button or mark looks hovered before the first mouse event.
  glm::vec2 mouse_{-1000.0f};
  glm::vec4 timeline_{0.0f};
  std::vector<Hit> buttons_;
  float k_ = 1;
  std::vector<OverlayItem>* out_ = nullptr;
  const render_gl::TextWidth* width_ = nullptr;
};

// The play's own data folder, beside those a viewer that was killed or crashed left behind
// (their process is gone): those go.
fs::path ScratchFolder() {
  const std::string prefix = "beachworks-replay-";
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  for (const auto& e : fs::directory_iterator(tmp, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // Only a suffix made wholly of digits is taken for a process number; other names that share
    // the prefix are left alone.
    const std::string pid = name.substr(prefix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A running process has an entry under /proc, so the folder of another viewer still open is
    // kept.
    if (!fs::exists("/proc/" + pid, ec)) fs::remove_all(e.path(), ec);
  }
  // The process number keeps viewers running at the same time in separate folders.
  return tmp / (prefix + std::to_string(::getpid()));
}

}  // namespace

// Checks the file, the settings and the options before a window opens, then lets the session and
// the viewer run inside it. Bad input returns its own exit code; a failed start or a fault returns
// the code it left.
int RunReplay(Settings s, const ReplayOptions& o) {
  input::InputFileLoad load = input::LoadInputFile(o.file);
  if (!load.file) {
    for (const auto& e : load.errors) PrintError(e.Text());
    return kExitBadInput;
  }
  std::string error;
  if (!Resolve(s, error)) {
    PrintError(error);
    return kExitBadInput;
  }
  input::InputFile& file = *load.file;
  std::error_code ec;
  // Canonical forms are compared so that a relative path or a link to the same file is recognised.
  // The weak form also accepts a record file that does not exist yet.
  if (!o.record.empty() && fs::weakly_canonical(o.record, ec) == fs::weakly_canonical(o.file, ec)) {
    // Taking over would write the new play over the one being watched.
    PrintError("--record " + o.record.string() + ": is the recording being replayed; name another file");
    return kExitBadInput;
  }
  // Also guarantees that file.level holds a value below, where it is read when the play is not a
  // whole game.
  if (!file.level && !file.fullGame) {
    PrintError(o.file.string() +
               ": names no level (a \"level\" member) and is not a whole game (\"fullGame\")");
    return kExitBadInput;
  }
  std::vector<std::string> mismatch = ReplayMismatch(file, s.contentDir);
  if (o.ignoreVersion) {
    for (const std::string& line : mismatch) log::Line("replay: " + line + "; playing it anyway");
    // An empty list means no prompt, so the play starts at once.
    mismatch.clear();
  }
  // The player's own folders, before the play moves the data folder to its scratch copy.
  const fs::path recordings = RecordingsDir(s);
  const fs::path reports = s.dataDir.empty() ? prefs::DataDir() : s.dataDir;
  const std::string what = file.fullGame ? "game" : "level" + std::to_string(*file.level);
  render_gl::WindowOptions options;
  // The window is the recorded one unless --window asks otherwise (the picture is scaled).
  if (!s.windowGiven && file.screen) {
    s.windowWidth = file.screen->x;
    s.windowHeight = file.screen->y;
  }
  s.windowGiven = true;  // the settings in force hold the window's size
  options.width = s.windowWidth;
  options.height = s.windowHeight;
  options.title = "Beachworks replay: " + o.file.filename().string();
  options.padMappingFile = (settings::ConfigDir() / "gamecontrollerdb.txt").string();

  const fs::path scratch = ScratchFolder();
  int rc = kExitOk;
  {
    // `file` is moved from here on; whatever is needed from it was read above. Declared before the
    // viewer, the session is destroyed after it.
    ReplaySession rs(s, std::move(file), scratch);
    rs.SetReportsDir(reports);
    if (auto failed = rs.Open()) return *failed;
    Viewer viewer(rs, std::move(mismatch), o.record, recordings, what);
    // Asked for anew through the hook, since a seek back replaces the world. The start count tells
    // the window that it has a different one.
    options.hooks.world = [&rs] { return render_gl::WindowHooks::Current{&rs.world(), rs.Starts()}; };
    options.hooks.captured = [&viewer] { return viewer.Captured(); };
    options.hooks.onEvent = [&viewer](const WindowEvent& e) { viewer.OnEvent(e); };
    options.hooks.overlay = [&viewer](int w, int h, const render_gl::TextWidth& width,
                                      std::vector<OverlayItem>& items) {
      viewer.Overlay(w, h, width, items);
    };
    rc = render_gl::RunWindow(rs.world(), options, [&viewer] { return viewer.Frame(); });
    // A failure comes before a cancel, and both return before Finish, which is for a window that
    // ended in the ordinary way.
    if (viewer.Failed()) return *viewer.Failed();
    if (viewer.Cancelled()) {
      PrintLine("replay: cancelled");
      return kExitOk;
    }
    viewer.Finish();
  }
  // The play's progress stayed in its scratch folder: the player's own is untouched.
  return rc;
}

}  // namespace bw::app
