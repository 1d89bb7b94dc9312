// Scene event bindings: handler calls by name, trigger and delay bindings.
#include "platform/scenes/bindings.h"

#include "platform/core/world.h"
#include "platform/log/log.h"

// A collider is a component: the body that entered is the collider's object. The physics
// layer is optional here so that scenes build in a tree where it has not landed yet.
#if __has_include("platform/physics/physics.h")
#include "platform/physics/physics.h"
#define BW_SCENES_HAVE_PHYSICS 1
#endif

namespace bw::scenes {
namespace {

Component* FindComponentOfClass(const Object& o, std::string_view className) {
  for (auto& c : o.components())
    if (c->ClassName() == className && !c->IsDestroyRequested()) return c.get();
  return nullptr;
}

void InvokeAll(const std::vector<HandlerCall>& calls, const Object& source) {
  // A handler may destroy or re-configure the binding's own object: work on a copy.
  const std::vector<HandlerCall> copy = calls;
  for (const HandlerCall& call : copy) call.Invoke(source);
}

std::string Names(const std::vector<reflect::HandlerInfo>& handlers) {
  std::string out;
  for (auto& h : handlers) out += (out.empty() ? "" : ", ") + h.name;
  return out.empty() ? "none" : out;
}

}  // namespace

// ---- HandlerCall ----------------------------------------------------------------------------

std::string HandlerCall::Text() const {
  Object* o = target.Get();
  return className + "." + handler + " on '" + (o ? o->Path() : std::string("(gone)")) + "'";
}

void HandlerCall::Invoke(const Object& source) const {
  Object* o = target.Get();
  if (!o) {
    log::Line("'" + source.Path() + "': cannot call " + className + "." + handler + ": its object is gone");
    return;
  }
  Component* c = FindComponentOfClass(*o, className);
  const reflect::HandlerInfo* h = c ? c->GetClass().FindHandler(handler) : nullptr;
  if (!h) {
    log::Line("'" + source.Path() + "': cannot call " + Text() + ": no such component or handler");
    return;
  }
  World::Guard(*c, handler.c_str(), [&] { h->call(*c); });
}

// ---- TriggerBinding -------------------------------------------------------------------------

void TriggerBinding::Describe(reflect::ClassBuilder<TriggerBinding>& c) {
  c.Field("bodyTag", &TriggerBinding::bodyTag)
      .Field("bodyName", &TriggerBinding::bodyName)
      .Field("once", &TriggerBinding::once)
      .Field("calls", &TriggerBinding::calls);
}
BW_REGISTER(TriggerBinding)

void TriggerBinding::OnTriggerEnter(physics::Collider& other) {
#ifdef BW_SCENES_HAVE_PHYSICS
  BodyEntered(other.GetObject());
#else
  (void)other;
  log::Line("TriggerBinding on '" + GetObject().Path() + "': built without the physics layer; no call");
#endif
}

void TriggerBinding::BodyEntered(Object& body) {
  if (once && fired_) return;
  const bool matches =
      (!bodyTag.empty() && body.CompareTag(bodyTag)) || (!bodyName.empty() && body.name() == bodyName);
  if (!matches) return;
  fired_ = true;
  InvokeAll(calls, GetObject());
}

void TriggerBinding::CheckLoaded(const World& world, std::vector<Problem>& problems) const {
  if (bodyTag.empty() && bodyName.empty())
    problems.push_back({"", "a TriggerBinding needs a bodyTag or a bodyName, or it never fires"});
  if (!bodyTag.empty() && !world.IsTagDeclared(bodyTag))
    problems.push_back({"bodyTag", "unknown tag \"" + bodyTag + "\" (declare it in tags.json)"});
  if (calls.empty()) problems.push_back({"calls", "a TriggerBinding needs at least one call"});
}

// ---- DelayBinding ---------------------------------------------------------------------------

void DelayBinding::Describe(reflect::ClassBuilder<DelayBinding>& c) {
  c.Field("delay", &DelayBinding::delay)
      .Field("once", &DelayBinding::once)
      .Field("calls", &DelayBinding::calls);
}
BW_REGISTER(DelayBinding)

void DelayBinding::OnEnable() {
  if (once && fired_) return;
  pending_ = StartCoroutine(CallLater());
}

void DelayBinding::OnDisable() {
  if (pending_) StopCoroutine(pending_);
  pending_ = {};
}

Routine DelayBinding::CallLater() {
  co_await WaitForSeconds(delay);
  pending_ = {};
  fired_ = true;
  InvokeAll(calls, GetObject());
}

void DelayBinding::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  if (delay < 0) problems.push_back({"delay", "a delay cannot be negative"});
  if (calls.empty()) problems.push_back({"calls", "a DelayBinding needs at least one call"});
}

}  // namespace bw::scenes

// ---- field traits ---------------------------------------------------------------------------

namespace bw::reflect {

std::optional<std::string> FieldTraits<scenes::HandlerCall>::Assign(scenes::HandlerCall& f, const Value& v,
                                                                    const Resolver& r) {
  if (!v.IsMap())
    return "expected {\"target\": path, \"class\": name, \"handler\": name}, found " + v.Describe();
  for (auto& [key, value] : v.AsMap())
    if (key != "target" && key != "class" && key != "handler")
      return "unknown key \"" + key + "\"; a call takes target, class, handler";
  const Value* target = v.Find("target");
  const Value* cls = v.Find("class");
  const Value* handler = v.Find("handler");
  if (!target || !cls || !handler) return std::string("a call needs a target, a class and a handler");
  if (!target->IsString()) return "target: expected an object path, found " + target->Describe();
  if (!cls->IsString()) return "class: expected a class name, found " + cls->Describe();
  if (!handler->IsString()) return "handler: expected a handler name, found " + handler->Describe();

  const ClassInfo* info = FindClass(cls->AsString());
  if (!info) return "unknown class \"" + cls->AsString() + "\"";
  const HandlerInfo* h = info->FindHandler(handler->AsString());
  if (!h)
    return "class " + info->name + " has no handler \"" + handler->AsString() +
           "\" (its handlers: " + scenes::Names(info->handlers) + ")";
  std::string error;
  Object* o = r.ResolveObject(target->AsString(), error);
  if (!o) return error.empty() ? "dangling link: no object at \"" + target->AsString() + "\"" : error;
  if (!scenes::FindComponentOfClass(*o, info->name))
    return "object '" + o->Path() + "' has no " + info->name + " component";
  f.target = o;
  f.className = info->name;
  f.handler = h->name;
  return std::nullopt;
}

void FieldTraits<scenes::HandlerCall>::Copy(const scenes::HandlerCall& a, scenes::HandlerCall& b,
                                            const Remap& m) {
  Identity* target = a.target.Get();
  b.target = target ? static_cast<Object*>(m.Map(target)) : nullptr;
  b.className = a.className;
  b.handler = a.handler;
}

}  // namespace bw::reflect
