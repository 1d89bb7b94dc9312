#pragma once
// Controls: buttons and sliders.
#include <functional>
#include <vector>

#include "platform/ui/events.h"

namespace bw::ui {

/// True when no canvas group above `object` (itself included) refuses interaction: every
/// enabled group is interactable and their alphas multiply to more than 0.
bool GroupsAllowInteraction(const Object& object);

/// A button: a pointer click (press and release on it) calls `onClick` in binding order, then
/// the code listeners. Only active, enabled, interactable buttons click; a button that refuses
/// still takes the press, so nothing behind it is clicked.
class Button : public Component, public PointerEvents {
  BW_CLASS(Button)
 public:
  bool interactable = true;
  /// A one-shot button (a scene event such as "Unload sand"): its click first deactivates the
  /// button's own object, then calls the bindings, so its handlers run once. Default false.
  bool hideOnClick = false;
  /// The button that Return (or a pad's A) presses on its panel when nothing else has the
  /// keyboard focus, and where the focus starts; while one is on screen the arrow keys move the
  /// focus instead of reaching the game (a panel waiting for the player). Default false.
  bool isDefault = false;
  /// The button that Escape (Back) presses while it is on screen (Resume on the pause panel,
  /// Pause in play, Back in menus); the topmost one wins. Default false.
  bool isCancel = false;
  std::vector<HandlerBinding> onClick;

  /// A listener added in code (not copied with the object); called after the bindings.
  void AddListener(std::function<void()> listener);
  void RemoveAllListeners();
  /// Calls the bindings and listeners as a click does, whatever the button's state.
  void InvokeClick();
  /// Active, enabled, interactable, and not refused by a canvas group above.
  bool IsInteractable() const;
  /// A click would call something: a binding or a listener.
  bool HasClickHandlers() const { return !onClick.empty() || !listeners_.empty(); }
  /// A pointer pressed on it and not yet released.
  bool isPressed() const { return pressed_; }
  /// A pointer is over it.
  bool isHovered() const { return hovered_ > 0; }

  uint32_t HandledPointerEvents() const override;
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnPointerEnter(const PointerEventData&) override;
  void OnPointerExit(const PointerEventData&) override;
  void OnPointerClick(const PointerEventData&) override;
  void OnDisable() override;

 private:
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
  int hovered_ = 0;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

/// A slider over [minValue, maxValue]. Pressing or dragging on it sets the value from the pointer
/// along its own rectangle. The value is clamped to the range and, with whole numbers, rounded to
/// the nearest integer (halves to even); every change of the value, also by script, calls
/// `onValueChanged` then the code listeners.
class Slider : public Component, public PointerEvents {
  BW_CLASS(Slider)
 public:
  bool interactable = true;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Optional: the fill element (its anchorMax follows the value) and the handle (both anchors).
  Ref<Object> fillRect;
  Ref<Object> handleRect;
  std::vector<HandlerBinding> onValueChanged;

  float value() const;
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  /// The value's place in the range, [0, 1] (0 when the range is empty).
  float normalizedValue() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t);
  /// Range changes clamp (and round) the value again, firing the change event when it moves.
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);
  void AddListener(std::function<void(float)> listener);
  bool IsInteractable() const;

  void Awake() override;
  uint32_t HandledPointerEvents() const override;
  void OnPointerDown(const PointerEventData&) override;
  void OnBeginDrag(const PointerEventData&) override;
  void OnDrag(const PointerEventData&) override;

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void Set(float v, bool notify, float before);
  void SetFromPointer(const PointerEventData& e);
  void UpdateVisuals();
  float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
  bool whole_ = false;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace bw::ui
