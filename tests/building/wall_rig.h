#pragma once
// A small stage for the touch-dragged tasks: a camera looking along +Z at the origin through a
// 1000 × 1000 pixel screen, the drag controller, the course counter, a progress bar and the
// briefing. Pieces are dragged the player's way: pointer 0 down, moved and up at the screen
// points of world positions.
#include <gtest/gtest.h>

#include "building/Counter.h"
#include "building/PlacingBricks.h"
#include "flow/ProgressBar.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/level_frame.h"

namespace bw::test {

class WallRig : public LevelFrameTest {
 protected:
  WallRig() {
    world.Service<input::InputService>();
    world.Service<ui::UiSystem>().SetScreenSize(1000, 1000);
    world.DeclareTag("PickAble");
    root = &BuildFrame();
    eye = &world.CreateObject("Eye");
    eye->SetPosition({0.0f, 0.0f, -10.0f});
    lens = &eye->AddComponent<render::Camera>();
    drag = &world.CreateObject("Drag").AddComponent<game::PlacingBricks>();
    counter = &world.CreateObject("Counter").AddComponent<game::Counter>();
    bar = &root->AddComponent<game::ProgressBar>();
    bar->totalObjects = 100;
  }

  /// A piece on its own seat at `at`: tagged "PickAble", a box collider and a body.
  template <class Script>
  Object& Piece(const std::string& name, glm::vec3 at, bool kinematic = true) {
    Object& seat = world.CreateObject(name + "Seat");
    seat.SetPosition(at);
    Object& piece = world.CreateObject(name, &seat);
    piece.SetTag("PickAble");
    piece.AddComponent<physics::BoxCollider>().size = glm::vec3(0.4f);
    auto& body = piece.AddComponent<physics::Rigidbody>();
    body.isKinematic = kinematic;
    body.useGravity = false;
    piece.AddComponent<Script>();
    return piece;
  }
  /// A course (trigger box 1 × 1 × 1) named `name` at `at` with `slots` children 0.25 m apart.
  Object& Course(const std::string& name, glm::vec3 at, int slots, bool open) {
    Object& course = world.CreateObject(name);
    course.SetPosition(at);
    auto& box = course.AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.SetEnabled(open);
    for (int i = 0; i < slots; ++i)
      world.CreateObject("Slot" + std::to_string(i), &course).SetLocalPosition({0.25f * i, 0.0f, 0.0f});
    counter->lines.emplace_back(&course);
    return course;
  }

  glm::vec2 Screen(glm::vec3 world) const {
    return *input::ProjectToScreen(*eye, lens->fieldOfView, lens->near, world, {1000.0f, 1000.0f});
  }
  /// Pointer 0 down on `from`, a few moves to `to`, and (when `release`) up there.
  void DragTo(glm::vec3 from, glm::vec3 to, bool release = true) {
    input::PointerDown(0, Screen(from));
    Frames(2);
    for (int i = 1; i <= 4; ++i) {
      input::PointerMove(0, Screen(from + (to - from) * (i / 4.0f)));
      Frames(2);
    }
    if (!release) return;
    input::PointerUp(0, Screen(to));
    Frames(2);
  }
  void Release(glm::vec3 at) {
    input::PointerUp(0, Screen(at));
    Frames(2);
  }

  Object* root = nullptr;
  Object* eye = nullptr;
  render::Camera* lens = nullptr;
  game::PlacingBricks* drag = nullptr;
  game::Counter* counter = nullptr;
  game::ProgressBar* bar = nullptr;
};

}  // namespace bw::test
