// The engine's settings: defaults, ranges, choices. docs/settings.md lists the same.
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

namespace bw::settings {
namespace {

using Json = nlohmann::json;

// The JSON type of `def` becomes the type of the key: 1280 makes a whole-number setting whose
// values are rounded, 1.0 one that keeps fractions. Writing 1 for 1.0 in a call below would turn a
// volume into a whole number.
Definition Range(std::string_view name, Json def, double min, double max, std::string help) {
  Definition d;
  d.name = std::string(name);
  d.defaultValue = std::move(def);
  d.min = min;
  d.max = max;
  d.help = std::move(help);
  return d;
}

Definition Switch(std::string_view name, bool def, std::string help) {
  Definition d;
  d.name = std::string(name);
  d.defaultValue = def;
  d.help = std::move(help);
  return d;
}

// The first choice is the default, so the list must not be empty and its order matters. The
// default is copied out before the list is moved away; after the move front() would have nothing
// to read.
Definition Choice(std::string_view name, std::vector<std::string> choices, std::string help) {
  Definition d;
  d.name = std::string(name);
  d.defaultValue = choices.front();
  d.choices = std::move(choices);
  d.help = std::move(help);
  return d;
}

// Runs once at static initialisation; the order of the calls is the order in which Definitions()
// lists these keys.
const bool kDefined = [] {
  Define(Range(kWindowWidth, 1280, 640, 7680, "window width in screen points"));
  Define(Range(kWindowHeight, 720, 480, 4320, "window height in screen points"));
  Define(Switch(kFullscreen, false, "full screen at the desktop's size"));
  Define(Switch(kVsync, true, "wait for the display between frames"));
  Definition scale = Range(kRenderScale, 0.0, 0.5, 1.0, "3D picture size against the window (0: automatic)");
  // 0 lies below the range and is accepted only through `special`: 0 is kept as it is, while 0.3
  // is clamped to 0.5.
  scale.special = 0;
  Define(std::move(scale));
  Define(Choice(kShadows, {"automatic", "off", "low", "high"}, "shadow quality"));
  Define(Choice(kAntiAliasing, {"automatic", "off", "2x", "4x"}, "multisampling of the picture"));
  Define(Range(kUiScale, 1.0, 0.75, 1.0, "size of panels and buttons; 1 is the largest at which all fit"));
  Define(Range(kMasterVolume, 1.0, 0.0, 1.0, "volume of everything"));
  Define(Range(kMusicVolume, 1.0, 0.0, 1.0, "volume of the music"));
  Define(Range(kEffectsVolume, 1.0, 0.0, 1.0, "volume of the sound effects"));
  Define(Switch(kMuteUnfocused, true, "silence while the window is not in front"));
  Define(Range(kSensitivity, 1.0, 0.25, 2.0, "how far a stick or a key moves an axis"));
  Define(Switch(kInvertX, false, "left and right swapped on the sticks and keys"));
  Define(Switch(kInvertY, false, "up and down swapped on the sticks and keys"));
  Define(Range(kDeadZone, 0.15, 0.0, 0.9, "stick movement ignored around the centre"));
  Define(Switch(kHoldToToggle, false, "held buttons (the hook's up and down) latch on a press"));
  Define(Choice(kKeysBy, {"label", "position"},
                "keys by the letter printed on them, or by their place (WASD stays together on any layout)"));
  Define(Switch(kRecordPlays, false,
                "record every play into the data folder's recordings/ (the newest 20 are kept)"));
  return true;
}();

}  // namespace

// Each value goes through Store::Set, so it must fit the definitions above, and it drops this
// run's override of its key. Nothing reaches the disk until the store is saved; an unknown name
// changes nothing.
bool ApplyGraphicsPreset(Store& store, std::string_view preset) {
  if (preset == "fast") {
    store.Set(kRenderScale, 0.5);
    store.Set(kShadows, "low");
    store.Set(kAntiAliasing, "off");
    return true;
  }
  if (preset == "quality") {
    store.Set(kRenderScale, 1.0);
    store.Set(kShadows, "high");
    store.Set(kAntiAliasing, "4x");
    return true;
  }
  return false;
}

}  // namespace bw::settings
