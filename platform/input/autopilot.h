#pragma once
// A steady driver: from a vehicle's pose and a target point it produces the throttle and steer
// a player would give, so that the vehicle drives to the target, slows down and stops inside
// it. It only computes; the caller writes the values into the "Vertical" and "Horizontal"
// axes. Positions are world metres, left-handed, +Y up; steer +1 turns right (towards +X when
// facing +Z).
#include <array>

#include <glm/glm.hpp>

namespace bw::input {

struct AutopilotSettings {
  float radius = 2.0f;            ///< arrived when the pivot is this close to the target (XZ), m
  float maxSpeed = 8.0f;          ///< cruising speed, m/s
  float brakeDecel = 3.0f;        ///< planned slowing towards the target, m/s²
  float fullSteerDeg = 30.0f;     ///< heading error that gets full steer, degrees
  float reverseDistance = 12.0f;  ///< a target behind and nearer than this is reached by backing up, m
};

/// Throttle ("Vertical") and steer ("Horizontal"), each in [-1, 1].
struct DriverInput {
  float throttle = 0, steer = 0;
};

class Autopilot {
 public:
  explicit Autopilot(AutopilotSettings settings = {}) : settings_(settings) {}

  /// One frame. `forward` is the vehicle's forward axis; `gameTime` in seconds (the speed is
  /// measured from the pose over the last 0.1 s). With `targetGone` the vehicle just stops.
  DriverInput Update(glm::vec3 position, glm::vec3 forward, glm::vec3 target, double gameTime,
                     bool targetGone = false);
  /// Inside the target (or it is gone) and standing still: the drive is over.
  bool Done() const { return done_; }
  /// Speed along the vehicle's forward axis, m/s (negative when backing up).
  float Speed() const { return speed_; }

 private:
  struct Sample {
    glm::vec3 position;
    double time;
  };
  AutopilotSettings settings_;
  std::array<Sample, 8> samples_{};  // ring of recent poses
  int sampleCount_ = 0, sampleNext_ = 0;
  float speed_ = 0;
  bool reversing_ = false, arrived_ = false, done_ = false;
};

}  // namespace bw::input
