// The TweenSystem service, the handles and the tween kinds.
#include "platform/tween/tween.h"

#include <cmath>
#include <string>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/tween/impl/core.h"

namespace bw::tween {

namespace detail {

// Reaches the private core_ through the friend declaration in TweenSystem, so the rest of the code
// here can get at the engine without the class exposing it. The reference is good only as long as
// the system exists.
Core& CoreOf(TweenSystem& system) { return *system.core_; }

namespace {
// Silent lookup for queries, Kill, Pause and Play, where an ended tween is a normal case. A
// default-constructed handle has a null system and gives null too. The id is looked up on every
// call, and handles never hold a State pointer that could go stale.
State* Live(TweenSystem* system, TweenId id) { return system ? CoreOf(*system).FindLive(id) : nullptr; }
// Lookup for the calls that configure a tween; `call` names the operation for the log. A non-null
// result implies a non-null system, which is why callers dereference system_ without testing it
// again.
State* LiveForCall(TweenSystem* system, TweenId id, std::string_view call) {
  if (!system) {
    log::Line("Tween." + std::string(call) + ": the handle names no tween");
    return nullptr;
  }
  return CoreOf(*system).FindForCall(id, call);
}
}  // namespace

bool HandleBase::IsActive() const { return Live(system_, id_) != nullptr; }
// A tween still waiting in its delay counts as playing, since only the paused and completed flags
// are tested.
bool HandleBase::IsPlaying() const {
  const State* s = Live(system_, id_);
  return s && !s->paused && !s->completed;
}
bool HandleBase::IsComplete() const {
  const State* s = Live(system_, id_);
  return s && s->completed;
}
float HandleBase::Duration() const {
  const State* s = Live(system_, id_);
  return s ? static_cast<float>(s->duration) : 0.0f;
}
void HandleBase::Kill(bool complete) const {
  // Killing an ended tween is harmless, as a repeated destroy is: no log line.
  if (State* s = Live(system_, id_)) CoreOf(*system_).Kill(*s, complete);
}
// Sets a flag and does not count: one Play undoes any number of Pause calls.
void HandleBase::Pause() const {
  if (State* s = Live(system_, id_)) s->paused = true;
}
void HandleBase::Play() const {
  if (State* s = Live(system_, id_)) s->paused = false;
}

// Replaces all three values together. A second SetEase that leaves out the period therefore puts
// it back to the default 0 rather than keeping the earlier one.
void HandleBase::SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const {
  if (State* s = LiveForCall(system_, id_, "SetEase")) {
    s->ease = ease;
    s->overshoot = overshootOrAmplitude;
    s->period = period;
  }
}
void HandleBase::SetDelayImpl(float seconds) const {
  State* s = LiveForCall(system_, id_, "SetDelay");
  if (!s) return;
  if (s->started) {
    log::Line("Tween.SetDelay: the tween has already started; the delay is not changed");
    return;
  }
  double& delay = CoreOf(*system_).RareOf(*s).delay;
  delay = detail::Seconds(seconds);
  // Time already spent is credited against the new delay. With 0.5 s elapsed, a delay of 2 leaves
  // 1.5 s to wait, and a delay of 0.3 leaves none rather than a negative rest.
  CoreOf(*system_).SetDelayLeft(*s, std::max(0.0, delay - s->elapsed));
}
void HandleBase::SetLoopsImpl(int loops, LoopType type) const {
  if (State* s = LiveForCall(system_, id_, "SetLoops")) {
    // Zero becomes a single play, and anything below -1 becomes -1, the endless value. After this
    // line loops is either -1 or at least 1.
    s->loops = loops == 0 ? 1 : loops < -1 ? -1 : loops;
    s->loopType = type;
  }
}
void HandleBase::SetRelativeImpl(bool relative) const {
  if (State* s = LiveForCall(system_, id_, "SetRelative")) {
    // The relative flag has to be set before the start value is read, because the end value is
    // worked out from that start. A later change is refused and logged, and the tween carries on
    // as it was.
    if (s->startKnown) {
      log::Line(
          "Tween.SetRelative: the start value is already fixed; call it before From or the first advance");
      return;
    }
    s->relative = relative;
  }
}
void HandleBase::SetUpdateImpl(bool independent) const {
  if (State* s = LiveForCall(system_, id_, "SetUpdate")) s->independent = independent;
}
void HandleBase::SetAutoKillImpl(bool autoKill) const {
  if (State* s = LiveForCall(system_, id_, "SetAutoKill")) s->autoKill = autoKill;
}
void HandleBase::SetTimeScaleImpl(float scale) const {
  // The comparison is false for negative numbers and for NaN, so both are stored as 0 and the
  // tween's time can never run backwards through its scale.
  if (State* s = LiveForCall(system_, id_, "SetTimeScale")) s->timeScale = scale >= 0 ? scale : 0.0f;
}
void HandleBase::SetTargetImpl(const Identity* target) const {
  // Keeps the id and not the pointer, so a target destroyed later leaves nothing dangling in the
  // state. Null clears the target to a default id.
  if (State* s = LiveForCall(system_, id_, "SetTarget")) s->target = target ? target->Id() : ObjectId{};
}
void HandleBase::SetCallbackImpl(Callback which, std::function<void()> callback) const {
  // Indexed by the numeric value of Callback, so the names must stay in the order of that enum in
  // tween.h. A new enumerator needs an entry here and a case in the switch below.
  static constexpr const char* kNames[] = {"OnStart", "OnUpdate", "OnStepComplete", "OnComplete", "OnKill"};
  State* s = LiveForCall(system_, id_, kNames[static_cast<int>(which)]);
  if (!s) return;
  // Each event has one slot: setting a callback again replaces the earlier one, and an empty
  // function clears it.
  Cold& c = s->Extra();
  switch (which) {
    case Callback::Start:
      c.onStart = std::move(callback);
      break;
    case Callback::Update:
      c.onUpdate = std::move(callback);
      break;
    case Callback::StepComplete:
      c.onStepComplete = std::move(callback);
      break;
    case Callback::Complete:
      c.onComplete = std::move(callback);
      break;
    case Callback::Kill:
      c.onKill = std::move(callback);
      break;
  }
}

}  // namespace detail

using detail::CoreOf;
using detail::Kind;
using detail::State;

// Returns the handle even when the lookup fails, so a fluent chain continues and its later calls
// do their own lookups.
Tween& Tween::From(bool relative) {
  if (State* s = detail::LiveForCall(system_, id_, "From")) CoreOf(*system_).From(*s, relative);
  return *this;
}

namespace {
// The sequence and the tween must live in the same world; returns the sequence's state.
State* SequenceFor(TweenSystem* system, TweenId id, const Tween& tween, std::string_view call) {
  State* seq = detail::LiveForCall(system, id, call);
  if (!seq) return nullptr;
  // Only a non-zero id that the sequence's own system cannot find is turned away here. Id 0, from
  // a default-constructed handle, goes on to the caller and so into Core::Add.
  if (tween.Id() != 0 && !CoreOf(*system).Find(tween.Id())) {
    log::Line("Sequence." + std::string(call) + ": the tween is no longer active or of another world");
    return nullptr;
  }
  return seq;
}
}  // namespace

// Append and Join both pass -1 in place of a time, and the flag after it tells them apart: false
// is the end of the timeline, true the start of the last item added. A Sequence can be passed too,
// since it converts to a Tween with the same system and id.
Sequence& Sequence::Append(const Tween& tween) {
  if (State* s = SequenceFor(system_, id_, tween, "Append"))
    CoreOf(*system_).Add(*s, tween.Id(), -1, false, "Append");
  return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
  if (State* s = SequenceFor(system_, id_, tween, "Join"))
    CoreOf(*system_).Add(*s, tween.Id(), -1, true, "Join");
  return *this;
}
Sequence& Sequence::Insert(float atSec, const Tween& tween) {
  if (State* s = SequenceFor(system_, id_, tween, "Insert"))
    CoreOf(*system_).Add(*s, tween.Id(), detail::Seconds(atSec), false, "Insert");
  return *this;
}
// Intervals and callbacks bring no second tween, so only the sequence itself is looked up and the
// SequenceFor check is not needed.
Sequence& Sequence::AppendInterval(float seconds) {
  if (State* s = detail::LiveForCall(system_, id_, "AppendInterval"))
    CoreOf(*system_).AddInterval(*s, detail::Seconds(seconds));
  return *this;
}
// Uses the same -1 convention as Append for the current end. If the sequence is gone, the callback
// is dropped without being run.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (State* s = detail::LiveForCall(system_, id_, "AppendCallback"))
    CoreOf(*system_).AddCallback(*s, -1, std::move(callback));
  return *this;
}
Sequence& Sequence::InsertCallback(float atSec, std::function<void()> callback) {
  if (State* s = detail::LiveForCall(system_, id_, "InsertCallback"))
    CoreOf(*system_).AddCallback(*s, detail::Seconds(atSec), std::move(callback));
  return *this;
}

