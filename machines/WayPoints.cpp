/*
 * Flattens the container's object tree into an ordered list of waypoints.
 */
#include "machines/WayPoints.h"

namespace bw::game {

void WayPoints::Describe(reflect::ClassBuilder<WayPoints>& c) { c.Field("rayColor", &WayPoints::rayColor); }
BW_REGISTER(WayPoints)

namespace {
void DepthFirst(Object& o, std::vector<Ref<Object>>& out) {
  out.emplace_back(&o);
  for (Object* child : o.children()) DepthFirst(*child, out);
}
}  // namespace

void WayPoints::Awake() { Rebuild(); }

void WayPoints::Rebuild() {
  thaArray.clear();
  DepthFirst(GetObject(), thaArray);
  // DepthFirst puts the container in first, so the array has at least one entry and skipping it is
  // valid even without children.
  paht_objs.assign(thaArray.begin() + 1, thaArray.end());
}

}  // namespace bw::game
