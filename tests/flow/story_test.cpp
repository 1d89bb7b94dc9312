// The story around the building work: level 1's opening conversation, the end credits of the
// last level and the hint chain, with their timings in game time and their faults mended.
#include <gtest/gtest.h>

#include "flow/Credits.h"
#include "flow/HandlingFirstLevel.h"
#include "flow/Tutorial.h"
#include "platform/os/outcome.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

// Builds a clip with just a name and a length. The length matters where a test checks when a fade
// ends.
anim::AnimationClip Clip(const char* name, float length = 1.0f) {
  anim::AnimationClip c;
  c.name = name;
  c.length = length;
  return c;
}

// ---- the opening conversation ------------------------------------------------------------

class Conversation : public test::LevelFrameTest {
 protected:
  void SetUp() override {
    Prefs()._level = 1;
    Object& root = BuildFrame();
    // Creates an object under the level root in a chosen state. The site starts hidden and the
    // controls visible, the reverse of what the script must make of them during and after the
    // talk.
    auto make = [&](const char* name, bool active) {
      Object& o = world.CreateObject(name, &root);
      o.SetActive(active);
      return &o;
    };
    figures = make("Conversation", true);
    site = make("WorkingObjects", false);
    controls = make("AllControls", true);
    panel = make("conversationalPanel", false);
    // The links can be filled in after the component is added, because the script starts in the
    // first frame. The missing-link test relies on this too, clearing two of them before any frame
    // runs.
    talk = &root.AddComponent<HandlingFirstLevel>();
    // Each pair joins the address of a link field with an object name, so one loop builds both
    // figures and stores each player in its own field.
    for (auto [field, name] :
         {std::pair{&talk->ownerAnim, "Owner"}, std::pair{&talk->builderAnim, "Builder"}}) {
      auto& a = world.CreateObject(name, figures).AddComponent<anim::Animation>();
      a.AddClip(Clip("talking"));
      a.AddClip(Clip("idle"));
      *field = &a;
    }
    // Each text on its speech bubble, as the level lays them out.
    ownerText =
        &world.CreateObject("OwnerText", &world.CreateObject("OwnerSpeech", panel)).AddComponent<ui::Text>();
    builderText = &world.CreateObject("BuilderText", &world.CreateObject("BuilderSpeech", panel))
                       .AddComponent<ui::Text>();
    // Text left over from the level must be cleared by the script, so this must no longer be there
    // after the first frame.
    ownerText->text = "placeholder";
    talk->caonversationObjects = figures;
    talk->workingObjects = site;
    talk->allControls = controls;
    talk->conversationalPanel = panel;
    talk->ownerText = ownerText;
    talk->builderText = builderText;
  }
  // Runs until game time `t` (from the first frame, in which the script starts).
  void Until(double t) {
    while (world.timeDouble() < t - 1e-9) Frames(1);
  }
  Object *figures, *site, *controls, *panel;
  HandlingFirstLevel* talk;
  ui::Text *ownerText, *builderText;
};

