#pragma once
// Tweens: animate one property towards a value over a duration with an ease.
//
//   bw::tween::DOLocalMoveY(pile, -3.45f, 0.5f);                          // default ease out-quad
//   bw::tween::DOScale(button, 0.9f, 0.5f).OnComplete([this] { Pulse(); });
//   bw::tween::DOLocalRotate(body, {-48.523f, 0, 0}, 3).SetUpdate(true);  // ignores the time scale
//
// Every tween plays as soon as it is created and is advanced once per frame, in creation order,
// after the update callbacks (a World service, TweenSystem). Defaults: ease out-quad, delay 0,
// loops 1 of type restart, scaled time, not relative, auto-kill on completion. The start value is
// read from the target at the first advance past the delay, not at creation. A tween whose target
// object or component has been destroyed dies at its next advance without writing (only its
// kill callback runs). Tweens ignore activation: they run, write and call back on inactive objects.
//
// Handles (Tween, Sequence) are small values: copy them, keep them in members. A handle whose
// tween has ended stays harmless: IsActive() reads false, Kill() does nothing. A handle is valid
// while its World lives.
#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/tween/ease.h"

namespace bw {
class World;
class Identity;
class Object;
class Component;
}  // namespace bw

namespace bw::tween {

/// How a tween with several loops plays them.
enum class LoopType : uint8_t {
  Restart,      ///< every loop runs from the start value to the end value
  Yoyo,         ///< odd loops run backwards along the same curve
  Incremental,  ///< each loop starts where the previous ended: start + k × change
};

/// Names one tween or sequence of a TweenSystem; 0 names nothing. Ids are never reused.
using TweenId = uint64_t;

class TweenSystem;
class Tween;
class Sequence;

namespace detail {
class Core;
Core& CoreOf(TweenSystem& system);

// The untyped half of the handles; the typed halves below only add fluent return types.
class HandleBase {
 public:
  TweenId Id() const { return id_; }
  /// Still exists: playing, waiting in its delay, paused, or completed and kept (auto-kill off).
  bool IsActive() const;
  /// Active, not paused and not completed.
  bool IsPlaying() const;
  /// Played all its loops (only observable with auto-kill off, or from its own callbacks).
  bool IsComplete() const;
  /// Length of one loop in seconds (a sequence: of its timeline); 0 for an ended tween.
  float Duration() const;
  /// Removes it at once: no further write or callback except its kill callback. With `complete`,
  /// it first jumps to its end (end value of the last loop written, update and complete callbacks
  /// run). Safe inside its own callbacks; does nothing on an ended tween. A sequence takes its
  /// nested tweens with it.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;

 protected:
  HandleBase() = default;
  HandleBase(TweenSystem* system, TweenId id) : system_(system), id_(id) {}
  void SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const;
  void SetDelayImpl(float seconds) const;
  void SetLoopsImpl(int loops, LoopType type) const;
  void SetRelativeImpl(bool relative) const;
  void SetUpdateImpl(bool independent) const;
  void SetAutoKillImpl(bool autoKill) const;
  void SetTimeScaleImpl(float scale) const;
  void SetTargetImpl(const Identity* target) const;
  enum class Callback { Start, Update, StepComplete, Complete, Kill };
  void SetCallbackImpl(Callback which, std::function<void()> callback) const;

