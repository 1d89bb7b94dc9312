// The brick and cement wall: the drag of a piece onto the open course, its slot, the course
// hand-over, and a piece released anywhere else gliding home.
#include <gtest/gtest.h>

#include "building/Brick.h"
#include "building/Cement.h"
#include "wall_rig.h"

namespace bw::game {
namespace {

class WallTest : public test::WallRig {
 protected:
  WallTest() {
    Prefs()._level = 5;
    cementHand = &world.CreateObject("CementHand");
    brickHand = &world.CreateObject("BrickHand");
    brickHand->SetActive(false);
    counter->cementHand = cementHand;
    counter->brickHand = brickHand;
  }
  Object* cementHand;
  Object* brickHand;
  const glm::vec3 wall{3.0f, 0.0f, 0.0f};
};

TEST_F(WallTest, ExactPieceCountsFinishTheWallCourseByCourse) {
  // Three courses of two slots, all at the wall; only the first (cement) accepts pieces.
  Course("CementLine", wall, 2, true);
  Course("BricksLine", wall, 2, false);
  Course("CementLine", wall, 2, false);
  std::vector<Object*> cement, bricks;
  for (int i = 0; i < 4; ++i)
    cement.push_back(&Piece<Cement>("Cement" + std::to_string(i), {-3.0f, -2.0f + 0.8f * i, 0.0f}));
  for (int i = 0; i < 2; ++i)
    bricks.push_back(&Piece<Brick>("Brick" + std::to_string(i), {-1.5f, -2.0f + 0.8f * i, 0.0f}));
  Frames(2);

  // A brick on the cement course is not laid: it stays in the hand and flies home on release.
  const glm::vec3 brickStart = bricks[0]->position();
  DragTo(brickStart, wall);
  EXPECT_TRUE(bricks[0]->CompareTag("PickAble"));
  RunFor(1.1);
  EXPECT_EQ(bricks[0]->position(), brickStart);

  struct Step {
    Object* piece;
    int count, lineCount;
    const char* story;  // the briefing after the piece, "" unchanged
    bool cementHandOn, brickHandOn;
  };
  const Step steps[] = {
      {cement[0], 1, 0, "", true, false},
      {cement[1], 0, 1, "Place bricks now", false, true},  // its last slot opens the next course
      {bricks[0], 1, 1, "Place bricks now", false, true},
      {bricks[1], 0, 2, "Place Cement now", true, false},
      {cement[2], 1, 2, "Place Cement now", true, false},
      {cement[3], 0, 3, "Place Cement now", false, false},  // the wall is finished: nothing more to ask
  };
  int laid = 0;
  for (const Step& s : steps) {
    const std::string name = s.piece->name();
    ASSERT_LT(counter->lineCount, static_cast<int>(counter->lines.size())) << name;
    Object* slot = counter->lines[counter->lineCount]->GetChild(counter->count);
    ASSERT_NE(slot, nullptr) << name << ": the open course has no free slot";
    DragTo(s.piece->position(), wall);
    ++laid;
    EXPECT_EQ(drag->gObj.Get(), nullptr) << name << ": laying the held piece ends the drag";
    EXPECT_EQ(counter->count, s.count) << name;
    EXPECT_EQ(counter->lineCount, s.lineCount) << name;
    if (*s.story) {
      EXPECT_EQ(story->text, s.story) << name;
    }
    EXPECT_EQ(cementHand->activeSelf(), s.cementHandOn) << name;
    EXPECT_EQ(brickHand->activeSelf(), s.brickHandOn) << name;
    RunFor(0.4);
    EXPECT_EQ(s.piece->position(), slot->position()) << name;
    EXPECT_FALSE(s.piece->CompareTag("PickAble")) << name;
    EXPECT_EQ(s.piece->parent(), nullptr) << name;
    EXPECT_EQ(s.piece->GetComponent<physics::Rigidbody>(), nullptr) << name;
    EXPECT_EQ(s.piece->GetComponent<physics::BoxCollider>(), nullptr) << name;
    EXPECT_EQ(bar->currCount, laid) << name;
  }
  EXPECT_EQ(cement[0]->localScale(), glm::vec3(0.2479986f, 0.08f, 0.1635892f));  // flattened into a bed
  EXPECT_EQ(bricks[0]->localScale(), glm::vec3(1.0f));
  EXPECT_TRUE(logs.Contains("Place Bricks now"));
  for (const auto& line : counter->lines) EXPECT_FALSE(line->GetComponent<physics::BoxCollider>()->enabled());

  // A laid piece cannot be grabbed again: nothing under the pointer is "PickAble" there.
  input::PointerDown(0, Screen(cement[0]->position()));
  Frames(2);
  EXPECT_EQ(drag->gObj.Get(), nullptr);
}

TEST_F(WallTest, APiecePushedOntoTheCourseLeavesTheHeldPieceInTheHand) {
  Course("CementLine", wall, 3, true);
  Object& held = Piece<Cement>("Held", {-3.0f, 1.0f, 0.0f});
  Object& pushed = Piece<Cement>("Pushed", {-3.0f, -1.0f, 0.0f});
  Frames(2);
  DragTo(held.position(), {0.0f, 1.0f, 0.0f}, false);
  ASSERT_EQ(drag->gObj.Get(), &held);
  pushed.SetPosition(wall);  // knocked onto the course, not carried there by the player
  Frames(3);
  EXPECT_FALSE(pushed.CompareTag("PickAble"));
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(drag->gObj.Get(), &held);
  // The held piece still follows the pointer and goes on to its own slot.
  input::PointerMove(0, Screen(wall));
  Frames(3);
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(drag->gObj.Get(), nullptr);
}

TEST_F(WallTest, AReleasedPieceGlidesHomeKinematicAndEndsExactlyOnItsStart) {
  // A physical piece sitting off its seat's origin, and a bare piece with no seat at all.
  Object& seated = Piece<Brick>("Seated", {-3.0f, 1.0f, 0.0f}, false);
  seated.SetLocalPosition({0.13f, 0.07f, 0.0f});
  seated.SetLocalEulerAngles({0.0f, 0.0f, 10.0f});
  Object& bare = world.CreateObject("Bare");
  bare.SetTag("PickAble");
  bare.SetPosition({-3.0f, -1.0f, 0.0f});
  bare.AddComponent<physics::BoxCollider>().size = glm::vec3(0.4f);
  bare.AddComponent<physics::Rigidbody>().isKinematic = true;
  Frames(2);
  struct Case {
    Object* piece;
    bool kinematicAtHome;
  };
  for (const Case& c : {Case{&seated, false}, Case{&bare, true}}) {
    Object* seat = c.piece->parent();
    const glm::vec3 startLocal = c.piece->localPosition();
    const glm::quat startRotation = c.piece->localRotation();
    auto* body = c.piece->GetComponent<physics::Rigidbody>();
    body->useGravity = false;
    DragTo(c.piece->position(), c.piece->position() + glm::vec3(2.0f, 0.5f, 0.0f));
    EXPECT_TRUE(logs.Contains("Go Back"));
    EXPECT_EQ(drag->gObj.Get(), nullptr);
    EXPECT_EQ(c.piece->parent(), seat) << c.piece->name();
    RunFor(0.5);
    EXPECT_TRUE(body->isKinematic) << c.piece->name() << ": kinematic on its way home";
    RunFor(0.6);
    // Exactly on the start; a dynamic body's first step back may add float noise, no more.
    EXPECT_LT(glm::length(c.piece->localPosition() - startLocal), 1e-6f) << c.piece->name();
    EXPECT_GT(std::abs(glm::dot(c.piece->localRotation(), startRotation)), 0.999999f) << c.piece->name();
    EXPECT_EQ(body->isKinematic, c.kinematicAtHome) << c.piece->name() << ": its own body back at home";
  }
}

TEST_F(WallTest, APieceCaughtOnItsWayHomeKeepsItsFirstStart) {
  Object& piece = Piece<Brick>("Piece", {-3.0f, 0.0f, 0.0f});
  Frames(2);
  const glm::vec3 start = piece.position();
  DragTo(start, {1.0f, 0.0f, 0.0f});
  RunFor(0.5);  // half way home: grabbed again and dropped again
  const glm::vec3 midway = piece.position();
  DragTo(midway, midway + glm::vec3(0.0f, 1.5f, 0.0f));
  RunFor(1.1);
  EXPECT_EQ(piece.position(), start);
}

}  // namespace
}  // namespace bw::game
