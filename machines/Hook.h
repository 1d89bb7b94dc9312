#pragma once
// The crane hook. A load (tagged "PickAble", with a box collider) that touches the hook is
// taken up and hangs under it; when the hook then reaches a placing spot (named "Position",
// its first child the exact pose), the load is set down there in a 1-second glide and the
// level's progress bar counts one placed part. Each pick-up pauses the hook's crane for
// 0.7 s, when that crane is set and active. A carried load stops at the ground: the crane
// asks LoadBlockedBelow before each lengthening of the rope.
#include <optional>

#include "machines/CranController.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace bw::game {

class Hook : public Component {
  BW_CLASS(Hook)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> pickObjectPos;         ///< the point under the hook where a load hangs
  Ref<CranController> towerCrane;    ///< the crane paused during a pick-up; may be unset
  Ref<Object> secondPlacingObjects;  ///< the parts of the level's second placing task
  /// Optional: played at a pick-up and when a load lands on its spot, through `audioSource`
  /// (an audio source of the hook's object when unset). The load flashes briefly at both.
  Ref<audio::AudioClip> pickSound;
  Ref<audio::AudioClip> setDownSound;
  Ref<audio::AudioSource> audioSource;

  // ---- working state --------------------------------------------------------------------
  /// A load hangs on the hook. Also cleared by the parts placing after an animated group.
  bool isPick = false;
  Ref<Object> placingObject;  ///< the load carried now, or carried last

  static constexpr float kPickPauseSec = 0.7f;  ///< the crane stands still after a pick-up
  static constexpr float kPickGlideSec = 0.5f;  ///< the load glides under the hook
  static constexpr float kSetDownSec = 1.0f;    ///< the load glides into its pose on the spot

  /// Gap kept between a carried load and what is under it, metres: the rays start this far
  /// inside the load's bottom.
  static constexpr float kContactSkinM = 0.02f;

  /// A spot whose parent is named this takes only a load carrying a well model (an object
  /// tagged "Well"), and such a load fits no other spot.
  static constexpr const char* kWellSpotName = "WellSpot";

  void OnTriggerEnter(physics::Collider& other) override;
  /// Whether the carried load may be set down on `spot` (see kWellSpotName).
  bool Fits(const Object& spot) const;
  /// True when the carried load, moved `dropM` metres down, would touch a collider that is not
  /// a trigger and belongs neither to the load, the hook nor its crane (the ground, a placed
  /// part, a truck bed). False when nothing is carried.
  bool LoadBlockedBelow(float dropM) const;
  /// The first point straight below the carried load's centre, within `maxM`, on a collider
  /// that LoadBlockedBelow would count; nothing when no load is carried or nothing is there.
  std::optional<glm::vec3> GroundBelowLoad(float maxM) const;
  /// The level's second placing task: "Place modules now" with the briefing, and its parts
  /// shown. Bound to a scene event (a button) in the level.
  void SecondTaskAbjects();

 private:
  bool IsOwn(const Object& o, const Object& load) const;
  void PickUp(Object& load);
  void SetDown(Object& spot);

  tween::Tween glide_;  // the pick-up glide, killed by a set-down that comes first
};

}  // namespace bw::game
