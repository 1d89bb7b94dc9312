#pragma once
// Calls from the front end into scripts of the advertising layer that a scene may lack: the
// facade `QuilloSdk` and the cross-promotion `CrossPromo`. The script is found by class name in
// the loaded scenes (survivors included) at the moment of use and reached through its declared
// handlers, so a game without it runs on: the call is skipped with one log line.
#include <string>
#include <string_view>

#include "platform/analytics/analytics.h"

namespace bw {
class Component;
class World;
}  // namespace bw

namespace bw::game::facade {

/// The first active component of class `className`, or null.
Component* Find(const World& world, std::string_view className);

/// Calls the parameterless handler `handler` of the first `className` in the scenes. Without
/// one logs "<caller>: no <className> in the scene; <handler> skipped" (or, when the class
/// lacks the handler, "<caller>: <className> has no handler <handler>; skipped") and returns
/// false.
bool Call(const World& world, std::string_view className, std::string_view handler, std::string_view caller);

/// The facade's native advertisement (the loading screen's).
void ShowNative(const World& world, std::string_view caller);
void HideNative(const World& world, std::string_view caller);

/// The facade's calls with arguments; without a facade each is skipped with one line
/// "<caller>: no QuilloSdk in the scene; <call> skipped".
void ShowSequence(const World& world, int sequenceId, std::string_view caller);
void LogScreen(const World& world, std::string_view title, std::string_view caller);
void SetGenderAge(const World& world, analytics::Gender gender, int age, std::string_view caller);

/// Store pages the facade chose for the platform. Empty without a facade (the URL opener then
/// opens nothing and logs why).
std::string MoreFunURL(const World& world, std::string_view caller);
std::string RateUsURL(const World& world, std::string_view caller);

/// Hands `url` to the system opener: http and https only. An empty address opens nothing and
/// logs "<caller>: no address to open"; any other is refused by the opener with its own line.
bool OpenPage(std::string_view url, std::string_view caller);

}  // namespace bw::game::facade
