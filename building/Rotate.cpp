#include "building/Rotate.h"

#include <cmath>

#include "platform/time/time.h"

namespace bw::game {

void Rotate::Describe(reflect::ClassBuilder<Rotate>& c) { c.Field("angle", &Rotate::angle); }
BW_REGISTER(Rotate)

void Rotate::Start() { angle = GetObject().eulerAngles(); }

void Rotate::Update() {
  // Wrapped so that the angle keeps its precision however long the object spins.
  angle.y = std::fmod(angle.y + Time::deltaTime() * kDegreesPerSec, 360.0f);
  if (angle.y < 0.0f) angle.y += 360.0f;
  GetObject().SetEulerAngles(angle);
}

}  // namespace bw::game
