// UI tweens: getter/setter tweens over UI component properties.
#include "platform/ui/ui_tweens.h"

namespace bw::ui {

namespace {
tween::TweenSystem& Tweens(Component& c) { return c.GetWorld().Service<tween::TweenSystem>(); }
}  // namespace

// The lambdas capture the component itself: the tween system's safe mode never calls them once
// the target is destroyed.
tween::Tween DOFillAmount(Image& image, float to, float duration) {
  Image* i = &image;
  return Tweens(image).To([i] { return i->fillAmount(); }, [i](float v) { i->SetFillAmount(v); }, to,
                          duration, i);
}

tween::Tween DOFade(CanvasGroup& group, float to, float duration) {
  CanvasGroup* g = &group;
  return Tweens(group).To([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, to, duration, g);
}

tween::Tween DOFade(Graphic& graphic, float to, float duration) {
  Graphic* g = &graphic;
  return Tweens(graphic).To([g] { return g->color.w; }, [g](float v) { g->color.w = v; }, to, duration, g);
}

tween::Tween DOColor(Graphic& graphic, glm::vec4 to, float duration) {
  Graphic* g = &graphic;
  return Tweens(graphic).To([g] { return g->color; }, [g](glm::vec4 v) { g->color = v; }, to, duration, g);
}

tween::Tween DOAnchorPos(RectLayout& layout, glm::vec2 to, float duration) {
  RectLayout* l = &layout;
  return Tweens(layout).To([l] { return l->AnchoredPosition(); },
                           [l](glm::vec2 v) { l->SetAnchoredPosition(v); }, to, duration, l);
}

// Single-axis forms read the other axis at every write, so another writer of it is not undone.
tween::Tween DOAnchorPosX(RectLayout& layout, float to, float duration) {
  RectLayout* l = &layout;
  return Tweens(layout).To([l] { return l->AnchoredPosition().x; },
                           [l](float v) {
                             l->SetAnchoredPosition({v, l->AnchoredPosition().y});
                           },
                           to, duration, l);
}

tween::Tween DOAnchorPosY(RectLayout& layout, float to, float duration) {
  RectLayout* l = &layout;
  return Tweens(layout).To([l] { return l->AnchoredPosition().y; },
                           [l](float v) {
                             l->SetAnchoredPosition({l->AnchoredPosition().x, v});
                           },
                           to, duration, l);
}

}  // namespace bw::ui
