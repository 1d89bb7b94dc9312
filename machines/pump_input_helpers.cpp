// The turning helper event kind: pumpAim.
#include "machines/pump_input_helpers.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "machines/input_helper_members.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"

namespace bw::game {
using namespace bw::input;

namespace {
using helper::kPi;
// Heading as a yaw: 0 along +Z, 90 along +X.
float Heading(glm::vec3 from, glm::vec3 to) {
  return std::atan2(to.x - from.x, to.z - from.z) * 180.0f / kPi;
}
}  // namespace

PumpAimCommand PumpAim(glm::vec3 axisPoint, glm::vec3 nozzle, glm::vec3 target, float toleranceDeg) {
  PumpAimCommand c;
  // The remainder brings the difference into -180 to 180, so the turn takes the short way round:
  // target at 170 and nozzle at -170 differ by 340, which becomes -20 and gives turn -1.
  const float d = std::remainder(Heading(axisPoint, target) - Heading(axisPoint, nozzle), 360.0f);
  // An error equal to the tolerance already counts as aimed.
  if (std::fabs(d) > toleranceDeg) c.turn = d > 0 ? 1 : -1;
  c.aimed = c.turn == 0;
  return c;
}

namespace {

using Json = nlohmann::json;
using helper::Fixed;
using helper::PathMember;

struct AimGoal {
  std::string target, axis, nozzle, left, right;
  float tolerance = 0.5f;
  int pointer = 1;
};

class AimTask final : public HelperTask {
 public:
  explicit AimTask(AimGoal goal) : goal_(std::move(goal)) {}

  bool Update(const HelperFrame& f) override {
    if (!started_) {
      started_ = true;
      // The first path that finds nothing ends the task, before any button has been pressed.
      for (auto [ref, path] :
           {std::pair{&axis_, &goal_.axis}, {&nozzle_, &goal_.nozzle}, {&target_, &goal_.target}}) {
        *ref = f.world.Find(*path);
        if (!ref->Get()) {
          f.say("pumpAim: no active object at \"" + *path + "\"");
          return true;
        }
      }
    }
    // Read again each frame, because an object found at the start may be gone by now.
    Object* axis = axis_.Get();
    Object* nozzle = nozzle_.Get();
    Object* target = target_.Get();
    if (!axis || !nozzle || !target) {
      f.say("pumpAim: \"" + (target ? goal_.nozzle : goal_.target) + "\" is gone");
      Stop(f);
      return true;
    }
    const PumpAimCommand c =
        PumpAim(axis->position(), nozzle->position(), target->position(), goal_.tolerance);
    // The buttons are touched only when the wanted turn changes, so one press lasts over many
    // frames. On a reversal the old button is released first, since both use the same pointer.
    if (c.turn != turning_) {
      hold_.Release(f);
      turning_ = 0;
      // A failed press has already been reported and its pointer lifted by UiHold, so the task
      // just ends with nothing held.
      if (c.turn != 0 && !hold_.Press(f, c.turn > 0 ? goal_.left : goal_.right, goal_.pointer, "pumpAim"))
        return true;
      turning_ = c.turn;
    }
    // Once aimed, the turn is 0 and the block above has let go of the button, so finishing needs
    // no Stop.
    if (!c.aimed) return false;
    f.say("pumpAim: at " + goal_.target + " at " + Fixed(f.now) + " s");
    return true;
  }
  void Stop(const HelperFrame& f) override {
    hold_.Release(f);
    turning_ = 0;
  }

 private:
  AimGoal goal_;
  bool started_ = false;
  int turning_ = 0;  // the turn the held button gives: +1 "left", -1 "right", 0 none
  helper::UiHold hold_;
  Ref<Object> axis_, nozzle_, target_;
};

HelperKind::Maker ReadAim(std::string_view text, HelperKind::Problems& problems) {
  const Json j = Json::parse(text);
  AimGoal s;
  for (auto [member, out] : {std::pair{"pumpAim", &s.target},
                             {"base", &s.axis},
                             {"nozzle", &s.nozzle},
                             {"left", &s.left},
                             {"right", &s.right}})
    if (auto v = PathMember(j, member, problems)) *out = *v;
  helper::NumberMember(j, "tolerance", 0.01, 180, "degrees", s.tolerance, problems);
  helper::PointerMember(j, s.pointer, problems);
  // Checked after all members are read, so one pass collects every problem.
  if (!problems.empty()) return {};
  // The goal is captured by value, so each task made starts from its own copy.
  return [s] { return std::make_unique<AimTask>(s); };
}

const bool kPumpHelpersRegistered =
    RegisterHelperKind({"pumpAim", {"base", "nozzle", "left", "right", "tolerance", "pointer"}, ReadAim});

}  // namespace
}  // namespace bw::game
