// Connects input files to the UI service and the camera.
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/actions.h"
#include "platform/input/drag_assist.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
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
  bridge.release = [system](int pointer) { system->Release(pointer); };
  bridge.screenSize = [system](glm::ivec2 size) { system->SetScreenSize(size.x, size.y); };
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
  world.Service<DragAssist>();  // before the UI's keys: a drag key it acts on is its own
  ConnectKeyboardNavigation(world);
  ConnectHoldButtons(world);
  return bridge;
}

namespace {

// The UI's actions, in the order they act in a frame.
enum class Nav { Next, Up, Down, Left, Right, Press, Back };
constexpr std::pair<std::string_view, Nav> kNavActions[] = {
    {"ui.next", Nav::Next},   {"ui.up", Nav::Up},       {"ui.down", Nav::Down}, {"ui.left", Nav::Left},
    {"ui.right", Nav::Right}, {"ui.press", Nav::Press}, {"ui.back", Nav::Back}};

bool Act(ui::UiSystem& ui, Nav nav) {
  switch (nav) {
    case Nav::Next:
      ui.MoveFocus(GetKey(Key::LeftShift) || GetKey(Key::RightShift) ? ui::FocusMove::Previous
                                                                     : ui::FocusMove::Next);
      return true;
    case Nav::Up:
      ui.MoveFocus(ui::FocusMove::Up);
      return true;
    case Nav::Down:
      ui.MoveFocus(ui::FocusMove::Down);
      return true;
    case Nav::Left:
      ui.MoveFocus(ui::FocusMove::Left);
      return true;
    case Nav::Right:
      ui.MoveFocus(ui::FocusMove::Right);
      return true;
    case Nav::Press:
      return ui.SubmitFocus();
    case Nav::Back:
      return ui.Cancel();
  }
  return false;
}

// Hold buttons press their on-screen button on pointers of their own, beyond any finger's.
constexpr int kHoldPointer = 100;

}  // namespace

void ConnectKeyboardNavigation(World& world) {
  World* w = &world;
  // Runs after the frame's latch and before the action table writes the axes, so a press the UI
  // takes never also reaches a machine's axis or a script.
  world.Service<InputService>().AddLatchListener([w] {
    ui::UiSystem* ui = w->FindService<ui::UiSystem>();
    if (!ui || Capture() == CaptureState::Waiting) return;
    if (DrivingPadLost()) {
      // As the pause button does, unless a panel already waits for the player.
      const bool paused = !ui->HasModalFocus() && ui->Cancel();
      log::Line(paused ? "input: the driving pad was disconnected; the game pauses"
                       : "input: the driving pad was disconnected");
    }
    // A binding the UI shares with a machine (the arrows, Space) is the UI's only while a panel
    // waits; asking that lays the UI out and hit-tests it, so only when such a binding went down.
    std::optional<Binding> own[std::size(kNavActions)], shared[std::size(kNavActions)];
    bool any = false, anyShared = false;
    for (size_t i = 0; i < std::size(kNavActions); ++i) {
      own[i] = ActionWentDown(kNavActions[i].first, false);
      if (!own[i]) shared[i] = ActionWentDown(kNavActions[i].first, true);
      any = any || own[i] || shared[i];
      anyShared = anyShared || shared[i];
    }
    if (!any) return;
    const bool modal = anyShared && ui->HasModalFocus();
    for (size_t i = 0; i < std::size(kNavActions); ++i) {
      const std::optional<Binding> b = own[i] ? own[i] : modal ? shared[i] : std::nullopt;
      if (b && Act(*ui, kNavActions[i].second)) ConsumeBinding(*b);
    }
  });
}

void ConnectHoldButtons(World& world) {
  World* w = &world;
  struct Hold {
    const Action* action;
    bool pressed = false;  // its button is pressed now
    bool latched = false;  // hold-to-toggle: pressed once, held until pressed again
  };
  std::vector<Hold> holds;
  for (const Action* a : Actions())
    if (!a->holdButton.empty()) holds.push_back({a});
  world.Service<InputService>().AddLatchListener([w, holds]() mutable {
    ui::UiSystem* ui = w->FindService<ui::UiSystem>();
    if (!ui) return;
    const bool toggle = settings::Current().GetBool(settings::kHoldToToggle);
    for (size_t i = 0; i < holds.size(); ++i) {
      auto& [action, pressed, latched] = holds[i];
      const int pointer = kHoldPointer + static_cast<int>(i);
      if (!toggle)
        latched = false;
      else if (ActionWentDown(action->id))
        latched = !latched;
      const bool held = toggle ? latched : ActionHeld(action->id);
      if (held && !pressed) {
        // Only a shown button is pressed; in a level without it the binding does nothing.
        Object* button = w->Find(action->holdButton);
        pressed = button && button->activeInHierarchy() && ui->Press(*button, pointer);
      } else if (!held && pressed) {
        ui->Release(pointer);
        pressed = false;
      }
    }
  });
}

}  // namespace bw::input
