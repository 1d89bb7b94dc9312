#pragma once
// Pointer events of the user interface and handlers bound by name.
//
// A component takes pointer events by deriving PointerHandler<Self> (next to bw::Component) and
// overriding the calls it wants; the UI system delivers each event to the first object, from the
// topmost hit up through its ancestors, that has an enabled component taking that event.
//
//   class HoldButton : public bw::Component, public bw::ui::PointerHandler<HoldButton> {
//     BW_CLASS(HoldButton)
//    public:
//     void OnPointerDown(const bw::ui::PointerEventData&) override { held = true; }
//     void OnPointerUp(const bw::ui::PointerEventData&) override { held = false; }
//     bool held = false;
//   };
//
// Scenes bind handlers instead: a HandlerBinding names an object, a class and a parameterless
// handler declared through bw::reflect ({"target": "GamePlay/GameManager", "class": "GameManager",
// "handler": "btn_pause"}); Button.onClick and the EventTrigger lists hold them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/handler_binding.h"
#include "platform/core/object.h"

namespace bw::ui {

/// The pointer events, as bits of a mask.
enum class PointerEvent : uint32_t {
  Down = 1u << 0,
  Up = 1u << 1,
  Enter = 1u << 2,
  Exit = 1u << 3,
  Click = 1u << 4,
  BeginDrag = 1u << 5,
  Drag = 1u << 6,
  EndDrag = 1u << 7,
  Drop = 1u << 8,
};
constexpr uint32_t Bit(PointerEvent e) { return static_cast<uint32_t>(e); }
/// "Down", "Click" ... for log lines.
const char* PointerEventName(PointerEvent e);

/// What a pointer event carries. Positions in screen pixels, origin bottom-left.
struct PointerEventData {
  int pointer = 0;           ///< touch index; kMousePointer for the mouse
  glm::vec2 position{0.0f};  ///< where the pointer is now
  glm::vec2 pressPosition{0.0f};
  glm::vec2 delta{0.0f};    ///< movement since the previous event of this pointer
  Ref<Object> hit;          ///< topmost raycast hit under the pointer now (may be empty)
  Ref<Object> pressTarget;  ///< object that took the press (empty once a drag took it)
  Ref<Object> dragTarget;   ///< object that receives the drag events
  bool dragging = false;
};

/// Interface of components that take pointer events. Deliveries go only to enabled components
/// of active objects, inside the UI events phase, each guarded like any script callback.
class PointerEvents {
 public:
  virtual ~PointerEvents() = default;
  /// The events this component takes, as a mask of PointerEvent bits. An object that takes an
  /// event stops its search up the hierarchy, even if its handler then does nothing.
  virtual uint32_t HandledPointerEvents() const = 0;

  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerEnter(const PointerEventData&) {}
  virtual void OnPointerExit(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual void OnDrop(const PointerEventData&) {}
};

namespace detail {
// An override in Self changes the class of the member pointer: that is how we see which
// events a script takes without asking it to list them.
template <class Self, class M>
constexpr bool Overrides(M) {
  return !std::is_same_v<M, void (PointerEvents::*)(const PointerEventData&)>;
}
}  // namespace detail

/// PointerEvents whose mask is the set of calls Self overrides. Overrides must be public.
template <class Self>
class PointerHandler : public PointerEvents {
 public:
  uint32_t HandledPointerEvents() const final {
    uint32_t m = 0;
    if (detail::Overrides<Self>(&Self::OnPointerDown)) m |= Bit(PointerEvent::Down);
    if (detail::Overrides<Self>(&Self::OnPointerUp)) m |= Bit(PointerEvent::Up);
    if (detail::Overrides<Self>(&Self::OnPointerEnter)) m |= Bit(PointerEvent::Enter);
    if (detail::Overrides<Self>(&Self::OnPointerExit)) m |= Bit(PointerEvent::Exit);
    if (detail::Overrides<Self>(&Self::OnPointerClick)) m |= Bit(PointerEvent::Click);
    if (detail::Overrides<Self>(&Self::OnBeginDrag)) m |= Bit(PointerEvent::BeginDrag);
    if (detail::Overrides<Self>(&Self::OnDrag)) m |= Bit(PointerEvent::Drag);
    if (detail::Overrides<Self>(&Self::OnEndDrag)) m |= Bit(PointerEvent::EndDrag);
    if (detail::Overrides<Self>(&Self::OnDrop)) m |= Bit(PointerEvent::Drop);
    return m;
  }
};

/// Handler bindings are the engine's own (platform/core/handler_binding.h).
using HandlerBinding = ::bw::HandlerBinding;
using ::bw::InvokeAll;

/// Takes the pointer events it has bindings for and calls them: the scene-file way to handle
/// pointer events (for example a hold button calling a press handler and a release handler).
class EventTrigger : public Component, public PointerEvents {
  BW_CLASS(EventTrigger)
 public:
  std::vector<HandlerBinding> onPointerDown, onPointerUp, onPointerEnter, onPointerExit, onPointerClick,
      onBeginDrag, onDrag, onEndDrag, onDrop;

  uint32_t HandledPointerEvents() const override;
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnPointerEnter(const PointerEventData&) override;
  void OnPointerExit(const PointerEventData&) override;
  void OnPointerClick(const PointerEventData&) override;
  void OnBeginDrag(const PointerEventData&) override;
  void OnDrag(const PointerEventData&) override;
  void OnEndDrag(const PointerEventData&) override;
  void OnDrop(const PointerEventData&) override;
};

}  // namespace bw::ui
