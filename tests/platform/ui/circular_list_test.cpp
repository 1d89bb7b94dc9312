// Circular list: entries at start, wrapping boxes and their new content, drag and snap.
#include "platform/ui/circular_list.h"
#include "ui_fixture.h"

namespace bw {
namespace {

// The menu script told when a level settles in the centre.
class CarouselMenu : public Component {
  BW_CLASS(CarouselMenu)
 public:
  int centred = 0;
  std::vector<char> steps;  // '+' a box took the next content, '-' the previous
  void Centred() { ++centred; }
  void Next() { steps.push_back('+'); }
  void Last() { steps.push_back('-'); }
};
void CarouselMenu::Describe(reflect::ClassBuilder<CarouselMenu>& c) {
  c.Handler("Centred", &CarouselMenu::Centred)
      .Handler("Next", &CarouselMenu::Next)
      .Handler("Last", &CarouselMenu::Last);
}
BW_REGISTER(CarouselMenu)

class Carousel : public test::WorldTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) test::MakeBox(world, "Box" + std::to_string(i), listObject, {0, 0});
    list.entryCount = 10;
    list.spacing = 100;
    list.showEntry = [this](ui::CircularListBox& b) {
      shown.push_back(b.GetObject().name() + "=" + std::to_string(b.entry));
    };
    Frames(1);  // start: arranges the ring
  }
  std::vector<int> Entries() const {
    std::vector<int> out;
    for (auto* b : list.Boxes()) out.push_back(b->entry);
    return out;
  }
  std::vector<float> Positions() const {
    std::vector<float> out;
    for (auto* b : list.Boxes())
      out.push_back(b->GetObject().GetComponent<ui::RectLayout>()->anchoredPosition.x);
    return out;
  }
  ui::UiSystem& ui = world.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(world, "Canvas");
  Object& listObject = test::MakeBox(world, "Levels", canvas, {0, 0}, {500, 100}, false);
  ui::CircularList& list = listObject.AddComponent<ui::CircularList>();
  std::vector<std::string> shown;
};

TEST_F(Carousel, CentreShowsTheFirstEntryAndItsNeighboursWrap) {
  EXPECT_EQ(Entries(), (std::vector<int>{8, 9, 0, 1, 2}));
  EXPECT_EQ(Positions(), (std::vector<float>{-200, -100, 0, 100, 200}));
  EXPECT_EQ(list.CenterEntry(), 0);
  auto boxes = list.Boxes();
  EXPECT_EQ(boxes[2]->next.Get(), boxes[3]);
  EXPECT_EQ(boxes[0]->previous.Get(), boxes[4]);  // a ring
  EXPECT_EQ(shown.size(), 5u);
}

TEST_F(Carousel, ABoxLeavingOneEndMovesToTheOtherAndAsksForItsContent) {
  shown.clear();
  list.Scroll(-60);  // forward: the first box leaves the low end
  EXPECT_EQ(Entries(), (std::vector<int>{9, 0, 1, 2, 3}));
  EXPECT_EQ(Positions(), (std::vector<float>{-160, -60, 40, 140, 240}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Box0=3"}));
  list.Scroll(160);  // back past the start: the last two boxes come round to the low end
  EXPECT_EQ(Entries(), (std::vector<int>{7, 8, 9, 0, 1}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Box0=3", "Box0=8", "Box4=7"}));
  EXPECT_EQ(list.Boxes()[0]->next.Get(), list.Boxes()[1]);
}

// A wrapped box tells which way the list stepped; the arrow handlers slide one box each way.
TEST_F(Carousel, WrappedBoxesSayTheDirectionAndArrowsSlideOneBox) {
  auto& menu = world.CreateObject("Menu").AddComponent<CarouselMenu>();
  for (auto* b : list.Boxes()) {
    b->onNextContent = {*HandlerBinding::Make(menu.GetObject(), "CarouselMenu", "Next")};
    b->onLastContent = {*HandlerBinding::Make(menu.GetObject(), "CarouselMenu", "Last")};
  }
  list.Scroll(-60);
  list.Scroll(160);
  EXPECT_EQ(menu.steps, (std::vector<char>{'+', '-', '-'}));
  list.Scroll(-100);  // back to the start
  menu.steps.clear();
  list.SlideForward();
  RunFor(0.5);
  EXPECT_EQ(list.CenterEntry(), 1);
  list.SlideBack();
  list.SlideBack();
  RunFor(0.5);
  EXPECT_EQ(list.CenterEntry(), 9);
  EXPECT_EQ(menu.steps, (std::vector<char>{'+', '-', '-'}));
}

TEST_F(Carousel, DraggingSlidesAndLettingGoSnapsTheNearestBoxToTheCentre) {
  auto& menu = world.CreateObject("Menu").AddComponent<CarouselMenu>();
  list.onCenterChanged = {*ui::HandlerBinding::Make(menu.GetObject(), "CarouselMenu", "Centred")};
  ui.PointerDown(0, {640, 360});
  ui.PointerMove(0, {630, 360});
  Frames(1);
  ui.PointerMove(0, {620, 360});  // the drag begins: the content follows from the press (-20)
  Frames(1);
  ui.PointerMove(0, {500, 360});  // -120 more
  Frames(1);
  EXPECT_EQ(Entries(), (std::vector<int>{9, 0, 1, 2, 3}));
  EXPECT_EQ(Positions(), (std::vector<float>{-240, -140, -40, 60, 160}));
  ui.PointerUp(0, {500, 360});
  RunFor(1.0);
  EXPECT_EQ(Positions(), (std::vector<float>{-200, -100, 0, 100, 200}));
  EXPECT_EQ(list.CenterEntry(), 1);
  EXPECT_FALSE(list.IsSliding());
  EXPECT_EQ(menu.centred, 1);
  list.SlideBy(-2);  // two back
  RunFor(1.0);
  EXPECT_EQ(list.CenterEntry(), 9);
  EXPECT_EQ(menu.centred, 2);
}

}  // namespace
}  // namespace bw