// ---- the service ---------------------------------------------------------------------------------

TweenSystem::TweenSystem(World& world) : core_(std::make_unique<detail::Core>(world)) {
  // The back pointer is set before the hook is registered, so the first pass already finds the
  // core complete. The hook captures `this`: the system must keep its address, which the deleted
  // copy operations in tween.h help ensure, and must still exist whenever the hook runs.
  core_->system = this;
  world.AddHook(Phase::Tweens, [this] { core_->Pass(); });
}

// Defined here and not in the header because unique_ptr needs the full detail::Core type to delete
// it, and tween.h only declares that class.
TweenSystem::~TweenSystem() = default;

namespace {
// Values of one to four floats all travel as a vec4 with the unused components at zero, so the
// engine handles a single type. Narrow is the way back: a float 0.5 becomes (0.5, 0, 0, 0) and is
// read again from x.
glm::vec4 Widen(float v) { return glm::vec4(v, 0, 0, 0); }
glm::vec4 Widen(glm::vec2 v) { return glm::vec4(v, 0, 0); }
glm::vec4 Widen(glm::vec3 v) { return glm::vec4(v, 0); }
glm::vec4 Widen(glm::vec4 v) { return v; }
template <class T>
T Narrow(glm::vec4 v) {
  // The branch has to be chosen at compile time, since a vec4 has no conversion to float and T(v)
  // would not compile for it.
  if constexpr (std::is_same_v<T, float>)
    return v.x;
  else
    return T(v);
}

// Wraps the typed getter and setter in vec4 versions that own the moved-in functions, and stores
// the end value as `given`. Whatever those lambdas capture must stay valid as long as the engine
// may call them, which is what `target` is for.
template <class T>
Tween MakeCustom(TweenSystem& system, std::function<T()> get, std::function<void(T)> set, T end,
                 float duration, const Identity* target) {
  detail::Core& core = CoreOf(system);
  State& s = core.Create(Kind::Custom, target, duration);
  core.RareOf(s).given = Widen(end);
  detail::Cold& c = s.Extra();
  // An empty function is left unwrapped. A wrapper around it would look callable to the engine and
  // throw std::bad_function_call when run.
  if (get) c.get = [g = std::move(get)] { return Widen(g()); };
  if (set) c.set = [f = std::move(set)](glm::vec4 v) { f(Narrow<T>(v)); };
  return Tween(&system, s.id);
}

// Takes the system from the object's own world, so object tweens work even when another world is
// current.
TweenSystem& SystemOf(Object& o) { return o.GetWorld().Service<TweenSystem>(); }

// Common path of the move, scale and rotate tweens. The object is also registered as the target,
// which lets Kill find the tween. For single-axis kinds the value sits in x whatever the axis:
// DOMoveY to 5 stores (5, 0, 0, 0) with axis 1.
Tween Make(Object& o, Kind kind, glm::vec4 given, float duration, uint8_t axis = 0) {
  TweenSystem& system = SystemOf(o);
  detail::Core& core = CoreOf(system);
  State& s = core.Create(kind, &o, duration);
  core.RareOf(s).given = given;
  s.axis = axis;
  return Tween(&system, s.id);
}

// Shakes and punches have no end value, so `given` is not set; the list of legs describes the
// whole motion.
Tween MakeLegs(Object& o, Kind kind, float duration, std::vector<ShakeSegment> legs) {
  TweenSystem& system = SystemOf(o);
  State& s = CoreOf(system).Create(kind, &o, duration);
  s.Extra().legs = std::move(legs);
  return Tween(&system, s.id);
}
}  // namespace

