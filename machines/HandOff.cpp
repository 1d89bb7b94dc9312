/*
 * Stateless helpers that look up their target afresh on each call: a component by type in the
 * world of `who`, or an object through its link. Show goes through Linked, so an unset link is
 * logged there and nothing is switched. PointCamera and SetDriving accept the pointer Linked
 * returns and stay silent on null, so one unset link gives one log line, not several.
 */
#include "machines/HandOff.h"

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "platform/log/log.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game::handoff {

namespace {
std::string Who(const Component& who) { return who.ClassName() + " on '" + who.GetObject().Path() + "'"; }
}  // namespace

void Blink(const Component& who) {
  if (GameManager* game = who.GetWorld().FindObjectOfType<GameManager>())
    game->BlinkingScreen();
  else
    log::Line(Who(who) + ": no GameManager in the scene for the blink");
}

void Brief(const Component& who, std::string_view sentence) {
  MissionAI* mission = who.GetWorld().FindObjectOfType<MissionAI>();
  if (!mission) {
    log::Line(Who(who) + ": no MissionAI in the level for \"" + std::string(sentence) + "\"");
    return;
  }
  // The sentence goes in before the briefing shows, so the briefing logs and shows it.
  if (ui::Text* story = mission->txtStory.Get()) story->text = std::string(sentence);
  // Reached even when txtStory is unset: only the text is skipped then, not the briefing.
  mission->ShowBriefening();
}

void PointCamera(const Component& who, Object* anchor) {
  if (!anchor) return;
  if (auto* camera = who.GetWorld().FindObjectOfType<vehicles::FollowCamera>())
    camera->SetAnchor(anchor);
  else
    log::Line(Who(who) + ": no follow camera in the scene to point at '" + anchor->name() + "'");
}

void SetDriving(const Component& who, Object* machine, bool on) {
  if (!machine) return;
  // Only the input flag changes here; the vehicle's motion is not touched, so a machine still
  // rolling is not stopped by this call.
  if (auto* vehicle = machine->GetComponent<vehicles::Vehicle>())
    vehicle->drivingInput = on;
  else
    log::Line(Who(who) + ": '" + machine->name() + "' has no Vehicle to drive");
}

Object* Linked(const Component& who, const Ref<Object>& link, const char* field) {
  Object* o = link.Get();
  if (!o) log::Line(Who(who) + ": " + field + " is not set; that step is skipped");
  return o;
}

void Show(const Component& who, const Ref<Object>& link, bool on, const char* field) {
  if (Object* o = Linked(who, link, field)) o->SetActive(on);
}

}  // namespace bw::game::handoff
