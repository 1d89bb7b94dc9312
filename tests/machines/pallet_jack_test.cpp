// The pallet jack on a bare rig: the lifter's travel, the pick-up glide, the set-down in a
// "Final" zone, the loader taking the load and the control, and the level rules of levels 3, 7
// and 9. Contacts are handed to the script as the physics would report them.
#include "machines/PalletJack.h"

#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

class PalletJackTest : public test::LevelFrameTest {
 protected:
  void Build(int level, int pallets = 2) {
    Prefs()._level = level;
    world.DeclareTag("PickAble");
    world.DeclareTag("Loader");
    Object& root = BuildFrame();
    auto make = [&](const char* name, Object* parent, bool active = true) {
      Object& o = world.CreateObject(name, parent);
      o.SetActive(active);
      return &o;
    };
    jack = make("PalletJack", &root);
    make("Driver", jack);  // the first child, hidden by the hand-off
    jackVehicle = &jack->AddComponent<vehicles::Vehicle>();
    jackVehicle->drivingInput = true;
    jack->AddComponent<physics::BoxCollider>();
    forks = make("Lifter", jack);
    forks->SetLocalPosition({0.0f, -0.73f, 1.0f});
    seat = make("ObjectPos", forks);
    seat->SetLocalPosition({0.0f, 0.2f, 0.6f});
    loader = make("Loader", &root);
    loader->SetTag("Loader");
    loader->SetPosition({0.0f, 0.0f, 20.0f});
    loaderCab = make("Cab", loader, false);
    loaderVehicle = &loader->AddComponent<vehicles::Vehicle>();
    loaderSeat = make("LoadSeat", loader);
    loaderSeat->SetLocalPosition({0.0f, 1.5f, -2.0f});
    loaderSeat->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    parking = make("Level7Position", &root);
    parking->SetPosition({-12.0f, 0.0f, 8.0f});
    parking->SetEulerAngles({0.0f, 180.0f, 0.0f});
    drivePanel = make("DrivePanel", &root, false);
    unload = make("btnUnload", &root, false);
    ownPanel = make("ForkLifterControl", &root);
    freeCam = make("FreeRegCam", &root);
    vehicleCam = make("PlayerCam", &root, false);
    vehicleCam->AddComponent<vehicles::VehicleCamera>();
    arrows = make("Arrows", &root, false);
    pallet.clear();
    for (int i = 0; i < pallets; ++i) {
      Object* p = make(("Pallet" + std::to_string(i)).c_str(), &root);
      p->SetTag("PickAble");
      p->SetPosition({3.0f * i, 0.0f, 5.0f});
      p->AddComponent<physics::BoxCollider>();
      make("Arrow", p);
      pallet.push_back(p);
    }
    final = make("Final", &root);
    auto& zone = final->AddComponent<physics::BoxCollider>();
    zone.isTrigger = true;

    script = &jack->AddComponent<PalletJack>();
    script->lifter = forks;
    script->loader = loader;
    script->loaderPlacePos = loaderSeat;
    script->level7Position = parking;
    script->driveControls = drivePanel;
    script->btnUnload = unload;
    script->objectPos = seat;
    script->forkLifterControl = ownPanel;
    script->freeRegCam = freeCam;
    script->playerCam = vehicleCam;
    script->arrows = arrows;
    Frames(2);
  }
  /// The contact a collision with `other` reports.
  void Touch(Object& other) {
    physics::Collision c;
    c.object = &other;
    c.collider = other.GetComponent<physics::Collider>();
    script->OnCollisionEnter(c);
  }
  void InFinal() { script->OnTriggerStay(*final->GetComponent<physics::Collider>()); }
  /// Takes `load` onto the forks and lets the glide end.
  void Take(Object& load) {
    Touch(load);
    RunFor(PalletJack::kPickGlideSec + 0.05);
  }
  /// Lowers the forks until the set-down.
  void LowerAll() {
    script->Unload();
    RunFor(2.0);
  }
  float ForkY() const { return forks->localPosition().y; }

