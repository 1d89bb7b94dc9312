// The excavator's helper event kinds: excavatorPose, excavatorScoop and excavatorDump.
#include "machines/excavator_input_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machines/ExcavatorControl.h"
#include "machines/FreakManager.h"
#include "machines/input_helper_members.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/physics/physics.h"

namespace bw::game {
using namespace bw::input;

namespace {
using helper::Degrees;
glm::vec2 Ground(glm::vec3 v) { return {v.x, v.z}; }
// Yaw of a ground direction: 0 along +Z, 90 along +X, as the body's Euler Y.
float Heading(glm::vec2 d) { return Degrees(std::atan2(d.x, d.y)); }
int Toward(float error, float tolerance) {
  if (std::fabs(error) <= tolerance) return 0;
  return error > 0 ? 1 : -1;
}
}  // namespace

int ExcavatorJointCommand(float angleDeg, float targetDeg, float stepDeg) {
  // No wrap: the joints have limits inside (-180, 180], so the way round is the way there.
  return Toward(targetDeg - angleDeg, stepDeg);
}

ExcavatorReachCommand ExcavatorReach(const ExcavatorReading& r, glm::vec3 target, float toleranceM) {
  ExcavatorReachCommand c;
  glm::vec2 ahead = Ground(r.forward);
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : glm::vec2(0.0f, 1.0f);
  const glm::vec2 toTarget = Ground(target) - Ground(r.axis);
  const float targetR = glm::length(toTarget);
  if (targetR > 1e-3f) {
    const float turn = std::remainder(Heading(toTarget) - Heading(ahead), 360.0f);
    c.swing = Toward(turn, std::max(ExcavatorControl::kSwingStepDeg, Degrees(toleranceM / targetR)));
  }

  // The boom's plane: distance ahead of the boom's foot along the body's heading, and height
  // above it. The target is placed in the plane the boom will be in once the body faces it.
  auto plane = [&](glm::vec3 p) {
    const glm::vec2 d = Ground(p) - Ground(r.boomFoot);
    return glm::vec2(glm::dot(d, ahead), p.y - r.boomFoot.y);
  };
  const glm::vec2 elbow = plane(r.elbow), wrist = plane(r.wrist), scoop = plane(r.scoop);
  const float footR = glm::dot(Ground(r.boomFoot) - Ground(r.axis), ahead);
  const glm::vec2 goal(targetR - footR, target.y - r.boomFoot.y);
  const glm::vec2 wristGoal = goal - (scoop - wrist);
  const float boomLen = glm::length(elbow), armLen = glm::length(wrist - elbow);
  if (boomLen > 1e-3f && armLen > 1e-3f) {
    // Two links with the elbow up; a goal out of reach is taken at the nearest distance.
    const float d =
        std::clamp(glm::length(wristGoal), std::fabs(boomLen - armLen) + 1e-3f, boomLen + armLen - 1e-3f);
    const float toGoal = std::atan2(wristGoal.y, wristGoal.x);
    const float cosFoot =
        std::clamp((boomLen * boomLen + d * d - armLen * armLen) / (2 * boomLen * d), -1.0f, 1.0f);
    const float boomWanted = toGoal + std::acos(cosFoot);
    const glm::vec2 elbowWanted = boomLen * glm::vec2(std::cos(boomWanted), std::sin(boomWanted));
    const glm::vec2 wristWanted = d * glm::vec2(std::cos(toGoal), std::sin(toGoal));
    const float armWanted = std::atan2(wristWanted.y - elbowWanted.y, wristWanted.x - elbowWanted.x);
    const float boomNow = std::atan2(elbow.y, elbow.x);
    const float armNow = std::atan2(wrist.y - elbow.y, wrist.x - elbow.x);
    // The arm's command follows its angle to the boom, which the boom's motion leaves alone.
    const float boomError = std::remainder(Degrees(boomWanted - boomNow), 360.0f);
    const float armError = std::remainder(Degrees((armWanted - boomWanted) - (armNow - boomNow)), 360.0f);
    c.boom = Toward(boomError, std::max(ExcavatorControl::kBoomStepDeg, Degrees(toleranceM / boomLen)));
    c.arm = Toward(armError, std::max(ExcavatorControl::kArmStepDeg, Degrees(toleranceM / armLen)));
  }
  c.there = c.swing == 0 && c.boom == 0 && c.arm == 0;
  return c;
}

namespace {

using Json = nlohmann::json;
using helper::Fixed;
using helper::NumberMember;
using helper::PathMember;

// ---- the excavator's parts ------------------------------------------------------------------

enum Joint { kSwing, kBoom, kArm, kBucket, kJoints };
constexpr std::array<const char*, kJoints> kJointMember = {"swing", "boom", "arm", "bucket"};
constexpr std::array<const char*, kJoints> kJointAxis = {FreakManager::kSwingAxis, FreakManager::kBoomAxis,
                                                         FreakManager::kArmAxis, FreakManager::kBucketAxis};
constexpr std::array<float, kJoints> kJointStep = {
    ExcavatorControl::kSwingStepDeg, ExcavatorControl::kBoomStepDeg, ExcavatorControl::kArmStepDeg,
    ExcavatorControl::kBucketStepDeg};

Object* FindBelow(Object& root, const std::string& name) {
  for (Object* child : root.children()) {
    if (child->name() == name) return child;
    if (Object* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

struct Excavator {
  Ref<Object> root;
  std::array<Ref<Object>, kJoints> joints;  // Body, Boom, Arm, Bucket
  Ref<Object> scoop;

  // Empty on success, else what is missing.
  std::string Find(World& world, const std::string& path) {
    root = world.Find(path);
    if (!root.Get()) return "no active object at \"" + path + "\"";
    const char* names[] = {"Body", "Boom", "Arm", "Bucket", "Scoop"};
    for (int i = 0; i < 5; ++i) {
      Object* part = FindBelow(*root, names[i]);
      if (!part) return "\"" + path + "\" has no part named \"" + names[i] + "\"";
      (i < kJoints ? joints[i] : scoop) = part;
    }
    return {};
  }
  bool Gone() const {
    if (!root.Get() || !scoop.Get()) return true;
    return std::any_of(joints.begin(), joints.end(), [](const Ref<Object>& j) { return !j.Get(); });
  }
  // The joint's angle as the excavator reads it: local Euler Y (swing) or Z, in (-180, 180].
  float Angle(int joint) const {
    const glm::vec3 e = joints[joint]->localEulerAngles();
    const float a = joint == kSwing ? e.y : e.z;
    return a > 180.0f ? a - 360.0f : a;
  }
  ExcavatorReading Read() const {
    return {joints[kSwing]->position(), joints[kSwing]->forward(),   joints[kBoom]->position(),
            joints[kArm]->position(),   joints[kBucket]->position(), scoop->position()};
  }
};

// Through the frame: the axis itself, or the event's pad.
void SetCommand(const HelperFrame& f, int joint, int command) {
  f.setAxis(kJointAxis[joint], static_cast<float>(command));
}

// ---- reading the events ----------------------------------------------------------------------

// ---- excavatorPose ---------------------------------------------------------------------------

struct PoseGoal {
  std::string excavator;
  std::array<std::optional<float>, kJoints> angle;
};

class PoseTask final : public HelperTask {
 public:
  explicit PoseTask(PoseGoal goal) : goal_(std::move(goal)) {}

  bool Update(const HelperFrame& f) override {
    if (!started_) {
      started_ = true;
      if (std::string missing = parts_.Find(f.world, goal_.excavator); !missing.empty()) {
        f.say("excavatorPose: " + missing);
        return true;
      }
    }
    if (parts_.Gone()) {
      f.say("excavatorPose: \"" + goal_.excavator + "\" is gone");
      Stop(f);
      return true;
    }
    bool there = true;
    for (int j = 0; j < kJoints; ++j) {
      if (!goal_.angle[j]) continue;
      const int command = ExcavatorJointCommand(parts_.Angle(j), *goal_.angle[j], kJointStep[j]);
      SetCommand(f, j, command);
      there = there && command == 0;
    }
    if (!there) return false;
    f.say("excavatorPose: at the pose at " + Fixed(f.now) + " s");
    return true;
  }
  void Stop(const HelperFrame& f) override {
    for (int j = 0; j < kJoints; ++j)
      if (goal_.angle[j]) SetCommand(f, j, 0);
  }

 private:
  PoseGoal goal_;
  bool started_ = false;
  Excavator parts_;
};

HelperKind::Maker ReadPose(std::string_view text, HelperKind::Problems& problems) {
  const Json j = Json::parse(text);
  PoseGoal g;
  if (auto v = PathMember(j, "excavatorPose", problems)) g.excavator = *v;
  for (int i = 0; i < kJoints; ++i) {
    float a = 0;
    const size_t before = problems.size();
    NumberMember(j, kJointMember[i], -180, 180, "an angle in degrees", a, problems);
    if (j.contains(kJointMember[i]) && problems.size() == before) g.angle[i] = a;
  }
  if (std::none_of(g.angle.begin(), g.angle.end(), [](const auto& a) { return a.has_value(); }) &&
      problems.empty())
    problems.push_back({"", "needs at least one of \"swing\", \"boom\", \"arm\", \"bucket\" (degrees)"});
  if (!problems.empty()) return {};
  return [g] { return std::make_unique<PoseTask>(g); };
}

// ---- excavatorScoop and excavatorDump --------------------------------------------------------

// One stage of a scoop or a dump: where the scoop point goes, and where the bucket turns.
struct Stage {
  enum class Reach { None, LiftHere, Over, Into } reach = Reach::None;
  std::optional<float> bucket;
};

struct WorkGoal {
  std::string kind;    // "excavatorScoop" or "excavatorDump", for messages
  std::string target;  // the heap, or the zone
  std::string excavator;
  bool heap = false;    // scoop: aim at the heap's top, found by a ray from above
  float clearance = 0;  // metres above the heap's top or the zone's centre
  float depth = 0;      // scoop: metres into the heap's top
  float curl = 40, open = 90;
};

class WorkTask final : public HelperTask {
 public:
  explicit WorkTask(WorkGoal goal) : goal_(std::move(goal)) {
    using R = Stage::Reach;
    if (goal_.heap)
      stages_ = {
          {R::LiftHere, goal_.open}, {R::Over, {}}, {R::Into, {}}, {R::None, goal_.curl}, {R::Over, {}}};
    else
      stages_ = {{R::LiftHere, {}}, {R::Over, {}}, {R::Into, {}}, {R::None, goal_.open}, {R::Over, {}}};
  }

  bool Update(const HelperFrame& f) override {
    if (!started_) {
      started_ = true;
      if (std::string missing = parts_.Find(f.world, goal_.excavator); !missing.empty()) {
        f.say(goal_.kind + ": " + missing);
        return true;
      }
      Object* target = f.world.Find(goal_.target);
      if (!target) {
        f.say(goal_.kind + ": no active object at \"" + goal_.target + "\"");
        return true;
      }
      const glm::vec3 at = target->position();
      float intoY = at.y;
      if (goal_.heap) intoY = HeapTop(f.world, *target) - goal_.depth;
      clearY_ = (goal_.heap ? intoY + goal_.depth : at.y) + goal_.clearance;
      over_ = {at.x, clearY_, at.z};
      into_ = {at.x, intoY, at.z};
      BeginStage();
    }
    if (parts_.Gone()) {
      f.say(goal_.kind + ": \"" + goal_.excavator + "\" is gone");
      Stop(f);
      return true;
    }
    while (stage_ < stages_.size()) {
      if (!StageDone(f)) return false;
      ++stage_;
      BeginStage();
    }
    Stop(f);
    f.say(goal_.kind + ": done at " + goal_.target + " at " + Fixed(f.now) + " s (bucket " +
          Fixed(parts_.Angle(kBucket)) + " deg)");
    return true;
  }
  void Stop(const HelperFrame& f) override {
    for (int j = 0; j < kJoints; ++j) SetCommand(f, j, 0);
  }

 private:
  // The heap's top under its centre: the highest point of its own colliders a ray from above
  // meets (triggers left out); its centre when the ray meets none of them.
  static float HeapTop(World& world, Object& heap) {
    const glm::vec3 at = heap.position();
    for (const physics::RayHit& hit :
         physics::PhysicsWorld::Of(world).RaycastAll(at + glm::vec3(0.0f, 200.0f, 0.0f), {0.0f, -1.0f, 0.0f},
                                                     400.0f, physics::kDefaultRaycastLayers, false))
      if (physics::Collider* c = hit.collider.Get(); c && c->GetObject().IsChildOf(heap)) return hit.point.y;
    return at.y;
  }

  void BeginStage() {
    if (stage_ >= stages_.size()) return;
    const Stage& s = stages_[stage_];
    switch (s.reach) {
      case Stage::Reach::None:
        aim_.reset();
        break;
      case Stage::Reach::LiftHere:  // raised by the boom first: nothing is swept through on the way
        aim_.reset();
        break;
      case Stage::Reach::Over:
        aim_ = over_;
        break;
      case Stage::Reach::Into:
        aim_ = into_;
        break;
    }
  }

  // Writes this frame's commands; true when the stage's motions are all at rest.
  bool StageDone(const HelperFrame& f) {
    const Stage& s = stages_[stage_];
    ExcavatorReachCommand reach;
    reach.there = true;
    if (aim_) {
      reach = ExcavatorReach(parts_.Read(), *aim_);
    } else if (s.reach == Stage::Reach::LiftHere && parts_.scoop->position().y < clearY_) {
      reach.boom = 1;
      reach.there = false;
    }
    const int bucket =
        s.bucket ? ExcavatorJointCommand(parts_.Angle(kBucket), *s.bucket, ExcavatorControl::kBucketStepDeg)
                 : 0;
    SetCommand(f, kSwing, reach.swing);
    SetCommand(f, kBoom, reach.boom);
    SetCommand(f, kArm, reach.arm);
    SetCommand(f, kBucket, bucket);
    return reach.there && bucket == 0;
  }

  WorkGoal goal_;
  std::vector<Stage> stages_;
  size_t stage_ = 0;
  bool started_ = false;
  Excavator parts_;
  float clearY_ = 0;
  glm::vec3 over_{0.0f}, into_{0.0f};
  std::optional<glm::vec3> aim_;
};

HelperKind::Maker ReadWork(std::string_view text, HelperKind::Problems& problems, bool heap) {
  const Json j = Json::parse(text);
  WorkGoal g;
  g.kind = heap ? "excavatorScoop" : "excavatorDump";
  g.heap = heap;
  g.clearance = heap ? 1.5f : 2.0f;
  g.depth = 0.3f;
  if (auto v = PathMember(j, g.kind.c_str(), problems)) g.target = *v;
  if (auto v = PathMember(j, "excavator", problems)) g.excavator = *v;
  NumberMember(j, "clearance", 0, 20, "metres", g.clearance, problems);
  NumberMember(j, "open", -180, 180, "an angle in degrees", g.open, problems);
  if (heap) {
    NumberMember(j, "depth", 0, 5, "metres", g.depth, problems);
    NumberMember(j, "curl", -180, 180, "an angle in degrees", g.curl, problems);
  }
  if (!problems.empty()) return {};
  return [g] { return std::make_unique<WorkTask>(g); };
}

const bool kExcavatorHelpersRegistered =
    RegisterHelperKind({"excavatorPose", {"swing", "boom", "arm", "bucket"}, ReadPose}) &&
    RegisterHelperKind({"excavatorScoop",
                        {"excavator", "clearance", "depth", "curl", "open"},
                        [](std::string_view t, HelperKind::Problems& p) { return ReadWork(t, p, true); }}) &&
    RegisterHelperKind({"excavatorDump",
                        {"excavator", "clearance", "open"},
                        [](std::string_view t, HelperKind::Problems& p) { return ReadWork(t, p, false); }});

}  // namespace
}  // namespace bw::game
