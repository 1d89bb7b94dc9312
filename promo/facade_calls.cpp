#include "promo/facade_calls.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/os/os.h"

namespace bw::game::facade {

Component* Find(const World& world, std::string_view className) {
  Component* found = nullptr;
  world.VisitActive([&](Object& o) {
    for (auto& c : o.components())
      if (!c->IsDestroyRequested() && c->ClassName() == className) {
        found = c.get();
        return false;
      }
    return true;
  });
  return found;
}

bool Call(const World& world, std::string_view className, std::string_view handler, std::string_view caller) {
  Component* c = Find(world, className);
  const reflect::HandlerInfo* h = c ? c->GetClass().FindHandler(handler) : nullptr;
  if (!h) {
    const std::string cls(className), name(handler);
    log::Line(std::string(caller) + ": " +
              (c ? cls + " has no handler " + name + "; skipped"
                 : "no " + cls + " in the scene; " + name + " skipped"));
    return false;
  }
  World::Guard(*c, std::string(handler).c_str(), [&] { h->call(*c); });
  return true;
}

void ShowNative(const World& world, std::string_view caller) {
  Call(world, "QuilloSdk", "ShowNative", caller);
}
void HideNative(const World& world, std::string_view caller) {
  Call(world, "QuilloSdk", "HideNative", caller);
}

void CallWithArguments(const World& world, std::string_view what, std::string_view caller) {
  if (!Find(world, "QuilloSdk"))
    log::Line(std::string(caller) + ": no QuilloSdk in the scene; " + std::string(what) + " skipped");
  else
    log::Line(std::string(caller) + ": QuilloSdk cannot be asked for " + std::string(what) + " yet; skipped");
}

std::string MoreFunURL(const World& world, std::string_view caller) {
  CallWithArguments(world, "MoreFunURL()", caller);
  return {};
}
std::string RateUsURL(const World& world, std::string_view caller) {
  CallWithArguments(world, "RateUsURL()", caller);
  return {};
}

bool OpenPage(std::string_view url, std::string_view caller) {
  if (url.empty()) {
    log::Line(std::string(caller) + ": no address to open");
    return false;
  }
  return os::OpenURL(url);
}

}  // namespace bw::game::facade