  vehicles::Vehicle *jackVehicle, *loaderVehicle;
  PalletJack* script;
  Object *jack, *forks, *seat, *loader, *loaderCab, *loaderSeat, *parking, *drivePanel, *unload, *ownPanel,
      *freeCam, *vehicleCam, *arrows, *final;
  std::vector<Object*> pallet;
};

TEST_F(PalletJackTest, TakesALoadRaisesItSetsItDownInFinalThenTakesTheNext) {
  Build(2);
  EXPECT_EQ(script->totalObjects, 2);
  InFinal();  // nothing taken yet, yet the unload button shows; it only lowers the forks
  EXPECT_TRUE(unload->activeSelf());
  unload->SetActive(false);

  Touch(*pallet[0]);
  EXPECT_TRUE(logs.Contains("Tag PickAbleName: Pallet0"));
  EXPECT_TRUE(script->picked);
  EXPECT_FALSE(jackVehicle->drivingInput);  // no driving during the glide
  EXPECT_FALSE(pallet[0]->GetComponent<physics::BoxCollider>()->enabled());
  Touch(*pallet[1]);  // a second load while one is coming is ignored
  EXPECT_EQ(script->myObject.Get(), pallet[0]);
  RunFor(PalletJack::kPickGlideSec + 0.05);
  EXPECT_TRUE(jackVehicle->drivingInput);
  EXPECT_EQ(pallet[0]->parent(), forks);
  EXPECT_EQ(pallet[0]->position(), seat->position());
  EXPECT_FALSE(pallet[0]->FindChild("Arrow")->activeSelf());
  EXPECT_TRUE(script->moveUp);

  // The forks rise at 1 unit per second and stop by themselves at the top.
  const float risen = ForkY();
  RunFor(0.6);
  EXPECT_NEAR(ForkY() - risen, 0.6f, 0.021f);
  RunFor(1.0);
  EXPECT_GE(ForkY(), script->lifterHeightMax);
  EXPECT_LT(ForkY(), script->lifterHeightMax + 0.021f);

  InFinal();
  EXPECT_TRUE(unload->activeSelf());
  LowerAll();
  EXPECT_LE(ForkY(), script->lifterHeightMin);
  EXPECT_EQ(pallet[0]->parent(), nullptr);
  EXPECT_EQ(pallet[0]->tag(), "Untagged");
  EXPECT_FALSE(unload->activeSelf());
  EXPECT_FALSE(script->picked);
  InFinal();  // hidden until a new load is on the forks
  EXPECT_FALSE(unload->activeSelf());

  Take(*pallet[1]);
  EXPECT_EQ(pallet[1]->parent(), forks);
}

