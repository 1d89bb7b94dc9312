#pragma once
// The player's controls kept in the settings file: the dead zone ("controls.deadZone") and the
// bindings they changed (the section "bindings", as BindingsToJson writes it).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings/keys.h"

namespace bw::settings {
class Store;
}

namespace bw::input {

inline constexpr std::string_view kBindingsSection = "bindings";

/// The settings that shape what a key or stick gives (its axis, a held button's latch), by their
/// name in a play's "controls" (docs/input-files.md) and their settings key.
inline constexpr std::pair<std::string_view, std::string_view> kControlSettings[] = {
    {"sensitivity", settings::kSensitivity},
    {"invertX", settings::kInvertX},
    {"invertY", settings::kInvertY},
    {"deadZone", settings::kDeadZone},
    {"holdToToggle", settings::kHoldToToggle}};

struct InputControls;

/// A play from an input file uses the file's controls: its settings as this run's overrides
/// (never saved), the defaults for the ones it does not name, and its bindings over the
/// defaults; the Controls screen then saves nothing. Returns the problems ("/controls/...:
/// reason"), empty when every one was taken.
std::vector<std::string> UseFileControls(settings::Store& store, const InputControls& controls);

/// The controls in force as a play's "controls" object text: the settings that differ from
/// their defaults and the changed bindings; "" when all are the defaults.
std::string ControlsInForce(const settings::Store& store);

/// Applies the store's dead zone and bindings (every action not named in the section keeps its
/// defaults; a faulty entry is one log line naming the file and the place, and keeps its
/// defaults) and makes SaveBindings write the section into the store and save it.
void UseStoredControls(settings::Store& store);

}  // namespace bw::input
