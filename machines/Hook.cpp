#include "machines/Hook.h"

#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "machines/Highlight.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace bw::game {

void Hook::Describe(reflect::ClassBuilder<Hook>& c) {
  c.Field("pickObjectPos", &Hook::pickObjectPos)
      .Field("towerCrane", &Hook::towerCrane)
      .Field("secondPlacingObjects", &Hook::secondPlacingObjects)
      .Field("pickSound", &Hook::pickSound)
      .Field("setDownSound", &Hook::setDownSound)
      .Field("audioSource", &Hook::audioSource)
      .Handler("SecondTaskAbjects", &Hook::SecondTaskAbjects);
}
BW_REGISTER(Hook)

void Hook::OnTriggerEnter(physics::Collider& other) {
  Object& o = other.GetObject();
  // Both rules look at the same contact, pick-up first. A load already carried, a placed
  // part (re-tagged) or a used spot (destroyed, out of physics) can never match again.
  if (o.CompareTag("PickAble") && !isPick) PickUp(o);
  if (o.name() == "Position" && isPick && !o.IsDestroyRequested() && Fits(o)) SetDown(o);
}

namespace {
bool CarriesWell(const Object& load) {
  if (load.CompareTag("Well")) return true;
  for (int i = 0; i < load.childCount(); ++i)
    if (CarriesWell(*load.GetChild(i))) return true;
  return false;
}
}  // namespace

bool Hook::Fits(const Object& spot) const {
  const Object* load = placingObject.Get();
  if (!load) return true;  // SetDown clears a load that has gone
  // A well frame goes only beside its heap, and that spot takes nothing else: a frame set down
  // anywhere else could never build its well, and the level would wait for it for ever.
  const bool wellSpot = spot.parent() && spot.parent()->name() == kWellSpotName;
  return CarriesWell(*load) == wellSpot;
}

namespace {
// The pose a glide ends on, read again at every step of the glide.
struct Pose {
  glm::vec3 position;
  glm::quat rotation;
};

// Glides `load` from `from()` to `target(load)`, both read again at each step, so that the glide
// ends exactly on the target even when it moves meanwhile (a crane that slews, a spot on a
// moving part). With `turn` false the rotation is left alone.
tween::Tween Glide(Object& load, std::function<glm::vec3()> from, std::function<Pose(const Object&)> target,
                   float duration, bool turn) {
  Ref<Object> ref = &load;
  const glm::quat startRot = load.rotation();
  return tween::To([] { return 0.0f; },
                   [ref, from = std::move(from), target = std::move(target), startRot, turn](float t) {
                     Object* o = ref.Get();
                     if (!o) return;
                     const Pose to = target(*o);
                     // At the end exactly the target: no interpolation rounding left over.
                     const glm::vec3 p = t >= 1.0f ? to.position : glm::mix(from(), to.position, t);
                     if (!turn) {
                       o->SetPosition(p);
                       return;
                     }
                     o->SetPositionAndRotation(
                         p, t >= 1.0f ? to.rotation : glm::slerp(startRot, to.rotation, t));
                   },
                   1.0f, duration, &load);
}
}  // namespace

bool Hook::IsOwn(const Object& o, const Object& load) const {
  const Object* crane = towerCrane ? &towerCrane->GetObject() : nullptr;
  return o.IsChildOf(load) || o.IsChildOf(GetObject()) || (crane && o.IsChildOf(*crane));
}

std::optional<glm::vec3> Hook::GroundBelowLoad(float maxM) const {
  const Object* load = isPick ? placingObject.Get() : nullptr;
  if (!load) return std::nullopt;
  std::optional<physics::RayHit> nearest;
  for (const physics::RayHit& hit : physics::RaycastAll(load->position(), {0.0f, -1.0f, 0.0f}, maxM,
                                                        physics::kDefaultRaycastLayers, false)) {
    const Object* o = hit.collider ? &hit.collider->GetObject() : nullptr;
    if (!o || IsOwn(*o, *load)) continue;
    if (!nearest || hit.distance < nearest->distance) nearest = hit;
  }
  if (!nearest) return std::nullopt;
  return nearest->point;
}

