#include "platform/input/autopilot.h"

#include <algorithm>
#include <cmath>

namespace bw::input {
namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;
constexpr double kSpeedWindowSec = 0.1;  // 5 physics steps: frames with no step do not read as a stop
constexpr float kStillSpeed = 0.2f;      // m/s
constexpr float kSpeedGain = 0.5f;       // throttle per m/s of speed error

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Heading of a horizontal direction: 0 along +Z, +90 along +X.
float YawDeg(glm::vec3 d) { return std::atan2(d.x, d.z) / kDeg; }

float WrapDeg(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

}  // namespace

DriverInput Autopilot::Update(glm::vec3 position, glm::vec3 forward, glm::vec3 target, double gameTime,
                              bool targetGone) {
  // Speed from the pose: the oldest sample at least a window back, else the oldest there is.
  glm::vec3 flatForward(forward.x, 0.0f, forward.z);
  if (glm::length(flatForward) < 1e-4f) flatForward = glm::vec3(0, 0, 1);  // standing on its nose
  flatForward = glm::normalize(flatForward);
  if (sampleCount_ > 0) {
    const Sample* base = nullptr;
    for (int i = 0; i < sampleCount_; ++i) {
      // Walk from the oldest sample to the newest.
      const int index = (sampleNext_ - sampleCount_ + i + static_cast<int>(samples_.size())) %
                        static_cast<int>(samples_.size());
      const Sample& s = samples_[static_cast<size_t>(index)];
      if (!base || s.time <= gameTime - kSpeedWindowSec + 1e-9) base = &s;
    }
    const double dt = gameTime - base->time;
    if (dt > 1e-9) speed_ = glm::dot(position - base->position, flatForward) / static_cast<float>(dt);
  }
  samples_[static_cast<size_t>(sampleNext_)] = {position, gameTime};
  sampleNext_ = (sampleNext_ + 1) % static_cast<int>(samples_.size());
  sampleCount_ = std::min(sampleCount_ + 1, static_cast<int>(samples_.size()));

  glm::vec3 toTarget = target - position;
  toTarget.y = 0.0f;
  const float distance = glm::length(toTarget);
  if (targetGone || distance <= settings_.radius) arrived_ = true;  // sticky: no circling back

  DriverInput in;
  if (arrived_) {
    // Brake to a standstill, wheels straight.
    if (std::abs(speed_) >= kStillSpeed) in.throttle = Clamp1(-speed_);
    done_ = std::abs(speed_) < kStillSpeed && sampleCount_ > 1;
    return in;
  }

  const float error = distance > 1e-4f ? WrapDeg(YawDeg(toTarget) - YawDeg(flatForward)) : 0.0f;
  // Backing up turns the nose towards a target that lies behind and too close to loop round
  // to; hysteresis keeps it from switching every frame.
  if (!reversing_ && std::abs(error) > 110.0f && distance < settings_.reverseDistance) reversing_ = true;
  if (reversing_ && (std::abs(error) < 60.0f || distance > settings_.reverseDistance * 1.5f))
    reversing_ = false;

  // The speed from which the planned slowing stops the vehicle near the target's centre.
  const float remaining = std::max(0.0f, distance - 0.5f * settings_.radius);
  const float stoppable = std::sqrt(2.0f * settings_.brakeDecel * remaining);
  float desired;
  if (reversing_) {
    in.steer = error > 0 ? -1.0f : 1.0f;
    desired = -std::min({3.0f, settings_.maxSpeed, stoppable + 0.5f});
  } else {
    in.steer = Clamp1(error / settings_.fullSteerDeg);
    const float alignment = std::max(0.25f, std::cos(std::min(std::abs(error), 90.0f) * kDeg));
    desired = std::min(settings_.maxSpeed, stoppable + 0.5f) * alignment;
  }
  in.throttle = Clamp1((desired - speed_) * kSpeedGain);
  return in;
}

}  // namespace bw::input
