// The crane hook: pick-up, carry, set-down glide and count, the crane's pause, and contacts
// that must do nothing.
#include "machines/Hook.h"

#include <gtest/gtest.h>

#include "crane_rig.h"
#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "machines/DropMarker.h"
#include "machines/Highlight.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"

namespace bw::game {
namespace {

class HookTest : public test::CraneRig {
 protected:
  HookTest() {
    world.DeclareTag("PickAble");
    hook->AddComponent<physics::Rigidbody>().isKinematic = true;
    auto& sphere = hook->AddComponent<physics::SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 0.6f;
    pickPos = &world.CreateObject("PickPos", hook);
    pickPos->SetLocalPosition({0.0f, -1.0f, 0.0f});
    h = &hook->AddComponent<Hook>();
    h->pickObjectPos = pickPos;
    h->towerCrane = crane;
    Object& level = world.CreateObject("Level");
    bar = &level.AddComponent<ProgressBar>();
    bar->totalObjects = 10;
  }
  Object& Load(const std::string& name, glm::vec3 at) {
    Object& o = world.CreateObject(name);
    o.SetTag("PickAble");
    o.SetPosition(at);
    o.SetLocalScale(glm::vec3(0.8f));  // the set-down brings it back to 1
    o.AddComponent<physics::BoxCollider>().size = {2.0f, 0.2f, 2.0f};
    return o;
  }
  Object& Spot(const std::string& parent, glm::vec3 at, glm::vec3 poseEuler) {
    Object& holder = world.CreateObject(parent);
    Object& spot = world.CreateObject("Position", &holder);
    spot.SetPosition(at);
    auto& box = spot.AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = glm::vec3(3.0f);
    Object& pose = world.CreateObject("Pose", &spot);
    pose.SetEulerAngles(poseEuler);
    world.CreateObject("Highlight", &spot);
    return spot;
  }
  void Touch(Object& o) { h->OnTriggerEnter(*o.GetComponent<physics::Collider>()); }

