/*
 * Runs a loader's arrival, its unloading and the height of its sand, with the steps chosen by the
 * current level. Unloading is a chain: UnloadLoader tips the body, BodyTipped starts the
 * WaitToEmpty routine, which lowers the body again, and BodyClosed ends it. On level 4 the chain
 * goes on into SwitchToExcvator, which hands the game over to the excavator. unload_ guards the
 * chain against a second start, while the sand methods work on sandYValue apart from it.
 */
#include "machines/Loader.h"

#include <algorithm>
#include <cmath>

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "flow/Preferences.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void Loader::Describe(reflect::ClassBuilder<Loader>& c) {
  c.Field("trailer", &Loader::trailer)
      .Field("trailerDoor", &Loader::trailerDoor)
      .Field("loaderSand", &Loader::loaderSand)
      .Field("unloadParticles", &Loader::unloadParticles)
      .Field("gate", &Loader::gate)
      .Field("furniture", &Loader::furniture)
      .Field("sandYValue", &Loader::sandYValue)
      .Field("level4NewPos", &Loader::level4NewPos)
      .Field("level4GroundSand", &Loader::level4GroundSand)
      .Field("excvator", &Loader::excvator)
      .Field("excvatorControls", &Loader::excvatorControls)
      .Field("arrivalShows", &Loader::arrivalShows)
      .Handler("UnloadLoader", &Loader::UnloadLoader)
      .Handler("LoaderSandUp", &Loader::LoaderSandUp);
}
BW_REGISTER(Loader)

Object* Loader::Linked(const Ref<Object>& link, const char* field) const {
  Object* o = link.Get();
  if (!o) log::Line("Loader on '" + GetObject().Path() + "': " + field + " is not set; that step is skipped");
  return o;
}

void Loader::Show(const Ref<Object>& link, bool on, const char* field) const {
  if (Object* o = Linked(link, field)) o->SetActive(on);
}

// Null is skipped without a log line because SwitchToExcvator passes on what Linked returned, and
// Linked has already reported it.
void Loader::SetDriving(Object* machine, bool on, const char* who) const {
  if (!machine) return;
  if (auto* vehicle = machine->GetComponent<vehicles::Vehicle>())
    vehicle->drivingInput = on;
  else
    log::Line(std::string("Loader: the ") + who + " '" + machine->name() + "' has no Vehicle to drive");
}

// Only these three levels switch something on; on any other level the objects keep the state they
// were loaded with.
void Loader::Start() {
  switch (CurrentLevel()) {
    case 4:
      Show(loaderSand, true, "loaderSand");
      break;
    case 8:
      Show(furniture, true, "furniture");
      break;
    case 10:
      Show(gate, true, "gate");
      break;
    default:
      break;
  }
}

void Loader::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  // Cab, chassis and dumping zone may all enter the zone in the same step; the first contact
  // uses it up (a zone asked to go counts as gone), so the arrival acts once.
  if (!zone.CompareTag("Destination") || zone.IsDestroyRequested()) return;
  GetWorld().Destroy(&zone);
  // The loader is braked through drag rather than by setting its velocity, and no later step here
  // puts the old drag back.
  if (auto* body = GetComponent<physics::Rigidbody>())
    body->drag = kArrivalDrag;
  else
    log::Line("Loader on '" + GetObject().Path() + "': no Rigidbody to stop");
  // Read directly instead of through Show, so a level that leaves this link unset gets no log
  // line.
  if (Object* shown = arrivalShows.Get()) shown->SetActive(true);

  const int level = CurrentLevel();
  // Arrival completes only levels 2 and 8. Elsewhere the loader is just braked, and on level 4 the
  // unloading still has to follow.
  if (level != 2 && level != 8) return;
  if (GameManager* game = FindObjectOfType<GameManager>())
    game->LevelComplete();
  else
    log::Line("Loader: no GameManager in the scene to report the arrival to");
}