bool Hook::LoadBlockedBelow(float dropM) const {
  const Object* load = isPick ? placingObject.Get() : nullptr;
  if (!load || dropM <= 0.0f) return false;
  const auto* box = load->GetComponent<physics::BoxCollider>();
  const glm::vec3 centre = box ? box->center : glm::vec3(0.0f);
  const glm::vec3 half = box ? box->size * 0.5f : glm::vec3(0.0f);
  // Nine rays down from the box's bottom face (corners, edge middles, centre): enough for the
  // flat loads the crane carries, and no shape query is needed.
  for (int i = -1; i <= 1; ++i)
    for (int k = -1; k <= 1; ++k) {
      const glm::vec3 bottom = load->TransformPoint(centre + glm::vec3(i * half.x, -half.y, k * half.z));
      const glm::vec3 origin = bottom + glm::vec3(0.0f, kContactSkinM, 0.0f);
      for (const physics::RayHit& hit : physics::RaycastAll(
               origin, {0.0f, -1.0f, 0.0f}, dropM + kContactSkinM, physics::kDefaultRaycastLayers, false)) {
        const Object* o = hit.collider ? &hit.collider->GetObject() : nullptr;
        if (!o || IsOwn(*o, *load)) continue;
        return true;
      }
    }
  return false;
}

void Hook::PickUp(Object& load) {
  // Only the hook's own crane, and only while it runs: a hook without a working crane picks
  // up without a pause. The crane keeps the pause's end time itself, so it ends even if this
  // hook is switched off meanwhile.
  if (CranController* crane = towerCrane.Get(); crane && crane->isActiveAndEnabled())
    crane->PauseFor(kPickPauseSec);
  placingObject = &load;
  load.SetTag("Untagged");
  load.SetParent(&GetObject());
  if (auto* box = load.GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
  isPick = true;
  PlayFeedback(*this, audioSource, pickSound);
  Highlight::Flash(load);
  Object* under = pickObjectPos.Get();
  if (!under) return;
  // In the hook's own frame: a hook that moves during the glide takes the glide along, and it
  // ends exactly at pickObjectPos wherever that is by then.
  Ref<Object> hookRef = &GetObject();
  Ref<Object> underRef = under;
  const glm::vec3 startLocal = GetObject().InverseTransformPoint(load.position());
  glide_.Kill();
  glide_ = Glide(
      load, [hookRef, startLocal] { return hookRef ? hookRef->TransformPoint(startLocal) : startLocal; },
      [underRef](const Object& o) {
        return Pose{underRef ? underRef->position() : o.position(), o.rotation()};
      },
      kPickGlideSec, false);
}

void Hook::SetDown(Object& spot) {
  Object* load = placingObject.Get();
  Object* pose = spot.childCount() > 0 ? spot.GetChild(0) : nullptr;
  if (!load) {
    isPick = false;  // the load is gone (destroyed by someone): nothing to set down
    return;
  }
  if (!pose) {
    log::Line("Hook: the spot '" + spot.Path() + "' has no child for the pose; the load stays on the hook");
    return;
  }
  glide_.Kill();  // a pick-up glide still running would pull the load back under the hook
  load->SetParent(nullptr);
  // The spot goes at the end of this frame, its pose with it: the pose is kept in the frame of
  // the spot's parent, so the set-down ends on it even if that parent moves during the glide.
  Ref<Object> frame = spot.parent();
  const Pose atWorld{pose->position(), pose->rotation()};
  const glm::vec3 atLocal = frame ? frame->InverseTransformPoint(atWorld.position) : atWorld.position;
  const glm::quat turnLocal = frame ? glm::inverse(frame->rotation()) * atWorld.rotation : atWorld.rotation;
  GetWorld().Destroy(&spot);
  const glm::vec3 start = load->position();
  tween::DOScale(*load, 1.0f, kSetDownSec);
  Ref<Object> placed = load;
  Ref<Hook> self = this;
  Glide(
      *load, [start] { return start; },
      // A frame that is gone (or none) leaves the pose where it was at the contact.
      [frame, atWorld, atLocal, turnLocal](const Object&) {
        return frame ? Pose{frame->TransformPoint(atLocal), frame->rotation() * turnLocal} : atWorld;
      },
      kSetDownSec, true)
      .OnComplete([placed, self] {
        if (Hook* hook = self.Get()) PlayFeedback(*hook, hook->audioSource, hook->setDownSound);
        if (Object* p = placed.Get()) Highlight::Flash(*p);
        ProgressBar* bar = FindObjectOfType<ProgressBar>();
        if (!bar) {
          log::Line("Hook: placed '" + (placed ? placed->name() : std::string("?")) +
                    "' but the level has no progress bar");
          return;
        }
        bar->Progress(100);
        log::Line("Hook: placed '" + (placed ? placed->name() : std::string("?")) + "', " +
                  text::Str(bar->currCount) + " of " + text::Str(bar->totalObjects));
      });
  isPick = false;
}

void Hook::SecondTaskAbjects() {
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Place modules now";
    mission->ShowBriefening();
  } else {
    log::Line("Hook: no MissionAI in the level for \"Place modules now\"");
  }
  if (Object* parts = secondPlacingObjects.Get()) parts->SetActive(true);
}

}  // namespace bw::game
