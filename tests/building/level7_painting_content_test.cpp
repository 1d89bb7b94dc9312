// Level 7 as shipped: the house's walls draw with the level's own material from the materials
// file, the colour buttons paint exactly those walls, and neither the shared material nor a
// replay of the level keeps the paint.
#include <filesystem>
#include <set>

#include "building/ColorManagement.h"
#include "building/Draggable.h"
#include "building/DropZone.h"
#include "building/PaintButton.h"
#include "flow/ProgressBar.h"
#include "platform/render/render.h"
#include "platform/scenes/scenes.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class Level7Content : public test::GameTest {
 protected:
  void Play() {
    auto& scenes = world.Service<scenes::SceneService>();
    scenes.LoadScene("GamePlay");
    Frames(2);
    ASSERT_TRUE(scenes.LastErrors().empty());
    level = world.Find("Level7");
    ASSERT_NE(level, nullptr);
    painting = level->GetComponent<ColorManagement>();
    ASSERT_NE(painting, nullptr);
  }
  /// The level's renderers drawing a copy of the shared wall material.
  std::vector<render::MeshRenderer*> PaintedWalls() const {
    std::vector<render::MeshRenderer*> out;
    for (render::MeshRenderer* r : level->GetComponentsInChildren<render::MeshRenderer>(true))
      if (r->HasOwnMaterial() && r->sharedMaterial()->name == "Level7Walls (Instance)") out.push_back(r);
    return out;
  }

  Object* level = nullptr;
  ColorManagement* painting = nullptr;
};

TEST_F(Level7Content, ColourButtonsPaintOnlyTheLevelsOwnWallCopies) {
  const std::filesystem::path content = std::filesystem::path(BW_SOURCE_DIR) / "content";
  {
    // A problem in the materials file is only logged where the game reads it; here it fails.
    World scratch;
    render::TextureLibrary::Of(scratch).SetTextureDir(content / "textures");
    EXPECT_EQ(render::MaterialLibrary::Of(scratch).LoadFile(content / "textures" / "materials.json"),
              std::vector<std::string>{});
  }
  Prefs().Level(7);
  ASSERT_TRUE(world.Service<scenes::SceneService>().LoadContent(content));
  Play();
  render::Material* shared = render::MaterialLibrary::Of(world).Find("Level7Walls");
  ASSERT_NE(shared, nullptr);  // defined by content/textures/materials.json
  ASSERT_NE(shared->mainTexture.Get(), nullptr);
  const std::string unpainted = shared->mainTexture->name;

  const auto walls = PaintedWalls();
  EXPECT_GE(walls.size(), 6u);
  EXPECT_EQ(painting->Surfaces(), walls);  // every wall of the house, nothing else
  EXPECT_EQ(painting->mat.Get(), shared);
  EXPECT_EQ(level->GetComponent<ProgressBar>()->totalObjects, 7);

  const auto buttons = level->GetComponentsInChildren<PaintButton>(true);
  ASSERT_EQ(buttons.size(), painting->texutes.size());
  for (size_t k = 0; k < buttons.size(); ++k) {
    SCOPED_TRACE(buttons[k]->GetObject().Path());
    EXPECT_EQ(buttons[k]->no, static_cast<int>(k));  // button order is texture order
    render::Texture* paint = painting->texutes[k].Get();
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->source, render::Texture::Source::File);
    buttons[k]->Painting();
    for (render::MeshRenderer* w : walls) EXPECT_EQ(w->sharedMaterial()->mainTexture.Get(), paint);
    EXPECT_EQ(shared->mainTexture->name, unpainted);
  }

  const size_t wallCount = walls.size();
  Play();  // Replay builds the level again from its files
  ASSERT_EQ(PaintedWalls().size(), wallCount);
  for (render::MeshRenderer* w : PaintedWalls()) EXPECT_EQ(w->sharedMaterial()->mainTexture->name, unpainted);
}

// The fittings: five zones on the plan, each taking its own picture (names unique) and showing
// its own hidden fitting of this level; with the fill's item and Done they make the bar's seven.
TEST_F(Level7Content, EveryZoneTakesItsOwnPictureAndShowsItsOwnFitting) {
  Prefs().Level(7);
  ASSERT_TRUE(
      world.Service<scenes::SceneService>().LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
  Play();
  const auto zones = level->GetComponentsInChildren<DropZone>(true);
  const auto pictures = level->GetComponentsInChildren<Draggable>(true);
  ASSERT_EQ(zones.size(), 5u);
  ASSERT_EQ(pictures.size(), 5u);
  std::set<std::string> names, fittings;
  for (DropZone* zone : zones) {
    SCOPED_TRACE(zone->GetObject().Path());
    ASSERT_NE(zone->dragObj.Get(), nullptr);
    EXPECT_NE(zone->dragObj->GetComponent<Draggable>(), nullptr);
    EXPECT_TRUE(names.insert(zone->dragObj->name()).second);
    ASSERT_NE(zone->activeObject.Get(), nullptr);
    EXPECT_FALSE(zone->activeObject->activeSelf());
    EXPECT_TRUE(zone->activeObject->IsChildOf(*level));
    EXPECT_TRUE(fittings.insert(zone->activeObject->name()).second);
  }
  for (Draggable* picture : pictures) EXPECT_EQ(picture->Sprite.front().Get(), &picture->GetObject());
  EXPECT_EQ(level->GetComponent<ProgressBar>()->totalObjects, 7);
}

}  // namespace
}  // namespace bw::game
