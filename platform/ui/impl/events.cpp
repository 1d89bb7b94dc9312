// Handler bindings by name and the binding-driven event trigger.
#include <algorithm>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/ui/events.h"

namespace bw::ui {

// Gives pointer events their text names and turns the binding lists of an EventTrigger into
// pointer handling. Describe exposes the lists as named fields, HandledPointerEvents derives a
// mask from whichever lists are filled, and the On... handlers run the matching list through
// InvokeAll. The lists are the only state these steps share, so a new event needs its field, its
// mask line, its handler and its name added together.
const char* PointerEventName(PointerEvent e) {
  switch (e) {
    case PointerEvent::Down:
      return "PointerDown";
    case PointerEvent::Up:
      return "PointerUp";
    case PointerEvent::Enter:
      return "PointerEnter";
    case PointerEvent::Exit:
      return "PointerExit";
    case PointerEvent::Click:
      return "PointerClick";
    case PointerEvent::BeginDrag:
      return "BeginDrag";
    case PointerEvent::Drag:
      return "Drag";
    case PointerEvent::EndDrag:
      return "EndDrag";
    case PointerEvent::Drop:
      return "Drop";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; the switch has no
  // default, so compilers can warn when an enumerator lacks a case.
  return "?";
}

// ---- EventTrigger ---------------------------------------------------------------------------

void EventTrigger::Describe(reflect::ClassBuilder<EventTrigger>& c) {
  c.Field("onPointerDown", &EventTrigger::onPointerDown)
      .Field("onPointerUp", &EventTrigger::onPointerUp)
      .Field("onPointerEnter", &EventTrigger::onPointerEnter)
      .Field("onPointerExit", &EventTrigger::onPointerExit)
      .Field("onPointerClick", &EventTrigger::onPointerClick)
      .Field("onBeginDrag", &EventTrigger::onBeginDrag)
      .Field("onDrag", &EventTrigger::onDrag)
      .Field("onEndDrag", &EventTrigger::onEndDrag)
      .Field("onDrop", &EventTrigger::onDrop);
}
BW_REGISTER(EventTrigger)

uint32_t EventTrigger::HandledPointerEvents() const {
  // Only the events it has bindings for: an empty list lets the event go on up.
  uint32_t m = 0;
  // With bindings in onDrag and onDrop alone, the result is Bit(Drag) | Bit(Drop). The mask is
  // rebuilt on each call, so a list filled or emptied later counts at once.
  auto add = [&](const std::vector<HandlerBinding>& list, PointerEvent e) {
    if (!list.empty()) m |= Bit(e);
  };
  add(onPointerDown, PointerEvent::Down);
  add(onPointerUp, PointerEvent::Up);
  add(onPointerEnter, PointerEvent::Enter);
  add(onPointerExit, PointerEvent::Exit);
  add(onPointerClick, PointerEvent::Click);
  add(onBeginDrag, PointerEvent::BeginDrag);
  add(onDrag, PointerEvent::Drag);
  add(onEndDrag, PointerEvent::EndDrag);
  add(onDrop, PointerEvent::Drop);
  return m;
}

// The event data is dropped here and in the handlers below: bindings get the trigger's own object,
// not the position or the pointer.
void EventTrigger::OnPointerDown(const PointerEventData&) { InvokeAll(onPointerDown, GetObject()); }
void EventTrigger::OnPointerUp(const PointerEventData&) { InvokeAll(onPointerUp, GetObject()); }
void EventTrigger::OnPointerEnter(const PointerEventData&) { InvokeAll(onPointerEnter, GetObject()); }
void EventTrigger::OnPointerExit(const PointerEventData&) { InvokeAll(onPointerExit, GetObject()); }
void EventTrigger::OnPointerClick(const PointerEventData&) { InvokeAll(onPointerClick, GetObject()); }
void EventTrigger::OnBeginDrag(const PointerEventData&) { InvokeAll(onBeginDrag, GetObject()); }
void EventTrigger::OnDrag(const PointerEventData&) { InvokeAll(onDrag, GetObject()); }
void EventTrigger::OnEndDrag(const PointerEventData&) { InvokeAll(onEndDrag, GetObject()); }
void EventTrigger::OnDrop(const PointerEventData&) { InvokeAll(onDrop, GetObject()); }

}  // namespace bw::ui
