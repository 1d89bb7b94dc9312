#pragma once
// A view a machine offers besides the level's framing: the tower crane's hook camera, the
// excavator's cab, a vehicle's near and far chase. It sits on its own object inside the
// machine's prefab, so every level that places the machine has it. The level's CameraControl
// (on the camera rig) switches to it with the view key. Details: docs/cameras.md.
//
// Two kinds, by `lookAt`:
// - set: an orbiting view: the camera stands at this object (trailing it by `smoothTime`) and
//   looks at `lookAt`; the player orbits and zooms it as the framing (the chase views);
// - unset: a fixed view: the camera sits at this object and looks along its forward; the
//   player turns the look up to `turnLimit` and zooms by the field of view (hook, cab).
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scenes/bindings.h"

namespace bw::game {

class CameraView : public Component, public scenes::LoadChecked {
  BW_CLASS(CameraView)
 public:
  std::string title;           ///< the view's name for the player and the log: "hook camera"
  Ref<Object> machine;         ///< offered while the camera follows this object or one inside it
  std::string whileAxisShown;  ///< also offered while an on-screen control of this axis shows
  Ref<Object> lookAt;          ///< set: an orbiting view looking at it; unset: a fixed view
  float lookHeight = 1.0f;     ///< metres above `lookAt`'s origin
  float smoothTime = 0.15f;    ///< seconds an orbiting view trails its object; 0 follows rigidly
  float fieldOfView = 60.0f;   ///< degrees, vertical
  float turnLimit = 45.0f;     ///< fixed views: degrees the player may turn the look each way

  /// Offered now: active, and its machine followed by `followed` or its axis on screen.
  bool Offered(const Object* followed) const;
  /// The machine is worked now: the view's axis has a control on screen. Such views come
  /// first, so one press reaches the crane's hook camera while the camera stays on the truck.
  bool InUse() const;
  bool Orbiting() const { return lookAt.Get() != nullptr; }

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;
};

}  // namespace bw::game
