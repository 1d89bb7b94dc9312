#pragma once
// Hint animations of one object, each a chain of tweens whose completion starts the next:
// a blink between two materials every 0.2 s, a pulse of a pointing area between scale 1 and
// `animateValue` every 0.2 s, and a bob that rises to `moveValue` in 1.5 s and snaps back to 0.
//
// The loops start when the script starts, after it has read this object's scale and renderer,
// so the blink's scale timer never changes the object's size. They stop when the object is
// deactivated (their tweens are killed) and start again from their first step when it is
// activated again.
#include "platform/render/render.h"
#include "platform/tween/tween.h"

namespace bw::game {

class AnimatObjects : public Component {
  BW_CLASS(AnimatObjects)
 public:
  bool blinking = true;  ///< run the material blink on this object
  Ref<render::Material> mat1, mat2;
  /// This object's renderer: taken when the script starts (a configured one is replaced).
  Ref<render::MeshRenderer> blinkObject;
  /// Scale target of the blink's timer tween; replaced by this object's local scale at start.
  float xValue = 1.0f, yValue = 1.0f, zValue = 1.0f;
  bool animatPointingArea = false;  ///< run the pulse on `animateArea`
  Ref<Object> animateArea;
  float animateValue = 0.8f;  ///< the small uniform scale of the pulse
  bool animatUpDown = false;  ///< run the bob on `animateObject`
  Ref<Object> animateObject;
  float moveValue = 0.44f;  ///< local Y the bob rises to, metres

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Starts the blink: 0.2 s, then `mat2`; 0.2 s, then `mat1`; again while `blinking` is set.
  void BlinkingObject();
  /// Starts the pulse: uniform scale to 1 in 0.2 s, then to `animateValue` in 0.2 s, again.
  void PointingArea();
  /// Starts the bob: local Y to `moveValue` in 1.5 s, then to 0 at once, again.
  void AnimateUpDown();

  static constexpr float kBlinkSec = 0.2f;
  static constexpr float kPulseSec = 0.2f;
  static constexpr float kRiseSec = 1.5f;

 private:
  void StartLoops();
  void BlinkSecondHalf();

  tween::Tween blink_, pulse_, bob_;
  bool loopsBegun_ = false;  // Start has run: a later enable restarts the loops
  bool running_ = false;     // loops may chain on; cleared when the object is deactivated
};

}  // namespace bw::game
