/*
 * Runs up to three endless hint animations, where each tween's completion callback creates the
 * next tween. Start captures the object's scale and renderer before it begins the loops; disabling
 * kills the tweens, and a later enable begins them again from their first step. Callbacks check a
 * shared running flag and resolve their references before acting, so a chain ends quietly once the
 * script is disabled or its target is gone.
 */
#include "building/AnimatObjects.h"

#include "platform/log/log.h"

namespace bw::game {

void AnimatObjects::Describe(reflect::ClassBuilder<AnimatObjects>& c) {
  c.Field("blinking", &AnimatObjects::blinking)
      .Field("mat1", &AnimatObjects::mat1)
      .Field("mat2", &AnimatObjects::mat2)
      .Field("blinkObject", &AnimatObjects::blinkObject)
      .Field("xValue", &AnimatObjects::xValue)
      .Field("yValue", &AnimatObjects::yValue)
      .Field("zValue", &AnimatObjects::zValue)
      .Field("animatPointingArea", &AnimatObjects::animatPointingArea)
      .Field("animateArea", &AnimatObjects::animateArea)
      .Field("animateValue", &AnimatObjects::animateValue)
      .Field("animatUpDown", &AnimatObjects::animatUpDown)
      .Field("animateObject", &AnimatObjects::animateObject)
      .Field("moveValue", &AnimatObjects::moveValue)
      .Handler("BlinkingObject", &AnimatObjects::BlinkingObject)
      .Handler("PointingArea", &AnimatObjects::PointingArea)
      .Handler("AnimateUpDown", &AnimatObjects::AnimateUpDown);
}
BW_REGISTER(AnimatObjects)

void AnimatObjects::Start() {
  // Read before the loops start: the blink's timer then tweens the scale to the object's own
  // scale from its very first step, and the first material change has a renderer to act on.
  const glm::vec3 scale = GetObject().localScale();
  xValue = scale.x;
  yValue = scale.y;
  zValue = scale.z;
  blinkObject = GetComponent<render::MeshRenderer>();
  // A missing renderer is only logged: the blink's timer still cycles, and its callbacks skip the
  // material change.
  if (blinking && !blinkObject)
    log::Line("AnimatObjects: '" + GetObject().Path() + "' has no MeshRenderer; the blink shows nothing");
  loopsBegun_ = true;
  StartLoops();
}

void AnimatObjects::OnEnable() {
  // An enable before Start is ignored, because the scale and renderer have not been read yet and
  // Start begins the loops itself.
  if (loopsBegun_) StartLoops();
}

void AnimatObjects::OnDisable() {
  // Tweens outlive deactivation; a hidden hint must not keep animating (or restart twice).
  running_ = false;
  blink_.Kill();
  pulse_.Kill();
  bob_.Kill();
}

void AnimatObjects::StartLoops() {
  // Callbacks that find this false end their chain, so it is set before any loop is started.
  running_ = true;
  if (blinking) BlinkingObject();
  if (animatPointingArea) PointingArea();
  if (animatUpDown) AnimateUpDown();
}

void AnimatObjects::BlinkingObject() {
  // Tested once per cycle: clearing `blinking` midway still lets the second half finish, which
  // leaves `mat1` showing.
  if (!blinking) return;
  blink_.Kill();
  // The callback holds a reference it can test for null, not a bare `this`, since the tween may
  // complete after the script is gone.
  Ref<AnimatObjects> self = this;
  blink_ = tween::DOScale(GetObject(), {xValue, yValue, zValue}, kBlinkSec).OnComplete([self] {
    AnimatObjects* me = self.Get();
    if (!me || !me->running_) return;
    if (render::MeshRenderer* r = me->blinkObject.Get()) r->SetSharedMaterial(me->mat2.Get());
    me->BlinkSecondHalf();
  });
}

void AnimatObjects::BlinkSecondHalf() {
  Ref<AnimatObjects> self = this;
  blink_ = tween::DOScale(GetObject(), {xValue, yValue, zValue}, kBlinkSec).OnComplete([self] {
    AnimatObjects* me = self.Get();
    if (!me || !me->running_) return;
    if (render::MeshRenderer* r = me->blinkObject.Get()) r->SetSharedMaterial(me->mat1.Get());
    me->BlinkingObject();
  });
}

// Unlike the blink, a running pulse does not look at its enabling flag again, so clearing
// `animatPointingArea` alone does not stop it.
void AnimatObjects::PointingArea() {
  Object* area = animateArea.Get();
  if (!area) {
    log::Line("AnimatObjects: animateArea is not set on '" + GetObject().Path() + "'; no pulse");
    return;
  }
  pulse_.Kill();
  Ref<AnimatObjects> self = this;
  Ref<Object> target = area;
  pulse_ = tween::DOScale(*area, 1.0f, kPulseSec).OnComplete([self, target] {
    AnimatObjects* me = self.Get();
    Object* a = target.Get();
    if (!me || !me->running_ || !a) return;
    me->pulse_ = tween::DOScale(*a, me->animateValue, kPulseSec).OnComplete([self] {
      AnimatObjects* again = self.Get();
      if (again && again->running_) again->PointingArea();
    });
  });
}

void AnimatObjects::AnimateUpDown() {
  Object* bobbing = animateObject.Get();
  if (!bobbing) {
    log::Line("AnimatObjects: animateObject is not set on '" + GetObject().Path() + "'; no bob");
    return;
  }
  bob_.Kill();
  Ref<AnimatObjects> self = this;
  Ref<Object> target = bobbing;
  // The target is an absolute local Y: an object placed at 2 moves to 0.44 with the default
  // `moveValue`, then restarts each cycle from 0, not from 2.
  bob_ = tween::DOLocalMoveY(*bobbing, moveValue, kRiseSec).OnComplete([self, target] {
    AnimatObjects* me = self.Get();
    Object* o = target.Get();
    if (!me || !me->running_ || !o) return;
    // Back to the bottom with a zero-length tween: it lands at the next frame's tween phase.
    me->bob_ = tween::DOLocalMoveY(*o, 0.0f, 0.0f).OnComplete([self] {
      AnimatObjects* again = self.Get();
      if (again && again->running_) again->AnimateUpDown();
    });
  });
}

}  // namespace bw::game
