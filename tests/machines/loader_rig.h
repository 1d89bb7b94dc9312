#pragma once
// A loader built from bare objects, the way Loader.json builds it, in a small level: the level
// frame (GameManager with its fade screen, MissionAI with the briefing), a follow camera, the
// level-4 links (stand point, ground heap, an excavator stand-in with a Vehicle, its panel) and
// a "Destination" zone 30 m ahead, on flat ground.
#include "machines/Loader.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "support/level_frame.h"

namespace bw::test {

class LoaderRig : public LevelFrameTest {
 protected:
  /// Builds everything for `level` (read by the scripts at start) and runs two frames.
  void Build(int level) {
    Prefs()._level = level;
    Object& levelRoot = BuildFrame();

    auto make = [&](const char* name, Object* parent, bool active = true) {
      Object& o = world.CreateObject(name, parent);
      o.SetActive(active);
      return &o;
    };
    Object* ground = make("Ground", &levelRoot);  // a driven vehicle stands on it
    ground->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<physics::BoxCollider>().size = {400.0f, 1.0f, 400.0f};
    loader = make("Loader", &levelRoot);
    loader->SetPosition({24.0f, 0.0f, 10.0f});
    loader->AddComponent<physics::BoxCollider>().size = {2.4f, 0.6f, 7.4f};  // the chassis
    Object* cab = make("CabTrigger", loader);
    cab->SetLocalPosition({0.0f, 2.0f, 2.7f});
    auto& cabBox = cab->AddComponent<physics::BoxCollider>();
    cabBox.isTrigger = true;
    cabBox.size = {2.6f, 2.0f, 2.2f};
    vehicle = &loader->AddComponent<vehicles::Vehicle>();
    vehicle->drivingInput = true;  // so that the hand-off has something to clear
    body = make("Trailer", loader);
    Object* mount = make("DoorMount", body);
    mount->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    door = make("TrailerDoor", mount);
    door->SetLocalEulerAngles(game::Loader::kDoorShut);
    sand = make("LoaderSand", body, false);
    particles = make("UnloadParticles", loader, false);
    gate = make("Gate", body, false);
    furniture = make("Furniture", body, false);

    standPoint = make("Level4NewPos", &levelRoot);
    standPoint->SetPosition({15.0f, 0.0f, 15.5f});
    standPoint->SetEulerAngles({0.0f, 90.0f, 0.0f});
    groundSand = make("Level4GroundSand", &levelRoot, false);
    groundSand->SetLocalScale(glm::vec3(0.05f));
    excavator = make("Excavator", &levelRoot);
    excavator->SetPosition({10.0f, 0.0f, 22.0f});
    excavatorVehicle = &excavator->AddComponent<vehicles::Vehicle>();
    controls = make("ExcavatorPanel", &levelRoot, false);

    script = &loader->AddComponent<game::Loader>();
    script->trailer = body;
    script->trailerDoor = door;
    script->loaderSand = sand;
    script->unloadParticles = particles;
    script->gate = gate;
    script->furniture = furniture;
    script->level4NewPos = standPoint;
    script->level4GroundSand = groundSand;
    script->excvator = excavator;
    script->excvatorControls = controls;

    AddDestination(levelRoot, {24.0f, 1.5f, 40.0f});
    Frames(2);
  }
  /// Puts the loader inside the zone: chassis and cab trigger enter in the same physics step.
  void Arrive() { ArriveAt(*loader, {24.0f, 0.0f, 40.0f}); }
  float BodyX() const { return body->localEulerAngles().x; }
  glm::vec3 DoorEuler() const { return door->localEulerAngles(); }

  vehicles::Vehicle *vehicle, *excavatorVehicle;
  game::Loader* script;
  Object *loader, *body, *door, *sand, *particles, *gate, *furniture;
  Object *standPoint, *groundSand, *excavator, *controls;
};

}  // namespace bw::test
