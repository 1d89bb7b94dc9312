#pragma once
// The excavator: a tracked vehicle whose digging gear is worked joint by joint. Each physics
// step turns the swing, boom, arm and bucket by a fixed step while their commands (written by
// FreakManager from the four excavator axes) are held; the bucket's angle tells its pick pose
// (curled past 60 degrees) and its dump pose (opened past 60 degrees). In level 2 a bucket that
// scoops sand from the pile and dumps it into the loader's "Thrower" zone fills one of the
// loader's three heaps; the third hands control over to the loader 1.5 s later. The excavator
// loses the level when it falls off the world, and scrolls its track textures while it drives.
//
//   excavator.StateHand = -1;   // FreakManager writes these every frame: the bucket curls 2 deg a step
//
// Joint sign conventions, content layout and the choices made: docs/machines-excavator.md.
#include "flow/GameManager.h"
#include "flow/TaskCount.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace bw::game {

class ExcavatorControl : public Component, public TaskCount {
  BW_CLASS(ExcavatorControl)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> body;  ///< the upper structure: swings about its local Y axis
  Ref<Object> lBow;  ///< the boom: turns about its local Z axis
  Ref<Object> arm;   ///< the arm (stick): turns about its local Z axis
  Ref<Object> hand;  ///< the bucket: turns about its local Z axis
  /// Joint limits, degrees in (-180, 180]. A joint turns one step only while its angle read
  /// before the step is above the lower limit (command -1) or below the upper one (+1), so it
  /// may pass a limit by one step.
  float minBody = 0.0f, maxBody = 0.0f;
  float minLBow = 0.0f, maxLBow = 0.0f;
  float minArm = 0.0f, maxArm = 0.0f;
  float minHand = 0.0f, maxHand = 0.0f;
  Ref<render::MeshRenderer> chainRigh;  ///< the right track; gets its own material copy
  Ref<render::MeshRenderer> chainLeft;  ///< the left track; gets its own material copy
  /// Track texture scroll: texture widths per (km/h x second) of driving. Default 0 (still).
  float moveSpeed = 0.0f;
  Ref<Object> operatingControls;  ///< the excavator's control panel, shown at start
  Ref<Object> sandInhand;         ///< the sand shown in the bucket
  Ref<Object> pickObjectsParent;  ///< where a solid load taken by the bucket is held
  Ref<Object> sandParticles;      ///< the falling-sand effect
  Ref<Object> loader;             ///< the loader that takes over after the third heap
  Ref<Object> activeForLoader;    ///< the loader task's objects, shown at the hand-off
  /// Optional: shown while the bucket holds sand or a load ("Bucket full" on the panel).
  Ref<Object> bucketFull;
  /// Optional: played when the bucket takes sand or a load and when it lets it go, through
  /// `audioSource` (one of the excavator's own when unset); the bucket flashes briefly at both.
  Ref<audio::AudioClip> pickSound;
  Ref<audio::AudioClip> dumpSound;
  Ref<audio::AudioSource> audioSource;

  // ---- commands and working state -------------------------------------------------------
  int StateBody = 0;         ///< swing command -1 / 0 / +1, written every frame by FreakManager
  int StateLBow = 0;         ///< boom command
  int StateArm = 0;          ///< arm command
  int StateHand = 0;         ///< bucket command
  bool pickNow = false;      ///< the bucket is in its pick pose: it can take sand or a load
  bool dropNow = false;      ///< the bucket is in its dump pose
  bool picked = false;       ///< the bucket holds sand or a solid load
  bool throwNow = false;     ///< the bucket is inside a "Thrower" zone
  float angle = 0.0f;        ///< the last joint angle read (the bucket's, each step), degrees in (-180, 180]
  Ref<Object> pickObject;    ///< the last solid load taken by the bucket
  Ref<Object> sandParent;    ///< the "Thrower" zone the bucket is in, or none
  float downValue = -2.75f;  ///< the local Y the sand pile sinks to; 0.7 lower per scoop
  int heapsFilled = 0;       ///< heaps shown in the loader so far (the scoops that count)

  // ---- fixed values ---------------------------------------------------------------------
  static constexpr float kSwingStepDeg = 0.8f;  ///< degrees per physics step, not scaled by time
  static constexpr float kBoomStepDeg = 0.6f;
  static constexpr float kArmStepDeg = 0.4f;
  static constexpr float kBucketStepDeg = 2.0f;
  /// The bucket curled below this (command -1) is in its pick pose, opened above it (+1) in
  /// its dump pose.
  static constexpr float kPoseDeg = 60.0f;
  static constexpr float kScoopDepth = 0.7f;            ///< metres the pile sinks per scoop
  static constexpr float kPileSinkSec = 0.5f;           ///< the pile's sinking tween
  static constexpr float kSandFallSec = 2.0f;           ///< falling sand shows this long, at a pick or a dump
  static constexpr float kHeapGrowSec = 1.0f;           ///< a heap in the loader grows to scale 1
  static constexpr float kHandOffSec = 1.5f;            ///< from the third heap to the loader's turn
  static constexpr float kFallY = GameManager::kFallY;  ///< at or below this world height the level is lost
  static constexpr int kHeaps = 3;                      ///< heaps the loader takes before the hand-off

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerStay(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;
  void OnCollisionEnter(const physics::Collision& collision) override;

  /// The timed hand-off to the loader: 1.5 s after it starts the excavator's panel goes, the
  /// driving input passes to the loader, the camera follows it, the loader's task objects
  /// appear and the briefing says "Drive the Loader to the destination". The excavator stays.
  Routine SwitchToLoader();

  /// The scoops dumped into the loader, of its three heaps.
  int CountDone() const override { return heapsFilled; }
  int CountTotal() const override { return kHeaps; }

 private:
  // One joint: reads the angle, turns by one step inside the limits; true when it turned.
  bool Turn(const Ref<Object>& part, int axis, float stepDeg, float minDeg, float maxDeg, int command);
  void PickSand(Object& other);
  void DropObject();
  void ReleaseLoad();
  void ShowSandFall();
  Routine SandFall();
  void CheckZone();
  void Feedback(const Ref<audio::AudioClip>& clip);

  Ref<physics::Collider> zoneCollider_;  // the "Thrower" collider behind sandParent
  Ref<physics::Rigidbody> loadBody_;     // the solid load's body, switched off while it is held
  bool holdsLoad_ = false;               // `picked` came from a solid load, not from sand
  RoutineHandle sandFall_;
};

}  // namespace bw::game