void Loader::UnloadLoader() {
  // The state moves from Ready to Unloading to Done and no step here returns it to Ready, so a
  // repeated press cannot start a second set of tweens or a second hand-off.
  if (unload_ != Unload::Ready) {
    log::Line("Loader on '" + GetObject().Path() + "': UnloadLoader ignored: " +
              (unload_ == Unload::Unloading ? "it is unloading" : "it has unloaded already"));
    return;
  }
  unload_ = Unload::Unloading;
  // The ground heap grows and the loader's sand shrinks over the same kTurnSec as the tipping, so
  // the sand seems to pass from one to the other. The move to level4NewPos comes first and is a
  // jump, not a glide.
  if (CurrentLevel() == 4) {
    if (Object* at = Linked(level4NewPos, "level4NewPos"))
      GetObject().SetPositionAndRotation(at->position(), at->rotation());
    if (Object* heap = Linked(level4GroundSand, "level4GroundSand")) {
      heap->SetActive(true);
      tween::DOScale(*heap, 1.0f, kTurnSec);
    }
    Show(unloadParticles, true, "unloadParticles");
    if (Object* sand = Linked(loaderSand, "loaderSand")) tween::DOScale(*sand, 0.0f, kTurnSec);
  }
  if (Object* door = Linked(trailerDoor, "trailerDoor")) tween::DOLocalRotate(*door, kDoorOpen, kTurnSec);
  Object* body = Linked(trailer, "trailer");
  if (!body) {
    BodyTipped();  // nothing to tip: the sequence goes straight on
    return;
  }
  // Scaled time, as every other step of the unloading: a pause freezes the whole of it.
  Ref<Loader> self = this;
  // The callback holds a Ref instead of `this`: if the loader is gone when the tween ends, the
  // chain simply stops.
  tween::DOLocalRotate(*body, kBodyTipped, kTurnSec).OnComplete([self] {
    if (Loader* loader = self.Get()) loader->BodyTipped();
  });
}

void Loader::BodyTipped() { StartCoroutine(WaitToEmpty()); }

Routine Loader::WaitToEmpty() {
  co_await WaitForSeconds(kEmptySec);
  if (CurrentLevel() == 4) {
    Show(loaderSand, false, "loaderSand");
    Show(unloadParticles, false, "unloadParticles");
  }
  // Door and body close side by side, but only the body's tween reports back, so the end of the
  // unloading hangs on the body alone.
  if (Object* door = Linked(trailerDoor, "trailerDoor")) tween::DOLocalRotate(*door, kDoorShut, kTurnSec);
  Object* body = Linked(trailer, "trailer");
  if (!body) {
    BodyClosed();
    co_return;
  }
  Ref<Loader> self = this;
  tween::DOLocalRotate(*body, kBodyDown, kTurnSec).OnComplete([self] {
    if (Loader* loader = self.Get()) loader->BodyClosed();
  });
}

// Done is set on every level; the hand-off after it belongs to level 4. WaitToEmpty also calls
// this directly when there is no body to lower.
void Loader::BodyClosed() {
  unload_ = Unload::Done;
  if (CurrentLevel() != 4) return;
  if (GameManager* game = FindObjectOfType<GameManager>())
    game->BlinkingScreen();
  else
    log::Line("Loader: no GameManager in the scene for the blink");
  // The wait inside the routine starts together with the blink, so kHandOffSec must fit the length
  // of the fade that hides the switch.
  StartCoroutine(SwitchToExcvator());
}

Routine Loader::SwitchToExcvator() {
  co_await WaitForSeconds(kHandOffSec);
  // May be null: the camera then keeps its anchor and no excavator is given input, yet the loader
  // is still switched off below.
  Object* next = Linked(excvator, "excvator");
  if (auto* camera = FindObjectOfType<vehicles::FollowCamera>()) {
    if (next) camera->SetAnchor(next);
  } else {
    log::Line("Loader: no follow camera in the scene to point at the excavator");
  }
  Show(excvatorControls, true, "excvatorControls");
  SetDriving(&GetObject(), false, "loader");
  SetDriving(next, true, "excavator");
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Load gravel into Mixture";
    mission->ShowBriefening();
  } else {
    log::Line("Loader: no MissionAI in the level for \"Load gravel into Mixture\"");
  }
  // The routine's own object: this ends the routine.
  GetObject().SetActive(false);
}

void Loader::LoaderSandUp() {
  // sandYValue is the target height, not where the sand is now, so calls in quick succession add
  // up even while a glide is running.
  sandYValue = std::clamp(sandYValue + kSandNotch, 0.0f, kSandFullY);
  MoveSand();
}

void Loader::LoaderSandDown(float decrementValue) {
  // std::clamp passes NaN through, and once in sandYValue it would spoil every later height. A
  // finite negative value is accepted and raises the sand, up to kSandFullY.
  if (!std::isfinite(decrementValue)) {
    log::Line("Loader: LoaderSandDown(" + text::Str(decrementValue) + ") ignored: not a number of metres");
    return;
  }
  sandYValue = std::clamp(sandYValue - decrementValue, 0.0f, kSandFullY);
  MoveSand();
}

void Loader::MoveSand() {
  // Without a sand object the new height still stays in sandYValue; only the movement is skipped.
  Object* sand = Linked(loaderSand, "loaderSand");
  if (!sand) return;
  // One glide at a time: the newest height wins from wherever the sand is now.
  sandMove_.Kill();
  sandMove_ = tween::DOLocalMoveY(*sand, sandYValue, kSandMoveSec);
}

}  // namespace bw::game
