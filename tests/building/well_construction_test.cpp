// The self-building well on fixture level roots: the model arrives in the heap's volume, pieces
// fly one per timeSpeed, the heap shrinks and vanishes, and the level completes 3 s after the
// last piece, or early in levels 6 and 7; the free-look camera turns in levels 5 and 6.
#include "building/WellConstruction.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "flow/ProgressBar.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

class WellTest : public test::LevelFrameTest {
 protected:
  /// A level root for `level` with the heap at the origin, the template, the hint marker, the
  /// free-look camera and its two targets, and a model of `pieces` children 10 m away.
  void Build(int level, int pieces, float timeSpeed = 0.05f, bool marker = true) {
    Prefs()._level = level;
    world.DeclareTag("Well");
    world.DeclareTag("Blinking");
    Object& root = BuildFrame();
    stone = &render::MaterialLibrary::Of(world).Define("Stone");
    look = &world.CreateObject("CameraLook", &root).AddComponent<vehicles::FreeLookCamera>();
    start = &world.CreateObject("Start", &root);
    look->target = start;
    target5 = &world.CreateObject("Target5", &root);
    target6 = &world.CreateObject("Target6", &root);

    heap = &world.CreateObject("Heap", &root);
    heap->SetLocalScale(glm::vec3(2.0f));
    auto& volume = heap->AddComponent<physics::BoxCollider>();
    volume.isTrigger = true;
    volume.size = glm::vec3(2.0f);
    heap->AddComponent<physics::Rigidbody>().isKinematic = true;
    heap->AddComponent<render::MeshRenderer>().SetSharedMaterial(stone);
    prefab = &world.CreateObject("Piece", &root);
    prefab->SetPosition({0.0f, -50.0f, 0.0f});
    prefab->SetLocalScale(glm::vec3(0.01f));
    prefab->AddComponent<render::MeshRenderer>();
    if (marker) {
      hint = &world.CreateObject("Hint", &root);
      hint->SetTag("Blinking");
    }
    well = &heap->AddComponent<WellConstruction>();
    well->placingPrefab = prefab;
    well->level5NewCamTarget = target5;
    well->level6NewCamTarget = target6;
    well->isAllow = true;
    well->timeSpeed = timeSpeed;

    model = &world.CreateObject("WellFrame", &root);
    model->SetTag("Well");
    model->SetPosition({10.0f, 0.0f, 0.0f});
    model->AddComponent<physics::BoxCollider>().size = glm::vec3(0.5f);
    for (int i = 0; i < pieces; ++i) {
      Object& c = world.CreateObject("Stone_" + std::to_string(i), model);
      c.SetLocalPosition({0.1f * i, 0.2f * (i % 5), 0.0f});
      c.SetLocalEulerAngles({0.0f, 3.0f * i, 0.0f});
      c.SetLocalScale({0.3f, 0.2f, 0.4f});
      auto& r = c.AddComponent<render::MeshRenderer>();
      r.mesh = render::Mesh::Cylinder;
      r.SetSharedMaterial(stone);
      c.SetActive(false);  // the targets themselves stay unseen
    }
    Frames(2);
  }
  /// Removes the previous case's objects, for the next case of a table.
  void Reset() {
    world.UnloadScenes();
    Frames(1);
    hint = nullptr;
  }
  /// Moves the model into the heap's volume and runs until the next physics step has seen it.
  void Arrive() {
    model->SetPosition({0.5f, 0.0f, 0.0f});
    Frames(2);
  }
  /// Pieces (copies) built so far: the model's children after its targets.
  std::vector<Object*> Built(int targets) const {
    std::vector<Object*> out;
    for (int i = targets; i < model->childCount(); ++i) out.push_back(model->GetChild(i));
    return out;
  }

  render::Material* stone;
  vehicles::FreeLookCamera* look;
  Object *start, *target5, *target6, *heap, *prefab, *hint = nullptr, *model;
  WellConstruction* well;
};

TEST_F(WellTest, TenPiecesLandOnTheirTargetsInFiveSecondsThenTheLevelCompletes) {
  Build(2, 10, 0.5f);
  Arrive();
  EXPECT_TRUE(logs.Contains("Trigger entered with: WellFrame"));
  EXPECT_EQ(model->tag(), "Untagged");
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_EQ(well->total, 10);
  const double began = world.timeDouble();
  while (!well->finished() && world.timeDouble() < began + 10) Frames(1);
  EXPECT_NEAR(world.timeDouble() - began, 5.0, 0.05);
  EXPECT_FALSE(heap->GetComponent<render::MeshRenderer>()->enabled());
  EXPECT_FALSE(prefab->activeSelf());
  EXPECT_NEAR(heap->localScale().x, 2.0f * std::pow(0.9f, 10.0f), 1e-4f);

  const auto pieces = Built(10);
  ASSERT_EQ(pieces.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Object* target = model->GetChild(i);
    EXPECT_TRUE(pieces[i]->activeSelf());
    EXPECT_EQ(pieces[i]->position(), target->position());
    EXPECT_EQ(pieces[i]->localScale(), target->localScale());
    EXPECT_GT(std::abs(glm::dot(pieces[i]->rotation(), target->rotation())), 0.999999f);
    EXPECT_EQ(pieces[i]->GetComponent<render::MeshRenderer>()->mesh, render::Mesh::Cylinder);
    EXPECT_EQ(pieces[i]->GetComponent<render::MeshRenderer>()->sharedMaterial(), stone);
  }
  RunFor(2.9);
  EXPECT_FALSE(game->isCompleted);
  RunFor(0.15);
  EXPECT_TRUE(game->isCompleted);

  // The model, now untagged, coming back starts nothing.
  model->SetPosition({10.0f, 0.0f, 0.0f});
  Frames(2);
  Arrive();
  EXPECT_EQ(static_cast<int>(Built(10).size()), 10);
}

