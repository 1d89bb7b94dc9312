#include "machines/JetSky.h"

#include "flow/ProgressBar.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void JetSky::Describe(reflect::ClassBuilder<JetSky>&) {}
BW_REGISTER(JetSky)

void JetSky::OnTriggerEnter(physics::Collider& other) {
  Object& point = other.GetObject();
  // Hull and rider may enter a gate in the same step; the first contact takes it.
  if (point.name() != kPointName || point.IsDestroyRequested()) return;
  GetWorld().Destroy(&point);
  if (ProgressBar* bar = GetWorld().FindObjectOfType<ProgressBar>())
    bar->Progress(100);
  else
    log::Line("JetSky on '" + GetObject().Path() + "': no ProgressBar to count the check point");
}

}  // namespace bw::game
