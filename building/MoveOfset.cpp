#include "building/MoveOfset.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/log/log.h"

namespace bw::game {

void MoveOfset::Describe(reflect::ClassBuilder<MoveOfset>& c) {
  c.Field("scrollSpeed", &MoveOfset::scrollSpeed).Field("rend", &MoveOfset::rend);
}
BW_REGISTER(MoveOfset)

void MoveOfset::Start() {
  rend = GetComponent<render::MeshRenderer>();
  if (!rend) log::Line("MoveOfset: '" + GetObject().Path() + "' has no MeshRenderer; nothing scrolls");
}

float MoveOfset::OffsetAt(double seconds, float speed) {
  // Wrapped in double: time × speed as a float loses the fraction once it grows large, and
  // the texture repeats every width anyway.
  const double u = seconds * static_cast<double>(speed);
  const float wrapped = static_cast<float>(u - std::floor(u));
  return wrapped >= 1.0f ? 0.0f : wrapped;  // a fraction just below 1 may round up to 1
}

void MoveOfset::Update() {
  render::MeshRenderer* r = rend.Get();
  if (!r) return;
  // material(): this renderer's own copy, so a shared material never scrolls for others.
  r->material().mainTextureOffset = {OffsetAt(GetWorld().timeDouble(), scrollSpeed), 0.0f};
}

}  // namespace bw::game
