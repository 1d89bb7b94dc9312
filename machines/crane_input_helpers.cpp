// The crane's helper event kinds: craneOver and craneRope.
#include "machines/crane_input_helpers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "machines/FreakManager.h"
#include "machines/input_helper_members.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"

namespace bw::game {
using namespace bw::input;

namespace {
// One step of each motion, per physics step: the crane's own figures.
constexpr float kCraneSlewStepDeg = CranController::kSlewStepDeg;
// Metres the trolley travels in one physics step, and so the finest correction a command can make.
constexpr float kCraneTrolleyStepM = CranController::kTrolleySpeed * World::kFixedDelta;
using helper::Degrees;
}  // namespace

// Compares trolley and target in the horizontal plane as heading and radius about the slew axis,
// and gives each motion a direction of -1, 0 or 1. With the axis at the origin, the trolley at x
// 0, z 10 and the target at x 10, z 0, the headings are 0 and 90 and the radii equal: slew is 1
// and trolley 0. Heights play no part.
CraneOverCommand CraneOver(glm::vec3 axisPoint, glm::vec3 trolley, glm::vec3 target, float toleranceM) {
  const glm::vec2 h(trolley.x - axisPoint.x, trolley.z - axisPoint.z);
  const glm::vec2 t(target.x - axisPoint.x, target.z - axisPoint.z);
  const float hookR = glm::length(h), targetR = glm::length(t);
  CraneOverCommand c;
  // Headings as the jib's yaw: 0 along +Z, 90 along +X, so +1 on the slew axis raises it.
  if (hookR > 1e-3f && targetR > 1e-3f) {
    // The vectors hold world Z in y, so atan2 of x and y measures from +Z. A point on the axis has
    // no heading, which is why tiny radii skip the slew.
    float d = Degrees(std::atan2(t.x, t.y)) - Degrees(std::atan2(h.x, h.y));
    // Takes the short way round: from 170 to -170 the raw difference is -340, which becomes 20.
    d = std::remainder(d, 360.0f);
    // Converts the distance tolerance to an angle at the target's radius: 0.5 m at 20 m is 0.025
    // rad, about 1.4 degrees. It may not drop below one slew step, or the jib could step back and
    // forth across the target without settling.
    const float angleTol = std::max(kCraneSlewStepDeg, Degrees(toleranceM / targetR));
    if (std::fabs(d) > angleTol) c.slew = d > 0 ? 1 : -1;
  }
  const float dr = targetR - hookR;
  if (std::fabs(dr) > std::max(kCraneTrolleyStepM, toleranceM)) c.trolley = dr > 0 ? 1 : -1;
  // Heading and radius are judged separately, so where the tolerance sets both limits the real
  // offset can reach about 1.4 times it.
  c.over = c.slew == 0 && c.trolley == 0;
  return c;
}

namespace {

using Json = nlohmann::json;
using helper::Fixed;
using helper::PathMember;

// ---- craneOver ----------------------------------------------------------------------------

struct OverGoal {
  std::string target, crane, trolley;
  // These defaults stay in force when the event names no axes of its own.
  std::string slewAxis = FreakManager::kSlewAxis, trolleyAxis = FreakManager::kTrolleyAxis;
  float tolerance = 0;
};

// Steers the crane until the trolley is over the target. Each Update computes the command afresh
// from current positions, so a moving target is followed; returning true ends the task.
class OverTask final : public HelperTask {
 public:
  explicit OverTask(OverGoal goal) : goal_(std::move(goal)) {}

