/*
 * Bridges callers to advertising scripts that a scene may lack. Calls without arguments go through
 * Call, which resolves class and handler by name; calls with arguments or results go through Sdk,
 * which needs the real QuilloSdk type. Both paths start with Find, look the component up afresh
 * and keep no pointer, so a scene change between two calls leaves nothing stale here.
 */
#include "promo/facade_calls.h"

#include "platform/core/text.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/os/os.h"
#include "promo/QuilloSdk.h"

namespace bw::game::facade {

Component* Find(const World& world, std::string_view className) {
  Component* found = nullptr;
  // Returning false ends the visit at the first match; true moves on to the next object.
  // Components already marked for destruction are passed over, so a dying copy does not hide a
  // live one.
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
  // A missing component and a missing handler both leave `h` null; `c` then tells the two log
  // texts apart.
  const reflect::HandlerInfo* h = c ? c->GetClass().FindHandler(handler) : nullptr;
  if (!h) {
    const std::string cls(className), name(handler);
    log::Line(std::string(caller) + ": " +
              (c ? cls + " has no handler " + name + "; skipped"
                 : "no " + cls + " in the scene; " + name + " skipped"));
    return false;
  }
  // A string_view need not end in a null character, so the name is copied; the temporary lives
  // until the whole call has returned.
  World::Guard(*c, std::string(handler).c_str(), [&] { h->call(*c); });
  return true;
}

void ShowNative(const World& world, std::string_view caller) {
  Call(world, "QuilloSdk", "ShowNative", caller);
}
void HideNative(const World& world, std::string_view caller) {
  Call(world, "QuilloSdk", "HideNative", caller);
}

namespace {
// The facade, or null after one line naming the skipped call.
QuilloSdk* Sdk(const World& world, std::string_view what, std::string_view caller) {
  // The cast also gives null for a component that merely shares the class name, and that case is
  // reported like an absent facade.
  auto* sdk = dynamic_cast<QuilloSdk*>(Find(world, QuilloSdk::kClassName));
  if (!sdk) log::Line(std::string(caller) + ": no QuilloSdk in the scene; " + std::string(what) + " skipped");
  return sdk;
}
}  // namespace

void ShowSequence(const World& world, int sequenceId, std::string_view caller) {
  if (auto* sdk = Sdk(world, "ShowSequence(" + text::Str(sequenceId) + ")", caller))
    sdk->ShowSequence(sequenceId);
}
void LogScreen(const World& world, std::string_view title, std::string_view caller) {
  if (auto* sdk = Sdk(world, "LogScreen(\"" + std::string(title) + "\")", caller)) sdk->LogScreen(title);
}
void SetGenderAge(const World& world, analytics::Gender gender, int age, std::string_view caller) {
  // The text is built before the lookup because Sdk needs it for its log line.
  const std::string what =
      "SetGenderAge(" + std::string(analytics::GenderName(gender)) + ", " + text::Str(age) + ")";
  if (auto* sdk = Sdk(world, what, caller)) sdk->SetGenderAge(gender, age);
}

std::string MoreFunURL(const World& world, std::string_view caller) {
  auto* sdk = Sdk(world, "MoreFunURL()", caller);
  return sdk ? sdk->MoreFunURL() : std::string();
}
std::string RateUsURL(const World& world, std::string_view caller) {
  auto* sdk = Sdk(world, "RateUsURL()", caller);
  return sdk ? sdk->RateUsURL() : std::string();
}

bool OpenPage(std::string_view url, std::string_view caller) {
  if (url.empty()) {
    log::Line(std::string(caller) + ": no address to open");
    return false;
  }
  return os::OpenURL(url);
}

}  // namespace bw::game::facade
