// Handler bindings by name: checking, calling, reading from content and copying.
#include "platform/core/handler_binding.h"

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw {
namespace {

// Takes the first match in component order. A component already asked to be destroyed counts as
// gone, so a binding can fall through to a later one of the same class.
Component* FindByClass(const Object& o, std::string_view className) {
  for (auto& c : o.components())
    if (!c->IsDestroyRequested() && c->ClassName() == className) return c.get();
  return nullptr;
}

// Why (object, class, handler) cannot be bound, or empty.
std::string Check(const Object& o, std::string_view className, std::string_view handler) {
  // Goes from class to handler to component, so the message names the first thing that is wrong.
  const reflect::ClassInfo* cls = reflect::FindClass(className);
  if (!cls) return "unknown class \"" + std::string(className) + "\"";
  if (!cls->FindHandler(handler)) {
    std::string known;
    // Lists the declared handlers to help with misspellings, for example " (it has: Open, Close)".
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
  return className + "." + handler + " on '" + (o ? o->Path() : std::string("(gone)")) + "'";
}

void HandlerBinding::Invoke(const Object& source) const {
  // Resolved anew on each call, because the object or its component may have gone since the
  // binding was checked.
  Object* o = target.Get();
  if (!o) {
    log::Line("'" + source.Path() + "': cannot call " + className + "." + handler + ": its object is gone");
    return;
  }
  Component* c = FindByClass(*o, className);
  // A missing component leaves `h` null too, so one test covers both cases.
  const reflect::HandlerInfo* h = c ? c->GetClass().FindHandler(handler) : nullptr;
  if (!h) {
    log::Line("'" + source.Path() + "': cannot call " + Text() + ": no such component or handler");
    return;
  }
  World::Guard(*c, handler.c_str(), [&] {
    // The handler's declared form decides the call. With an object parameter it gets null when the
    // binding names no object or that object is gone.
    if (h->callWithObject)
      h->callWithObject(*c, object.Get());
    else
      h->call(*c);
  });
}

// `reason` is written only on failure and may be null. The binding comes back with an empty
// `object`, which the caller fills in if needed.
std::optional<HandlerBinding> HandlerBinding::Make(Object& target, std::string_view className,
                                                   std::string_view handler, std::string* reason) {
  std::string why = Check(target, className, handler);
  if (!why.empty()) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  return HandlerBinding{&target, std::string(className), std::string(handler), {}};
}

void InvokeAll(const std::vector<HandlerBinding>& bindings, const Object& source) {
  // Bindings removed by an earlier handler still run in this round, and added ones wait for the
  // next.
  const std::vector<HandlerBinding> calls = bindings;
  for (const HandlerBinding& b : calls) b.Invoke(source);
}

}  // namespace bw

namespace bw::reflect {

// Builds the binding on the side and stores it in `f` last, so any error leaves the field as it
// was.
std::optional<std::string> FieldTraits<HandlerBinding>::Assign(HandlerBinding& f, const Value& v,
                                                               const Resolver& r) {
  if (!v.IsMap())
    return "expected a handler binding {\"target\": path, \"class\": name, \"handler\": name}, found " +
           v.Describe();
  // Unknown keys are errors, so a misspelt optional "object" is reported rather than silently
  // ignored.
  for (auto& [key, member] : v.AsMap())
    if (key != "target" && key != "class" && key != "handler" && key != "object")
      return "unknown member \"" + key + "\" of a handler binding (target, class, handler, object)";
  std::string parts[3];
  const char* keys[3] = {"target", "class", "handler"};
  // `parts` follows the order of `keys`: 0 is the target, 1 the class, 2 the handler.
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
  auto binding = HandlerBinding::Make(*o, parts[1], parts[2], &why);
  if (!binding) return why;
  if (const Value* arg = v.Find("object")) {
    // Neither lookup can give null here, since Make has just found this class and handler. The
    // test precedes the null check, so even "object": null is refused for a handler without an
    // object parameter.
    if (!reflect::FindClass(parts[1])->FindHandler(parts[2])->callWithObject)
      return "\"object\": " + parts[1] + "." + parts[2] + " takes no object";
    if (!arg->IsNull()) {
      if (!arg->IsString()) return "\"object\": expected a path, found " + arg->Describe();
      Object* a = r.ResolveObject(arg->AsString(), error);
      if (!a) return "\"object\": " + (error.empty() ? "no object at \"" + arg->AsString() + "\"" : error);
      binding->object = a;
    }
  }
  f = std::move(*binding);
  return std::nullopt;
}

// Both references go through the map, so the copy points at whatever the map gives for them; empty
// or gone ones become null. The casts rely on the map answering an Object with an Object.
void FieldTraits<HandlerBinding>::Copy(const HandlerBinding& a, HandlerBinding& b, const Remap& m) {
  Identity* t = a.target.Get();
  b.target = t ? static_cast<Object*>(m.Map(t)) : nullptr;
  b.className = a.className;
  b.handler = a.handler;
  Identity* o = a.object.Get();
  b.object = o ? static_cast<Object*>(m.Map(o)) : nullptr;
}

}  // namespace bw::reflect
