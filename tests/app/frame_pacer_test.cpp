// The window's pacer on a clock of the test's own: game time keeps to the wall clock times the
// speed (a replay's, `play --speed`), a slow machine plays in slow motion rather than in leaps,
// and a change of speed counts afresh.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

namespace bw::app {
namespace {

using Clock = FramePacer::Clock;

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Frames run over `wall` seconds of pictures that each take `draw` seconds (at least until the
// next frame is due, as Due() sleeps).
long FramesOver(FramePacer& pacer, Clock::time_point& now, double speed, double wall, double draw) {
  long frames = 0;
  for (const auto end = now + Seconds(wall); now < end;) {
    now = std::max(now + Seconds(draw), pacer.NextAt());
    frames += pacer.DueAt(now, speed);
  }
  return frames;
}

TEST(FramePacer, GameTimeIsTheWallClockTimesTheSpeed) {
  struct Case {
    double speed, draw;  // the speed; the time a picture takes, s
    long frames;         // over 2 s of wall clock
  };
  const Case cases[] = {
      {1, 0.001, 120},    // a fast machine: one frame a picture
      {0.25, 0.001, 30},  // slow motion
      {8, 0.001, 960},    // a script's window play
      {8, 0.040, 960},    // eight times as fast on a software renderer: 20 frames a picture
      {64, 0.001, 7680},
  };
  for (const Case& c : cases) {
    FramePacer pacer;
    Clock::time_point now{};
    ASSERT_EQ(pacer.DueAt(now, c.speed), 1) << "the first frame comes at once";
    EXPECT_NEAR(FramesOver(pacer, now, c.speed, 2, c.draw), c.frames, 1)
        << "speed " << c.speed << ", draw " << c.draw;
  }
}

TEST(FramePacer, ASlowPictureRunsAtMostFourFramesTimesTheSpeed) {
  for (double speed : {1.0, 8.0}) {
    FramePacer pacer;
    Clock::time_point now{};
    pacer.DueAt(now, speed);
    // A picture that took a second: the time beyond the cap is let go, not made up later.
    now += Seconds(1);
    EXPECT_EQ(pacer.DueAt(now, speed), 4 * speed);
    EXPECT_NEAR(FramesOver(pacer, now, speed, 1, 0.001), 60 * speed, 1) << "speed " << speed;
  }
}

TEST(FramePacer, AChangeOfSpeedCountsAfresh) {
  FramePacer pacer;
  Clock::time_point now{};
  FramesOver(pacer, now, 1, 1, 0.001);
  // The new speed's first frame is due one frame's time after the change, whatever was due.
  now += Seconds(0.5);
  EXPECT_EQ(pacer.DueAt(now, 8), 1);
  EXPECT_NEAR(FramesOver(pacer, now, 8, 1, 0.001), 480, 1);
}

}  // namespace
}  // namespace bw::app
