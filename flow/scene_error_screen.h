#pragma once
// The window game's answer to a scene that cannot be built (bad JSON, an unknown class, a
// dangling link, a prefab cycle): rather than an empty world, a screen that shows the problems
// and a button back to the main menu. The headless runner ends the run instead (exit 2).
#include <string_view>

#include "platform/core/world.h"

namespace bw::game {

/// Name of the error screen's root object.
inline constexpr std::string_view kSceneErrorScreen = "SceneErrorScreen";

/// When the world's last scene build failed and no error screen is up, puts one up: a title
/// naming the scene, the first problems (file, place, reason) and a "Main Menu" button that
/// loads "MainMenu". Called after every frame of the window game. Returns the screen while one
/// is up, else null. The screen goes with the next scene switch like every scene object.
Object* ShowSceneErrorIfFailed(World& world);

}  // namespace bw::game
