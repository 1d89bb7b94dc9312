// The painting of level 7: its start, the switch from placing to painting, the colour buttons and
// the Done button, and that the paint stays in the level.
#include "building/ColorManagement.h"

#include "building/PaintButton.h"
#include "building/RoomEquipments.h"
#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

using render::Material;
using render::MeshRenderer;
using render::Texture;

class PaintingTest : public test::GameTest {
 protected:
  void SetUp() override {
    world.Service<ui::UiSystem>().SetScreenSize(1920, 1080);
    walls = &render::MaterialLibrary::Of(world).Define("Walls");
    for (const char* name : {"sand", "brick", "wood", "grass"})
      textures.push_back(render::TextureLibrary::Of(world).Find(name));
    // Another level's house shares the walls' material: it must never show level 7's paint.
    Object& other = world.CreateObject("Level8");
    other.SetActive(false);
    otherWall = &world.CreateObject("Wall", &other).AddComponent<MeshRenderer>();
    otherWall->SetSharedMaterial(walls);
  }

  /// Level 7: the house, the bar, the briefing, and a canvas with the colour panel (4 colour
  /// buttons), the placing panel and the hidden Done button.
  void BuildLevel() {
    Prefs().Level(7);
    root = &world.CreateObject("Level7");
    bar = &root->AddComponent<ProgressBar>();
    Object& house = world.CreateObject("House", root);
    for (const char* side : {"North", "South"}) {
      auto& r = world.CreateObject(side, &house).AddComponent<MeshRenderer>();
      r.SetSharedMaterial(walls);
    }
    world.CreateObject("Roof", &house)
        .AddComponent<MeshRenderer>()
        .SetSharedMaterial(&render::MaterialLibrary::Of(world).Define("Red"));
    controls = &world.CreateObject("AllControls", root);
    bar->allControls = controls;

    auto& mission = root->AddComponent<MissionAI>();
    Object& canvas = world.CreateObject("Canvas", root);
    canvas.AddComponent<ui::Canvas>();
    Object& briefing = Box("Mission", canvas, {0, 2000});
    mission.missionPanel = &briefing;
    mission.panelChild = &world.CreateObject("Child", &briefing);
    mission.txtStory = &world.CreateObject("Story", mission.panelChild.Get()).AddComponent<ui::Text>();

    Object& painting = world.CreateObject("Painting", &canvas);
    painting.SetActive(false);
    colors = &root->AddComponent<ColorManagement>();
    colors->controls = &painting;
    colors->allControls = controls;
    colors->mat = walls;
    for (Texture* t : textures) colors->texutes.emplace_back(t);
    colors->panleColor = &Box("ColorPanel", painting, {1500, 0}, {200, 60});
    colors->panlePlacin = &Box("PlacingPanel", painting, {0, 0}, {400, 300});
    for (int k = 0; k < 4; ++k) {
      Object& b = Box("Color" + std::to_string(k), *colors->panleColor, {-75.0f + 50.0f * k, 0}, {40, 40});
      auto& paint = b.AddComponent<PaintButton>();
      paint.no = k;
      colorButtons.push_back(&b);
      b.AddComponent<ui::Button>().onClick.push_back(*ui::HandlerBinding::Make(b, "PaintButton", "Painting"));
    }
    done = &Box("Done", painting, {0, -400}, {120, 60});
    done->AddComponent<ui::Button>().onClick.push_back(
        *ui::HandlerBinding::Make(*root, "ColorManagement", "Final"));
    done->SetActive(false);
    colors->btnDone = done;
    world.Service<ui::UiSystem>().Layout();  // as after a scene switch: local positions follow the layout
    Frames(1);
  }
  Object& Box(const std::string& name, Object& parent, glm::vec2 at, glm::vec2 size = {100, 100}) {
    Object& o = world.CreateObject(name, &parent);
    auto& l = o.AddComponent<ui::RectLayout>();
    l.anchoredPosition = at;
    l.sizeDelta = size;
    o.AddComponent<ui::Image>();
    return o;
  }
  std::vector<MeshRenderer*> Walls() const {
    std::vector<MeshRenderer*> out;
    for (const char* side : {"North", "South"})
      out.push_back(root->FindChild("House")->FindChild(side)->GetComponent<MeshRenderer>());
    return out;
  }
  bool Click(Object& o) {
    const bool ok = world.Service<ui::UiSystem>().Click(o);
    Frames(1);
    return ok;
  }

