// Rect layout: anchors, pivot, size delta and local position against the screen size.
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "ui_fixture.h"

namespace bw {
namespace {

struct RectCase {
  const char* name;
  glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  glm::vec4 at720, at1080;  // screen rect at 1280 x 720, then at 1920 x 1080
};

const RectCase kRectCases[] = {
    {"centred",
     {.5f, .5f},
     {.5f, .5f},
     {.5f, .5f},
     {0, 0},
     {100, 100},
     {590, 310, 100, 100},
     {910, 490, 100, 100}},
    {"topRightCorner",
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {200, 50},
     {1070, 660, 200, 50},
     {1710, 1020, 200, 50}},
    {"stretchedWithMargins",
     {0, 0},
     {1, 1},
     {.5f, .5f},
     {0, 0},
     {-40, -20},
     {20, 10, 1240, 700},
     {20, 10, 1880, 1060}},
    {"bottomBar", {0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 80}, {0, 30, 1280, 80}, {0, 30, 1920, 80}},
    {"leftMiddle", {0, .5f}, {0, .5f}, {0, .5f}, {15, 0}, {60, 60}, {15, 330, 60, 60}, {15, 510, 60, 60}},
};

void Apply(ui::RectLayout& l, const RectCase& c) {
  l.anchorMin = c.anchorMin;
  l.anchorMax = c.anchorMax;
  l.pivot = c.pivot;
  l.anchoredPosition = c.anchoredPosition;
  l.sizeDelta = c.sizeDelta;
}

void ExpectRect(glm::vec4 got, glm::vec4 want, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " [" << i << "]";
}

TEST(RectLayout, AnchorsPivotAndSizeDeltaGiveTheScreenRectAtEachScreenSize) {
  for (const RectCase& c : kRectCases) {
    World w;
    auto& ui = w.Service<ui::UiSystem>();
    Object& canvas = test::MakeCanvas(w, "Canvas");
    Object& e = test::MakeBox(w, "E", canvas, {0, 0});
    Apply(*e.GetComponent<ui::RectLayout>(), c);
    ExpectRect(ui.ScreenRect(e), c.at720, std::string(c.name) + " at 720");
    // The object's world position is its pivot in screen pixels.
    const glm::vec4 r = c.at720;
    EXPECT_NEAR(e.position().x, r.x + c.pivot.x * r.z, 1e-3f) << c.name;
    EXPECT_NEAR(e.position().y, r.y + c.pivot.y * r.w, 1e-3f) << c.name;
    ui.SetScreenSize(1920, 1080);  // the same element follows its anchors
    ExpectRect(ui.ScreenRect(e), c.at1080, std::string(c.name) + " at 1080");
  }
}

TEST(RectLayout, NestedScaledAndScreenScaledCanvases) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(w, "Canvas");
  Object& panel = test::MakeBox(w, "Panel", canvas, {100, 0}, {400, 200});
  Object& corner = test::MakeBox(w, "Corner", panel, {10, -10}, {50, 50});
  auto& cl = *corner.GetComponent<ui::RectLayout>();
  cl.anchorMin = cl.anchorMax = cl.pivot = {0, 1};  // the panel's top-left
  Object& big = test::MakeBox(w, "Big", canvas, {0, 0});
  big.SetLocalScale({2, 2, 1});  // scales about the pivot

  Object& scaled = test::MakeCanvas(w, "Scaled");
  auto& sc = *scaled.GetComponent<ui::Canvas>();
  sc.scaleWithScreenSize = true;
  sc.referenceResolution = {1920, 1080};
  sc.matchWidthOrHeight = 0.5f;
  Object& card = test::MakeBox(w, "Card", scaled, {300, 0}, {300, 150});

