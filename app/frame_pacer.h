#pragma once
// Fixed frames for a window: the world is always stepped by exactly 1/60 s, as headless, so a
// window play and a headless replay of its recording are the same game. The pacer says how
// many frames are due by the wall clock (times a speed: a replay's, or `play --speed`),
// sleeping until the next one is due rather than drawing the same frame again.
#include <algorithm>
#include <chrono>
#include <thread>

namespace bw::app {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kFrame = 1.0 / 60.0;
  /// A drawn frame runs at most this many (times the speed, above 1x): a slower machine plays
  /// in slow motion rather than in ever longer leaps.
  static constexpr int kMaxFramesPerDraw = 4;

  /// Frames to run now, at least one (the first call: exactly one). `speed`: game frames per
  /// wall-clock frame (a replay's 0.25 to 8); a change of speed starts counting afresh.
  int Due(double speed = 1) {
    if (!first_) {
      if (speed != speed_) Restart(speed);
      const auto next = NextAt();
      if (Clock::now() < next) std::this_thread::sleep_until(next);
    }
    return DueAt(Clock::now(), speed);
  }
  /// The frames due at `now` (the clock read by the caller; Due() sleeps until NextAt() first).
  int DueAt(Clock::time_point now, double speed) {
    if (first_) {
      first_ = false;
      Restart(speed, now);
      return 1;  // the first frame at once
    }
    if (speed != speed_) Restart(speed, now);
    const double elapsed = std::chrono::duration<double>(std::max(now, NextAt()) - start_).count();
    // At least the next frame: the clock is at or past its time, whatever the rounding of the
    // span to clock ticks says.
    long due = std::max(1L, static_cast<long>(elapsed * speed_ / kFrame + 1e-9) - done_);
    // Faster than 1x runs that many times the frames a picture.
    const long most = static_cast<long>(kMaxFramesPerDraw * std::max(1.0, speed_));
    if (due > most) {
      // Behind: the lost time is let go.
      start_ += Span(due - most);
      due = most;
    }
    done_ += due;
    return static_cast<int>(due);
  }
  /// When the next frame is due.
  Clock::time_point NextAt() const { return start_ + Span(done_ + 1); }
  /// Counts afresh from now (after a pause, a seek, a change of speed): the next frame is due
  /// one frame's time later.
  void Restart(double speed, Clock::time_point now = Clock::now()) {
    speed_ = speed;
    start_ = now;
    done_ = 0;
  }

 private:
  Clock::duration Span(long frames) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) * kFrame / speed_));
  }

  Clock::time_point start_;
  long done_ = 0;
  double speed_ = 1;
  bool first_ = true;
};

}  // namespace bw::app