// The four overloads differ only in the value type they hand to MakeCustom.
Tween TweenSystem::To(std::function<float()> get, std::function<void(float)> set, float end, float duration,
                      const Identity* target) {
  return MakeCustom<float>(*this, std::move(get), std::move(set), end, duration, target);
}
Tween TweenSystem::To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end,
                      float duration, const Identity* target) {
  return MakeCustom<glm::vec2>(*this, std::move(get), std::move(set), end, duration, target);
}
Tween TweenSystem::To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end,
                      float duration, const Identity* target) {
  return MakeCustom<glm::vec3>(*this, std::move(get), std::move(set), end, duration, target);
}
Tween TweenSystem::To(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end,
                      float duration, const Identity* target) {
  return MakeCustom<glm::vec4>(*this, std::move(get), std::move(set), end, duration, target);
}

// Starts with no target and length 0. Killing by target therefore passes it over unless SetTarget
// has given it one.
Sequence TweenSystem::NewSequence() {
  State& s = core_->Create(Kind::Sequence, nullptr, 0);
  return Sequence(this, s.id);
}

// The id is copied first and captured by value, so `target` is not read again while tweens are
// being killed and their callbacks run.
int TweenSystem::Kill(const Identity& target, bool complete) {
  const ObjectId id = target.Id();
  return core_->KillWhere([id](const State& s) { return s.target == id; }, complete);
}

