// Connects input files to the UI service and the camera.
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace bw::input {

std::optional<glm::vec2> ProjectToScreen(const Object& camera, float fovDeg, float nearClip, glm::vec3 point,
                                         glm::vec2 screen) {
  // Camera space of the left-handed world: +Z ahead, +Y up, +X right; the camera's scale is
  // not part of its view.
  const glm::vec3 local = glm::inverse(camera.rotation()) * (point - camera.position());
  if (local.z < nearClip || screen.x <= 0 || screen.y <= 0) return std::nullopt;
  const float tanHalf = std::tan(fovDeg * 0.5f * 3.14159265358979f / 180.0f);
  const float aspect = screen.x / screen.y;
  const glm::vec2 ndc(local.x / (local.z * tanHalf * aspect), local.y / (local.z * tanHalf));
  return (ndc + 1.0f) * 0.5f * screen;
}

UiBridge ConnectUi(World& world, glm::ivec2 screenSize) {
  UiBridge bridge;
  World* w = &world;  // the bridge must not outlive the world
  auto* system = &world.Service<ui::UiSystem>();
  system->SetScreenSize(screenSize.x, screenSize.y);
  std::function<glm::vec2()> screen = [system] { return system->ScreenSize(); };  // the window may resize it
  bridge.click = [system](Object& o) { return system->Click(o); };
  bridge.press = [system](Object& o, int pointer) { return system->Press(o, pointer); };
  bridge.pointerDown = [system](int pointer, glm::vec2 px) { system->PointerDown(pointer, px); };
  bridge.pointerMove = [system](int pointer, glm::vec2 px) { system->PointerMove(pointer, px); };
  bridge.pointerUp = [system](int pointer, glm::vec2 px) { system->PointerUp(pointer, px); };
  bridge.screenRect = [system](const Object& o) -> std::optional<glm::vec4> {
    const glm::vec4 rect = system->ScreenRect(o);
    if (rect.z <= 0 && rect.w <= 0) return std::nullopt;  // under no canvas: a world object
    return rect;
  };
  bridge.worldToScreen = [w, screen](glm::vec3 point) -> std::optional<glm::vec2> {
    const render::Camera* camera = render::FindActiveCamera(*w);
    if (!camera) return std::nullopt;
    return ProjectToScreen(camera->GetObject(), camera->fieldOfView, camera->near, point, screen());
  };
  ConnectKeyboardNavigation(world);
  return bridge;
}

void ConnectKeyboardNavigation(World& world) {
  World* w = &world;
  // Runs after the frame's key latch and before the keyboard mapping, so a press the UI takes
  // never also reaches a machine's axis or a script.
  world.Service<InputService>().AddLatchListener([w] {
    ui::UiSystem* ui = w->FindService<ui::UiSystem>();
    if (!ui) return;
    auto take = [](Key key) { ConsumeKey(key); };
    if (GetKeyDown(Key::Tab)) {
      const bool back = GetKey(Key::LeftShift) || GetKey(Key::RightShift);
      ui->MoveFocus(back ? ui::FocusMove::Previous : ui::FocusMove::Next);
      take(Key::Tab);
    }
    // Asking the UI lays it out and hit-tests its buttons: only in a frame where a key that
    // it may take went down.
    const std::pair<Key, ui::FocusMove> arrows[] = {{Key::UpArrow, ui::FocusMove::Up},
                                                    {Key::DownArrow, ui::FocusMove::Down},
                                                    {Key::LeftArrow, ui::FocusMove::Left},
                                                    {Key::RightArrow, ui::FocusMove::Right}};
    bool modalKey = GetKeyDown(Key::Space);
    for (const auto& [key, move] : arrows) modalKey = modalKey || GetKeyDown(key);
    if (modalKey && ui->HasModalFocus()) {
      // A panel waits for the player: the arrows move the focus, Space presses it.
      for (const auto& [key, move] : arrows)
        if (GetKeyDown(key)) {
          ui->MoveFocus(move);
          take(key);
        }
      if (GetKeyDown(Key::Space) && ui->SubmitFocus()) take(Key::Space);
    }
    if (GetKeyDown(Key::Return) && ui->SubmitFocus()) take(Key::Return);
    if (GetKeyDown(Key::Escape) && ui->Cancel()) take(Key::Escape);
  });
}

}  // namespace bw::input
