#pragma once
// Private: the tween states of one World and the advance that walks them.
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/impl/large_pages.h"
#include "platform/core/ref.h"
#include "platform/tween/tween.h"

namespace bw::tween::detail {

/// What a tween writes. Transform kinds target an Object; Custom goes through get/set.
enum class Kind : uint8_t {
  Custom,
  Position,  // world position, every component
  LocalPosition,
  LocalScale,
  PositionAxis,  // one axis of the world position
  LocalPositionAxis,
  LocalScaleAxis,
  Rotation,  // world Euler angles, shortest way per component
  LocalRotation,
  ShakePosition,  // local position + leg offsets (shakes and punches)
  ShakeRotation,  // local Euler angles + leg offsets
  ShakeScale,     // local scale + leg offsets
  Sequence,
};

/// One entry of a sequence's timeline: a nested tween or a callback.
struct SequenceItem {
  double at = 0;      // seconds into the timeline
  double length = 0;  // nested tween: delay + loops × duration
  TweenId child = 0;  // 0 for a callback
  std::function<void()> callback;
};

/// The parts of a tween a plain advance does not touch; allocated only when a tween needs them.
struct Cold {
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  std::function<glm::vec4()> get;
  std::function<void(glm::vec4)> set;
  std::vector<ShakeSegment> legs;
  std::vector<SequenceItem> items;  // sorted by `at`, ties in order of addition
  double lastStart = 0;             // where Join puts the next tween
  double timeline = 0;              // length of the timeline in seconds, kept in double
  double playhead = 0;              // timeline time last driven to
};

/// What a tween reads only at its creation, its start and its end, kept apart from the state
/// the pass walks every frame (in a table of the Core's, by index).
struct Rare {
  glm::vec4 given{0.0f};  // the end value passed at creation (or the offset when relative)
  glm::vec4 end{0.0f};
  double delay = 0;
  double delayLeft = 0;  // of the delay, what is still to wait (the state's `delaying` says if any)
};

/// The hot state of one tween, walked every frame: what a step reads and writes, packed in two
/// cache lines. Values of every kind live in vec4s (a float in x, an axis value in x, Euler
/// angles in xyz).
struct alignas(64) State {
  TweenId id = 0;
  ObjectId target;                    // safe mode and kill-by-target; unset: none
  ObjectId object;                    // transform kinds: the object written (the target may be changed)
  const void* transformAt = nullptr;  // where `object` keeps its transform: only fetched ahead
  std::unique_ptr<Cold> cold;
  double duration = 0;  // seconds, from the float the script wrote (see Seconds)
  double position = 0;  // seconds into the current loop
  double elapsed = 0;   // delay + play consumed: how far a sequence has driven it
  glm::vec4 start{0.0f}, change{0.0f};
  float overshoot = 1.70158f;
  float period = 0;
  float timeScale = 1;
  int loops = 1;
  int completedLoops = 0;
  uint32_t rare = 0;  // its Rare in the Core's table
  Kind kind = Kind::Custom;
  uint8_t axis = 0;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  bool nested : 1 = false;  // a sequence drives it
  bool relative : 1 = false;
  bool independent : 1 = false;
  bool autoKill : 1 = true;
  bool paused : 1 = false;
  bool startKnown : 1 = false;  // start/change/end set (read at start, or by From)
  bool started : 1 = false;     // first advance past the delay done, start callback run
  bool completed : 1 = false;   // all loops played: rests at the end
  bool completeCalled : 1 = false;
  bool dead : 1 = false;
  bool loopStart : 1 = true;  // sequences: the playhead has not moved in this loop yet
  bool delaying : 1 = false;  // some of the delay is left (how much: its Rare's delayLeft)

  Cold& Extra() {
    if (!cold) cold = std::make_unique<Cold>();
    return *cold;
  }
};
static_assert(sizeof(State) == 128);

/// Seconds given as a float, in double as the script wrote them: 1.1f is 1.1, not 1.10000002384,
/// so that a 1.1 s tween ends on frame 66 at 60 fps like any other "time reached" test.
double Seconds(float seconds);

class Core {
 public:
  explicit Core(World& world);

  /// A new tween, pending until the next tween phase. The reference is stable until then.
  State& Create(Kind kind, const Identity* target, float duration);
  TweenSystem* system = nullptr;

  /// The live or pending state of `id`, dead ones included until they are swept; else null.
  State* Find(TweenId id);
  State* FindLive(TweenId id) {
    State* s = Find(id);
    return s && !s->dead ? s : nullptr;
  }
  /// Logs one line naming the call when `id` is not a live tween.
  State* FindForCall(TweenId id, std::string_view call);
  Rare& RareOf(const State& s) { return rare_[s.rare]; }
  const Rare& RareOf(const State& s) const { return rare_[s.rare]; }
  void SetDelayLeft(State& s, double left) {
    RareOf(s).delayLeft = left;
    s.delaying = left > 0;
  }

  /// The tween phase: merge tweens created since the last pass, advance each once, sweep the dead.
  void Pass();

  void Kill(State& s, bool complete);
  void From(State& s, bool relative);
  void Add(State& sequence, TweenId child, double at, bool join, std::string_view call);
  void AddInterval(State& sequence, double seconds);
  void AddCallback(State& sequence, double at, std::function<void()> callback);
  int KillWhere(const std::function<bool(const State&)>& match, bool complete);
  int Count() const;

 private:
  void Step(State& s, double delta, bool silentSteps);
  void StepTween(State& s, double delta, bool silentSteps);
  void StepSequence(State& s, double delta, bool silentSteps);
  bool SpendDelayAndStart(State& s, double& delta);
  void FinishStep(State& s, int steps, bool silentSteps);
  void Drive(State& seq, double from, double to, bool callbacks);
  double Playhead(const State& seq, int loop, double position) const;
  void Rewind(State& s, double elapsed);
  void RewindChildren(State& seq);

  bool ReadStart(State& s);
  bool Read(State& s, glm::vec4& out);
  bool Write(State& s);
  bool WriteValue(State& s, glm::vec4 value);
  glm::vec4 ValueAt(const State& s, int loop, double position) const;
  glm::vec4 FinalValue(const State& s) const;
  void Call(State& s, std::function<void()> Cold::*which, const char* name);

  World& world_;
  // Creation order (= id order); never grows during a pass. Walked every frame: large pages.
  std::vector<State, bw::detail::LargePageAllocator<State>> active_;
  std::deque<State> pending_;  // created since the last pass; a deque keeps references stable
  std::vector<Rare> rare_;     // by State::rare; the slots of swept tweens are reused
  std::vector<uint32_t> freeRare_;
  TweenId nextId_ = 1;
  double lastGameTime_ = 0, lastRealTime_ = 0;
  uint64_t createdFrame_ = 0;
  bool passed_ = false;
};

}  // namespace bw::tween::detail