int TweenSystem::KillAll(bool complete) {
  return core_->KillWhere([](const State&) { return true; }, complete);
}

int TweenSystem::ActiveCount() const { return core_->Count(); }

// ---- kinds ---------------------------------------------------------------------------------------

Tween DOMove(Object& t, glm::vec3 to, float d) { return Make(t, Kind::Position, glm::vec4(to, 0), d); }
Tween DOMoveX(Object& t, float to, float d) { return Make(t, Kind::PositionAxis, Widen(to), d, 0); }
Tween DOMoveY(Object& t, float to, float d) { return Make(t, Kind::PositionAxis, Widen(to), d, 1); }
Tween DOMoveZ(Object& t, float to, float d) { return Make(t, Kind::PositionAxis, Widen(to), d, 2); }
Tween DOLocalMove(Object& t, glm::vec3 to, float d) { return Make(t, Kind::LocalPosition, Widen(to), d); }
Tween DOLocalMoveX(Object& t, float to, float d) { return Make(t, Kind::LocalPositionAxis, Widen(to), d, 0); }
Tween DOLocalMoveY(Object& t, float to, float d) { return Make(t, Kind::LocalPositionAxis, Widen(to), d, 1); }
Tween DOLocalMoveZ(Object& t, float to, float d) { return Make(t, Kind::LocalPositionAxis, Widen(to), d, 2); }
Tween DOScale(Object& t, glm::vec3 to, float d) { return Make(t, Kind::LocalScale, Widen(to), d); }
// The number is spread to (s, s, s) before widening. Widen on the bare float would give (s, 0, 0,
// 0) and flatten the other two axes.
Tween DOScale(Object& t, float to, float d) { return Make(t, Kind::LocalScale, Widen(glm::vec3(to)), d); }
Tween DOScaleX(Object& t, float to, float d) { return Make(t, Kind::LocalScaleAxis, Widen(to), d, 0); }
Tween DOScaleY(Object& t, float to, float d) { return Make(t, Kind::LocalScaleAxis, Widen(to), d, 1); }
Tween DOScaleZ(Object& t, float to, float d) { return Make(t, Kind::LocalScaleAxis, Widen(to), d, 2); }
// Angles are stored exactly as given; no reduction or choice of direction happens at this point.
Tween DORotate(Object& t, glm::vec3 euler, float d) { return Make(t, Kind::Rotation, Widen(euler), d); }
Tween DOLocalRotate(Object& t, glm::vec3 euler, float d) {
  return Make(t, Kind::LocalRotation, Widen(euler), d);
}

