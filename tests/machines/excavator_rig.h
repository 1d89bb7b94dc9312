#pragma once
// An excavator built from bare objects the way Excavator.json builds it, on a patch of ground,
// with the level frame around it: the swing body, boom, arm and bucket as a chain, the bucket's
// trigger at its pivot (so turning the bucket never moves it), the sand in the bucket, the
// falling-sand effect, the holder for a solid load, and a loader with its "Thrower" zone and
// three inactive heaps. The tests move the pile and the zone onto the bucket, not the
// excavator to them. One world step of 0.02 s is one physics step.
#include <string>

#include "machines/ExcavatorControl.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"
#include "support/level_frame.h"

namespace bw::test {

/// An ExcavatorControl on `root` working these four parts, with the joint limits of
/// Excavator.json.
inline game::ExcavatorControl& AddExcavator(Object& root, Object* body, Object* boom, Object* arm,
                                            Object* bucket) {
  auto& e = root.AddComponent<game::ExcavatorControl>();
  e.body = body;
  e.lBow = boom;
  e.arm = arm;
  e.hand = bucket;
  e.minBody = -170.0f;
  e.maxBody = 170.0f;
  e.minLBow = -35.0f;
  e.maxLBow = 35.0f;
  e.minArm = -60.0f;
  e.maxArm = 40.0f;
  e.minHand = -20.0f;
  e.maxHand = 110.0f;
  return e;
}

class ExcavatorRig : public LevelFrameTest {
 protected:
  /// Where the bucket's trigger starts, and where the pile and the zone wait when not used.
  static constexpr glm::vec3 kBucketAt{0.0f, 4.0f, 4.0f};
  static constexpr glm::vec3 kAside{30.0f, 0.5f, 0.0f};
  static constexpr glm::vec3 kFarAside{-30.0f, 2.0f, 0.0f};

  explicit ExcavatorRig(int level = 2) {
    Prefs()._level = level;
    world.DeclareTag("PickAble");
    Object& ground = world.CreateObject("Ground");
    ground.SetPosition({0.0f, -0.5f, 0.0f});
    ground.AddComponent<physics::BoxCollider>().size = {400.0f, 1.0f, 400.0f};
    Frame();

    root = &world.CreateObject("Excavator");
    root->SetPosition({0.0f, 1.0f, 0.0f});
    root->AddComponent<physics::BoxCollider>().size = {2.6f, 0.6f, 3.6f};
    vehicle = &root->AddComponent<vehicles::Vehicle>();
    vehicle->mass = 9000.0f;
    vehicle->engineForce = 40000.0f;
    vehicle->maxSpeed = 12.0f;
    vehicle->drivingInput = true;
    body = &world.CreateObject("Body", root);
    body->SetLocalPosition({0.0f, 0.25f, 0.0f});
    boom = &world.CreateObject("Boom", body);
    boom->SetLocalPosition({0.0f, 1.0f, 1.0f});
    arm = &world.CreateObject("Arm", boom);
    bucket = &world.CreateObject("Bucket", arm);
    bucket->SetPosition(kBucketAt);
    bucket->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    auto& scoop = world.CreateObject("Scoop", bucket).AddComponent<physics::BoxCollider>();
    scoop.isTrigger = true;
    scoop.size = {1.0f, 1.0f, 1.0f};
    sandInHand = &world.CreateObject("SandInHand", bucket);
    sandInHand->SetActive(false);
    sandFall = &world.CreateObject("SandParticles", bucket);
    sandFall->SetActive(false);
    holder = &world.CreateObject("PickObjects", bucket);
    holder->SetLocalPosition({0.0f, -0.3f, 0.0f});
    right = &world.CreateObject("TrackRight", root).AddComponent<render::MeshRenderer>();
    left = &world.CreateObject("TrackLeft", root).AddComponent<render::MeshRenderer>();
    Object& other = world.CreateObject("OtherCheckered");
    other.SetPosition({50.0f, 0.0f, 0.0f});
    otherRenderer = &other.AddComponent<render::MeshRenderer>();
    for (render::MeshRenderer* r : {right, left, otherRenderer})
      r->SetSharedMaterial(render::MaterialLibrary::Of(world).Find("Checker"));

    panel = &world.CreateObject("ExcavatorPanel");
    panel->SetActive(false);
    forLoader = &world.CreateObject("ActiveForLoader");
    forLoader->SetActive(false);

    loader = &world.CreateObject("Loader");
    loader->SetPosition({0.0f, 1.0f, -20.0f});
    loader->AddComponent<physics::BoxCollider>().size = {2.4f, 1.0f, 7.0f};
    loaderVehicle = &loader->AddComponent<vehicles::Vehicle>();
    zone = &world.CreateObject("Thrower", loader);
    zone->SetPosition(kFarAside);
    auto& zoneBox = zone->AddComponent<physics::BoxCollider>();
    zoneBox.isTrigger = true;
    zoneBox.size = {2.4f, 1.2f, 3.4f};
    for (int i = 0; i < 3; ++i) {
      Object& heap = world.CreateObject("Heap_" + std::to_string(i), zone);
      heap.SetLocalScale(glm::vec3(0.05f));
      heap.SetActive(false);
      heaps[i] = &heap;
    }

    Object& pileBase = world.CreateObject("PileBase");
    pileBase.SetPosition({0.0f, 3.0f, 0.0f});
    pile = &world.CreateObject("SandPile", &pileBase);
    pile->SetTag("PickAble");
    pile->SetLocalPosition({0.0f, -2.75f, 0.0f});
    pile->AddComponent<physics::SphereCollider>().radius = 0.5f;
    MovePile(kAside);

    BuildFrame();
    camera->anchor = root;

    excavator = &AddExcavator(*root, body, boom, arm, bucket);
    excavator->chainRigh = right;
    excavator->chainLeft = left;
    excavator->moveSpeed = 0.07f;
    excavator->operatingControls = panel;
    excavator->sandInhand = sandInHand;
    excavator->pickObjectsParent = holder;
    excavator->sandParticles = sandFall;
    excavator->loader = loader;
    excavator->activeForLoader = forLoader;
  }

