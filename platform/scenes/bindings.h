#pragma once
// Scene events wired in content: small components that call handlers declared through
// bw::reflect when something happens, checked when the scene loads.
//
//   {"class": "TriggerBinding", "bodyTag": "Destination",
//    "calls": [{"target": "Level1/GameManager", "class": "GameManager", "handler": "LevelComplete"}]}
//   {"class": "DelayBinding", "delay": 3,
//    "calls": [{"target": ".", "class": "MissionAI", "handler": "HideBriefening"}]}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handler_binding.h"
#include "platform/core/object.h"
#include "platform/time/routine.h"

namespace bw::scenes {

/// A handler call in a scene file: the engine's handler binding (platform/core/handler_binding.h).
using HandlerCall = ::bw::HandlerBinding;

/// A component that finds fault with its own configuration once a scene has set every field
/// (a tag that is not declared, a binding that can never fire). The loader asks every such
/// component and reports each problem at the named field as a load error.
class LoadChecked {
 public:
  struct Problem {
    std::string field;  ///< the field at fault, "" for the component as a whole
    std::string reason;
  };
  virtual ~LoadChecked() = default;
  virtual void CheckLoaded(const World& world, std::vector<Problem>& problems) const = 0;
};

/// Calls its handlers when a body tagged `bodyTag` or named `bodyName` enters this object's
/// trigger. The body is the object of the collider that entered. At least one of the two
/// must be given; a given tag must be declared.
class TriggerBinding : public Component, public LoadChecked {
  BW_CLASS(TriggerBinding)
 public:
  std::string bodyTag;   ///< "" matches no tag
  std::string bodyName;  ///< "" matches no name
  /// Calls once, for the first body that matches; later bodies call nothing. Default: every time.
  bool once = false;
  std::vector<HandlerCall> calls;

  void OnTriggerEnter(physics::Collider& other) override;
  /// What a trigger entry does once the body is known (the physics layer and tests call it).
  void BodyEntered(Object& body);
  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  bool fired_ = false;
};

/// Calls its handlers `delay` seconds of game time after it becomes enabled and active (each
/// time it does, unless `once`). Disabled, deactivated or destroyed before then: no call.
class DelayBinding : public Component, public LoadChecked {
  BW_CLASS(DelayBinding)
 public:
  float delay = 0.0f;  ///< seconds, scaled time; 0 calls in the next frame
  bool once = false;   ///< call after the first activation only
  std::vector<HandlerCall> calls;

  void OnEnable() override;
  void OnDisable() override;
  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  Routine CallLater();
  RoutineHandle pending_;
  bool fired_ = false;
};

}  // namespace bw::scenes
