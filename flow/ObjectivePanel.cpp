#include "flow/ObjectivePanel.h"

#include <cmath>

#include "flow/GameManager.h"
#include "flow/HandlingFirstLevel.h"
#include "flow/MissionAI.h"
#include "platform/core/text.h"
#include "platform/render/render.h"
#include "platform/time/time.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"

namespace bw::game {

void ObjectivePanel::Describe(reflect::ClassBuilder<ObjectivePanel>& c) {
  c.Field("txtTask", &ObjectivePanel::txtTask)
      .Field("txtCount", &ObjectivePanel::txtCount)
      .Field("txtTime", &ObjectivePanel::txtTime)
      .Field("txtPlusOne", &ObjectivePanel::txtPlusOne)
      .Field("edgeArrow", &ObjectivePanel::edgeArrow)
      .Field("arrowSprite", &ObjectivePanel::arrowSprite)
      .Field("plusOneSec", &ObjectivePanel::plusOneSec)
      .Field("arrowMargin", &ObjectivePanel::arrowMargin)
      .Field("arrowAboveTarget", &ObjectivePanel::arrowAboveTarget);
}
BW_REGISTER(ObjectivePanel)

namespace {
void Show(const Ref<ui::Text>& t, bool on) {
  if (ui::Text* text = t.Get()) text->GetObject().SetActive(on);
}
void Write(const Ref<ui::Text>& t, const std::string& value) {
  if (ui::Text* text = t.Get()) text->text = value;
}
}  // namespace

std::string ObjectivePanel::Sentence() {
  // Looked up again only when the one found is gone or switched off: a walk of the scene every
  // frame would cost the level's frame time for nothing.
  if (!mission_ || !mission_->isActiveAndEnabled()) mission_ = GetWorld().FindObjectOfType<MissionAI>();
  const MissionAI* mission = mission_.Get();
  if (!mission) return "";
  const ui::Text* story = mission->txtStory.Get();
  return story && !story->text.empty() ? story->text : mission->levelStory;
}

// Level 1's opening conversation has the screen before any task: its speech panels sit where
// this panel does, so the panel gives way until the conversation is over.
bool ObjectivePanel::StoryShowing() {
  const HandlingFirstLevel* story = story_.Get();
  const Object* speech = story ? story->conversationalPanel.Get() : nullptr;
  return speech && speech->activeInHierarchy();
}

void ObjectivePanel::Update() {
  const std::string sentence = Sentence();
  if (sentence != sentence_ || (task_ && !task_->isActiveAndEnabled())) {
    sentence_ = sentence;
    task_ = nullptr;
    // A new sentence is a new level or task: the only time a story scene can have come or gone.
    story_ = GetWorld().FindObjectOfType<HandlingFirstLevel>();
    for (ObjectiveTask* t : GetWorld().FindObjectsOfType<ObjectiveTask>())
      if (t->isActiveAndEnabled() && t->sentence == sentence) {
        task_ = t;
        break;
      }
  }
  Write(txtTask, sentence);
  const ObjectiveTask* task = task_.Get();
  const TaskCount* count = task ? task->Count() : nullptr;
  // A new counter's first count is no "+1"; the next sentence of the same counter (the wall's
  // next course) keeps its count, so the course that changed it still shows its "+1".
  if (Object* counter = task ? task->counter.Get() : nullptr; counter != lastCounter_.Get()) {
    lastCounter_ = counter;
    lastDone_ = -1;
  }
  Show(txtCount, count != nullptr);
  if (count) {
    Write(txtCount, task->CountText());
    const int done = count->CountDone();
    if (lastDone_ >= 0 && done > lastDone_) {
      Write(txtPlusOne, "+" + text::Str(done - lastDone_));
      plusOneUntil_ = Time::time() + plusOneSec;
    }
    lastDone_ = done;
  }
  Show(txtPlusOne, Time::time() < plusOneUntil_);
  if (!game_ || !game_->isActiveAndEnabled()) game_ = GetWorld().FindObjectOfType<GameManager>();
  if (const GameManager* game = game_.Get())
    Write(txtTime, "Time " + GameManager::FormatTime(game->LevelTime()));
  const bool story = StoryShowing();
  auto* group = GetObject().GetComponent<ui::CanvasGroup>();
  if (!group && story) group = &GetObject().AddComponent<ui::CanvasGroup>();
  if (group) group->alpha = story ? 0.0f : 1.0f;
  UpdateArrow(story ? nullptr : task);
}

ObjectivePanel::ArrowPlace ObjectivePanel::PlaceArrow(glm::vec3 p, float tanHalfFov, float aspect,
                                                      float farM) {
  ArrowPlace place;
  glm::vec2 direction;
  if (p.z > 0.0f) {
    const glm::vec2 ndc(p.x / (p.z * tanHalfFov * aspect), p.y / (p.z * tanHalfFov));
    if (std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f) {
      if (glm::length(p) <= farM) return place;
      place.kind = ArrowPlace::Over;
      place.direction = {0.0f, -1.0f};
      place.ndc = ndc;
      return place;
    }
    // In the screen's proportions, so the arrow leaves the centre towards the target.
    direction = glm::vec2(ndc.x * aspect, ndc.y);
  } else {
    // Behind the camera: sideways towards it, or straight down ("turn round") when dead behind.
    direction = glm::vec2(p.x, p.y);
    if (glm::length(direction) < 1e-3f * std::max(1.0f, -p.z)) direction = glm::vec2(0.0f, -1.0f);
  }
  place.kind = ArrowPlace::Edge;
  place.direction = glm::normalize(direction);
  return place;
}

int ObjectivePanel::ArrowIndex(glm::vec2 d) {
  const float deg = glm::degrees(std::atan2(d.y, d.x));
  const int k = static_cast<int>(std::lround(deg / 22.5f));
  return ((k % 16) + 16) % 16;
}

void ObjectivePanel::UpdateArrow(const ObjectiveTask* task) {
  ui::RectLayout* arrow = edgeArrow.Get();
  if (!arrow) return;
  const render::Camera* camera = render::FindActiveCamera(GetWorld());
  const auto* ui = GetWorld().FindService<ui::UiSystem>();
  const Object* target = task && camera ? task->ArrowTarget(camera->GetObject().position()) : nullptr;
  ArrowPlace place;
  if (target && ui) {
    const Object& cam = camera->GetObject();
    const glm::vec3 inCamera = glm::inverse(cam.rotation()) * (target->position() - cam.position());
    const glm::vec2 screen = ui->ScreenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    place = PlaceArrow(inCamera, std::tan(glm::radians(camera->fieldOfView) * 0.5f), aspect, task->arrowFarM);
  }
  arrow->GetObject().SetActive(place.kind != ArrowPlace::None);
  if (place.kind == ArrowPlace::None) return;
  // The arrow's parent covers the screen; positions are from its centre, in canvas units.
  const Object* parent = arrow->GetObject().parent();
  const ui::RectLayout* frame = parent ? parent->GetComponent<ui::RectLayout>() : nullptr;
  const glm::vec2 half = (frame ? frame->Size() : glm::vec2(1920.0f, 1080.0f)) * 0.5f;
  const glm::vec2 inner = glm::max(half - arrowMargin, glm::vec2(1.0f));
  glm::vec2 at;
  if (place.kind == ArrowPlace::Over) {
    at = glm::clamp(place.ndc * half + glm::vec2(0.0f, arrowAboveTarget), -inner, inner);
  } else {
    const glm::vec2 d = place.direction;
    const float t = std::min(std::abs(d.x) > 1e-6f ? inner.x / std::abs(d.x) : 1e9f,
                             std::abs(d.y) > 1e-6f ? inner.y / std::abs(d.y) : 1e9f);
    at = d * t;
  }
  arrow->SetAnchoredPosition(at);
  if (auto* image = arrow->GetComponent<ui::Image>())
    image->sprite = arrowSprite + "_" + text::Str(ArrowIndex(place.direction));
}

}  // namespace bw::game
