#pragma once
// Canvases, canvas groups and rectangle layout of the user interface.
//
// Every canvas is a screen overlay. Canvas units are screen pixels divided by the canvas scale
// factor; screen pixels have their origin at the bottom-left. A root canvas covers the screen:
// the UI system places its object at the screen centre with the scale factor as its scale, so the
// world position of any element below it is in screen pixels (z 0).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/object.h"

namespace bw::ui {

/// How a canvas that scales with the screen meets a screen of another aspect than its reference.
/// MatchWidthOrHeight: blends the width and height ratios by `matchWidthOrHeight`. Expand: the
/// smaller ratio, so the whole reference rectangle is always on screen and the canvas grows
/// along the longer side (nothing laid out for the reference runs off a 4:3 or 5:4 screen).
/// Shrink: the larger ratio (the canvas never exceeds the reference on either side).
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

/// A screen overlay. Root canvases draw in ascending `sortingOrder` (higher on top; equal orders:
/// later in scene order on top). A canvas nested under another belongs to its parent canvas unless
/// `overrideSorting` gives it its own order. A disabled canvas is neither drawn nor hit, nor is
/// anything below it.
class Canvas : public Component {
  BW_CLASS(Canvas)
 public:
  int sortingOrder = 0;
  /// Nested canvases only: use `sortingOrder` instead of the parent canvas's.
  bool overrideSorting = false;
  /// Root canvases only. False: constant pixel size, one canvas unit is `scaleFactor` pixels.
  /// True: scale with the screen against `referenceResolution`, blending the width ratio (0)
  /// and the height ratio (1) by `matchWidthOrHeight` in logarithmic space.
  bool scaleWithScreenSize = false;
  float scaleFactor = 1.0f;
  glm::vec2 referenceResolution{1920.0f, 1080.0f};
  float matchWidthOrHeight = 0.0f;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

  void Awake() override;
  /// Pixels per canvas unit for a screen of `screen` pixels. An Expand canvas is made smaller
  /// by the player's UI size setting (ui.scale, 0.75 to 1).
  float ScaleFor(glm::vec2 screen) const;

 private:
  float BaseScale(glm::vec2 screen) const;

 public:
};

/// Applies to every graphic and control below it (its own object included). Nested groups
/// multiply their alphas and combine their flags.
class CanvasGroup : public Component {
  BW_CLASS(CanvasGroup)
 public:
  /// Multiplies the alpha of every graphic below, [0, 1]. A group whose alpha (times its parent
  /// groups') is 0 is hidden, and hidden means not interactable: nothing below it is hit and its
  /// buttons and sliders refuse input.
  float alpha = 1.0f;
  /// False: buttons and sliders below refuse input (other pointer handlers still receive events).
  bool interactable = true;
  /// False: pointer hits pass through everything below it.
  bool blocksRaycasts = true;
};

/// Rectangle of an element within its parent's rectangle, in canvas units.
///
/// Anchors are in parent-normalised units ((0,0) the parent's bottom-left, (1,1) its top-right),
/// the pivot in own-normalised units. `anchoredPosition` is the pivot's position relative to the
/// anchor reference point (the point of the anchor rectangle at the pivot's fraction);
/// `sizeDelta` is the size minus the anchor rectangle's size. The object's local position is the
/// pivot position in the parent's space relative to the parent's pivot: the UI system keeps it in
/// step with `anchoredPosition` at every layout (screen size changes move anchored elements). A
/// script or tween that writes the local position wins: the next layout takes the anchored
/// position from it. Local scale scales the rectangle about the pivot; rotation is not applied to
/// rectangles. An object under a canvas without a RectLayout fills its parent's rectangle and is
/// placed by its local position.
class RectLayout : public Component {
  BW_CLASS(RectLayout)
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  void Awake() override;
  /// The anchored position, first taking over a local position written since the last layout.
  glm::vec2 AnchoredPosition();
  /// Sets the anchored position and moves the local position to match at once.
  void SetAnchoredPosition(glm::vec2 position);
  /// Size of the rectangle in canvas units (before local scale), for the current screen.
  glm::vec2 Size() const;

 private:
  friend class UiSystem;
  bool synced_ = false;  // syncedLocal_ holds the local position the last layout wrote
  glm::vec3 syncedLocal_{0.0f};
};

}  // namespace bw::ui
