#pragma once
// A tower crane built from bare objects, the way TowerCrane.json builds it: slewing part,
// trolley 11 m up the mast, a rope of length 9 pivoted at its top, the hook hanging at the
// rope's end, and a cab following its seat. One world step of 0.02 s is one physics step.
#include "machines/CranController.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::test {

class CraneRig : public GameTest {
 protected:
  CraneRig() {
    Object& root = world.CreateObject("Crane");
    slew = &world.CreateObject("Slew", &root);
    trolley = &world.CreateObject("Trolley", slew);
    trolley->SetLocalPosition({0.0f, 11.0f, 20.0f});
    rope = &world.CreateObject("Rope", trolley);
    rope->SetLocalScale({0.2f, 9.0f, 0.2f});
    end = &world.CreateObject("HookPosition", rope);
    end->SetLocalPosition({0.0f, -1.0f, 0.0f});
    seat = &world.CreateObject("Seat", slew);
    seat->SetLocalPosition({0.0f, 12.0f, -2.0f});
    hook = &world.CreateObject("Hook");
    cab = &world.CreateObject("Cab");
    panel = &world.CreateObject("CranePanel");
    panel->SetActive(false);
    crane = &root.AddComponent<game::CranController>();
    crane->rotatPart = slew;
    crane->scrollPart = trolley;
    crane->minRotatePart = -30.0f;
    crane->maxRotatePart = 45.0f;
    crane->rope = rope;
    crane->hook = hook;
    crane->hookPosition = end;
    crane->base1 = cab;
    crane->basePoint = seat;
    crane->controls = panel;
  }
  /// The first frame (delta 0): the crane starts, no physics step yet.
  void Begin() { world.Step(0.02); }
  /// Physics steps, one per frame of 0.02 s.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }
  /// A 120 px hold button in the crane's panel at `at` (bottom-left anchored), wired as the shipped
  /// crane panel wires its rope buttons: press on pointer down, release on pointer up and exit.
  Object& HoldButton(const char* name, glm::vec2 at, const char* pressName, const char* releaseName) {
    Object& b = world.CreateObject(name, panel);
    auto& l = b.AddComponent<ui::RectLayout>();
    l.anchorMin = l.anchorMax = {0, 0};
    l.anchoredPosition = at;
    l.sizeDelta = {120, 120};
    b.AddComponent<ui::Image>();
    auto& t = b.AddComponent<ui::EventTrigger>();
    Object& owner = crane->GetObject();
    t.onPointerDown.push_back(*ui::HandlerBinding::Make(owner, "CranController", pressName));
    t.onPointerUp.push_back(*ui::HandlerBinding::Make(owner, "CranController", releaseName));
    t.onPointerExit.push_back(*ui::HandlerBinding::Make(owner, "CranController", releaseName));
    return b;
  }
  float SlewDeg() const { return slew->localEulerAngles().y; }
  float TrolleyZ() const { return trolley->localPosition().z; }

  Object *slew, *trolley, *rope, *end, *seat, *hook, *cab, *panel;
  game::CranController* crane;
};

}  // namespace bw::test
