#include "platform/input/stored_controls.h"

#include <nlohmann/json.hpp>

#include "platform/input/actions.h"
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
  SetBindingsStore({[kept](const std::string& text) {
    if (kept != &settings::Current()) return;  // the store of an earlier run, replaced since
    kept->Set(kBindingsSection, nlohmann::json::parse(text));
    kept->Save();
  }});
}

}  // namespace bw::input