  ExpectRect(ui.ScreenRect(corner), {550, 400, 50, 50}, "corner at 720");
  ExpectRect(ui.ScreenRect(big), {540, 260, 200, 200}, "big");
  ExpectRect(ui.ScreenRect(card), {740, 310, 200, 100}, "card at 720 (scale 2/3)");
  EXPECT_NEAR(ui.ScaleFactor(card), 2.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(cl.Size().x, 50.0f, 1e-6f);
  ui.SetScreenSize(1920, 1080);
  ExpectRect(ui.ScreenRect(corner), {870, 580, 50, 50}, "corner at 1080");
  ExpectRect(ui.ScreenRect(card), {1110, 465, 300, 150}, "card at 1080 (scale 1)");
  EXPECT_EQ(ui.ScreenRect(w.CreateObject("Loose")), glm::vec4(0.0f));  // under no canvas
}

// Expand keeps the whole reference rectangle on screen at any aspect; the blend does not.
TEST(RectLayout, ScreenMatchModesAtOtherAspects) {
  const struct {
    ui::ScreenMatchMode mode;
    glm::vec2 screen;
    float scale;
  } cases[] = {
      {ui::ScreenMatchMode::Expand, {1280, 720}, 2.0f / 3.0f},
      {ui::ScreenMatchMode::Expand, {1024, 768}, 1024.0f / 1920.0f},  // 4:3: the width decides
      {ui::ScreenMatchMode::Expand, {800, 600}, 800.0f / 1920.0f},
      {ui::ScreenMatchMode::Expand, {2560, 1080}, 1.0f},  // 21:9: the height decides
      {ui::ScreenMatchMode::Shrink, {1024, 768}, 768.0f / 1080.0f},
      {ui::ScreenMatchMode::MatchWidthOrHeight, {1024, 768}, 0.61588f},
  };
  for (const auto& c : cases) {
    World w;
    auto& ui = w.Service<ui::UiSystem>();
    Object& canvas = test::MakeCanvas(w, "Canvas");
    auto& cv = *canvas.GetComponent<ui::Canvas>();
    cv.scaleWithScreenSize = true;
    cv.matchWidthOrHeight = 0.5f;
    cv.screenMatchMode = c.mode;
    // The reference rectangle itself, centred.
    Object& ref = test::MakeBox(w, "Reference", canvas, {0, 0}, {1920, 1080});
    ui.SetScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    EXPECT_NEAR(ui.ScaleFactor(ref), c.scale, 1e-4f) << static_cast<int>(c.mode) << " at " << c.screen.x;
    if (c.mode == ui::ScreenMatchMode::Expand) {
      const glm::vec4 r = ui.ScreenRect(ref);
      EXPECT_GE(r.x, -0.01f);
      EXPECT_GE(r.y, -0.01f);
      EXPECT_LE(r.x + r.z, c.screen.x + 0.01f);
      EXPECT_LE(r.y + r.w, c.screen.y + 0.01f);
    }
  }
}

// The player's UI scale makes expanding canvases smaller, never larger than the fit.
TEST(RectLayout, TheUiScaleSettingShrinksExpandingCanvases) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(w, "Canvas");
  auto& cv = *canvas.GetComponent<ui::Canvas>();
  cv.scaleWithScreenSize = true;
  cv.screenMatchMode = ui::ScreenMatchMode::Expand;
  Object& box = test::MakeBox(w, "Box", canvas, {0, 0}, {100, 100});
  ui.SetScreenSize(1920, 1080);
  EXPECT_FLOAT_EQ(ui.ScaleFactor(box), 1.0f);
  settings::Current().Set(settings::kUiScale, 0.8);
  EXPECT_FLOAT_EQ(ui.ScaleFactor(box), 0.8f);
  cv.screenMatchMode = ui::ScreenMatchMode::MatchWidthOrHeight;
  EXPECT_FLOAT_EQ(ui.ScaleFactor(box), 1.0f) << "only expanding canvases follow it";
  settings::UseMemory();
}

TEST(RectLayout, LocalPositionWritesAreTakenOverAndAnchoredWritesMoveAtOnce) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(w, "Canvas");
  Object& panel = test::MakeBox(w, "Panel", canvas, {0, 0}, {0, 0});
  auto& pl = *panel.GetComponent<ui::RectLayout>();
  pl.anchorMin = {0, 0};
  pl.anchorMax = {1, 1};
  Object& child = test::MakeBox(w, "Child", panel, {0, 0}, {200, 100});
  auto& l = *child.GetComponent<ui::RectLayout>();
  l.anchorMin = l.anchorMax = {1, 0};  // bottom-right of the panel: reference (640, -360)
  ui.Layout();
  EXPECT_EQ(child.localPosition(), glm::vec3(640, -360, 0));

