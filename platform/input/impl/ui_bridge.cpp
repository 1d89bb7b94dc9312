// Connects input files to the UI service when this build has one.
#include "platform/input/playthrough.h"

#if __has_include("platform/ui/ui.h")
#define BW_INPUT_HAS_UI 1
#include "platform/ui/ui.h"
#endif

#include "platform/core/world.h"

namespace bw::input {

UiBridge ConnectUi([[maybe_unused]] World& world, [[maybe_unused]] glm::ivec2 screenSize) {
  UiBridge bridge;
#ifdef BW_INPUT_HAS_UI
  auto& ui = world.Service<ui::UiSystem>();
  ui.SetScreenSize(screenSize.x, screenSize.y);
  // The service lives as long as the world, and the bridge must not outlive the world.
  auto* system = &ui;
  bridge.click = [system](Object& o) { return system->Click(o); };
  bridge.pointerDown = [system](int pointer, glm::vec2 px) { system->PointerDown(pointer, px); };
  bridge.pointerMove = [system](int pointer, glm::vec2 px) { system->PointerMove(pointer, px); };
  bridge.pointerUp = [system](int pointer, glm::vec2 px) { system->PointerUp(pointer, px); };
  bridge.press = [system](Object& o, int pointer) { return system->Press(o, pointer); };
  bridge.screenRect = [system](const Object& o) -> std::optional<glm::vec4> {
    const glm::vec4 rect = system->ScreenRect(o);
    if (rect.z <= 0 && rect.w <= 0) return std::nullopt;  // under no canvas: a world object
    return rect;
  };
#endif
  return bridge;
}

}  // namespace bw::input
