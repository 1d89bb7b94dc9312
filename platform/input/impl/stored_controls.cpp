/*
 * Puts a set of controls in force, either from the settings store or from an input file, and
 * writes the current set back out as JSON. Both ways in set the dead zone, reset the bindings and
 * lay the given ones over the defaults; they differ in whether later binding changes are saved.
 */
#include "platform/input/stored_controls.h"

#include <nlohmann/json.hpp>

#include "platform/input/actions.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

namespace bw::input {

void UseStoredControls(settings::Store& store) {
  SetDeadZone(static_cast<float>(store.GetNumber(settings::kDeadZone)));
  ResetBindings();
  if (auto section = store.GetJson(kBindingsSection))
    for (const std::string& problem : BindingsFromJson(section->dump()))
      log::Line(store.File().filename().string() + ": /" + std::string(kBindingsSection) + problem +
                "; that control keeps its default bindings");
  settings::Store* kept = &store;
  // The callback can outlive this call, so the captured address is compared with the current store
  // before anything is reached through it.
  SetBindingsStore({[kept](const std::string& text) {
    if (kept != &settings::Current()) return;  // the store of an earlier run, replaced since
    kept->Set(kBindingsSection, nlohmann::json::parse(text));
    kept->Save();
  }});
}

std::vector<std::string> UseFileControls(settings::Store& store, const InputControls& controls) {
  std::vector<std::string> problems;
  for (const auto& [member, key] : kControlSettings) {
    const settings::Definition* d = settings::Find(key);
    if (!d) continue;
    // A setting the file leaves out gets its default, not the player's stored value; if a key is
    // listed twice, the last one wins.
    std::string value = d->defaultValue.dump();
    for (const auto& [k, v] : controls.settings)
      if (k == key) value = v;
    if (std::string why = store.Override(key, value); !why.empty())
      problems.push_back("/controls/" + std::string(member) + ": " + why);
  }
  // Read only after the overrides above, so that a dead zone given by the file takes effect.
  SetDeadZone(static_cast<float>(store.GetNumber(settings::kDeadZone)));
  ResetBindings();
  if (!controls.bindings.empty())
    for (const std::string& problem : BindingsFromJson(controls.bindings))
      problems.push_back("/controls/bindings" + problem);
  SetBindingsStore({});
  return problems;
}

std::string ControlsInForce(const settings::Store& store) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [member, key] : kControlSettings) {
    const settings::Definition* d = settings::Find(key);
    std::optional<nlohmann::json> value = store.GetJson(key);
    if (d && value && *value != d->defaultValue) out[std::string(member)] = *value;
  }
  // With exceptions off, unparsable text gives a discarded value, which fails the is_object test
  // below.
  const nlohmann::json bindings = nlohmann::json::parse(BindingsToJson(), nullptr, false);
  if (bindings.is_object() && !bindings.empty()) out["bindings"] = bindings;
  return out.empty() ? std::string() : out.dump();
}

}  // namespace bw::input
