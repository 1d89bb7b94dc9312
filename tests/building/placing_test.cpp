// Placing parts on marked spots: rods snapping into their zone's slots, the destroyer zone of
// level 3, and the animated groups of levels 10, 12 and 13.
#include <gtest/gtest.h>

#include <fstream>

#include "building/PickObjects.h"
#include "building/PlacingObjects.h"
#include "building/PlacingRods.h"
#include "machines/Hook.h"
#include "machines/PalletJack.h"
#include "platform/scenes/scenes.h"
#include "wall_rig.h"

namespace bw::game {
namespace {

// ---- rods -----------------------------------------------------------------------------------

class RodTest : public test::WallRig {
 protected:
  // Level 3 is the level in which the Destroyer zone acts. DestroyerTest inherits this setting and
  // changes it only to show that the zone is inert elsewhere.
  RodTest() { Prefs()._level = 3; }
  /// A "Down" zone (trigger box 2 m) at `at` with `slots` slot children, each turned upright.
  Object& Down(glm::vec3 at, int slots) {
    Object& zone = world.CreateObject("Down");
    zone.SetPosition(at);
    auto& box = zone.AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = glm::vec3(2.0f);
    for (int i = 0; i < slots; ++i) {
      Object& slot = world.CreateObject("Slot" + std::to_string(i), &zone);
      // The slots hang 3 m up and 2 m deep from the zone's centre, beyond its trigger box, which
      // reaches 1 m each way. A rod at its slot therefore cannot be mistaken for one still lying
      // where the pointer took it.
      slot.SetLocalPosition({0.5f * i, 3.0f, 2.0f});
      slot.SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    }
    return zone;
  }
  // The two scripts share the work: PlacingRods snaps the rod into a Down zone, and PickObjects
  // sends a part back when it meets a Destroyer.
  Object& Rod(const std::string& name, glm::vec3 at) {
    Object& rod = Piece<PlacingRods>(name, at);
    rod.AddComponent<PickObjects>();
    return rod;
  }
};

// The counter's value before a snap picks the slot child: the first rod finds 0 and takes child 0,
// the second finds 1 and takes child 1, leaving 2. The counter thus moves at the snap, while the
// progress bar waits for the landing.
TEST_F(RodTest, RodsTakeTheNextSlotsAndCountWhenTheyLand) {
  Object& zone = Down({3.0f, 0.0f, 0.0f}, 3);
  Object& first = Rod("First", {-3.0f, 1.0f, 0.0f});
  Object& second = Rod("Second", {-3.0f, -1.0f, 0.0f});
  Frames(2);
  // The last argument keeps the pointer down, so a drag that is over afterwards was ended by the
  // snap and not by a release.
  DragTo(first.position(), zone.position(), false);
  EXPECT_TRUE(logs.Contains("Other game object name is: Down"));
  EXPECT_EQ(drag->gObj.Get(), nullptr) << "the snap ends the drag";
  EXPECT_EQ(first.GetComponent<PlacingRods>()->myPosition.Get(), zone.GetChild(0));
  EXPECT_EQ(bar->currCount, 0) << "counted when it lands, not when it snaps";
  input::PointerUp(0, Screen(zone.position()));
  DragTo(second.position(), zone.position());
  EXPECT_EQ(second.GetComponent<PlacingRods>()->myPosition.Get(), zone.GetChild(1));
  EXPECT_EQ(counter->count, 2);
  EXPECT_TRUE(logs.Contains("position count : 1"));
  // This waits out the second rod's flight as well, so both landings are in the bar.
  RunFor(2.1);
  EXPECT_EQ(bar->currCount, 2);
  EXPECT_EQ(first.position(), zone.GetChild(0)->position());
  EXPECT_EQ(second.position(), zone.GetChild(1)->position());
  // A landed rod must not be picked up or counted again: it has lost its slot reference, its tag,
  // its collider and its parent.
  for (Object* rod : {&first, &second}) {
    EXPECT_EQ(rod->GetComponent<PlacingRods>()->myPosition.Get(), nullptr);
    EXPECT_FALSE(rod->CompareTag("PickAble"));
    EXPECT_EQ(rod->GetComponent<physics::BoxCollider>(), nullptr);
    EXPECT_EQ(rod->parent(), nullptr);
  }
}

TEST_F(RodTest, ARodFindingNoFreeSlotStaysInTheHandAndCountsNothing) {
  Object& zone = Down({3.0f, 0.0f, 0.0f}, 1);
  // The count doubles as the index of the next slot. With one slot only child 0 exists, so a count
  // of 1 asks for a child that is not there, and the log names that index.
  counter->count = 1;  // the zone's only slot is taken
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  Frames(2);
  DragTo(rod.position(), zone.position(), false);
  EXPECT_EQ(drag->gObj.Get(), &rod);
  EXPECT_TRUE(rod.CompareTag("PickAble"));
  EXPECT_NE(rod.GetComponent<physics::BoxCollider>(), nullptr);
  EXPECT_EQ(counter->count, 1);
  EXPECT_TRUE(logs.Contains("has no free slot 1"));
  // Released, it goes home like any piece and can be dragged again.
  const glm::vec3 start = rod.parent()->position();
  // Home is read from the parent above, because the rod itself has already been carried to the
  // zone.
  Release(zone.position());
  RunFor(1.1);
  EXPECT_EQ(rod.position(), start);
  // These further seconds, with the 1.1 before them, outlast the time a snapped rod needs to land,
  // so a landing wrongly under way would show up in the bar.
  RunFor(2.0);
  EXPECT_EQ(bar->currCount, 0);
}

// The boxes span x from 2 to 4 and from 2.2 to 4.2, so both report the rod. The second report must
// find it already snapped, or the counter would reach 2 and a slot would be wasted.
TEST_F(RodTest, ARodSnapsOnceEvenWhenTwoZonesTakeItInOneStep) {
  Object& a = Down({3.0f, 0.0f, 0.0f}, 3);
  Down({3.2f, 0.0f, 0.0f}, 3);  // overlapping: the rod enters both in the same step
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  Frames(2);
  DragTo(rod.position(), a.position());
  EXPECT_EQ(counter->count, 1);
  RunFor(2.1);
  EXPECT_EQ(bar->currCount, 1);
}

TEST_F(RodTest, WithoutCounterARodStaysInTheHandAndWithoutTheDragItStillSnaps) {
  Object& zone = Down({3.0f, 0.0f, 0.0f}, 2);
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  // The counter chooses the slot, so without one the rod must be refused before anything about it
  // changes: it keeps its tag and stays in the hand.
  world.Destroy(&counter->GetObject());
  Frames(2);
  DragTo(rod.position(), zone.position(), false);
  EXPECT_EQ(drag->gObj.Get(), &rod);
  EXPECT_TRUE(rod.CompareTag("PickAble"));
  EXPECT_TRUE(logs.Contains("PlacingRods: no Counter in the scene"));
  // A rod that reaches its zone with no drag in the scene (pushed there) snaps all the same.
  auto& fresh = world.CreateObject("Counter2").AddComponent<Counter>();
  world.Destroy(&drag->GetObject());
  Object& pushed = Rod("Pushed", {-3.0f, 2.0f, 0.0f});
  Frames(2);
  // Moving the rod directly needs no pointer; the frames after it let physics report the trigger.
  pushed.SetPosition(zone.position());
  Frames(3);
  EXPECT_FALSE(pushed.CompareTag("PickAble"));
  // One count belongs to the pushed rod alone. The first rod, left at the zone when the drag was
  // removed, does not snap late because a counter has appeared.
  EXPECT_EQ(fresh.count, 1);
}

// ---- the destroyer zone ---------------------------------------------------------------------

class DestroyerTest : public RodTest {
 protected:
  // The zone has no script of its own, just a name and a trigger box; the reaction is in the
  // part's PickObjects.
  Object& Destroyer(glm::vec3 at) {
    Object& zone = world.CreateObject("Destroyer");
    zone.SetPosition(at);
    auto& box = zone.AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = glm::vec3(1.0f);
    return zone;
  }
};

// One reset is tried with three holders in turn: the pointer drag, the hook and the pallet jack.
// In each case the part returns to its start and the holder is left empty, since a holder still
// claiming a part could not take the next.
TEST_F(DestroyerTest, InLevelThreeAPartThatHitsItIsFreedAndComesBackAtItsStart) {
  Object& zone = Destroyer({3.0f, 0.0f, 0.0f});
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  // A turned rod makes the test cover rotation too; an upright one would pass even if only the
  // position were restored.
  rod.SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
  const glm::vec3 start = rod.position();
  const glm::quat turn = rod.localRotation();
  Frames(2);
  DragTo(start, zone.position(), false);
  EXPECT_EQ(drag->gObj.Get(), nullptr) << "the drag ends";
  EXPECT_EQ(rod.position(), start);
  // A quaternion and its negative are the same rotation, hence the absolute value. The bound
  // allows a difference of about 0.16 degrees.
  EXPECT_GT(std::abs(glm::dot(rod.localRotation(), turn)), 0.999999f);
  EXPECT_TRUE(rod.CompareTag("PickAble"));
  // It is whole and can be dragged again.
  input::PointerUp(0, Screen(zone.position()));
  // The release gets frames of its own, so that the next press starts a new drag.
  Frames(2);
  input::PointerDown(0, Screen(start));
  Frames(2);
  EXPECT_EQ(drag->gObj.Get(), &rod);

  // A part on the hook: the hook lets go and can pick again.
  Object& hookObject = world.CreateObject("Hook");
  auto& hook = hookObject.AddComponent<Hook>();
  Object& part = world.CreateObject("Part");
  part.SetTag("PickAble");
  part.SetPosition({0.0f, 4.0f, 0.0f});
  auto& partBox = part.AddComponent<physics::BoxCollider>();
  part.AddComponent<PickObjects>();
  Frames(1);
  hook.OnTriggerEnter(partBox);  // the hook's pick-up rule takes it
  ASSERT_TRUE(hook.isPick);
  // The callback is called directly with the zone's collider, so the part need not travel there
  // and its start stays at 4 m up.
  part.GetComponent<PickObjects>()->OnTriggerEnter(*zone.GetComponent<physics::Collider>());
  EXPECT_FALSE(hook.isPick);
  EXPECT_EQ(part.parent(), nullptr);
  EXPECT_EQ(part.position(), glm::vec3(0.0f, 4.0f, 0.0f));
  EXPECT_TRUE(part.CompareTag("PickAble"));
  EXPECT_TRUE(partBox.enabled());

  // A part on the pallet jack's forks: the jack is empty again and takes the next load.
  auto& jack = world.CreateObject("PalletJack").AddComponent<PalletJack>();
  Frames(1);
  // A hand-made contact with the two fields filled in stands for a real collision with the forks.
  physics::Collision contact;
  contact.collider = &partBox;
  contact.object = &part;
  jack.OnCollisionEnter(contact);
  ASSERT_EQ(jack.myObject.Get(), &part);
  part.GetComponent<PickObjects>()->OnTriggerEnter(*zone.GetComponent<physics::Collider>());
  // The flag, the reference and the load state describe the same load and must be cleared
  // together.
  EXPECT_FALSE(jack.picked);
  EXPECT_EQ(jack.myObject.Get(), nullptr);
  EXPECT_EQ(jack.loadState(), PalletJack::Load::None);
  EXPECT_EQ(part.position(), glm::vec3(0.0f, 4.0f, 0.0f));
}

TEST_F(DestroyerTest, InOtherLevelsItDoesNothing) {
  Prefs()._level = 10;
  Object& zone = Destroyer({3.0f, 0.0f, 0.0f});
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  Frames(2);
  // The pointer stays down, so the rod must still be held and lie at the zone's centre, not back
  // at x = -3.
  DragTo(rod.position(), zone.position(), false);
  EXPECT_EQ(drag->gObj.Get(), &rod);
  EXPECT_NEAR(rod.position().x, 3.0f, 1e-4f);
}

TEST_F(DestroyerTest, APlacingMarkerThatEntersThePartIsRemoved) {
  Object& rod = Rod("Rod", {-3.0f, 0.0f, 0.0f});
  Object& marker = world.CreateObject("Position");
  marker.AddComponent<physics::BoxCollider>().isTrigger = true;
  // The Ref turns false once the object is destroyed, whereas the plain reference must not be used
  // after that.
  Ref<Object> ref = &marker;
  Frames(2);
  marker.SetPosition(rod.position());
  Frames(3);
  EXPECT_FALSE(ref);
}

// ---- animated groups ------------------------------------------------------------------------

class GroupTest : public test::LevelFrameTest {
 protected:
  GroupTest() {
    root = &BuildFrame();
    look = &camera->GetObject().AddComponent<vehicles::FreeLookCamera>();
    hook = &world.CreateObject("Hook").AddComponent<Hook>();
    // The hook starts as if carrying, so that a group change, which empties it, can be told from a
    // call that changes nothing.
    hook->isPick = true;
    for (int g = 0; g < 4; ++g) {
      groups.push_back(&world.CreateObject("Group" + std::to_string(g), root));
      // Only the first group is shown at the start; a group change hides the finished one and
      // shows the next.
      if (g > 0) groups.back()->SetActive(false);
    }
    placer = &world.CreateObject("NextButton", root);
    placer->SetActive(false);
    Object& holder = world.CreateObject("Placers", root);
    p = &holder.AddComponent<PlacingObjects>();
    for (Object* g : groups) p->placingParents.emplace_back(g);
    for (int i = 0; i < 3; ++i) {
      Object& part = world.CreateObject("Part" + std::to_string(i), groups[0]);
      part.SetPosition({0.0f, 0.0f, 0.0f});
      Object& mark = world.CreateObject("Mark" + std::to_string(i), groups[0]);
      // Each marker differs in place and turn: part 0 goes to x = 2 at 30 degrees, part 2 to x = 6
      // at 90.
      mark.SetPosition({2.0f * (i + 1), 1.0f, 0.0f});
      mark.SetEulerAngles({0.0f, 30.0f * (i + 1), 0.0f});
      p->placingObjects.emplace_back(&part);
      p->placingObjectsPositions.emplace_back(&mark);
    }
    p->placer = placer;
  }
  Object* Part(int i) { return p->placingObjects[i].Get(); }
  Object* root;
  vehicles::FreeLookCamera* look;
  Hook* hook;
  std::vector<Object*> groups;
  Object* placer;
  PlacingObjects* p;
};

// One call to PlacingNow runs all three glides, about a second each. The checks fall at 0.5 s
// (first part under way), 1.05 s (first landed), 3.05 s (all landed, screen blinking) and 5.65 s
// (view turned, next group shown).
TEST_F(GroupTest, PartsGlideOneAfterAnotherAndTheNextGroupFollowsInItsLevelsView) {
  struct Case {
    int level;
    float yaw;
  };
  for (const Case c : {Case{10, 90.0f}, Case{12, -90.0f}, Case{13, 0.0f}}) {
    SCOPED_TRACE(c.level);
    Prefs()._level = c.level;
    p->count = 0;
    p->placing = 0;
    // The view starts at 45, which no case expects, so even level 13's yaw of 0 has to be set by
    // the group change.
    look->yaw = 45.0f;
    for (int i = 0; i < 3; ++i) Part(i)->SetPosition({0.0f, 0.0f, 0.0f});
    Frames(1);
    p->PlacingNow();
    RunFor(0.5);
    EXPECT_GT(Part(0)->position().x, 0.5f);
    EXPECT_EQ(Part(1)->position(), glm::vec3(0.0f)) << "the second glide waits for the first";
    RunFor(0.55);
    EXPECT_EQ(Part(0)->position(), p->placingObjectsPositions[0]->position());
    EXPECT_EQ(p->count, 1);
    RunFor(2.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Part(i)->position(), p->placingObjectsPositions[i]->position());
    EXPECT_TRUE(logs.Contains("Calling and placing count is 0"));
    EXPECT_TRUE(logs.Contains("Placing count: 1"));
    EXPECT_EQ(p->placing, 1);
    EXPECT_TRUE(placer->activeSelf());
    EXPECT_FALSE(hook->isPick);
    EXPECT_TRUE(fade->activeSelf()) << "the screen blinks";
    RunFor(2.6);
    EXPECT_EQ(look->yaw, c.yaw);
    EXPECT_EQ(story->text, "Place next parts");
    EXPECT_FALSE(groups[0]->activeSelf());
    EXPECT_TRUE(groups[1]->activeSelf());
    // The cases share one fixture, so the group change is undone by hand. The log is cleared too,
    // or the next case would find this one's lines.
    groups[0]->SetActive(true);
    groups[1]->SetActive(false);
    placer->SetActive(false);
    hook->isPick = true;
    logs.Clear();
  }
}

TEST_F(GroupTest, LevelTwelveMovesItsCraneBeforeTheFourthGroup) {
  Prefs()._level = 12;
  Object& crane = world.CreateObject("Crane");
  Object& spot = world.CreateObject("CraneSpot");
  spot.SetPosition({30.0f, 0.0f, -5.0f});
  spot.SetEulerAngles({0.0f, 180.0f, 0.0f});
  Object& site = world.CreateObject("Site2", root);
  p->crane = &crane;
  p->cranePosition = &spot;
  p->cranParent = &site;
  // Finishing the group at index 2 raises the index to 3, the fourth group, and that is the change
  // that also moves the crane and gives it a new parent.
  p->placing = 2;
  Frames(1);
  p->PlacingNow();
  // The first term covers the three glides, the second the blink during which the groups change.
  RunFor(3.1 + 2.6);
  EXPECT_EQ(p->placing, 3);
  EXPECT_EQ(crane.position(), spot.position());
  EXPECT_EQ(crane.parent(), &site);
  EXPECT_TRUE(groups[3]->activeSelf());
}

// Index 3 is the last of four groups, so nothing can follow it, and level 5 has no group change at
// all. The first log line tells them apart: the last group still writes it, the other level does
// not.
TEST_F(GroupTest, TheLastGroupAndOtherLevelsChangeNothing) {
  struct Case {
    int level, placing;
    bool firstLine;
  };
  for (const Case c : {Case{10, 3, true}, Case{5, 0, false}}) {
    SCOPED_TRACE(c.level);
    Prefs()._level = c.level;
    p->count = 0;
    p->placing = c.placing;
    Frames(1);
    p->PlacingNow();
    RunFor(3.1 + 2.6);
    EXPECT_EQ(logs.Contains("Calling and placing count is " + std::to_string(c.placing)), c.firstLine);
    EXPECT_FALSE(logs.Contains("Placing count: "));
    EXPECT_EQ(p->placing, c.placing);
    EXPECT_FALSE(placer->activeSelf());
    EXPECT_TRUE(hook->isPick);
    EXPECT_FALSE(fade->activeSelf());
    logs.Clear();
  }
}

TEST_F(GroupTest, CallsAfterTheLastPartOrDuringAGlideDoNothing) {
  Prefs()._level = 10;
  Frames(1);
  p->PlacingNow();
  RunFor(0.5);
  // The second press must not start another run beside the first, or parts would be counted twice
  // and the count would pass 3.
  p->PlacingNow();  // a second press while the first part glides
  RunFor(3.0);
  EXPECT_EQ(p->count, 3);
  // Taking the last part off its marker makes an unwanted extra glide visible: with the count at 3
  // it must stay at the origin.
  Part(2)->SetPosition({0.0f, 0.0f, 0.0f});
  p->PlacingNow();
  RunFor(1.1);
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(Part(2)->position(), glm::vec3(0.0f));
  EXPECT_TRUE(logs.Contains("no part left to place"));
  // Lists of different lengths place the parts that have markers and stop there.
  p->count = 0;
  // Three parts now have two markers, so placing ends at a count of 2; the call after that must
  // not reach for a third marker.
  p->placingObjectsPositions.pop_back();
  p->PlacingNow();
  RunFor(2.1);
  EXPECT_EQ(p->count, 2);
  p->PlacingNow();
  RunFor(1.1);
  EXPECT_EQ(p->count, 2);
}

TEST_F(GroupTest, AGroupChangeWithoutHookOrFreeLookCameraStillBlinksAndLogs) {
  Prefs()._level = 13;
  world.Destroy(&hook->GetObject());
  // Only the camera component goes here and its object stays, while the hook goes with its whole
  // object.
  world.Destroy(look);
  Frames(1);
  p->PlacingNow();
  RunFor(3.1);
  EXPECT_TRUE(fade->activeSelf());
  EXPECT_TRUE(logs.Contains("Placing count: 1"));
  RunFor(2.6);
  EXPECT_TRUE(groups[1]->activeSelf());
  EXPECT_EQ(story->text, "Place next parts");
}

TEST(PlacingObjectsContent, MarkersAndPartsOfDifferentLengthsAreNamedByTheCheck) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("bw-placing-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes.json") << R"({"scenes": ["Stage"]})";
  std::ofstream(dir / "tags.json") << R"({"tags": []})";
  std::ofstream(dir / "scenes" / "Stage.json") << R"({"objects": [
    {"name": "A"}, {"name": "B"}, {"name": "MarkA"},
    {"name": "Placers", "components": [{"class": "PlacingObjects",
      "placingObjects": ["A", "B"], "placingObjectsPositions": ["MarkA"]}]}]})";
  const auto errors = scenes::CheckContent(dir);
  // The folder is removed before the checks, because a failing ASSERT leaves the test at once and
  // would leave it behind.
  fs::remove_all(dir);
  // Exactly one error also shows that the rest of this small content passes; the lines below need
  // it to exist.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].where.find("placingObjectsPositions"), std::string::npos) << errors[0].Text();
  EXPECT_NE(errors[0].reason.find("1 markers for 2 placingObjects"), std::string::npos) << errors[0].Text();
}

}  // namespace
}  // namespace bw::game
