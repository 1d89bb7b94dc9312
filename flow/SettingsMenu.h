#pragma once
// The Settings screen: the player's display, picture, UI, sound and control settings, one row
// each with a "<" and a ">" button, and the "Fast" and "Quality" picture presets. A change is
// stored and saved at once, and the engine applies it live (the window, the renderer, the
// mixer, the UI scale, the input layer read the settings store). Reached from the main menu and
// from the pause panel; Back (also Escape) closes it and leaves the screen below as it was.
// Works by mouse, by touch and by keyboard or pad focus. The rows are built in code from one
// table, so a scene places only the script: {"class": "SettingsMenu"} on a root object with a
// Canvas. docs/settings.md.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/graphics.h"

namespace bw::game {

class SettingsMenu : public Component {
  BW_CLASS(SettingsMenu)
 public:
  /// A screen of its own for the key and pad bindings: when set, a "Controls" button opens it
  /// above this one. Unset: no such button.
  Ref<Object> controlsScreen;

  void Awake() override;

  /// Shows the screen with the current values.
  void Open();
  /// Hides it (Back).
  void Close();
  void OpenControls();
  void PresetFast();
  void PresetQuality();
  bool IsOpen() const;

  /// Steps the row of `key` by one value up (+1) or down (-1), stores and saves it. For tests
  /// and the row buttons. False for a key without a row.
  bool Step(const std::string& key, int direction);
  /// The text shown for a row's value ("80 %", "automatic", "1280 × 720", "on").
  std::string ValueText(const std::string& key) const;

 private:
  void Build();
  void Refresh();
  Ref<Object> panel_;
  std::vector<std::pair<std::string, Ref<ui::Text>>> values_;  // row key, its value text
};

}  // namespace bw::game