  TweenSystem* system_ = nullptr;
  TweenId id_ = 0;
};

template <class Self>
class Handle : public HandleBase {
 public:
  /// Curve of each loop (a sequence: of its whole timeline, default linear). `overshootOrAmplitude`:
  /// overshoot of back eases, amplitude of elastic ones (default 1.70158); `period`: elastic period
  /// in seconds, 0 for 0.3 of the duration (0.45 for in-out).
  Self& SetEase(Ease ease, float overshootOrAmplitude = 1.70158f, float period = 0) {
    SetEaseImpl(ease, overshootOrAmplitude, period);
    return Me();
  }
  /// Seconds to wait before the first loop (default 0). Spent once, never between loops.
  Self& SetDelay(float seconds) {
    SetDelayImpl(seconds);
    return Me();
  }
  /// Number of plays in all (default 1); -1 plays for ever and never completes.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    SetLoopsImpl(loops, type);
    return Me();
  }
  /// The end value is an offset from the start value, added when the start is read.
  Self& SetRelative(bool relative = true) {
    SetRelativeImpl(relative);
    return Me();
  }
  /// true: advances on the unscaled (real) frame delta, so it runs at time scale 0. Default false.
  Self& SetUpdate(bool independentOfTimeScale) {
    SetUpdateImpl(independentOfTimeScale);
    return Me();
  }
  /// Default true: removed when complete. false: it rests on its end value until killed.
  Self& SetAutoKill(bool autoKill) {
    SetAutoKillImpl(autoKill);
    return Me();
  }
  /// Multiplies this tween's delta (default 1, any value >= 0).
  Self& SetTimeScale(float scale) {
    SetTimeScaleImpl(scale);
    return Me();
  }
  /// The object or component that kill-by-target and safe mode look at. Transform tweens target
  /// their object already; To() takes it as an argument.
  Self& SetTarget(const Identity* target) {
    SetTargetImpl(target);
    return Me();
  }
  /// At the first advance past the delay, after the start value is read, before the first write.
  Self& OnStart(std::function<void()> callback) {
    SetCallbackImpl(Callback::Start, std::move(callback));
    return Me();
  }
  /// After every write.
  Self& OnUpdate(std::function<void()> callback) {
    SetCallbackImpl(Callback::Update, std::move(callback));
    return Me();
  }
  /// Once per loop completed, after the update callback of that advance.
  Self& OnStepComplete(std::function<void()> callback) {
    SetCallbackImpl(Callback::StepComplete, std::move(callback));
    return Me();
  }
  /// When the last loop completes (never for endless loops unless killed with complete).
  Self& OnComplete(std::function<void()> callback) {
    SetCallbackImpl(Callback::Complete, std::move(callback));
    return Me();
  }
  /// When it is removed, for whatever reason (auto-kill, Kill, safe mode, its sequence dies).
  Self& OnKill(std::function<void()> callback) {
    SetCallbackImpl(Callback::Kill, std::move(callback));
    return Me();
  }

 protected:
  using HandleBase::HandleBase;

 private:
  Self& Me() { return static_cast<Self&>(*this); }
};
}  // namespace detail

/// A handle on one tween.
class Tween : public detail::Handle<Tween> {
 public:
  Tween() = default;
  Tween(TweenSystem* system, TweenId id) : Handle(system, id) {}
  /// Turns it round: the target jumps at once, inside this call, to the given value (with
  /// `relative`: current + given) and tweens back to the value it has now. Only before the
  /// tween's first advance; not for shakes, punches and sequences.
  Tween& From(bool relative = false);
};

/// A timeline of tweens, intervals and callbacks that plays like one tween (own delay, loops and
/// callbacks, linear ease over the whole timeline by default). Nested tweens keep their eases and
/// delays, are driven only by the sequence and read their start values when the playhead first
/// reaches them. Build it before its first advance (the frame's tween phase); set a nested tween's
/// delay and loops before adding it. Killing the sequence kills what it holds.
class Sequence : public detail::Handle<Sequence> {
 public:
  Sequence() = default;
  Sequence(TweenSystem* system, TweenId id) : Handle(system, id) {}
  operator Tween() const { return Tween(system_, id_); }

  /// Adds `tween` at the current end of the timeline.
  Sequence& Append(const Tween& tween);
  /// Adds `tween` at the start time of the last tween or interval added.
  Sequence& Join(const Tween& tween);
  /// Adds `tween` at `atSec` seconds into the timeline (the timeline grows to hold it).
  Sequence& Insert(float atSec, const Tween& tween);
  /// Adds `seconds` of nothing at the end.
  Sequence& AppendInterval(float seconds);
  /// Runs `callback` when the playhead reaches the current end.
  Sequence& AppendCallback(std::function<void()> callback);
  /// Runs `callback` when the playhead passes `atSec` (a callback at 0 runs at the first advance).
  Sequence& InsertCallback(float atSec, std::function<void()> callback);
};

/// The tween engine of one World: `world.Service<bw::tween::TweenSystem>()`. Advances every
/// live tween once per frame in the tween phase (after updates, before routines). A tween created
/// before that phase advances in the same frame with the full frame delta; one created during it
/// (in a tween callback) or later first advances in the next frame.
class TweenSystem {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// A tween of any value through a getter and a setter, e.g. a fill amount or a colour.
  /// `target` (may be null) is what safe mode checks before every call of `get` or `set`: while
  /// it lives, lambdas may capture a pointer to it; once it is destroyed they are never called.
  Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration,
           const Identity* target = nullptr);
  Tween To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration,
           const Identity* target = nullptr);
  Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration,
           const Identity* target = nullptr);
  Tween To(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end, float duration,
           const Identity* target = nullptr);
  /// An empty sequence, playing (it completes at once unless something is added this frame).
  Sequence NewSequence();

  /// Kills every tween whose target is `target` (nested ones belong to their sequence and stay);
  /// returns how many. With `complete` each jumps to its end first.
  int Kill(const Identity& target, bool complete = false);
  /// Kills every tween; returns how many.
  int KillAll(bool complete = false);
  /// Tweens and sequences alive (nested ones counted), for tests and diagnostics.
  int ActiveCount() const;

 private:
  friend detail::Core& detail::CoreOf(TweenSystem&);
  std::unique_ptr<detail::Core> core_;
};

