/*
 * Keeps a tank moving through three independent activities: Update drives it, a chain of tweens
 * swings the cannon, and a repeating call fires. Start launches the last two. They share no state,
 * so a missing cannon stops the sweep but not the driving or the shots.
 */
#include "machines/TankControler.h"

#include "platform/core/math.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void TankControler::Describe(reflect::ClassBuilder<TankControler>& c) {
  c.Field("fire", &TankControler::fire)
      .Field("speed", &TankControler::speed)
      .Field("bullet", &TankControler::bullet)
      .Field("bulletPos", &TankControler::bulletPos)
      .Field("cannon", &TankControler::cannon)
      .Field("startDelayInFire", &TankControler::startDelayInFire)
      .Field("repeatDelayInFire", &TankControler::repeatDelayInFire)
      .Handler("Firing", &TankControler::Firing);
}
BW_REGISTER(TankControler)

void TankControler::Start() {
  // fire is read here alone; changing it after the start neither begins nor ends the shooting.
  if (fire) InvokeRepeating("Firing", startDelayInFire, repeatDelayInFire);
  Sweep(true);
}

void TankControler::Update() {
  Object& self = GetObject();
  self.SetPosition(self.position() + self.forward() * (speed * GetWorld().deltaTime()));
}

// Each finished sweep starts the opposite one, so the cannon swings without end. The first runs
// from the barrel's initial pose to 30 degrees; later ones cover 60 degrees in 10 s.
void TankControler::Sweep(bool right) {
  Object* barrel = cannon.Get();
  if (!barrel) {
    log::Line("TankControler on '" + GetObject().Path() + "': cannon is not set; no sweep");
    return;
  }
  // A tween that completes after the tank is gone finds null here and ends the chain.
  Ref<TankControler> self = this;
  sweep_ = tween::DOLocalRotate(*barrel, {-90.0f, 0.0f, right ? 30.0f : -30.0f}, kSweepSec)
               .OnComplete([self, right] {
                 if (TankControler* tank = self.Get()) tank->Sweep(!right);
               });
}

void TankControler::Firing() {
  Object* shell = bullet.Get();
  Object* muzzle = bulletPos.Get();
  if (!shell || !muzzle) {
    log::Line("TankControler on '" + GetObject().Path() + "': " + (shell ? "bulletPos" : "bullet") +
              " is not set; no shot");
    return;
  }
  // The copy's rotation comes from the muzzle's local angles, its flight from its world forward.
  Object* copy = GetWorld().Instantiate(*shell, muzzle->position(), math::Euler(muzzle->localEulerAngles()));
  // The template may be kept inactive in the scene, and its copy must be active to fly.
  copy->SetActive(true);
  if (auto* body = copy->GetComponent<physics::Rigidbody>())
    body->AddForce(muzzle->forward() * kShellForce, physics::ForceMode::Force);
  else
    log::Line("TankControler on '" + GetObject().Path() + "': the shell has no Rigidbody; it does not fly");
  // Bounds the shells in the world: at one shot per second about five exist at once.
  GetWorld().Destroy(copy, kShellLifeSec);
}

}  // namespace bw::game
