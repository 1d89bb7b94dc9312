// UI tweens: fill, group fade (hiding stops taps), anchored position, a destroyed target.
#include "platform/ui/ui_tweens.h"
#include "ui_fixture.h"

namespace bw {
namespace {

class UiTweens : public test::WorldTest {
 protected:
  void SetUp() override { Frames(1); }  // past frame 0 (delta 0)
  ui::UiSystem& ui = world.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(world, "Canvas");
};

TEST_F(UiTweens, FillFadeAndAnchoredPositionReachTheirEnds) {
  Object& bar = test::MakeBox(world, "Bar", canvas, {0, 0});
  auto& img = *bar.GetComponent<ui::Image>();
  img.SetFillAmount(0);
  ui::DOFillAmount(img, 2.0f, 1.0f).SetEase(tween::Ease::Linear);  // the end clamps at 1
  Object& panel = test::MakeBox(world, "Panel", canvas, {0, 0}, {400, 400});
  auto& group = panel.AddComponent<ui::CanvasGroup>();
  ui::DOFade(group, 0.0f, 0.5f);
  auto& layout = *panel.GetComponent<ui::RectLayout>();
  ui::DOAnchorPosY(layout, 1601.0f, 0.5f).SetEase(tween::Ease::Linear);
  Frames(15);
  EXPECT_NEAR(img.fillAmount(), 0.5f, 1e-4f);
  EXPECT_NEAR(panel.localPosition().y, 800.5f, 1e-2f);  // the local position follows each write
  Frames(15);
  EXPECT_FLOAT_EQ(img.fillAmount(), 1.0f);
  EXPECT_FLOAT_EQ(group.alpha, 0.0f);
  EXPECT_FLOAT_EQ(layout.AnchoredPosition().y, 1601.0f);
  // Faded out: the panel no longer takes taps meant for what is under it.
  ui::DOAnchorPos(layout, {0, 0}, 0.0f);
  Frames(1);
  EXPECT_EQ(ui.RaycastAll({640, 360}).front()->name(), "Bar");
}

TEST_F(UiTweens, ADestroyedTargetEndsItsTweenWithoutAWrite) {
  Object& box = test::MakeBox(world, "Box", canvas, {0, 0});
  auto& img = *box.GetComponent<ui::Image>();
  bool killed = false;
  ui::DOFade(static_cast<ui::Graphic&>(img), 0.0f, 1.0f).OnKill([&] { killed = true; });
  world.Destroy(&box);
  Frames(3);
  EXPECT_TRUE(killed);
}

}  // namespace
}  // namespace bw
