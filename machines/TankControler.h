#pragma once
// A tank prop: drives straight ahead for ever while its cannon sweeps from side to side
// (10 s each way) and, with `fire` set, fires a shell at intervals. Details: docs/traffic.md.
#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace bw::game {

class TankControler : public Component {
  BW_CLASS(TankControler)
 public:
  bool fire = false;
  float speed = 1.0f;     ///< m/s along its own forward axis
  Ref<Object> bullet;     ///< the shell's template; it needs a Rigidbody
  Ref<Object> bulletPos;  ///< the muzzle
  Ref<Object> cannon;     ///< sweeps between local Euler (-90, 0, 30) and (-90, 0, -30)
  float startDelayInFire = 0.0f;
  float repeatDelayInFire = 0.0f;

  static constexpr float kSweepSec = 10.0f;
  static constexpr float kShellForce = 10000.0f;  ///< continuous-force mode, applied once
  static constexpr float kShellLifeSec = 5.0f;

  void Start() override;
  void Update() override;
  /// Fires one shell from the muzzle.
  void Firing();

 private:
  void Sweep(bool right);
  tween::Tween sweep_;
};

}  // namespace bw::game