// Levels 6 and 7 report the completion early, at piece 176 and 159, and still build the rest,
// invisibly; level 6 with 176 pieces never reaches its early finish.
TEST_F(WellTest, EarlyFinishesOfLevelsSixAndSeven) {
  struct Case {
    int level, pieces, earlyAt;  // earlyAt -1: completes after its last piece
  };
  const Case cases[] = {{6, 180, 176}, {6, 176, -1}, {7, 165, 159}, {5, 170, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.pieces << " pieces");
    Reset();
    logs.Clear();
    Build(c.level, c.pieces);
    Arrive();
    const double began = world.timeDouble();
    const double perPiece = well->timeSpeed;
    const int reportAt = c.earlyAt < 0 ? c.pieces : c.earlyAt;
    // The report comes 3 s after the piece that starts it.
    RunFor(reportAt * perPiece + WellConstruction::kCompleteDelaySec - 0.1);
    EXPECT_FALSE(game->isCompleted);
    RunFor(0.2);
    EXPECT_TRUE(game->isCompleted);
    EXPECT_EQ(logs.Contains("early finish at piece " + std::to_string(c.earlyAt)), c.earlyAt >= 0);
    while (!well->finished() && world.timeDouble() < began + 60) Frames(1);
    const auto pieces = Built(c.pieces);
    ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
    for (int i = 0; i < c.pieces; ++i)
      ASSERT_EQ(pieces[i]->activeSelf(), c.earlyAt < 0 || i < c.earlyAt) << "piece " << i;
    EXPECT_NEAR(pieces.back()->position().x, model->GetChild(c.pieces - 1)->position().x, 1e-4f);
  }
}

// Level 4 builds its well among the crane's other parts: the finished well counts one item on
// the bar 3 s after its last piece, and the bar, not the well, ends the level.
TEST_F(WellTest, InLevelFourTheFinishedWellCountsOnTheBar) {
  Build(4, 6);
  Object& root = *model->parent();
  auto& bar = root.AddComponent<ProgressBar>();
  Frames(1);
  ASSERT_EQ(bar.totalObjects, 12);
  Arrive();
  RunFor(6 * well->timeSpeed + 0.05);
  EXPECT_TRUE(well->finished());
  RunFor(WellConstruction::kCompleteDelaySec);
  EXPECT_EQ(bar.currCount, 1);
  RunFor(5.0);
  EXPECT_EQ(bar.currCount, 1);
  EXPECT_FALSE(game->isCompleted);
}

TEST_F(WellTest, TheCameraTurnsToTheBuildInLevelsFiveAndSix) {
  struct Case {
    int level;
    const char* target;
  };
  const Case cases[] = {{5, "Target5"}, {6, "Target6"}, {4, "Start"}, {7, "Start"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Reset();
    Build(c.level, 3);
    EXPECT_EQ(look->closestDistance, 0.5f);
    Arrive();
    EXPECT_EQ(look->target->name(), c.target);
    EXPECT_EQ(look->closestDistance, WellConstruction::kWallClipDistance);
  }
}

TEST_F(WellTest, ArrivalsThatStartNothing) {
  Build(2, 3);
  model->SetTag("Untagged");
  Arrive();
  EXPECT_TRUE(logs.Contains("Trigger entered with: WellFrame"));
  EXPECT_EQ(well->total, 0);
  EXPECT_TRUE(hint->activeSelf());

  Reset();
  Build(2, 3);
  well->isAllow = false;
  Arrive();
  EXPECT_EQ(model->tag(), "Well");
  EXPECT_EQ(model->childCount(), 3);
  RunFor(5);
  EXPECT_FALSE(game->isCompleted);
}

// A model without children, a level without a hint marker, pieces without a look: each still
// builds what it can and completes.
TEST_F(WellTest, BuildsThatStillComplete) {
  Build(2, 0);
  Arrive();
  EXPECT_TRUE(well->finished());
  EXPECT_FALSE(heap->GetComponent<render::MeshRenderer>()->enabled());
  RunFor(3.05);
  EXPECT_TRUE(game->isCompleted);

  Reset();
  logs.Clear();
  Build(2, 4, 0.05f, /*marker=*/false);
  world.Destroy(model->GetChild(1)->GetComponent<render::MeshRenderer>());
  Frames(1);
  model->GetChild(2)->GetComponent<render::MeshRenderer>()->SetSharedMaterial(nullptr);
  Arrive();
  EXPECT_TRUE(logs.Contains("no active object tagged \"Blinking\""));
  RunFor(1.0);
  EXPECT_TRUE(well->finished());
  EXPECT_EQ(logs.Count("has no mesh; skipped"), 1);
  EXPECT_EQ(logs.Count("has no material; skipped"), 1);
  EXPECT_EQ(Built(4).size(), 2u);
  RunFor(3.0);
  EXPECT_TRUE(game->isCompleted);
}

}  // namespace
}  // namespace bw::game
