#pragma once
// Where a crane's load will land: while the hook carries a load, a ring lies on whatever is
// straight below it, and the placing spot the load would fit (a "Position" spot that the hook
// accepts for this load) brightens while the load hangs above it.
#include <utility>
#include <vector>

#include "machines/Hook.h"
#include "platform/render/render.h"
#include "platform/scenes/bindings.h"

namespace bw::game {

class DropMarker : public Component, public scenes::LoadChecked {
  BW_CLASS(DropMarker)
 public:
  Ref<Hook> hook;           ///< the hook whose load is marked
  Ref<Object> ring;         ///< shown under the carried load, moved there every frame; no colliders
  float maxDropM = 40.0f;   ///< how far below the load the ground is looked for
  float ringLiftM = 0.05f;  ///< the ring's height above the ground it lies on
  /// The colour of the spot's marker while the load is above it (display RGBA).
  glm::vec4 spotLitColor{0.35f, 1.0f, 0.45f, 0.65f};

  void LateUpdate() override;
  void OnDisable() override;
  /// The spot brightened now, or null.
  const Object* LitSpot() const { return lit_.Get(); }

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  Object* SpotUnder(const Object& load) const;
  void Light(Object* spot);

  Ref<Object> lit_;
  std::vector<std::pair<Ref<render::MeshRenderer>, glm::vec4>> litColors_;
};

}  // namespace bw::game