// ---- transform tweens (the tween system of the object's world) --------------------------------
// Vector tweens write every component on each advance, overriding other writers. Single-axis
// tweens read the current value at each write and replace only their axis.

/// World position (a child whose parent moves does not follow until the tween ends).
Tween DOMove(Object& target, glm::vec3 to, float duration);
Tween DOMoveX(Object& target, float to, float duration);
Tween DOMoveY(Object& target, float to, float duration);
Tween DOMoveZ(Object& target, float to, float duration);
/// Local position.
Tween DOLocalMove(Object& target, glm::vec3 to, float duration);
Tween DOLocalMoveX(Object& target, float to, float duration);
Tween DOLocalMoveY(Object& target, float to, float duration);
Tween DOLocalMoveZ(Object& target, float to, float duration);
/// Local scale; the float form is the uniform scale (s, s, s).
Tween DOScale(Object& target, glm::vec3 to, float duration);
Tween DOScale(Object& target, float to, float duration);
Tween DOScaleX(Object& target, float to, float duration);
Tween DOScaleY(Object& target, float to, float duration);
Tween DOScaleZ(Object& target, float to, float duration);
/// World (DORotate) or local (DOLocalRotate) rotation to Euler angles in degrees, the shortest
/// way per component: start = the Euler angles read back, end components above 360 reduced modulo
/// 360, and a per-component change beyond ±180 goes round the other way. Not a quaternion path:
/// (0, 270, 0) → (0, -90.00001, 113) turns Y by -0.00001 and Z by 113. Relative: the change is the
/// given triple as it stands.
Tween DORotate(Object& target, glm::vec3 eulerDegrees, float duration);
Tween DOLocalRotate(Object& target, glm::vec3 eulerDegrees, float duration);

/// Shakes of the local position (metres), local Euler angles (degrees) or local scale, ending
/// exactly on the start value. `strength` per axis (a float s is (s, s, s)); `vibrato` legs per
/// second (at least 2 legs); `randomness` in degrees. Each leg is eased over its own duration
/// with the tween's ease (default out-quad). Legs are drawn from bw::random at this call.
Tween DOShakePosition(Object& target, float duration, glm::vec3 strength, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true);
Tween DOShakePosition(Object& target, float duration, float strength = 1, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true);
Tween DOShakeRotation(Object& target, float duration, glm::vec3 strength, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true);
Tween DOShakeRotation(Object& target, float duration, float strength = 90, int vibrato = 10,
                      float randomness = 90, bool fadeOut = true);
Tween DOShakeScale(Object& target, float duration, glm::vec3 strength, int vibrato = 10,
                   float randomness = 90, bool fadeOut = true);
Tween DOShakeScale(Object& target, float duration, float strength = 1, int vibrato = 10,
                   float randomness = 90, bool fadeOut = true);
/// Punches of the local position, local Euler angles or local scale towards `punch` and back,
/// springing past the start by `elasticity` (0 to 1) of each swing; end exactly on the start.
Tween DOPunchPosition(Object& target, glm::vec3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween DOPunchRotation(Object& target, glm::vec3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween DOPunchScale(Object& target, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

// ---- on the current World ----------------------------------------------------------------------

/// TweenSystem::To of the current World; for wrappers such as a fill-amount or alpha tween.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration,
         const Identity* target = nullptr);
Tween To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration,
         const Identity* target = nullptr);
Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration,
         const Identity* target = nullptr);
Tween To(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end, float duration,
         const Identity* target = nullptr);
/// TweenSystem::NewSequence of the current World.
Sequence NewSequence();
/// Kills every tween on the object (its transform tweens) or on the component; returns how many.
int Kill(Object& target, bool complete = false);
int Kill(Component& target, bool complete = false);

}  // namespace bw::tween
