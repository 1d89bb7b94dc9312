/*
 * Every late update takes the load from the hook, lays the ring on the ground below it and tints
 * the spot it hangs over; without a load the ring is hidden and the tint undone. SpotUnder chooses
 * the spot, and Light swaps colours, keeping the originals in litColors_ until the next swap or
 * OnDisable. CheckLoaded reports settings that would leave the marker useless.
 */
#include "machines/DropMarker.h"

#include <cmath>

#include "platform/core/text.h"
#include "platform/physics/physics.h"

namespace bw::game {

void DropMarker::Describe(reflect::ClassBuilder<DropMarker>& c) {
  c.Field("hook", &DropMarker::hook)
      .Field("ring", &DropMarker::ring)
      .Field("maxDropM", &DropMarker::maxDropM)
      .Field("ringLiftM", &DropMarker::ringLiftM)
      .Field("spotLitColor", &DropMarker::spotLitColor);
}
BW_REGISTER(DropMarker)

Object* DropMarker::SpotUnder(const Object& load) const {
  // Not null here: LateUpdate calls this only with a load, which it reads through the hook.
  const Hook* h = hook.Get();
  Object* found = nullptr;
  GetWorld().VisitActive([&](Object& o) {
    if (o.name() != "Position" || o.IsDestroyRequested() || !h->Fits(o)) return true;
    const auto* box = o.GetComponent<physics::BoxCollider>();
    // Measured in the spot's own space, so the footprint turns with the spot; a size.x of 4
    // accepts p.x from -2 to 2, edges included.
    if (!box || !box->isTrigger) return true;
    // Above the spot: inside its trigger's footprint, at any height.
    const glm::vec3 p = o.InverseTransformPoint(load.position()) - box->center;
    if (std::abs(p.x) > box->size.x * 0.5f || std::abs(p.z) > box->size.z * 0.5f) return true;
    found = &o;
    return false;
  });
  return found;
}

void DropMarker::Light(Object* spot) {
  if (spot == lit_.Get()) return;
  // Old colours go back before new ones are saved; otherwise a renderer shared by both spots would
  // save the lit colour as its own.
  for (auto& [renderer, color] : litColors_)
    if (auto* r = renderer.Get()) r->material().color = color;
  litColors_.clear();
  lit_ = spot;
  if (!spot) return;
  for (auto* r : spot->GetComponentsInChildren<render::MeshRenderer>(true)) {
    litColors_.emplace_back(r, r->material().color);
    r->material().color = spotLitColor;
  }
}

void DropMarker::LateUpdate() {
  const Hook* h = hook.Get();
  const Object* load = h && h->isPick ? h->placingObject.Get() : nullptr;
  Object* r = ring.Get();
  const auto ground = load ? h->GroundBelowLoad(maxDropM) : std::nullopt;
  if (r) {
    r->SetActive(ground.has_value());
    if (ground) r->SetPosition(*ground + glm::vec3(0.0f, ringLiftM, 0.0f));
  }
  // Independent of the ground: a spot can light while the ring is hidden.
  Light(load ? SpotUnder(*load) : nullptr);
}

void DropMarker::OnDisable() {
  Light(nullptr);
  if (Object* r = ring.Get()) r->SetActive(false);
}

void DropMarker::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  if (!hook) problems.push_back({"hook", "is not set: the marker has no load to follow"});
  if (const Object* r = ring.Get()) {
    if (!r->GetComponentsInChildren<physics::Collider>(true).empty())
      problems.push_back(
          {"ring", "'" + r->Path() + "' has a collider: the load would land on its own marker"});
    if (const Hook* h = hook.Get(); h && r->IsChildOf(h->GetObject()))
      problems.push_back({"ring", "'" + r->Path() + "' hangs under the hook: it must lie on the ground"});
  } else {
    problems.push_back({"ring", "is not set: nothing marks where the load lands"});
  }
  // NaN fails every comparison, so only the isfinite test catches it.
  if (!std::isfinite(maxDropM) || maxDropM <= 0.0f)
    problems.push_back({"maxDropM", text::Str(maxDropM) + " is not a distance above 0 m"});
}

}  // namespace bw::game
