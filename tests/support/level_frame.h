#pragma once
// The level frame that machine hand-offs talk to, built from bare objects: the GameManager with
// its fade screen, a level root with its MissionAI and briefing, a follow camera, and the
// "Destination" zones that vehicles arrive in.
#include <glm/vec3.hpp>

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/vehicles.h"
#include "support/game_fixture.h"

namespace bw::test {

class LevelFrameTest : public GameTest {
 protected:
  /// Builds the frame and returns the level root. The scripts read the level (Prefs()._level)
  /// when they start.
  Object& BuildFrame() {
    world.DeclareTag("Destination");
    Object& manager = world.CreateObject("GameManager");
    game = &manager.AddComponent<game::GameManager>();
    fade = &world.CreateObject("fadScreen", &manager);
    fade->SetActive(false);
    game->fadScreen = fade;
    Object& root = world.CreateObject("Level");
    mission = &root.AddComponent<game::MissionAI>();
    missionPanel = &world.CreateObject("missionPanel", &root);
    Object& child = world.CreateObject("panelChild", missionPanel);
    child.SetLocalPosition({0.0f, game::MissionAI::kHiddenY, 0.0f});
    story = &world.CreateObject("txtStory", &child).AddComponent<ui::Text>();
    missionPanel->SetActive(false);
    mission->missionPanel = missionPanel;
    mission->panelChild = &child;
    mission->txtStory = story;
    camera = &world.CreateObject("CameraRig", &root).AddComponent<vehicles::FollowCamera>();
    return root;
  }
  /// A 6 × 3 × 6 m trigger box tagged "Destination" at `position`, held in `destination`.
  Object& AddDestination(Object& parent, glm::vec3 position) {
    destination = &world.CreateObject("Destination", &parent);
    destination->SetTag("Destination");
    destination->SetPosition(position);
    auto& box = destination->AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = {6.0f, 3.0f, 6.0f};
    destinationRef = destination;
    return *destination;
  }

  /// Puts `vehicle` at `at` (inside the destination) and runs frames until the zone is used up,
  /// 30 at most. Returns the game time of the frame that used it up.
  double ArriveAt(Object& vehicle, glm::vec3 at) {
    vehicle.SetPosition(at);
    double when = world.timeDouble();
    for (int i = 0; i < 30 && destinationRef.Get() && !destinationRef->IsDestroyRequested(); ++i) {
      Frames(1);
      when = world.timeDouble();
    }
    return when;
  }

  game::GameManager* game = nullptr;
  game::MissionAI* mission = nullptr;
  ui::Text* story = nullptr;
  vehicles::FollowCamera* camera = nullptr;
  Object* fade = nullptr;
  Object* missionPanel = nullptr;
  Object* destination = nullptr;
  Ref<Object> destinationRef;  ///< null once an arrival has used the zone up
};

}  // namespace bw::test