  bool Update(const HelperFrame& f) override {
    if (!started_) {
      started_ = true;
      // Looked up on the first Update because the world arrives with the frame. A failed lookup
      // may end the task without Stop, as no axis has been set yet.
      crane_ = f.world.Find(goal_.crane);
      trolley_ = f.world.Find(goal_.trolley);
      target_ = f.world.Find(goal_.target);
      for (const auto& [ref, path] :
           {std::pair{&crane_, &goal_.crane}, {&trolley_, &goal_.trolley}, {&target_, &goal_.target}})
        if (!ref->Get()) {
          f.say("craneOver: no active object at \"" + *path + "\"");
          return true;
        }
    }
    Object* crane = crane_.Get();
    Object* trolley = trolley_.Get();
    Object* target = target_.Get();
    // An object can vanish while the crane is moving. Stop then centres the axes, which an earlier
    // frame may have left at 1 or -1.
    if (!crane || !trolley || !target) {
      f.say("craneOver: \"" + (target ? goal_.crane : goal_.target) + "\" is gone");
      Stop(f);
      return true;
    }
    const CraneOverCommand c =
        CraneOver(crane->position(), trolley->position(), target->position(), goal_.tolerance);
    f.setAxis(goal_.slewAxis, static_cast<float>(c.slew));
    f.setAxis(goal_.trolleyAxis, static_cast<float>(c.trolley));
    // Being over means both commands are 0, so the two calls above have already centred the axes
    // and Stop is not needed.
    if (!c.over) return false;
    const glm::vec3 off = trolley->position() - target->position();
    f.say("craneOver: over " + goal_.target + " at " + Fixed(f.now) + " s (" +
          Fixed(std::hypot(off.x, off.z)) + " m off)");
    return true;
  }
  void Stop(const HelperFrame& f) override {
    f.setAxis(goal_.slewAxis, 0.0f);
    f.setAxis(goal_.trolleyAxis, 0.0f);
  }

 private:
  OverGoal goal_;
  bool started_ = false;
  Ref<Object> crane_, trolley_, target_;
};

// Turns the event's JSON into a maker of tasks. Faults in members are collected rather than ending
// the read at the first, so one pass reports them together; malformed JSON makes parse throw
// instead.
HelperKind::Maker ReadOver(std::string_view text, HelperKind::Problems& problems) {
  const Json j = Json::parse(text);
  OverGoal s;
  if (auto v = PathMember(j, "craneOver", problems)) s.target = *v;
  if (auto v = PathMember(j, "crane", problems)) s.crane = *v;
  if (auto v = PathMember(j, "trolley", problems)) s.trolley = *v;
  for (auto [member, out] : {std::pair{"slewAxis", &s.slewAxis}, {"trolleyAxis", &s.trolleyAxis}})
    if (j.contains(member)) {
      if (j[member].is_string() && !j[member].get<std::string>().empty())
        *out = j[member].get<std::string>();
      else
        problems.push_back({member, "expected an axis name, found " + j[member].dump()});
    }
  if (j.contains("tolerance")) {
    // The type is tested first because get throws on a value that is not a number. Zero is
    // allowed: CraneOver then falls back to one step of each motion.
    if (j["tolerance"].is_number() && j["tolerance"].get<double>() >= 0 && j["tolerance"].get<double>() < 1e6)
      s.tolerance = j["tolerance"].get<float>();
    else
      problems.push_back(
          {"tolerance", "expected a distance in metres (0 or more), found " + j["tolerance"].dump()});
  }
  if (!problems.empty()) return {};
  // The goal is captured by value, so each task gets its own copy and the JSON text need not
  // outlive this call.
  return [s] { return std::make_unique<OverTask>(s); };
}

// ---- craneRope ----------------------------------------------------------------------------

struct RopeGoal {
  std::string button, hook;
  enum class Until { Holds, Released, Above, Below } until = Until::Holds;
  std::string load;  // Holds, Released
  float height = 0;  // Above, Below
  int pointer = 1;
};

// Holds a rope button down until the hook or its load meets the goal. The first Update resolves
// the objects and presses, later ones watch the condition, and the button is released on success,
// on loss of the hook or through Stop.
class RopeTask final : public HelperTask {
 public:
  explicit RopeTask(RopeGoal goal) : goal_(std::move(goal)) {}

  bool Update(const HelperFrame& f) override {
    if (!started_) {
      started_ = true;
      hook_ = f.world.Find(goal_.hook);
      if (!hook_.Get()) {
        f.say("craneRope: no active object at \"" + goal_.hook + "\"");
        return true;
      }
      if (!goal_.load.empty()) load_ = f.world.Find(goal_.load);
      // A missing load is an error for Holds alone. For Released it counts as already let go, so
      // the task succeeds at once.
      if (!goal_.load.empty() && !load_.Get() && goal_.until == RopeGoal::Until::Holds) {
        f.say("craneRope: no active object at \"" + goal_.load + "\"");
        return true;
      }
      // Tested before pressing, so a goal that already holds does not move the rope at all.
      if (Met()) return Done(f);
      if (!Press(f)) return true;
    }
    // Must come before Met, which uses the hook without a null check.
    if (!hook_.Get()) {
      f.say("craneRope: the hook \"" + goal_.hook + "\" is gone");
      Stop(f);
      return true;
    }
    if (!Met()) return false;
    Stop(f);
    return Done(f);
  }
  void Stop(const HelperFrame& f) override { hold_.Release(f); }

