// Handler bindings by name and the binding-driven event trigger.
#include <algorithm>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/ui/events.h"

namespace bw::ui {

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
  return "?";
}

namespace {
Component* FindByClass(const Object& o, std::string_view className) {
  for (auto& c : o.components())
    if (!c->IsDestroyRequested() && c->ClassName() == className) return c.get();
  return nullptr;
}

// Reason why (object, class, handler) cannot be bound, or empty.
std::string Check(const Object& o, std::string_view className, std::string_view handler) {
  const reflect::ClassInfo* cls = reflect::FindClass(className);
  if (!cls) return "unknown class \"" + std::string(className) + "\"";
  if (!cls->FindHandler(handler)) {
    std::string known;
    for (auto& h : cls->handlers) known += (known.empty() ? "" : ", ") + h.name;
    return "class " + std::string(className) + " has no handler \"" + std::string(handler) + "\"" +
           (known.empty() ? " (it declares none)" : " (it has: " + known + ")");
  }
  if (!FindByClass(o, className))
    return "object \"" + o.Path() + "\" has no " + std::string(className) + " component";
  return {};
}
}  // namespace

std::string HandlerBinding::Text() const {
  const Object* o = target.Get();
  return className + "." + handler + " on '" + (o ? o->Path() : std::string("<gone>")) + "'";
}

void HandlerBinding::Invoke(const Object& source) const {
  Object* o = target.Get();
  if (!o) {
    log::Line("ui: '" + source.Path() + "' cannot call " + className + "." + handler +
              ": its object is gone");
    return;
  }
  Component* c = FindByClass(*o, className);
  const reflect::HandlerInfo* h = c ? c->GetClass().FindHandler(handler) : nullptr;
  if (!h) {
    log::Line("ui: '" + source.Path() + "' cannot call " + Text() + ": no such component or handler");
    return;
  }
  World::Guard(*c, handler.c_str(), [&] { h->call(*c); });
}

std::optional<HandlerBinding> HandlerBinding::Make(Object& target, std::string_view className,
                                                   std::string_view handler, std::string* reason) {
  std::string why = Check(target, className, handler);
  if (!why.empty()) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  return HandlerBinding{&target, std::string(className), std::string(handler)};
}

void InvokeAll(const std::vector<HandlerBinding>& bindings, const Object& source) {
  // A handler may change the list it was called from: call a copy.
  const std::vector<HandlerBinding> calls = bindings;
  for (const HandlerBinding& b : calls) b.Invoke(source);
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

namespace bw::reflect {

std::optional<std::string> FieldTraits<ui::HandlerBinding>::Assign(ui::HandlerBinding& f, const Value& v,
                                                                   const Resolver& r) {
  if (!v.IsMap())
    return "expected a handler binding {\"target\": path, \"class\": name, \"handler\": name}, found " +
           v.Describe();
  for (auto& [key, member] : v.AsMap())
    if (key != "target" && key != "class" && key != "handler")
      return "unknown member \"" + key + "\" of a handler binding (target, class, handler)";
  std::string parts[3];
  const char* keys[3] = {"target", "class", "handler"};
  for (int i = 0; i < 3; ++i) {
    const Value* m = v.Find(keys[i]);
    if (!m) return std::string("handler binding without \"") + keys[i] + "\"";
    if (!m->IsString() || m->AsString().empty())
      return std::string("\"") + keys[i] + "\": expected a non-empty text, found " + m->Describe();
    parts[i] = m->AsString();
  }
  std::string error;
  Object* o = r.ResolveObject(parts[0], error);
  if (!o) return "\"target\": " + (error.empty() ? "no object at \"" + parts[0] + "\"" : error);
  std::string why;
  auto binding = ui::HandlerBinding::Make(*o, parts[1], parts[2], &why);
  if (!binding) return why;
  f = std::move(*binding);
  return std::nullopt;
}

void FieldTraits<ui::HandlerBinding>::Copy(const ui::HandlerBinding& a, ui::HandlerBinding& b,
                                           const Remap& m) {
  Identity* t = a.target.Get();
  b.target = t ? static_cast<Object*>(m.Map(t)) : nullptr;
  b.className = a.className;
  b.handler = a.handler;
}

}  // namespace bw::reflect