  /// One frame of 0.02 s: one physics step (the first frame of a world has delta 0).
  void Frame() { world.Step(0.02); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// The first frames: the scripts start and the machines settle on their wheels.
  void Begin() { Steps(25); }

  /// A joint's angle as the excavator reads it, in (-180, 180].
  static float Signed(float deg) { return deg > 180.0f ? deg - 360.0f : deg; }
  float BucketDeg() const { return Signed(bucket->localEulerAngles().z); }

  // The pile's base is moved, so that the pile (wherever it has sunk to) is centred there.
  void MovePile(glm::vec3 at) { pile->parent()->SetPosition(at - pile->localPosition()); }
  void PileOnBucket() { MovePile(bucket->position()); }
  void ZoneOnBucket() { zone->SetPosition(bucket->position()); }
  void ZoneAside() { zone->SetPosition(kFarAside); }

  /// Holds a bucket command until `done` or `maxSteps`; false when it never came.
  template <class Done>
  bool HoldBucket(int command, Done done, int maxSteps = 100) {
    excavator->StateHand = command;
    for (int i = 0; i < maxSteps && !done(); ++i) Frame();
    excavator->StateHand = 0;
    return done();
  }
  /// Curls the bucket past its pick pose (from 90, 17 steps) and stops it there.
  bool Curl() {
    return HoldBucket(-1, [&] { return excavator->pickNow && BucketDeg() < 56.5f; });
  }
  /// Opens the bucket past its dump pose.
  bool Open() {
    return HoldBucket(+1, [&] { return excavator->dropNow; });
  }
  /// One scoop at the pile and one dump in the zone, each in place; the pile and the zone are
  /// moved onto the bucket for their part and away again.
  void ScoopAndDump() {
    PileOnBucket();
    Steps(2);
    ASSERT_TRUE(Curl());
    Steps(2);
    MovePile(kAside);
    ZoneOnBucket();
    Steps(2);
    ASSERT_TRUE(excavator->throwNow);
    ASSERT_TRUE(Open());
    dumpedAt = world.timeDouble();
    Steps(2);
    ZoneAside();
    Steps(2);
  }

  Object *root, *body, *boom, *arm, *bucket, *sandInHand, *sandFall, *holder, *panel, *forLoader, *loader,
      *zone, *pile;
  Object* heaps[3];
  double dumpedAt = 0;  ///< game time of the last ScoopAndDump's dump step
  vehicles::Vehicle *vehicle, *loaderVehicle;
  render::MeshRenderer *right, *left, *otherRenderer;
  game::ExcavatorControl* excavator;
};

}  // namespace bw::test
