#pragma once
// The engine's own settings (window, pictures, sound, UI, controls): their names, for the code
// that applies them. Defaults, ranges and choices are defined in impl/engine_keys.cpp and
// listed in docs/settings.md.
#include <string_view>

namespace bw::settings {

class Store;

inline constexpr std::string_view kWindowWidth = "display.width";
inline constexpr std::string_view kWindowHeight = "display.height";
inline constexpr std::string_view kFullscreen = "display.fullscreen";
inline constexpr std::string_view kVsync = "display.vsync";

inline constexpr std::string_view kRenderScale = "graphics.renderScale";    ///< 0: automatic
inline constexpr std::string_view kShadows = "graphics.shadows";            ///< automatic, off, low, high
inline constexpr std::string_view kAntiAliasing = "graphics.antiAliasing";  ///< automatic, off, 2x, 4x

inline constexpr std::string_view kUiScale = "ui.scale";

inline constexpr std::string_view kMasterVolume = "audio.master";
inline constexpr std::string_view kMusicVolume = "audio.music";
inline constexpr std::string_view kEffectsVolume = "audio.effects";
inline constexpr std::string_view kMuteUnfocused = "audio.muteUnfocused";

inline constexpr std::string_view kSensitivity = "controls.sensitivity";
inline constexpr std::string_view kInvertX = "controls.invertX";
inline constexpr std::string_view kInvertY = "controls.invertY";
inline constexpr std::string_view kDeadZone = "controls.deadZone";
inline constexpr std::string_view kHoldToToggle = "controls.holdToToggle";
inline constexpr std::string_view kKeysBy = "controls.keysBy";  ///< "label" or "position"

/// Every window play is recorded into the data folder's recordings (docs/replays.md).
inline constexpr std::string_view kRecordPlays = "game.recordPlays";

/// Sets the three picture settings of a preset: "fast" (half-size 3D picture, low shadows, no
/// anti-aliasing) or "quality" (full size, high shadows, 4x). False for another name.
bool ApplyGraphicsPreset(Store& store, std::string_view preset);

}  // namespace bw::settings
