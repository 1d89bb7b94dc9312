#pragma once
// The player's controls kept in the settings file: the dead zone ("controls.deadZone") and the
// bindings they changed (the section "bindings", as BindingsToJson writes it).
#include <string_view>

namespace bw::settings {
class Store;
}

namespace bw::input {

inline constexpr std::string_view kBindingsSection = "bindings";

/// Applies the store's dead zone and bindings (every action not named in the section keeps its
/// defaults; a faulty entry is one log line naming the file and the place, and keeps its
/// defaults) and makes SaveBindings write the section into the store and save it.
void UseStoredControls(settings::Store& store);

}  // namespace bw::input