  // A slide tween writes the local position (hidden at y 1601): the layout takes it over.
  child.SetLocalPosition({640, 1601, 0});
  EXPECT_EQ(l.AnchoredPosition(), glm::vec2(0, 1961));
  ExpectRect(ui.ScreenRect(child), {1180, 1911, 200, 100}, "slid out");
  // The anchored position now holds it against its anchor when the screen changes.
  ui.SetScreenSize(1920, 1080);
  ui.Layout();
  EXPECT_EQ(child.localPosition(), glm::vec3(960, -540 + 1961, 0));

  l.SetAnchoredPosition({-100, 50});
  EXPECT_EQ(child.localPosition(), glm::vec3(860, -490, 0));  // at once, before any layout
  l.anchoredPosition = {0, 0};                                // a plain field write waits for the layout
  ui.Layout();
  EXPECT_EQ(child.localPosition(), glm::vec3(960, -540, 0));
}

TEST(RectLayout, RootCanvasSitsAtTheScreenCentreScaled) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(w, "Canvas");
  canvas.GetComponent<ui::Canvas>()->scaleFactor = 2.0f;
  Object& e = test::MakeBox(w, "E", canvas, {10, 0}, {10, 10});
  ExpectRect(ui.ScreenRect(canvas), {0, 0, 1280, 720}, "canvas");
  EXPECT_EQ(canvas.position(), glm::vec3(640, 360, 0));
  EXPECT_EQ(canvas.localScale(), glm::vec3(2.0f));
  ExpectRect(ui.ScreenRect(e), {650, 350, 20, 20}, "element at scale 2");
  EXPECT_NEAR(e.position().x, 660.0f, 1e-4f);
}

// The layout keeps the list of canvases between frames; every change of the tree must show at
// the next layout: canvases made, added, moved, re-ordered and removed after a layout.
TEST(RectLayout, CanvasesFollowTheTreeAsItChangesBetweenLayouts) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& first = test::MakeCanvas(w, "First");
  Object& inFirst = test::MakeBox(w, "InFirst", first, {0, 0});
  Object& holder = w.CreateObject("Holder");
  Object& deep = w.CreateObject("Deep", &w.CreateObject("Middle", &holder));
  Object& inDeep = test::MakeBox(w, "InDeep", deep, {10, 0}, {10, 10});
  ExpectRect(ui.ScreenRect(inFirst), {590, 310, 100, 100}, "first canvas");
  EXPECT_EQ(ui.ScreenRect(inDeep), glm::vec4(0.0f)) << "under no canvas yet";

  deep.AddComponent<ui::Canvas>().scaleFactor = 2.0f;  // a canvas deep under a plain root
  ExpectRect(ui.ScreenRect(inDeep), {650, 350, 20, 20}, "canvas added below a root");

  deep.SetParent(&first, false);  // now nested: it takes the first canvas's scale
  EXPECT_NEAR(ui.ScaleFactor(inDeep), 1.0f, 1e-6f);
  deep.SetParent(nullptr, false);  // a root canvas again
  EXPECT_NEAR(ui.ScaleFactor(inDeep), 2.0f, 1e-6f);

  // Two root canvases of one sorting order draw in scene order.
  auto names = [&] {
    std::string order;
    for (const ui::DrawItem& d : ui.BuildDrawList()) order += d.object->name() + " ";
    return order;
  };
  EXPECT_EQ(names(), "InFirst InDeep ");
  deep.SetSiblingIndex(0);
  EXPECT_EQ(names(), "InDeep InFirst ");
  Object& made = test::MakeCanvas(w, "Made");
  test::MakeBox(w, "InMade", made, {0, 0});
  EXPECT_EQ(names(), "InDeep InFirst InMade ");

  w.Destroy(first.GetComponent<ui::Canvas>());
  w.Destroy(&made);
  w.Step(test::kFrame);
  EXPECT_EQ(ui.ScreenRect(inFirst), glm::vec4(0.0f)) << "its canvas removed";
  EXPECT_EQ(names(), "InDeep ");
}

}  // namespace
}  // namespace bw
