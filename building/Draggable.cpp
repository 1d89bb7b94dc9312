#include "building/Draggable.h"

#include "building/DropZone.h"
#include "platform/input/drag_assist.h"
#include "platform/log/log.h"
#include "platform/ui/ui_tweens.h"

namespace bw::game {

void Draggable::Describe(reflect::ClassBuilder<Draggable>& c) {
  c.Field("Sprite", &Draggable::Sprite).Field("speed", &Draggable::speed).Handler("Bake", &Draggable::Bake);
}
BW_REGISTER(Draggable)

Object* Draggable::Picture() const {
  Object* picture = Sprite.empty() ? nullptr : Sprite.front().Get();
  if (!picture)
    log::Line("Draggable on '" + GetObject().Path() + "': Sprite has no first element; nothing moves");
  return picture;
}

void Draggable::SetHittable(bool on) const {
  if (Object* picture = Picture())
    if (auto* graphic = picture->GetComponent<ui::Graphic>()) graphic->raycastTarget = on;
}

void Draggable::Start() {
  rightplace = false;
  Object* picture = Picture();
  if (!picture) return;
  OfferToKeys();
  // Home is kept in the same terms the glide home writes (the anchored position): a local
  // position would differ from it by the anchors' offset and send the picture elsewhere.
  if (auto* layout = picture->GetComponent<ui::RectLayout>()) {
    const glm::vec2 anchored = layout->AnchoredPosition();
    pos1 = {anchored.x, anchored.y, 0.0f};
  } else {
    log::Line("Draggable on '" + GetObject().Path() + "': the picture has no RectLayout; it cannot fly home");
  }
}

void Draggable::OfferToKeys() {
  Ref<Draggable> self = this;
  Ref<Object> picture = Picture();
  // The picture while it can be dragged (not on its way home) and a press at its middle would
  // reach it; the zones on screen are the places it may go, the wrong ones as with a mouse.
  auto sources = [self, picture]() -> std::vector<input::DragSpot> {
    Draggable* d = self.Get();
    Object* p = picture.Get();
    if (!d || !p || !d->isActiveAndEnabled() || !p->activeInHierarchy()) return {};
    auto* graphic = p->GetComponent<ui::Graphic>();
    auto* ui = d->GetWorld().FindService<ui::UiSystem>();
    if (!graphic || !graphic->raycastTarget || !ui) return {};
    const glm::vec4 r = ui->ScreenRect(*p);
    const glm::vec2 px(r.x + r.z / 2, r.y + r.w / 2);
    const std::vector<Object*> hits = ui->RaycastAll(px);
    if (hits.empty() || hits.front() != p) return {};
    return {{p, px, r}};
  };
  auto targets = [self](Object&) -> std::vector<input::DragSpot> {
    std::vector<input::DragSpot> out;
    Draggable* d = self.Get();
    auto* ui = d ? d->GetWorld().FindService<ui::UiSystem>() : nullptr;
    if (!ui) return out;
    for (DropZone* zone : d->GetWorld().FindObjectsOfType<DropZone>()) {
      Object& o = zone->GetObject();
      if (!zone->isActiveAndEnabled()) continue;
      const glm::vec4 r = ui->ScreenRect(o);
      out.push_back({&o, {r.x + r.z / 2, r.y + r.w / 2}, r});
    }
    return out;
  };
  GetWorld().Service<input::DragAssist>().Add(
      {.owner = &GetObject(),
       .pointer = input::DragTask::Pointer::Ui,
       .sources = sources,
       .targets = targets,
       .carried = [picture](Object&) { return picture && picture->activeInHierarchy(); },
       .spot = nullptr});  // one item: its sources() are asked
}

void Draggable::OnBeginDrag(const ui::PointerEventData& e) {
  dragend = false;
  Object* picture = Picture();
  if (!picture) return;
  home_.Kill();  // a picture caught on its way home follows the pointer from where it is
  picture->SetPosition({e.position.x, e.position.y, 0.0f});
  // Let the pointer through, so that the drop is reported to the zone under the picture.
  SetHittable(false);
}

void Draggable::OnDrag(const ui::PointerEventData& e) {
  event_true = true;
  dragend = false;
  lastpos = {e.position.x, e.position.y, 0.0f};
  if (Object* picture = Picture()) picture->SetPosition(lastpos);
}

void Draggable::OnEndDrag(const ui::PointerEventData&) {
  event_true = false;
  dragend = true;
  if (rightplace) return;
  Object* picture = Picture();
  if (!picture) return;
  auto* layout = picture->GetComponent<ui::RectLayout>();
  if (!layout) {
    SetHittable(true);
    return;
  }
  Ref<Draggable> self = this;
  home_ =
      ui::DOAnchorPos(*layout, {pos1.x, pos1.y}, kHomeSec).SetEase(tween::Ease::Linear).OnComplete([self] {
        if (Draggable* d = self.Get()) d->SetHittable(true);
      });
}

void Draggable::returntoposition(Object* obj) {
  if (!obj) return;
  if (auto* layout = obj->GetComponent<ui::RectLayout>())
    ui::DOAnchorPos(*layout, {pos1.x, pos1.y}, 0.0f).SetEase(tween::Ease::Linear);
}

void Draggable::destroy(Object* gb) {
  if (gb) GetWorld().Destroy(gb);
}

void Draggable::RemovingExtraSprites(const std::vector<Object*>&) {}
void Draggable::scaledown(const std::vector<Object*>&) {}
void Draggable::Bake() {}

}  // namespace bw::game