// The same d goes to the leg builder and to the tween, and has to: the leg durations are scaled to
// sum to it, and a different tween length would cut the shake short or leave it idle at the end.
Tween DOShakePosition(Object& t, float d, glm::vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return MakeLegs(t, Kind::ShakePosition, d, ShakeSegments(d, strength, vibrato, randomness, fadeOut));
}
// The explicit vec3 selects the other overload; passing the plain float on would make the function
// call itself without end.
Tween DOShakePosition(Object& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return DOShakePosition(t, d, glm::vec3(strength), vibrato, randomness, fadeOut);
}
Tween DOShakeRotation(Object& t, float d, glm::vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return MakeLegs(t, Kind::ShakeRotation, d, ShakeSegments(d, strength, vibrato, randomness, fadeOut));
}
Tween DOShakeRotation(Object& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return DOShakeRotation(t, d, glm::vec3(strength), vibrato, randomness, fadeOut);
}
Tween DOShakeScale(Object& t, float d, glm::vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return MakeLegs(t, Kind::ShakeScale, d, ShakeSegments(d, strength, vibrato, randomness, fadeOut));
}
Tween DOShakeScale(Object& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return DOShakeScale(t, d, glm::vec3(strength), vibrato, randomness, fadeOut);
}
// Punches reuse the shake kinds, since the engine only needs the legs and the property to move.
// The length of `punch` sets how far the first swing goes.
Tween DOPunchPosition(Object& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return MakeLegs(t, Kind::ShakePosition, d, PunchSegments(punch, d, vibrato, elasticity));
}
Tween DOPunchRotation(Object& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return MakeLegs(t, Kind::ShakeRotation, d, PunchSegments(punch, d, vibrato, elasticity));
}
Tween DOPunchScale(Object& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return MakeLegs(t, Kind::ShakeScale, d, PunchSegments(punch, d, vibrato, elasticity));
}

// ---- on the current world ------------------------------------------------------------------------

namespace {
// Looked up on every call and not cached. The returned handle stays tied to the world that was
// current at that moment, even if another becomes current later.
TweenSystem& Current() { return World::Current().Service<TweenSystem>(); }
}  // namespace

Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration,
         const Identity* target) {
  return Current().To(std::move(get), std::move(set), end, duration, target);
}
Tween To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration,
         const Identity* target) {
  return Current().To(std::move(get), std::move(set), end, duration, target);
}
Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration,
         const Identity* target) {
  return Current().To(std::move(get), std::move(set), end, duration, target);
}
Tween To(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end, float duration,
         const Identity* target) {
  return Current().To(std::move(get), std::move(set), end, duration, target);
}
Sequence NewSequence() { return Current().NewSequence(); }
// Goes through the target's own world, not the current one, because that is where the DO functions
// register their tweens.
int Kill(Object& target, bool complete) { return SystemOf(target).Kill(target, complete); }
// Matches on the component's own id, so it reaches tweens that were given this component as
// target, through To or SetTarget.
int Kill(Component& target, bool complete) {
  return target.GetWorld().Service<TweenSystem>().Kill(target, complete);
}

}  // namespace bw::tween