  Material* walls = nullptr;
  std::vector<Texture*> textures;
  MeshRenderer* otherWall = nullptr;
  Object *root = nullptr, *controls = nullptr, *done = nullptr;
  ProgressBar* bar = nullptr;
  ColorManagement* colors = nullptr;
  std::vector<Object*> colorButtons;
};

TEST_F(PaintingTest, StartShowsThePaintingPanelHidesTheControlsAndCopiesTheWallsMaterial) {
  BuildLevel();
  EXPECT_TRUE(colors->controls->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  ASSERT_EQ(colors->Surfaces().size(), 2u);  // the two walls, not the roof, not level 8
  for (MeshRenderer* w : Walls()) {
    EXPECT_TRUE(w->HasOwnMaterial());
    EXPECT_NE(w->sharedMaterial(), walls);
  }
  EXPECT_EQ(otherWall->sharedMaterial(), walls);
}

TEST_F(PaintingTest, ColourButtonsPaintTheLevelsWallsWithTheLastChoice) {
  struct Case {
    const char* name;
    std::vector<int> clicks;  // colour buttons, in order; -1, 4, 7: direct calls out of range
    int shown;                // texture index the walls end with; -1: still unpainted
    int ignored;              // calls refused with a log line
  };
  const Case cases[] = {
      {"one", {2}, 2, 0},
      {"threeInARowLastWins", {0, 3, 1}, 1, 0},
      {"sameTwice", {3, 3}, 3, 0},
      {"outOfRangeIsIgnored", {-1, 4}, -1, 2},
      {"outOfRangeKeepsThePreviousChoice", {1, 7}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildLevel();
    colors->Done();
    RunFor(2.1);  // the colour panel has slid in
    logs.Clear();
    for (int k : c.clicks) {
      if (k >= 0 && k < 4)
        EXPECT_TRUE(Click(*colorButtons[k]));
      else
        colors->Painting(k);
    }
    for (MeshRenderer* w : Walls())
      EXPECT_EQ(w->sharedMaterial()->mainTexture.Get(), c.shown >= 0 ? textures[c.shown] : nullptr);
    EXPECT_EQ(logs.Count("ignored: 4 textures are configured"), c.ignored);
    // The shared material, and the other level using it, never see the paint.
    EXPECT_EQ(walls->mainTexture.Get(), nullptr);
    EXPECT_EQ(otherWall->sharedMaterial()->mainTexture.Get(), nullptr);

    // Leaving and replaying the level: the new walls start unpainted.
    world.Destroy(root);
    Frames(1);
    colorButtons.clear();
  }
}

TEST_F(PaintingTest, DoneEveryFrameSlidesThePanelsOnceAndBriefsOnce) {
  BuildLevel();
  Object& colorPanel = *colors->panleColor;
  Object& placingPanel = *colors->panlePlacin;
  ASSERT_FLOAT_EQ(colorPanel.localPosition().x, 1500.0f);
  for (int f = 0; f < 150; ++f) {
    colors->Done();
    Frames(1);
    if (f == 60) {  // half way through the 2-second slide
      EXPECT_GT(colorPanel.localPosition().x, ColorManagement::kColorPanelX);
      EXPECT_LT(colorPanel.localPosition().x, 1500.0f);
    }
  }
  EXPECT_FLOAT_EQ(colorPanel.localPosition().x, 849.0f);
  EXPECT_FLOAT_EQ(placingPanel.localPosition().x, -1097.0f);
  EXPECT_TRUE(done->activeSelf());
  EXPECT_EQ(logs.Count("Briefing: Paint your beach house"), 1);
  EXPECT_EQ(colors->GetObject().GetComponent<MissionAI>()->txtStory->text, "Paint your beach house");
}

TEST_F(PaintingTest, DoneButtonPressedTwiceCountsOneItem) {
  BuildLevel();
  colors->Done();
  RunFor(2.1);
  ASSERT_TRUE(Click(*done));
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_FALSE(done->activeSelf());
  EXPECT_FALSE(Click(*done));  // hidden: the second press reaches nothing
  EXPECT_EQ(bar->currCount, 1);
}

TEST_F(PaintingTest, RoomEquipmentsShowsItsPanelAtStart) {
  Object& panel = world.CreateObject("Panel");
  panel.SetActive(false);
  world.CreateObject("Room").AddComponent<RoomEquipments>().controls = &panel;
  Frames(1);
  EXPECT_TRUE(panel.activeSelf());
}

}  // namespace
}  // namespace bw::game
