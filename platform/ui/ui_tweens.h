#pragma once
// Tweens of UI properties, on the tween system of the component's World. Each tween targets the
// component (tween::Kill(component) stops it; a destroyed component ends it without a write).
//
//   bw::ui::DOFillAmount(*progress, 1.0f, 2.0f);
//   bw::ui::DOFade(*panelGroup, 0.0f, 0.3f).OnComplete([this] { Hide(); });
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::ui {

/// An image's fill amount (clamped to [0, 1] at every write).
tween::Tween DOFillAmount(Image& image, float to, float duration);
/// A canvas group's alpha. At 0 the group is hidden and takes no taps.
tween::Tween DOFade(CanvasGroup& group, float to, float duration);
/// A graphic's colour alpha (an image at alpha 0 still takes taps; fade a group to hide).
tween::Tween DOFade(Graphic& graphic, float to, float duration);
/// A graphic's whole colour.
tween::Tween DOColor(Graphic& graphic, glm::vec4 to, float duration);
/// An element's anchored position, in canvas units; local position follows at every write.
tween::Tween DOAnchorPos(RectLayout& layout, glm::vec2 to, float duration);
tween::Tween DOAnchorPosX(RectLayout& layout, float to, float duration);
tween::Tween DOAnchorPosY(RectLayout& layout, float to, float duration);

}  // namespace bw::ui
