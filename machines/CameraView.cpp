/*
 * Decides when a machine's extra camera view may be chosen, and checks its settings on load.
 * CameraControl calls Offered to build its list and again each frame to drop a view that has
 * lapsed; InUse also puts views at the front of that list.
 */
#include "machines/CameraView.h"

#include <cmath>

#include "platform/core/text.h"
#include "platform/input/actions.h"
#include "platform/input/input.h"

namespace bw::game {

void CameraView::Describe(reflect::ClassBuilder<CameraView>& c) {
  c.Field("title", &CameraView::title)
      .Field("machine", &CameraView::machine)
      .Field("whileAxisShown", &CameraView::whileAxisShown)
      .Field("lookAt", &CameraView::lookAt)
      .Field("lookHeight", &CameraView::lookHeight)
      .Field("smoothTime", &CameraView::smoothTime)
      .Field("fieldOfView", &CameraView::fieldOfView)
      .Field("turnLimit", &CameraView::turnLimit);
}
BW_REGISTER(CameraView)

bool CameraView::Offered(const Object* followed) const {
  // Comes first, so a switched-off view is not offered even while its axis is on screen.
  if (!enabled() || !GetObject().activeInHierarchy()) return false;
  const Object* m = machine.Get();
  if (m && followed && followed->IsChildOf(*m)) return true;
  return InUse();
}

// An empty whileAxisShown ties the view to no axis; only its machine can then make it offered.
bool CameraView::InUse() const { return !whileAxisShown.empty() && input::AxisOnScreen(whileAxisShown); }

void CameraView::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  auto within = [&](const char* field, float v, float lo, float hi) {
    if (!(v >= lo && v <= hi))
      problems.push_back({field, text::Str(v) + " is outside " + text::Str(lo) + " to " + text::Str(hi)});
  };
  if (title.empty()) problems.push_back({"title", "a view needs a title, for the player and the log"});
  const Object* m = machine.Get();
  if (!m)
    problems.push_back({"machine", "a view needs the machine it belongs to"});
  else if (!GetObject().IsChildOf(*m))
    problems.push_back({"machine", "the view's object '" + GetObject().name() +
                                       "' is not inside the machine '" + m->name() +
                                       "'; it would not move with it"});
  if (!whileAxisShown.empty()) {
    bool known = false;
    // Catches a misspelt axis name: no control would show it, so it could not make the view
    // offered.
    for (const input::Action* a : input::Actions()) known = known || a->axis == whileAxisShown;
    if (!known)
      problems.push_back({"whileAxisShown", "no control drives an axis \"" + whileAxisShown + "\""});
  }
  if (const Object* target = lookAt.Get()) {
    const glm::vec3 d = target->position() + glm::vec3(0, lookHeight, 0) - GetObject().position();
    // Compares squares, 0.25 being 0.5 m squared, and measures to the raised look point, so
    // lookHeight counts towards the distance.
    if (glm::dot(d, d) < 0.25f)
      problems.push_back({"lookAt",
                          "the view stands less than 0.5 m from the point it looks at; it has no "
                          "direction to orbit from"});
  }
  if (!std::isfinite(lookHeight)) problems.push_back({"lookHeight", "must be a finite number"});
  within("smoothTime", smoothTime, 0, 5);
  within("fieldOfView", fieldOfView, 10, 120);
  within("turnLimit", turnLimit, 0, 90);
}

}  // namespace bw::game
