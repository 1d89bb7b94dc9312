#pragma once
// The end credits of the last level, shown when its bar reaches 100 %: a fade, the credits text
// scrolling up with the four names, another fade, and the final screen, which stays (its Main
// Menu button is the way out). Details: docs/story-and-credits.md.
//
//   start ─0.5 s─> fade ─(3 s)─> scroll 10 s ─> fade ─2 s─> final screen (15 s)
//
// The scene links are found by child position when the script starts, so the credits object's
// children must be, in order: the credits block (its first child the scrolling text), the fade
// overlay (an animation player with the clip "FadInOutScreen"), the final screen. `beachworks
// check` refuses a credits object that breaks the order.
#include <string>

#include "platform/core/engine.h"
#include "platform/scenes/bindings.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::game {

class Credits : public Component, public scenes::LoadChecked {
  BW_CLASS(Credits)
 public:
  // ---- configured -----------------------------------------------------------------------
  std::string developer, graphicArtist, QAEngineer, CTO;              ///< the four names shown
  Ref<ui::Text> develperName, CGArtistName, QAEngineerName, CTOName;  ///< where they are shown

  // ---- found by child position at start ---------------------------------------------------
  Ref<Object> credits;            ///< child 0: the credits block
  Ref<Object> animateText;        ///< child 0 of the credits block: the scrolling text
  Ref<Object> fadInFadOutScreen;  ///< child 1: the fade overlay
  Ref<Object> finalScreen;        ///< child 2: the final screen

  // ---- fixed values -----------------------------------------------------------------------
  static constexpr float kFirstFadeSec = 0.5f;    ///< from the start to the first fade
  static constexpr float kScrollStartSec = 3.0f;  ///< from the start to the scroll
  static constexpr float kScrollSec = 10.0f;      ///< the scroll, linear
  static constexpr float kScrollToY = 972.0f;     ///< the text's local Y at the scroll's end
  static constexpr float kFinalDelaySec = 2.0f;   ///< from the second fade to the final screen
  static constexpr float kFadeSec = 5.0f;         ///< the credits' own fade (not the level's 4 s)
  static constexpr float kFadeScale = 2.0f;
  static constexpr const char* kFadeClip = "FadInOutScreen";

  void Start() override;
  /// Shows the credits block and scrolls its text up; at the end, a fade and (2 s later) the
  /// final screen.
  void AnimateTextPart();
  /// Hides the credits block and shows the final screen; the level's run is over.
  void ShowFinalScreen();
  /// The credits' fade: the overlay plays "FadInOutScreen" and grows to scale 2 in 5 s, then hides.
  void BlinkingScreen();

  /// The child order above, checked when a scene is loaded.
  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;
  /// What is wrong with the children of a credits object, one reason a problem; empty when the
  /// order holds.
  static std::vector<std::string> ChildProblems(const Object& creditsObject);

 private:
  Object* Linked(const Ref<Object>& link, const char* what) const;
  void FindParts();

  tween::Tween scroll_, fade_;
  glm::vec3 fadeScale_{1.0f};
};

}  // namespace bw::game
