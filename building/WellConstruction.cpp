/*
 * Runs a build as a chain of tweens. The trigger stores the model and its piece count,
 * ConstructionMagic() sends one piece out, and the completion callback of that piece's move
 * advances current and calls it again until n reaches total. The chain keeps its state in the
 * component's fields, so they serve one build at a time. Finish() hides the heap and starts the
 * delayed completion; EarlyFinish() starts the same coroutine while pieces are still to come.
 */
#include "building/WellConstruction.h"

#include "flow/GameManager.h"
#include "flow/Preferences.h"
#include "flow/ProgressBar.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void WellConstruction::Describe(reflect::ClassBuilder<WellConstruction>& c) {
  c.Field("placingPrefab", &WellConstruction::placingPrefab)
      .Field("level5NewCamTarget", &WellConstruction::level5NewCamTarget)
      .Field("level6NewCamTarget", &WellConstruction::level6NewCamTarget)
      .Field("isAllow", &WellConstruction::isAllow)
      .Field("timeSpeed", &WellConstruction::timeSpeed);
}
BW_REGISTER(WellConstruction)

void WellConstruction::OnTriggerEnter(physics::Collider& other) {
  Object& model = other.GetObject();
  log::Line("Trigger entered with: " + model.name());
  if (!model.CompareTag("Well") || !isAllow) return;
  model.SetTag("Untagged");  // the build starts once
  temp = &model;
  // The hint marker goes; a level that has none simply builds without it.
  if (Object* marker = GetWorld().FindWithTag("Blinking"))
    marker->SetActive(false);
  else
    log::Line("WellConstruction: no active object tagged \"Blinking\" to hide; the build goes on");
  total = model.childCount();
  current = 0;
  orgScale = GetObject().localScale();
  // The chain reads temp, total, current and orgScale, so they are set before this call. A model
  // without children gives total 0 and goes straight to Finish(). The camera comes afterwards, so
  // a scene without one still builds.
  ConstructionMagic(0);

  auto* camera = GetWorld().FindObjectOfType<vehicles::FreeLookCamera>();
  if (!camera) {
    log::Line("WellConstruction: no free-look camera in the scene to turn to the build");
    return;
  }
  const int level = CurrentLevel();
  if (level == 5) {
    if (Object* target = level5NewCamTarget.Get()) camera->SetTarget(target);
  } else if (level == 6) {
    if (Object* target = level6NewCamTarget.Get()) camera->SetTarget(target);
  }
  camera->closestDistance = kWallClipDistance;
}

void WellConstruction::Finish() {
  // The heap's shapes may sit on children of a root at scale 1: every one of them vanishes.
  for (render::MeshRenderer* shape : GetObject().GetComponentsInChildren<render::MeshRenderer>(true))
    shape->SetEnabled(false);
  finished_ = true;
  StartCoroutine(WaitForComplete());
  if (Object* prefab = placingPrefab.Get()) prefab->SetActive(false);
  log::Line("WellConstruction: '" + GetObject().name() + "' finished, " + text::Str(total) + " pieces");
}

// Runs for each piece from the threshold on, and each run starts its own completion wait;
// earlyDone_ limits only the log line. Later pieces are copied from the prefab switched off here.
void WellConstruction::EarlyFinish() {
  StartCoroutine(WaitForComplete());
  if (Object* prefab = placingPrefab.Get()) prefab->SetActive(false);
  if (!earlyDone_) log::Line("WellConstruction: early finish at piece " + text::Str(current));
  earlyDone_ = true;
}

void WellConstruction::ConstructionMagic(int n) {
  if (n >= total) {
    Finish();
    return;
  }
  const int level = CurrentLevel();
  // n counts from 0, so level 6 gets here first with its 177th piece, and only if the model has
  // more than 176 children, because the check against total comes first.
  if ((level == 6 && n >= kLevel6EarlyPiece) || (level == 7 && n >= kLevel7EarlyPiece)) EarlyFinish();

  Object* model = temp.Get();
  if (!model) {
    log::Line("WellConstruction: the model is gone at piece " + text::Str(n) + "; the build stops");
    return;
  }
  // The heap loses one part in `total` of its current size per piece.
  orgScale = orgScale - orgScale / static_cast<float>(total);
  // With total = 4 a heap of scale 1 is sent to 0.75, then to 0.5625: each step takes a quarter of
  // what is left.
  tween::DOScale(GetObject(), orgScale, timeSpeed);

  Object* child = model->GetChild(current);
  auto* look = child ? child->GetComponent<render::MeshRenderer>() : nullptr;
  if (!look || !look->sharedMaterial()) {
    // A piece without a look cannot be copied; the rest of the structure still builds.
    log::Line("WellConstruction: piece " + text::Str(current) + " '" +
              (child ? child->Path() : std::string("?")) + "' has no " + (look ? "material" : "mesh") +
              "; skipped");
    // No tween was started for this piece, so no callback will come: the chain has to go on by a
    // direct call. The heap has already shrunk for it.
    current += 1;
    ConstructionMagic(current);
    return;
  }
  currentPos = child->position();
  currentRot = child->rotation();
  currentScale = child->localScale();

  Object* prefab = placingPrefab.Get();
  if (!prefab) {
    log::Line("WellConstruction: placingPrefab is not set; the build stops");
    return;
  }
  Object* piece = GetWorld().Instantiate(*prefab, GetObject().position(), currentRot);
  auto* renderer = piece->GetComponent<render::MeshRenderer>();
  if (!renderer) renderer = &piece->AddComponent<render::MeshRenderer>();
  renderer->mesh = look->mesh;
  renderer->SetSharedMaterial(look->sharedMaterial());
  // The copy becomes a sibling of its target, so the target's local scale fits it unconverted.
  // total was taken before the first copy joined the model, so copies are not counted as pieces.
  piece->SetParent(model);
  piece->SetRotation(currentRot);

  tween::DOScaleX(*piece, currentScale.x, timeSpeed);
  tween::DOScaleY(*piece, currentScale.y, timeSpeed);
  tween::DOScaleZ(*piece, currentScale.z, timeSpeed);
  // The callback holds a Ref and not the bare pointer: if the component is gone when the piece
  // lands, the chain just ends.
  Ref<WellConstruction> self = this;
  tween::DOMove(*piece, currentPos, timeSpeed).OnComplete([self] {
    if (WellConstruction* well = self.Get()) {
      well->current += 1;
      well->ConstructionMagic(well->current);
    }
  });
}

Routine WellConstruction::WaitForComplete() {
  co_await WaitForSeconds(kCompleteDelaySec);
  if (CurrentLevel() == kBarLevel) {
    // The well is one task of this level among others: it counts one item, and the bar ends
    // the level when every task is done, whichever finishes last.
    if (counted_) co_return;
    // Tested and set after the wait, so of several waits only the first counts. It is set before
    // the bar is looked up, so a missing bar is logged once and not tried again.
    counted_ = true;
    if (ProgressBar* bar = GetWorld().FindObjectOfType<ProgressBar>())
      bar->Progress(100);
    else
      log::Line("WellConstruction: no ProgressBar in the scene; the well is not counted");
    co_return;
  }
  if (GameManager* game = GetWorld().FindObjectOfType<GameManager>())
    game->LevelComplete();
  else
    log::Line("WellConstruction: no GameManager in the scene; the level cannot be completed");
}

}  // namespace bw::game