 private:
  bool Met() const {
    Object* hook = hook_.Get();
    Object* load = load_.Get();
    switch (goal_.until) {
      case RopeGoal::Until::Holds:
        // The hook is ruled out as its own load, whatever IsChildOf answers for an object and
        // itself. The load may hang at any depth IsChildOf accepts.
        return load && load != hook && load->IsChildOf(*hook);
      case RopeGoal::Until::Released:
        return !load || !load->IsChildOf(*hook);
      case RopeGoal::Until::Above:
        // The limit itself counts: with a height of 12, a hook at exactly 12 satisfies both Above
        // and Below.
        return hook->position().y >= goal_.height;
      case RopeGoal::Until::Below:
        return hook->position().y <= goal_.height;
    }
    return true;
  }
  bool Done(const HelperFrame& f) {
    f.say("craneRope: hook at " + Fixed(hook_->position().y) + " m at " + Fixed(f.now) + " s");
    return true;
  }
  bool Press(const HelperFrame& f) { return hold_.Press(f, goal_.button, goal_.pointer, "craneRope"); }

  RopeGoal goal_;
  bool started_ = false;
  helper::UiHold hold_;
  Ref<Object> hook_, load_;
};

// Reads the button, the hook and exactly one condition under "until". For example, {"above": 12}
// gives Until::Above with height 12 and leaves load empty.
HelperKind::Maker ReadRope(std::string_view text, HelperKind::Problems& problems) {
  const Json j = Json::parse(text);
  RopeGoal s;
  if (auto v = PathMember(j, "craneRope", problems)) s.button = *v;
  if (auto v = PathMember(j, "hook", problems)) s.hook = *v;
  helper::PointerMember(j, s.pointer, problems);
  const char* const kUntil =
      "expected {\"holds\": load}, {\"released\": load}, {\"above\": y} or {\"below\": y}";
  if (!j.contains("until")) {
    problems.push_back(
        {"", "needs \"until\": {\"holds\": load}, {\"released\": load}, {\"above\": y} or {\"below\": y}"});
  } else if (const Json& u = j["until"]; !u.is_object() || u.size() != 1) {
    problems.push_back({"until", std::string(kUntil) + ", found " + u.dump()});
  } else {
    // The size check above guarantees one entry, so begin is valid here.
    const std::string key = u.begin().key();
    const Json& value = u.begin().value();
    if (key == "holds" || key == "released") {
      s.until = key == "holds" ? RopeGoal::Until::Holds : RopeGoal::Until::Released;
      if (value.is_string() && !value.get<std::string>().empty())
        s.load = value.get<std::string>();
      else
        problems.push_back({"until/" + key, "expected the load's object path, found " + value.dump()});
    } else if (key == "above" || key == "below") {
      s.until = key == "above" ? RopeGoal::Until::Above : RopeGoal::Until::Below;
      // The limit is inclusive and applies to both signs, so -1000000 is accepted.
      if (value.is_number() && std::fabs(value.get<double>()) <= 1e6)
        s.height = value.get<float>();
      else
        problems.push_back({"until/" + key, "expected a height in metres, found " + value.dump() +
                                                " (at most 1000000 either way)"});
    } else {
      problems.push_back({"until/" + key, std::string("unknown condition (") + kUntil + ")"});
    }
  }
  // A single problem yields an empty maker, so a half-filled goal does not become a task.
  if (!problems.empty()) return {};
  return [s] { return std::make_unique<RopeTask>(s); };
}

// Exists for its initializer, which registers both kinds at program start; the && skips craneRope
// if craneOver is refused. The lists hold the members besides the one named after the kind, so a
// member newly read above belongs here too.
const bool kCraneHelpersRegistered =
    RegisterHelperKind(
        {"craneOver", {"crane", "trolley", "tolerance", "slewAxis", "trolleyAxis"}, ReadOver}) &&
    RegisterHelperKind({"craneRope", {"hook", "until", "pointer"}, ReadRope});

}  // namespace
}  // namespace bw::game