// The loader takes a load only once it sits on the forks; then the jack is free for the next
// load, and outside levels 3 and 9 the loader takes the control 2 s after the load arrives.
TEST_F(PalletJackTest, TheLoaderTakesASeatedLoadAndTheControlExceptInLevelsThreeAndNine) {
  struct Case {
    int level;
    bool handOff;
  };
  for (const Case& c : {Case{2, true}, Case{3, false}, Case{9, false}, Case{4, true}}) {
    SCOPED_TRACE(c.level);
    world.UnloadScenes();
    Frames(1);
    Build(c.level);
    Touch(*pallet[0]);
    RunFor(0.5);
    Touch(*loader);  // still gliding onto the forks: ignored
    EXPECT_NE(pallet[0]->parent(), loader);
    EXPECT_EQ(script->myObject.Get(), pallet[0]);
    RunFor(0.6);
    EXPECT_EQ(pallet[0]->parent(), forks);
    Touch(*loader);
    EXPECT_EQ(pallet[0]->parent(), loader);
    EXPECT_EQ(script->myObject.Get(), nullptr);
    EXPECT_FALSE(script->picked);
    RunFor(PalletJack::kLoaderTurnSec + 0.05);
    EXPECT_EQ(pallet[0]->position(), loaderSeat->position());
    EXPECT_NEAR(pallet[0]->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(fade->activeSelf(), c.handOff);  // the blink at the arrival
    RunFor(1.0);                               // 2 s after the arrival
    EXPECT_EQ(loaderVehicle->drivingInput, c.handOff);
    EXPECT_EQ(jackVehicle->drivingInput, !c.handOff);
    EXPECT_EQ(loaderCab->activeSelf(), c.handOff);
    EXPECT_EQ(jack->GetChild(0)->activeSelf(), !c.handOff);
    EXPECT_EQ(drivePanel->activeSelf(), c.handOff);
    EXPECT_EQ(ownPanel->activeSelf(), !c.handOff);
    EXPECT_EQ(freeCam->activeSelf(), !c.handOff);
    EXPECT_EQ(arrows->activeSelf(), c.handOff);
    EXPECT_EQ(vehicleCam->activeSelf(), c.handOff);
    if (c.handOff) {
      EXPECT_EQ(vehicleCam->GetComponent<vehicles::VehicleCamera>()->target.Get(), loader);
      EXPECT_EQ(story->text, "Drive to the construction site");
    } else {
      // Levels 3 and 9 move every pallet: the next one is taken and loaded too.
      Take(*pallet[1]);
      Touch(*loader);
      EXPECT_EQ(pallet[1]->parent(), loader);
    }
  }
}

TEST_F(PalletJackTest, WhereTheRigIsAFollowCameraTheHandOffTurnsItsAnchor) {
  Build(10);
  auto& follow = vehicleCam->AddComponent<vehicles::FollowCamera>();
  world.Destroy(vehicleCam->GetComponent<vehicles::VehicleCamera>());
  follow.anchor = jack;
  Frames(1);
  Take(*pallet[0]);
  Touch(*loader);
  RunFor(PalletJack::kLoaderMoveSec + PalletJack::kHandOffSec + 0.1);
  EXPECT_EQ(follow.anchor.Get(), loader);
  EXPECT_TRUE(loaderVehicle->drivingInput);
}

TEST_F(PalletJackTest, ATruckContactLeavesTheLoadTheJacksOwn) {
  Build(2);
  Object& truck = world.CreateObject("Truck");
  truck.AddComponent<physics::BoxCollider>();
  Take(*pallet[0]);
  Touch(truck);
  EXPECT_TRUE(logs.Contains("Tag UntaggedName: Truck"));
  EXPECT_EQ(script->myObject.Get(), pallet[0]);
  LowerAll();
  EXPECT_EQ(pallet[0]->parent(), nullptr);
  EXPECT_EQ(pallet[0]->tag(), "Untagged");

  Take(*pallet[1]);
  Touch(truck);
  Touch(*loader);
  EXPECT_EQ(pallet[1]->parent(), loader);
}

TEST_F(PalletJackTest, InLevelSevenTheJackIsParkedAndStaysUndrivable) {
  Build(7);
  EXPECT_EQ(jack->position(), parking->position());
  EXPECT_GT(std::abs(glm::dot(jack->rotation(), parking->rotation())), 0.999999f);
  EXPECT_FALSE(jackVehicle->drivingInput);
  EXPECT_TRUE(jack->isStatic());
  // Something pushed against the parked jack: the glide's end gives it no driving input.
  Take(*pallet[0]);
  EXPECT_EQ(pallet[0]->parent(), forks);
  EXPECT_FALSE(jackVehicle->drivingInput);
}

TEST_F(PalletJackTest, UnloadingDuringThePickUpGlideWaitsForTheSeat) {
  Build(2);
  Touch(*pallet[0]);
  script->Unload();  // the forks are already down: nothing is set down mid-glide
  RunFor(0.5);
  EXPECT_EQ(script->myObject.Get(), pallet[0]);
  RunFor(0.6);
  EXPECT_EQ(pallet[0]->parent(), forks);
  EXPECT_TRUE(script->moveUp);
}

}  // namespace
}  // namespace bw::game
