#pragma once
// The pallet jack: a drivable vehicle with forks that move up and down. Driven against a load
// tagged "PickAble" it takes the load: the load glides onto the forks in 1 s (the jack cannot be
// driven meanwhile) and the forks rise. Then either the jack stands in a zone named "Final" and
// the unload button lowers the forks and sets the load down there, or the jack is driven against
// the loader, which takes the load and, except in levels 3 and 9, 2 s later the control.
//
//   Empty ─PickAble contact─> Taking ─1 s─> Carrying ─Unload─> Lowering ─forks down─> Empty
//                                              └─loader contact─> load on the loader ─> Empty
//                                                                   └─(not 3, 9) 2 s─> handed over
//
// Details and choices: docs/machines-pallet-jack.md.
#include "platform/core/engine.h"

namespace bw::game {

class PalletJack : public Component {
  BW_CLASS(PalletJack)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> lifter;              ///< the forks; moved along their own local up axis
  float moveSpeed = 1.0f;          ///< lifter speed, units per second
  float lifterHeightMin = -0.73f;  ///< lowest local Y of the lifter
  float lifterHeightMax = 0.5f;    ///< highest local Y of the lifter
  float heighForRigid = 1.4f;      ///< configured; not read
  Ref<Object> loader;              ///< the loader that takes over
  Ref<Object> loaderPlacePos;      ///< where a load is put on the loader
  Ref<Object> level7Position;      ///< the jack's parking pose in level 7
  Ref<Object> driveControls;       ///< the driving panel shown by the hand-off
  Ref<Object> btnUnload;           ///< the unload button
  Ref<Object> objectPos;           ///< the seat of a load on the forks
  Ref<Object> forkLifterControl;   ///< the jack's own panel, hidden by the hand-off
  Ref<Object> freeRegCam;          ///< a camera object hidden by the hand-off
  Ref<Object> playerCam;           ///< the camera that follows the loader after the hand-off
  Ref<Object> arrows;              ///< route arrows shown by the hand-off

  // ---- working state --------------------------------------------------------------------
  bool picked = false;    ///< a load is on the forks (or gliding onto them)
  bool placed = false;    ///< the current load has been set down (no load waiting to be set down)
  int totalObjects = 0;   ///< objects tagged "PickAble" when the script starts; not read otherwise
  bool moveUp = false;    ///< the lifter is rising
  bool moveDown = false;  ///< the lifter is lowering
  Ref<Object> myObject;   ///< the load being handled

  static constexpr float kPickGlideSec = 1.0f;   ///< the load glides onto the forks
  static constexpr float kLoaderMoveSec = 1.0f;  ///< the load glides onto the loader
  static constexpr float kLoaderTurnSec = 2.0f;  ///< ... and turns to the loader's seat
  static constexpr float kHandOffSec = 2.0f;     ///< from the load's arrival to the hand-off

  /// Where the load stands, for tests and tools.
  enum class Load { None, Taking, Carrying };
  Load loadState() const { return load_; }

  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerStay(physics::Collider& other) override;

  /// The unload button: the forks lower; at the bottom the load is set down.
  void Unload();
  /// Forgets `load` when it is the one being taken or carried (something took it away, as
  /// level 3's destroyer zone does): the jack is empty and can take a load again.
  void Drop(const Object& load);
  /// The timed hand-off to the loader (2 s after the load has arrived on it).
  Routine SwitchToLoader();

 private:
  void PickUp(Object& load);
  void Seated();
  void PutOnLoader(Object& other);
  void SetDown();
  void SetDriving(Object* machine, bool on) const;
  bool Driving() const;

  Load load_ = Load::None;
  bool drivingBeforePick_ = false;
};

}  // namespace bw::game