TEST_F(Conversation, RunsItsLinesOnTimeAndBringsTheControlsAt19AndAHalfSeconds) {
  struct Line {
    double at;
    const char *owner, *builder, *ownerClip, *builderClip;
  };
  // Each row is the full state expected at its time, with an empty clip name for a figure that
  // plays nothing. From 3 s on just one side speaks: at 4 s the owner's line is emptied and he
  // idles while the builder talks.
  const Line lines[] = {
      {0.5, "", "", "", ""},
      {3.0, "Hi builder", "", "talking", ""},
      {4.0, "", "Hello sir. What you want to construct??", "idle", "talking"},
      {8.0, "We want to spend our summer in beech. Can you construct house on beach for my family", "",
       "talking", "idle"},
      {15.0, "", "Ok sir I build house on beach.", "idle", "talking"},
  };
  Frames(1);
  EXPECT_FALSE(controls->activeSelf()) << "the controls go at once";
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(ownerText->text, "");
  for (const Line& l : lines) {
    Until(l.at);
    EXPECT_EQ(ownerText->text, l.owner) << "at " << l.at;
    EXPECT_EQ(builderText->text, l.builder) << "at " << l.at;
    // A bubble is visible exactly while its text is not empty. The test looks at the first
    // character of the expected line.
    EXPECT_EQ(ownerText->GetObject().parent()->activeSelf(), *l.owner != '\0')
        << "owner's bubble at " << l.at;
    EXPECT_EQ(builderText->GetObject().parent()->activeSelf(), *l.builder != '\0')
        << "builder's bubble at " << l.at;
    EXPECT_EQ(talk->ownerAnim->playingClip(), l.ownerClip) << "at " << l.at;
    EXPECT_EQ(talk->builderAnim->playingClip(), l.builderClip) << "at " << l.at;
    EXPECT_FALSE(controls->activeSelf()) << "hidden the whole conversation, at " << l.at;
  }
  Until(18.0);
  EXPECT_TRUE(fade->activeSelf()) << "the blink at 18 s";
  // Checking one frame before 19.5 s and again at 19.5 s pins the switch to a single frame.
  Until(19.5 - 1.0 / 60);
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(site->activeSelf());
  Until(19.5);
  EXPECT_TRUE(controls->activeSelf()) << "the controls and the site appear together at 19.5 s";
  EXPECT_TRUE(site->activeSelf());
  EXPECT_FALSE(figures->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(fade->activeSelf()) << "behind the 4-second fade";
}

TEST_F(Conversation, MissingLinksAreLoggedAndTheRestStillRuns) {
  talk->ownerAnim = nullptr;
  talk->builderText = nullptr;
  // Runs past 19.5 s, so the end of the conversation must be reached even with two links missing.
  RunFor(20.0);
  EXPECT_TRUE(logs.Contains("ownerAnim is not set"));
  EXPECT_TRUE(logs.Contains("builderText is not set"));
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_TRUE(site->activeSelf());
}

// ---- the credits ---------------------------------------------------------------------------

class CreditsRoll : public test::LevelFrameTest {
 protected:
  // A credits object with its children in order: block (with the text), fade, final screen.
  void Build(int children = 3, bool textInBlock = true) {
    Prefs()._level = 10;
    // Reaching the final screen sets the process-wide outcome, so one left from an earlier test
    // would spoil the check that it is still empty just before 15 s.
    os::ClearOutcome();
    BuildFrame();
    // The level's own fade gets a working clip as well, so the check that it stays inactive means
    // the credits really used their overlay.
    game->fadAnimation = &fade->AddComponent<anim::Animation>();
    game->fadAnimation->AddClip(Clip("FadInFadOut", 4.0f));
    holder = &world.CreateObject("QuilloCredits");
    // Kept inactive while it is put together, so the script does not start before the children and
    // fields are in place.
    holder->SetActive(false);
    // The credits find their parts by child position, so the parts are created in order and a
    // smaller count leaves out the later ones. With 2 there is a block and a fade but no final
    // screen.
    if (children > 0) {
      block = &world.CreateObject("CreditsBlock", holder);
      block->SetActive(false);
      if (textInBlock) text = &world.CreateObject("Scroll", block);
    }
    if (children > 1) {
      overlay = &world.CreateObject("Fade", holder);
      overlay->SetActive(false);
      // At 5 seconds long, the fade begun at 0.5 s ends at 5.5 s and the one begun at 13 s ends at
      // 18 s.
      overlay->AddComponent<anim::Animation>().AddClip(Clip("FadInOutScreen", 5.0f));
    }
    if (children > 2) {
      finalScreen = &world.CreateObject("Final", holder);
      finalScreen->SetActive(false);
    }
    credits = &holder->AddComponent<Credits>();
    credits->developer = "A. Dev";
    // The label lives outside the holder, where it does not shift the child positions.
    credits->develperName = &world.CreateObject("DevLabel").AddComponent<ui::Text>();
    Frames(1);
    holder->SetActive(true);  // as the bar does at 100 %
    Frames(1);                // the script starts in the next frame
    // Zero point for the times in these tests, taken after the frame in which the script starts.
    started = world.timeDouble();
  }
  // Runs frames until t seconds after the start of the roll. The small tolerance keeps rounding in
  // the summed frame times from costing an extra frame.
  void Until(double t) {
    while (world.timeDouble() < started + t - 1e-9) Frames(1);
  }
  ~CreditsRoll() override { os::ClearOutcome(); }
  Object *holder = nullptr, *block = nullptr, *text = nullptr, *overlay = nullptr, *finalScreen = nullptr;
  Credits* credits = nullptr;
  double started = 0;
};

TEST_F(CreditsRoll, FadeScrollFadeAndTheFinalScreenAtFifteenSeconds) {
  Build();
  Frames(1);
  EXPECT_EQ(credits->develperName->text, "A. Dev");
  Until(0.5);
  EXPECT_TRUE(overlay->activeSelf()) << "first fade at 0.5 s";
  EXPECT_TRUE(overlay->GetComponent<anim::Animation>()->IsPlaying("FadInOutScreen"));
  EXPECT_FALSE(fade->activeSelf()) << "the credits' own fade, not the level's";
  Until(3.0);
  EXPECT_TRUE(block->activeSelf()) << "the scroll starts at 3 s";
  Until(8.0);
  // The scroll covers 972 units between 3 s and 13 s, so 8 s is 5/10 of the way, at 486. The
  // tolerance is the travel of one frame, 972 / 60 / 10 = 1.62, plus 1.
  EXPECT_NEAR(text->localPosition().y, 972.0f * 0.5f, 972.0f / 60 / 10 + 1) << "linear: halfway at 8 s";
  EXPECT_FALSE(overlay->activeSelf()) << "the first fade ended at 5.5 s";
  // One frame past the mark, so that the scroll's end value and the second fade have both taken
  // effect.
  Until(13.0 + 1.0 / 60);
  EXPECT_NEAR(text->localPosition().y, 972.0f, 1e-3);
  EXPECT_TRUE(overlay->activeSelf()) << "second fade at 13 s";
  // The first fade left the overlay enlarged. Without a return to scale 1, the second would begin
  // at the size where the first one ended.
  EXPECT_NEAR(overlay->localScale().x, 1.0f, 0.01f) << "the second fade grows again from the overlay's scale";
  Until(15.0 - 1.0 / 60);
  EXPECT_FALSE(finalScreen->activeSelf());
  EXPECT_FALSE(os::Outcome().has_value());
  Until(15.0 + 1.0 / 60);
  EXPECT_TRUE(finalScreen->activeSelf());
  EXPECT_FALSE(block->activeSelf());
  EXPECT_FALSE(text->activeSelf());
  EXPECT_EQ(os::Outcome().value_or(""), "complete");
  Until(17.9);
  // By now 4.9 of the 5 seconds have passed, so the scale is close to 2 but need not have reached
  // it.
  EXPECT_NEAR(overlay->localScale().x, 2.0f, 0.1f) << "scale 2 over 5 s, from 13 s";
  Until(18.1);
  EXPECT_FALSE(overlay->activeSelf());
  RunFor(30.0);
  EXPECT_TRUE(finalScreen->activeSelf()) << "the final screen stays";
  EXPECT_FALSE(game->isCompleted) << "no level-complete panel";
}

TEST_F(CreditsRoll, MissingChildrenAreLoggedOnceAndSkipped) {
  struct Case {
    int children;
    bool textInBlock;
    const char* told;
  };
  for (const Case c : {Case{0, false, "child 0 (the credits block) is missing"},
                       Case{1, false, "has no child: its first child is the scrolling text"},
                       Case{2, true, "child 2 (the final screen) is missing"}}) {
    // The cases share one log, and each must find its own single line.
    logs.Clear();
    Build(c.children, c.textInBlock);
    RunFor(20.0);
    EXPECT_EQ(logs.Count("what is missing is skipped"), 1) << c.children << " children: one line at start";
    EXPECT_TRUE(logs.Contains(c.told)) << c.children;
    EXPECT_TRUE(logs.Contains("Credits: final screen")) << "the roll still ends";
    world.Destroy(holder);
    Frames(1);
  }
}

// Needs no running game: the check looks only at an object and its children, so content can be
// tested without playing the credits.
TEST(CreditsContent, TheChildOrderIsChecked) {
  World world;
  Object& ok = world.CreateObject("Credits");
  world.CreateObject("Scroll", &world.CreateObject("Block", &ok));
  world.CreateObject("Fade", &ok).AddComponent<anim::Animation>().AddClip(Clip("FadInOutScreen"));
  world.CreateObject("Final", &ok);
  EXPECT_TRUE(Credits::ChildProblems(ok).empty());

  // The final screen sits where the block belongs, the fade carries the wrong clip, and there is
  // no third child. That makes three problems, with the missing child reported first.
  Object& swapped = world.CreateObject("Swapped");
  world.CreateObject("Final", &swapped);
  world.CreateObject("Fade", &swapped).AddComponent<anim::Animation>().AddClip(Clip("FadInFadOut"));
  const auto problems = Credits::ChildProblems(swapped);
  // Ends the test on a wrong count, before the entries are indexed.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("child 2 (the final screen) is missing"), std::string::npos);
  EXPECT_NE(problems[1].find("'Final' (child 0) has no child"), std::string::npos);
  EXPECT_NE(problems[2].find("no animation player with the clip \"FadInOutScreen\""), std::string::npos);
}

// ---- the hint chain ----------------------------------------------------------------------------

class HintChain : public test::GameTest {
 protected:
  // Hint k is both entry k of the tutorial and entry k of the local list, so the index found by
  // Shown is the step number. The list is cleared because one test builds several times.
  void Build(int level, int panels) {
    Prefs()._level = level;
    tutorial = &world.CreateObject("Tutorial").AddComponent<Tutorial>();
    hints.clear();
    for (int k = 0; k < panels; ++k) {
      Object& h = world.CreateObject("Hint" + std::to_string(k));
      // Hints start hidden, so a visible one was shown by the tutorial.
      h.SetActive(false);
      hints.push_back(&h);
      tutorial->tutorials.emplace_back(&h);
    }
    Frames(1);
  }
  // The active hint's index, or -1.
  int Shown() const {
    // Returns the first active hint, which is enough as long as no more than one is shown at a
    // time.
    for (size_t k = 0; k < hints.size(); ++k)
      if (hints[k]->activeSelf()) return static_cast<int>(k);
    return -1;
  }
  Tutorial* tutorial;
  std::vector<Object*> hints;
};

// The step handlers in step order, as the on-screen controls would call them.
using Handler = void (*)(Tutorial&);
// The position in this array is the step number, so entry 3 is GunAimSet. Lambdas without captures
// convert to plain function pointers.
const Handler kSteps[] = {[](Tutorial& t) { t.CharacterMove(); }, [](Tutorial& t) { t.CharacterRotate(); },
                          [](Tutorial& t) { t.PickUpCar(); },     [](Tutorial& t) { t.GunAimSet(); },
                          [](Tutorial& t) { t.ShootFire(); },     [](Tutorial& t) { t.PlayerHealth(); },
                          [](Tutorial& t) { t.MissionHelp(); },   [](Tutorial& t) { t.MissionKey(); },
                          [](Tutorial& t) { t.Radar(); }};

TEST_F(HintChain, EachHandlerInTurnClosesItsHintAndTheNextShowsOneSecondLater) {
  Build(1, 9);
  EXPECT_EQ(Shown(), 0);
  kSteps[3](*tutorial);  // the control of step 3 while step 0 is shown
  RunFor(1.5);
  EXPECT_EQ(Shown(), 0) << "out of turn: nothing happens";
  for (int k = 0; k < 9; ++k) {
    // The handler hides its hint and raises the count at once, while the next hint takes a second.
    // After the ninth step the count is 9 and nothing follows.
    kSteps[k](*tutorial);
    EXPECT_EQ(Shown(), -1) << "step " << k;
    EXPECT_EQ(tutorial->count, k + 1);
    RunFor(1.0);
    EXPECT_EQ(Shown(), k < 8 ? k + 1 : -1) << "after step " << k;
  }
  EXPECT_EQ(logs.Count("First Click1"), 1);
}

TEST_F(HintChain, OutsideLevelOneNoHintShows) {
  Build(2, 9);
  EXPECT_EQ(Shown(), -1) << "no first hint that nothing could close";
  for (Handler h : kSteps) h(*tutorial);
  RunFor(2.0);
  EXPECT_EQ(Shown(), -1);
  // The handlers did run, as the log shows, but none of them moved the chain on.
  EXPECT_EQ(tutorial->count, 0);
  EXPECT_EQ(logs.Count("First Click2"), 1) << "the debug line is written on every call";
}

TEST_F(HintChain, FewerPanelsEndTheChainAtTheLastOne) {
  for (int panels : {0, 1, 4}) {
    Build(1, panels);
    for (int k = 0; k < 9; ++k) {
      // All nine handlers are called whatever the number of panels. With 4 panels the count stops
      // at 4 and the last five calls change nothing; with 0 it never leaves 0.
      kSteps[k](*tutorial);
      RunFor(1.0);
    }
    EXPECT_EQ(tutorial->count, panels) << panels << " panels: the handlers past the last do nothing";
    EXPECT_EQ(Shown(), -1);
    // The next pass creates objects with the same names, so the tutorial and its hints are removed
    // first and a frame is run before building again.
    world.Destroy(&tutorial->GetObject());
    for (Object* h : hints) world.Destroy(h);
    Frames(1);
  }
}

}  // namespace
}  // namespace bw::game