  Object* pickPos;
  Hook* h;
  ProgressBar* bar;
};

TEST_F(HookTest, APickUpTakesTheLoadUnderTheHookAndPausesTheCrane) {
  Begin();
  Object& load = Load("Panel", hook->position() + glm::vec3(0.3f, -0.5f, 0.2f));
  Touch(load);
  EXPECT_TRUE(h->isPick);
  EXPECT_EQ(h->placingObject.Get(), &load);
  EXPECT_EQ(load.tag(), "Untagged");
  EXPECT_EQ(load.parent(), hook);
  EXPECT_FALSE(load.GetComponent<physics::BoxCollider>()->enabled());
  EXPECT_TRUE(crane->stop);
  const glm::vec3 under = pickPos->position();
  RunFor(0.5);
  EXPECT_LT(glm::distance(load.position(), under), 1e-4f) << "glided under the hook in 0.5 s";
  EXPECT_TRUE(crane->stop);
  RunFor(0.25);
  EXPECT_FALSE(crane->stop) << "the pause is over after 0.7 s";
  crane->StateRotatPart = +1;
  Steps(5);
  EXPECT_LT(glm::distance(load.position(), pickPos->position()), 1e-4f) << "it moves with the hook now";
}

TEST_F(HookTest, OnlyItsOwnRunningCraneIsPaused) {
  struct Case {
    const char* name;
    bool linked, active, enabled;
    bool paused;
  };
  const Case cases[] = {
      {"linkedAndRunning", true, true, true, true},
      {"linkedButSwitchedOff", true, false, true, false},
      {"linkedButDisabled", true, true, false, false},
      {"notLinked", false, true, true, false},
  };
  Begin();
  for (const Case& c : cases) {
    crane->stop = false;
    h->isPick = false;
    h->towerCrane = c.linked ? crane : nullptr;
    crane->GetObject().SetActive(c.active);
    crane->SetEnabled(c.enabled);
    Object& load = Load(std::string("Panel_") + c.name, {0.0f, 0.0f, 0.0f});
    Touch(load);
    EXPECT_TRUE(h->isPick) << c.name << ": the load is taken either way";
    EXPECT_EQ(crane->stop, c.paused) << c.name;
    EXPECT_FALSE(logs.Contains("NullReference")) << c.name;
    crane->GetObject().SetActive(true);
    crane->SetEnabled(true);
  }
}

TEST_F(HookTest, ThePauseEndsEvenWhenTheHookIsSwitchedOffMeanwhile) {
  Begin();
  Touch(Load("Panel", hook->position()));
  hook->SetActive(false);
  RunFor(0.72);
  EXPECT_FALSE(crane->stop);
  crane->StateRotatPart = 1;
  Steps(2);
  EXPECT_NEAR(SlewDeg(), 0.8f, 1e-4f);
}

TEST_F(HookTest, SetDownGlidesIntoThePoseAndCountsOnePartWhenItLands) {
  Begin();
  Object& load = Load("Panel", hook->position());
  Object& spot = Spot("Spot_0", {5.0f, 3.0f, 20.0f}, {0.0f, 90.0f, 0.0f});
  Ref<Object> spotRef = &spot;
  const glm::vec3 target = spot.GetChild(0)->position();
  Touch(load);
  RunFor(0.8);
  Touch(spot);
  EXPECT_FALSE(h->isPick);
  EXPECT_EQ(load.parent(), nullptr) << "detached at once";
  EXPECT_NE(spotRef.Get(), nullptr) << "the spot is removed at the end of the frame";
  Frames(1);
  EXPECT_EQ(spotRef.Get(), nullptr);
  RunFor(1.0 - 2.0 / 60);
  EXPECT_EQ(bar->currCount, 0) << "counted only when the glide ends";
  RunFor(2.0 / 60 + 1e-6);
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_LT(glm::distance(load.position(), target), 1e-4f);
  EXPECT_LT(glm::distance(load.localScale(), glm::vec3(1.0f)), 1e-5f);
  EXPECT_NEAR(load.eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_TRUE(logs.Contains("Hook: placed 'Panel', 1 of 10"));
}

// No crane pause, and the hook carried sideways during the whole glide: the load still ends
// exactly at the hang point, and stays there.
TEST_F(HookTest, ThePickUpGlideEndsAtTheHangPointWhileTheHookMoves) {
  h->towerCrane = nullptr;
  Begin();
  Object& load = Load("Panel", hook->position() + glm::vec3(0.5f, -0.3f, 0.0f));
  Touch(load);
  for (int i = 0; i < 40; ++i) {  // 0.8 s, past the 0.5 s glide
    hook->SetPosition(hook->position() + glm::vec3(0.1f, 0.0f, 0.05f));
    Frames(1);
  }
  EXPECT_LT(glm::distance(load.position(), pickPos->position()), 1e-4f);
  hook->SetPosition(hook->position() + glm::vec3(3.0f, 0.0f, 0.0f));
  EXPECT_LT(glm::distance(load.position(), pickPos->position()), 1e-4f) << "it hangs there for good";
}

// The spot's parent turns and travels during the 1 s set-down: the load ends exactly on the
// spot's pose as it is at the end.
TEST_F(HookTest, TheSetDownEndsOnTheSpotsPoseWhileItsParentMoves) {
  Begin();
  Object& load = Load("Panel", hook->position());
  Object& spot = Spot("Carrier", {5.0f, 3.0f, 20.0f}, {0.0f, 90.0f, 0.0f});
  Object& carrier = *spot.parent();
  const glm::vec3 poseInCarrier = carrier.InverseTransformPoint(spot.GetChild(0)->position());
  const glm::quat turnInCarrier = glm::inverse(carrier.rotation()) * spot.GetChild(0)->rotation();
  Touch(load);
  RunFor(0.8);
  Touch(spot);
  for (int i = 0; i < 59; ++i) {  // all but the glide's last frame
    carrier.SetPosition(carrier.position() + glm::vec3(0.05f, 0.0f, -0.02f));
    carrier.SetRotation(glm::angleAxis(glm::radians(0.5f), glm::vec3(0, 1, 0)) * carrier.rotation());
    Frames(1);
  }
  RunFor(0.1);
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_LT(glm::distance(load.position(), carrier.TransformPoint(poseInCarrier)), 1e-4f);
  const glm::quat want = carrier.rotation() * turnInCarrier;
  EXPECT_GT(std::abs(glm::dot(load.rotation(), want)), 1.0f - 1e-6f);
}

// A well frame (a load carrying an object tagged "Well") fits only the spot beside its heap, and
// that spot takes nothing else; so a frame can never end where its well cannot be built.
TEST_F(HookTest, AWellFrameFitsOnlyItsOwnSpotAndThatSpotOnlyTheFrame) {
  Begin();
  world.DeclareTag("Well");
  Object& wellSpot = Spot(Hook::kWellSpotName, {5.0f, 0.0f, 20.0f}, {});
  Object& baseSpot = Spot("BaseSpot", {-5.0f, 3.0f, 20.0f}, {});
  Object& panel = Load("Panel", hook->position());
  Touch(panel);
  Touch(wellSpot);  // a panel does not go beside the heap
  EXPECT_TRUE(h->isPick);
  Touch(baseSpot);
  EXPECT_FALSE(h->isPick);

  Object& frame = Load("WellFrameLoad", hook->position());
  Object& model = world.CreateObject("WellModel", &frame);
  model.SetTag("Well");
  Object& otherSpot = Spot("BaseSpot", {-5.0f, 3.0f, 30.0f}, {});
  RunFor(1.5);
  Touch(frame);
  ASSERT_EQ(h->placingObject.Get(), &frame);
  Touch(otherSpot);  // the frame fits no other spot
  EXPECT_TRUE(h->isPick);
  Touch(wellSpot);
  EXPECT_FALSE(h->isPick);
  EXPECT_EQ(frame.parent(), nullptr);
}

TEST_F(HookTest, ContactsThatMatchNoRuleChangeNothing) {
  Begin();
  // Away from the hook: only the contacts this test makes happen.
  Object& carried = Load("Carried", {50.0f, 0.0f, 50.0f});
  Object& other = Load("Other", {-50.0f, 0.0f, 50.0f});
  Object& spot = Spot("Spot_0", {5.0f, 3.0f, 20.0f}, {});
  Ref<Object> spotRef = &spot;

  Touch(spot);  // an empty hook passes through a spot
  Frames(1);
  EXPECT_NE(spotRef.Get(), nullptr) << "an empty hook leaves the spot";

  Touch(carried);
  Touch(other);  // a second load touching a loaded hook
  EXPECT_EQ(other.tag(), "PickAble");
  EXPECT_EQ(other.parent(), nullptr);
  EXPECT_EQ(h->placingObject.Get(), &carried);

  Touch(spot);
  Touch(spot);  // the same spot again in the same step: used up already
  RunFor(1.1);
  EXPECT_EQ(bar->currCount, 1);

  h->OnTriggerEnter(*carried.GetComponent<physics::Collider>());  // a placed part touched again
  EXPECT_FALSE(h->isPick);
  EXPECT_EQ(carried.parent(), nullptr);
}

TEST_F(HookTest, TheCraneLowersOntoALoadCarriesItAndSetsItDownThroughRealContacts) {
  // Hook over (0, _, 20); the load on the ground under it, a spot 10 m further out.
  Object& load = Load("Panel", {0.0f, 0.1f, 20.0f});
  Object& spot = Spot("Spot_0", {0.0f, 3.0f, 30.0f}, {});
  Ref<Object> spotRef = &spot;
  Begin();
  crane->UpPointerDown();  // hook down
  for (int i = 0; i < 400 && !h->isPick; ++i) Steps(1);
  crane->UpPointerUp();
  ASSERT_TRUE(h->isPick) << "the hook reached the load";
  EXPECT_TRUE(crane->stop);
  EXPECT_EQ(load.parent(), hook);
  crane->DownPointerDown();  // hook up, to 8 m
  for (int i = 0; i < 400 && hook->position().y < 8.0f; ++i) Steps(1);
  crane->DownPointerUp();
  crane->StateScroll = +1;
  for (int i = 0; i < 400 && trolley->localPosition().z < 30.0f; ++i) Steps(1);
  crane->StateScroll = 0;
  crane->UpPointerDown();
  for (int i = 0; i < 400 && h->isPick; ++i) Steps(1);
  crane->UpPointerUp();
  EXPECT_FALSE(h->isPick) << "the spot took the load";
  RunFor(1.1);
  EXPECT_EQ(spotRef.Get(), nullptr);
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_LT(glm::distance(load.position(), glm::vec3(0.0f, 3.0f, 30.0f)), 1e-3f);
}

// A load lowered away from any spot: what is under it stops the rope, a trigger or a part of
// its own crane does not.
struct UnderCase {
  const char* name;
  bool trigger, ofTheCrane, stops;
};
void PrintTo(const UnderCase& c, std::ostream* os) { *os << c.name; }
class HookLowering : public HookTest, public testing::WithParamInterface<UnderCase> {};

TEST_P(HookLowering, ACarriedLoadStopsOnWhatIsUnderIt) {
  const UnderCase& c = GetParam();
  // Top face at y 0, under the hook's path; the rope's full length would take the load 0.6 m lower.
  Object& under = world.CreateObject("Under", c.ofTheCrane ? &crane->GetObject() : nullptr);
  under.SetPosition({0.0f, -0.5f, 20.0f});
  auto& box = under.AddComponent<physics::BoxCollider>();
  box.size = {20.0f, 1.0f, 20.0f};
  box.isTrigger = c.trigger;
  Begin();
  Object& load = Load("Panel", hook->position());
  Touch(load);
  RunFor(0.8);
  const float halfHeight = 0.1f * 0.8f;
  crane->UpPointerDown();  // hook down
  Steps(100);
  const float bottom = load.position().y - halfHeight;
  if (c.stops) {
    EXPECT_GE(bottom, -1e-4f) << "not into it";
    EXPECT_LT(bottom, 0.1f) << "down to it";
    EXPECT_LT(crane->yAxis, CranController::kRopeMax);
    crane->UpPointerUp();
    crane->DownPointerDown();  // and up again at once
    Steps(10);
    EXPECT_GT(load.position().y - halfHeight, bottom + 0.3f);
  } else {
    EXPECT_LT(bottom, -0.5f) << "nothing there to stop it";
  }
  EXPECT_TRUE(h->isPick);
}

INSTANTIATE_TEST_SUITE_P(Cases, HookLowering,
                         testing::Values(UnderCase{"ground", false, false, true},
                                         UnderCase{"triggerZone", true, false, false},
                                         UnderCase{"partOfItsCrane", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookTest, SecondTaskShowsItsPartsWithTheBriefing) {
  Object& level = world.CreateObject("MissionRoot");
  auto& mission = level.AddComponent<MissionAI>();
  Object& panel = world.CreateObject("missionPanel", &level);
  Object& child = world.CreateObject("panelChild", &panel);
  child.SetLocalPosition({0.0f, MissionAI::kHiddenY, 0.0f});
  auto& story = world.CreateObject("txtStory", &child).AddComponent<ui::Text>();
  panel.SetActive(false);
  mission.missionPanel = &panel;
  mission.panelChild = &child;
  mission.txtStory = &story;
  Object& modules = world.CreateObject("Modules");
  modules.SetActive(false);
  h->secondPlacingObjects = &modules;
  Begin();
  RunFor(1);
  mission.HideBriefening();
  RunFor(1);
  h->SecondTaskAbjects();
  EXPECT_EQ(story.text, "Place modules now");
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_TRUE(modules.activeSelf());
}

// The hook tells what it did: a sound and a short flash of the load at the pick-up, and again
// when the load lands on its spot.
TEST_F(HookTest, APickUpAndALandingEachSoundAndFlashTheLoad) {
  audio::AudioClip pick("pickup", 0.2f), down("setdown", 0.3f);
  h->pickSound = &pick;
  h->setDownSound = &down;
  auto played = [&](const audio::AudioClip& clip) {
    int n = 0;
    for (const audio::Voice& v : world.Service<audio::AudioSystem>().Voices()) n += v.clip.Get() == &clip;
    return n;
  };
  Begin();
  Object& load = Load("Panel", hook->position());
  auto& wood = world.CreateObject("Wood", &load).AddComponent<render::MeshRenderer>();
  wood.material().color = {0.4f, 0.25f, 0.1f, 1.0f};
  const glm::vec4 woodColor = wood.material().color;
  Touch(load);
  EXPECT_EQ(played(pick), 1);
  EXPECT_NE(wood.material().color, woodColor) << "flashed";
  RunFor(Highlight::kFlashSec + 0.05);
  EXPECT_EQ(wood.material().color, woodColor);
  Touch(Spot("Spot_0", {5.0f, 3.0f, 20.0f}, {0.0f, 0.0f, 0.0f}));
  RunFor(0.5);
  EXPECT_EQ(played(down), 0) << "not before it lands";
  RunFor(Hook::kSetDownSec - 0.5 + 0.02);
  EXPECT_EQ(played(down), 1);
  EXPECT_NE(wood.material().color, woodColor);
  RunFor(Highlight::kFlashSec + 0.05);
  EXPECT_EQ(wood.material().color, woodColor);
}

// While the hook carries a load a ring lies on the ground straight below it, and the spot the
// load would fit brightens while the load hangs above it; a spot it does not fit stays dark.
TEST_F(HookTest, TheDropMarkerRingsTheGroundBelowTheLoadAndLightsTheSpotItIsAbove) {
  Object& ground = world.CreateObject("Ground");
  ground.SetPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<physics::BoxCollider>().size = {400.0f, 1.0f, 400.0f};
  Object& markerHolder = world.CreateObject("DropMarker");
  auto& marker = markerHolder.AddComponent<DropMarker>();
  marker.hook = h;
  marker.ring = &world.CreateObject("Ring", &markerHolder);
  marker.ring->SetActive(false);
  auto addMarker = [&](Object& spot) {
    auto& r = world.CreateObject("Marker", spot.GetChild(1)).AddComponent<render::MeshRenderer>();
    r.material().color = {0.7f, 0.85f, 0.95f, 0.35f};
  };
  Object& spot = Spot("Spot_0", {20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  Object& wellSpot = Spot(Hook::kWellSpotName, {-20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  for (Object* s : {&spot, &wellSpot}) addMarker(*s);
  const glm::vec4 glass{0.7f, 0.85f, 0.95f, 0.35f};
  Begin();
  EXPECT_FALSE(marker.ring->activeSelf()) << "nothing carried";
  Object& load = Load("Panel", hook->position());
  Touch(load);
  RunFor(0.6);
  struct Case {
    const char* where;
    glm::vec3 hookAt;
    Object* litSpot;
  };
  const Case cases[] = {
      {"over open sand", {0.0f, 8.0f, 0.0f}, nullptr},
      {"over the spot", {20.5f, 8.0f, 0.8f}, &spot},
      {"over a spot it does not fit", {-20.0f, 8.0f, 0.0f}, nullptr},
      {"beside the spot again", {24.0f, 8.0f, 0.0f}, nullptr},
  };
  for (const Case& c : cases) {
    hook->SetPosition(c.hookAt);
    Frames(2);
    ASSERT_TRUE(marker.ring->activeSelf()) << c.where;
    const glm::vec3 ring = marker.ring->position();
    EXPECT_NEAR(ring.x, load.position().x, 1e-3f) << c.where;
    EXPECT_NEAR(ring.z, load.position().z, 1e-3f) << c.where;
    EXPECT_NEAR(ring.y, marker.ringLiftM, 1e-3f) << c.where << ": on the ground";
    EXPECT_EQ(marker.LitSpot(), c.litSpot) << c.where;
    for (Object* s : {&spot, &wellSpot}) {
      const glm::vec4 color =
          s->GetChild(1)->GetChild(0)->GetComponent<render::MeshRenderer>()->material().color;
      EXPECT_EQ(color, s == c.litSpot ? marker.spotLitColor : glass)
          << c.where << ", " << s->parent()->name();
    }
  }
  Touch(spot);  // set down: nothing carried, the ring goes
  Frames(1);
  EXPECT_FALSE(marker.ring->activeSelf());
  EXPECT_EQ(marker.LitSpot(), nullptr);
}

}  // namespace
}  // namespace bw::game
