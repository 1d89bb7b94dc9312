/*
 * Scrolls a renderer's main texture horizontally by deriving the offset from world time on each
 * update, so no error accumulates between frames.
 */
#include "building/MoveOfset.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/math.h"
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

// Multiplied in double to keep precision at large times; 10 s at speed 0.25 gives 2.5, whose
// fraction is 0.5.
float MoveOfset::OffsetAt(double seconds, float speed) {
  return math::Fraction(seconds * static_cast<double>(speed));
}

void MoveOfset::Update() {
  render::MeshRenderer* r = rend.Get();
  if (!r) return;
  // material(): this renderer's own copy, so a shared material never scrolls for others.
  r->material().mainTextureOffset = {OffsetAt(GetWorld().timeDouble(), scrollSpeed), 0.0f};
}

}  // namespace bw::game
