/*
 * Advances every live tween once per pass and writes the resulting values to objects or through
 * setters. Pass takes in the states made since the last one, then steps each: the delay is spent
 * first, the start value is read and the start callback run once, and then the position moves, the
 * value is written and the callbacks run. A sequence turns its own time into a playhead, and Drive
 * steps or rewinds the nested tweens to match it. Callbacks can re-enter this code at many points,
 * so a killed tween is only flagged dead until the end of the pass, and the code checks that flag
 * after such calls.
 */
#include "platform/tween/impl/core.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw::tween::detail {
namespace {

// "Time reached" tolerance of the whole engine: 0.5 s at 60 fps is exactly 30 frames.
constexpr double kEps = 1e-9;

bool IsTransform(Kind k) { return k != Kind::Custom && k != Kind::Sequence; }
bool IsShake(Kind k) { return k == Kind::ShakePosition || k == Kind::ShakeRotation || k == Kind::ShakeScale; }
bool IsRotation(Kind k) { return k == Kind::Rotation || k == Kind::LocalRotation; }

glm::vec3 V3(glm::vec4 v) { return glm::vec3(v); }
glm::vec4 V4(glm::vec3 v) { return glm::vec4(v, 0.0f); }

// Per component, a change beyond half a turn goes round the other way.
glm::vec4 ShortestWay(glm::vec4 change) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(change[i]) > 180.0f) change[i] += change[i] < 0 ? 360.0f : -360.0f;
  }
  return change;
}

// Binary search, so the container must be sorted by id. Both the active vector and the pending
// deque are, as ids are handed out in rising order.
template <class Container>
auto FindIn(Container& c, TweenId id) {
  auto it = std::lower_bound(c.begin(), c.end(), id, [](const State& s, TweenId v) { return s.id < v; });
  return it != c.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

double Seconds(float seconds) {
  if (!(seconds > 0)) return 0;  // NaN and negatives count as 0
  // Infinity has no digits to go through and is only widened.
  if (!std::isfinite(seconds)) return static_cast<double>(seconds);
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, seconds);  // shortest round-trip digits
  // The plain widened value stays if the digits cannot be parsed, since from_chars then leaves its
  // output alone.
  double out = seconds;
  std::from_chars(text, written.ptr, out);
  return out;
}

// Both clocks are noted here so that the first pass counts only time since creation; the frame
// number tells that pass whether it runs in the same frame.
Core::Core(World& world)
    : world_(world),
      lastGameTime_(world.timeDouble()),
      lastRealTime_(world.realTimeDouble()),
      createdFrame_(world.frameCount()) {}

State& Core::Create(Kind kind, const Identity* target, float duration) {
  State& s = pending_.emplace_back();
  s.id = nextId_++;
  if (freeRare_.empty()) {
    s.rare = static_cast<uint32_t>(rare_.size());
    rare_.emplace_back();
  } else {
    s.rare = freeRare_.back();
    freeRare_.pop_back();
    // A reused slot still holds the delay and end value of the tween swept from it, so it is
    // reset.
    rare_[s.rare] = Rare{};
  }
  s.kind = kind;
  if (target) s.target = target->Id();
  if (IsTransform(kind)) {
    s.object = s.target;
    if (auto* o = dynamic_cast<const Object*>(target)) s.transformAt = o->localTransformAt();
  }
  s.duration = Seconds(duration);
  // Sequence code reads `cold` without a check, so it must exist from the start. The linear ease
  // makes the playhead follow the position one to one unless another ease is set.
  if (kind == Kind::Sequence) {
    s.ease = Ease::Linear;
    s.Extra();
  }
  return s;
}

// Id 0 means no tween. A tween sits in exactly one of the two containers, so the order of the
// searches affects only speed.
State* Core::Find(TweenId id) {
  if (id == 0) return nullptr;
  if (State* s = FindIn(active_, id)) return s;
  return FindIn(pending_, id);
}

State* Core::FindForCall(TweenId id, std::string_view call) {
  State* s = FindLive(id);
  if (!s) log::Line("Tween." + std::string(call) + ": the tween is no longer active");
  return s;
}

// Nested, paused and completed tweens count too; only dead ones waiting for the sweep are left
// out.
int Core::Count() const {
  int n = 0;
  for (const State& s : active_) n += s.dead ? 0 : 1;
  for (const State& s : pending_) n += s.dead ? 0 : 1;
  return n;
}

// ---- the pass ------------------------------------------------------------------------------------

void Core::Pass() {
  const double now = world_.timeDouble(), realNow = world_.realTimeDouble();
  double dt = now - lastGameTime_, rdt = realNow - lastRealTime_;
  if (!passed_ && world_.frameCount() == createdFrame_) {
    // The service was created earlier in this frame, after the clocks moved: the difference
    // misses this frame's delta, which a tween created before the tween phase must still get.
    if (dt <= 0) dt = world_.deltaTime();
    if (rdt <= 0) rdt = world_.unscaledDeltaTime();
  }
  passed_ = true;
  lastGameTime_ = now;
  lastRealTime_ = realNow;

  // Tweens created since the last pass join at the end: ids grow, so the vector stays sorted.
  for (State& p : pending_) {
    // A tween killed before its first pass never enters the vector; only its slot in the side
    // table is given back.
    if (!p.dead)
      active_.push_back(std::move(p));
    else
      freeRare_.push_back(p.rare);
  }
  pending_.clear();

  // Callbacks may create tweens (they go to pending_ and first advance next frame) and kill
  // any (a flag): nothing changes the vector during the walk.
  // The objects written are scattered over memory: with more tweens than the caches hold,
  // each write would wait for its object. The order is known, so the objects are fetched ahead.
  constexpr size_t kAhead = 8;
  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      // Both lines of the 64 bytes from the transform on (no fault for a destroyed object's).
      const auto at = reinterpret_cast<uintptr_t>(active_[i + kAhead].transformAt);
      __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
      __builtin_prefetch(reinterpret_cast<const void*>(at + 63), 1);
    }
    State& s = active_[i];
    // A nested tween is moved by its sequence, so stepping it here too would advance it twice. A
    // completed one stays in the vector, at rest, until something kills it.
    if (s.dead || s.nested || s.completed || s.paused) continue;
    Step(s, (s.independent ? rdt : dt) * s.timeScale, false);
  }
  // The predicate sees each state once.
  std::erase_if(active_, [this](const State& s) {
    // The slot is freed together with the state and not in Kill: until then a dead state can still
    // be found by id, and a new tween must not share its slot.
    if (s.dead) freeRare_.push_back(s.rare);
    return s.dead;
  });
}

// A completed tween ignores further steps; Rewind has to clear the flag before it can play again.
void Core::Step(State& s, double delta, bool silentSteps) {
  if (s.dead || s.completed) return;
  if (s.kind == Kind::Sequence)
    StepSequence(s, delta, silentSteps);
  else
    StepTween(s, delta, silentSteps);
}

// Returns false when the step must end here, either because the delay is still running or because
// the tween died while starting. On true, `delta` holds only the time left for playing: a delay of
// 0.5 and a delta of 0.7 leave 0.2.
bool Core::SpendDelayAndStart(State& s, double& delta) {
  if (s.delaying) {
    double& left = RareOf(s).delayLeft;
    if (delta < left - kEps) {
      left -= delta;  // stays above kEps
      return false;
    }
    delta = std::max(0.0, delta - left);  // the excess carries on into the first loop
    SetDelayLeft(s, 0);
  }
  if (!s.started) {
    // Set before the callback runs, so that a kill with complete from inside it, which steps the
    // tween again, does not start it a second time.
    s.started = true;
    if (s.kind != Kind::Sequence && !ReadStart(s)) return false;
    Call(s, &Cold::onStart, "OnStart");
    if (s.dead) return false;
  }
  return true;
}

void Core::StepTween(State& s, double delta, bool silentSteps) {
  // Counted before the delay is taken off, because Drive compares this with timeline time that
  // includes the delay.
  s.elapsed += delta;
  if (!SpendDelayAndStart(s, delta)) return;
  int steps = 0;
  const double dur = s.duration;
  if (dur <= 0) {
    // Duration 0 completes at its first advance; endless loops complete one loop per advance.
    if (s.loops == -1) {
      ++s.completedLoops;
      steps = 1;
    } else {
      // All the loops still due end at once, and each is reported as its own step.
      steps = s.loops - s.completedLoops;
      s.completedLoops = s.loops;
      s.completed = true;
    }
    s.position = 0;
  } else {
    s.position += delta;
    if (s.position >= dur - kEps) {
      // Example: a duration of 0.5 and a position of 1.2 give k = 2 and leave 0.2 in the new loop.
      // The tolerance lets a position a rounding error short of the end count as there.
      const double k = std::floor((s.position + kEps) / dur);  // loops ended in this advance
      if (s.loops != -1 && s.completedLoops + k >= s.loops) {
        steps = s.loops - s.completedLoops;
        s.completedLoops = s.loops;
        s.completed = true;
        s.position = dur;  // the excess is dropped
      } else {
        // A delta huge against the duration could give a k beyond int, where the cast is
        // undefined, so it is capped first.
        steps = static_cast<int>(std::min(k, static_cast<double>(INT_MAX / 2)));
        s.completedLoops += steps;
        // The tolerance may have counted a loop slightly early, which would leave a tiny negative
        // position.
        s.position = std::max(0.0, s.position - k * dur);
      }
    }
  }
  // False means the write killed the tween, so neither update nor complete may follow.
  if (!Write(s)) return;
  FinishStep(s, steps, silentSteps);
}

// Callbacks run in a fixed order: update, one step callback per ended loop, then complete. Each
// may kill the tween, which stops the rest. `silentSteps` is set when Kill plays out the
// remainder, and leaves out only the step callbacks.
void Core::FinishStep(State& s, int steps, bool silentSteps) {
  Call(s, &Cold::onUpdate, "OnUpdate");
  if (s.dead) return;
  if (!silentSteps) {
    for (int i = 0; i < steps && s.cold && s.cold->onStepComplete; ++i) {
      Call(s, &Cold::onStepComplete, "OnStepComplete");
      if (s.dead) return;
    }
  }
  if (s.completed && !s.completeCalled) {
    // Set before the call, so that a kill with complete from inside the callback does not complete
    // twice.
    s.completeCalled = true;
    Call(s, &Cold::onComplete, "OnComplete");
    if (s.dead) return;
    // Nested tweens stay: their sequence may loop or rewind them, and kills them when it dies.
    if (s.autoKill && !s.nested) Kill(s, false);
  }
}

// ---- sequences -----------------------------------------------------------------------------------

double Core::Playhead(const State& seq, int loop, double position) const {
  const double d = seq.cold->timeline;
  if (d <= 0) return 0;
  const double t = seq.loopType == LoopType::Yoyo && loop % 2 == 1 ? d - position : position;
  if (seq.ease == Ease::Linear) return t;
  const float e = Evaluate(seq.ease, static_cast<float>(t), static_cast<float>(d), seq.overshoot, seq.period);
  // An ease may overshoot, but the playhead must stay on the timeline.
  return std::clamp(d * e, 0.0, d);
}

// Carries time left over from one loop into the next. Example: with a timeline of 1, two restart
// loops and position 0.8, a delta of 0.5 drives to 1, rewinds the children, then drives the second
// loop to 0.3.
void Core::StepSequence(State& s, double delta, bool silentSteps) {
  s.elapsed += delta;
  if (!SpendDelayAndStart(s, delta)) return;
  const double d = s.cold->timeline;
  int steps = 0;
  // One round per loop this advance reaches the end of; a loop of length 0 ends at once.
  for (int round = 0; round < 100000; ++round) {
    double to = s.position + delta;
    const bool ends = to >= d - kEps;
    delta = ends ? std::max(0.0, to - d) : 0.0;
    if (ends) to = d;
    // Must come before the loop count goes up, since that count decides the direction of a yoyo
    // loop.
    Drive(s, s.cold->playhead, Playhead(s, s.completedLoops, to), true);
    if (s.dead) return;
    s.loopStart = false;
    s.position = to;
    if (!ends) break;
    ++s.completedLoops;
    ++steps;
    if (s.loops != -1 && s.completedLoops >= s.loops) {
      s.completed = true;
      break;
    }
    // Restart (and incremental, which a timeline plays as restart) rewinds what it holds.
    if (s.loopType != LoopType::Yoyo) RewindChildren(s);
    s.position = 0;
    s.loopStart = true;
    // The next loop's time-0 items run in this advance too; an endless loop of length 0 ends one
    // loop per advance.
    if (d <= 0 && s.loops == -1) break;
  }
  FinishStep(s, steps, silentSteps);
}

// Moves the playhead and brings the nested tweens along, in timeline order going forward and in
// reverse order going back. A child that has been killed is skipped, but its time on the timeline
// remains.
void Core::Drive(State& seq, double from, double to, bool callbacks) {
  std::vector<SequenceItem>& items = seq.cold->items;  // fixed once the sequence has started
  auto fire = [&](SequenceItem& item) {
    if (!callbacks || !item.callback) return;
    // A throwing callback is logged and the drive goes on with the next item.
    try {
      item.callback();
    } catch (const std::exception& e) {
      log::Line(std::string("Exception in a tween sequence callback: ") + e.what());
    }
  };
  if (to >= from) {
    for (SequenceItem& item : items) {
      if (item.at > to + kEps) break;
      if (!item.child) {
        // An item exactly at `from` already fired when the last drive reached it, so it is left
        // out, except at the start of a loop, where an item at time 0 has yet to run.
        const bool crossed = seq.loopStart ? item.at >= from - kEps : item.at > from + kEps;
        if (crossed) fire(item);
      } else if (State* c = FindLive(item.child)) {
        // The child's own time: for a child at 1 with length 2, a playhead of 2.5 gives 1.5. If it
        // has played 1.0 so far, it is stepped by 0.5. The clamp leaves it at its end once the
        // playhead has passed it.
        const double target = std::clamp(to - item.at, 0.0, item.length);
        if (target >= c->elapsed - kEps || !c->started)
          Step(*c, std::max(0.0, target - c->elapsed), false);
        else
          Rewind(*c, target);
      }
      if (seq.dead) return;
    }
  } else {
    // In reverse, so that when two children write the same object the earlier one writes last and
    // its value stands.
    for (size_t i = items.size(); i-- > 0;) {
      SequenceItem& item = items[i];
      if (!item.child) {
        // The mirror of the forward test: `from` is left out and `to` is included, so a callback
        // at the turning point does not fire again on the way back.
        if (item.at < from - kEps && item.at >= to - kEps) fire(item);
      } else if (State* c = FindLive(item.child)) {
        const double target = std::clamp(to - item.at, 0.0, item.length);
        // A child the playhead has not reached has elapsed 0, so no target lies below it and it is
        // left alone.
        if (target < c->elapsed - kEps) Rewind(*c, target);
      }
      if (seq.dead) return;
    }
  }
  seq.cold->playhead = to;
}

// Puts a tween at a given elapsed time by working out its loop and position afresh, without
// running its own update, step or complete callbacks. Example: delay 0.5, duration 1, three loops
// and elapsed 2.7 give loop 2 at position 0.2.
void Core::Rewind(State& s, double elapsed) {
  s.elapsed = elapsed;
  s.completed = false;
  s.completeCalled = false;
  const bool sequence = s.kind == Kind::Sequence;
  const double d = sequence ? s.cold->timeline : s.duration;
  const double delay = RareOf(s).delay;
  // Back inside the delay, a started tween shows its start value again. `started` is kept, so
  // neither the start value is read nor the start callback run a second time.
  if (elapsed < delay - kEps || !s.started) {
    SetDelayLeft(s, std::max(0.0, delay - elapsed));
    s.position = 0;
    s.completedLoops = 0;
  } else {
    const double t = elapsed - delay;
    SetDelayLeft(s, 0);
    int k = 0;
    if (d > 0) {
      k = static_cast<int>(std::floor(t / d));
      // The very end belongs to the last loop: with three loops of 1, t = 3 gives loop 2 at
      // position 1, not the start of a fourth.
      if (s.loops != -1) k = std::min(k, s.loops - 1);
      k = std::max(k, 0);
    }
    s.completedLoops = k;
    s.position = std::clamp(t - k * d, 0.0, d);
  }
  // Before the start no start value has been read, so there is nothing to write yet.
  if (!s.started) return;
  if (sequence) {
    s.loopStart = s.position <= 0;
    Drive(s, s.cold->playhead, Playhead(s, s.completedLoops, s.position), false);
  } else {
    Write(s);
  }
}

// Goes from last to first, so an object that several children write ends up with the start value
// of the first one. The playhead goes to 0 with them, as the next drive must begin there.
void Core::RewindChildren(State& seq) {
  std::vector<SequenceItem>& items = seq.cold->items;
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].child)
      if (State* c = FindLive(items[i].child)) Rewind(*c, 0);
  seq.cold->playhead = 0;
}

// Places a tween on the timeline. A negative `at` appends, and `join` uses the start of the last
// placement instead. Example: appending a tween with delay 0.5, duration 1 and two loops to a
// timeline of 2 puts it at 2 with length 2.5, so the timeline becomes 4.5; a join after that also
// starts at 2.
void Core::Add(State& seq, TweenId child, double at, bool join, std::string_view call) {
  const std::string where = "Sequence." + std::string(call);
  if (seq.started || seq.elapsed > 0) {
    log::Line(where + ": the sequence has already started; nothing added");
    return;
  }
  State* c = FindLive(child);
  if (!c) {
    log::Line(where + ": the tween is no longer active; nothing added");
    return;
  }
  if (c == &seq || c->nested) {
    log::Line(where + ": the tween already belongs to a sequence; nothing added");
    return;
  }
  if (c->started || c->elapsed > 0) {
    log::Line(where + ": the tween is already playing; nothing added");
    return;
  }
  // An endless child would have no length, and the timeline needs one.
  if (c->loops == -1) {
    log::Line(where + ": a nested tween cannot loop for ever; it plays once");
    c->loops = 1;
  }
  Cold& x = seq.Extra();
  const double oneLoop = c->kind == Kind::Sequence ? c->cold->timeline : c->duration;
  const double length = RareOf(*c).delay + oneLoop * c->loops;
  if (join) at = x.lastStart;
  if (at < 0) at = x.timeline;  // append
  x.lastStart = at;
  // The upper bound puts the item after others with the same time, which keeps ties in order of
  // addition.
  auto pos = std::upper_bound(x.items.begin(), x.items.end(), at,
                              [](double v, const SequenceItem& item) { return v < item.at; });
  x.items.insert(pos, SequenceItem{at, length, child, {}});
  // An inserted or joined tween may end within the existing timeline, which must not shrink.
  x.timeline = std::max(x.timeline, at + length);
  seq.duration = x.timeline;
  // From here on Pass skips the tween and Drive steps it in timeline seconds, so its own time
  // scale plays no part.
  c->nested = true;
}

// Adds no item, only length. A join that follows starts where the interval begins: an interval of
// 1 after a timeline of 2 sets the join point to 2 and the length to 3.
void Core::AddInterval(State& seq, double seconds) {
  if (seq.started || seq.elapsed > 0) {
    log::Line("Sequence.AppendInterval: the sequence has already started; nothing added");
    return;
  }
  Cold& x = seq.Extra();
  x.lastStart = x.timeline;
  x.timeline += std::max(0.0, seconds);
  seq.duration = x.timeline;
}

// A negative `at` means the current end. A callback neither lengthens the timeline nor moves the
// point where a join starts.
void Core::AddCallback(State& seq, double at, std::function<void()> callback) {
  if (seq.started || seq.elapsed > 0) {
    log::Line("Sequence.InsertCallback: the sequence has already started; nothing added");
    return;
  }
  Cold& x = seq.Extra();
  if (at < 0) at = x.timeline;
  auto pos = std::upper_bound(x.items.begin(), x.items.end(), at,
                              [](double v, const SequenceItem& item) { return v < item.at; });
  x.items.insert(pos, SequenceItem{at, 0, 0, std::move(callback)});
}

// ---- control -------------------------------------------------------------------------------------

void Core::Kill(State& s, bool complete) {
  if (s.dead) return;
  if (complete) {
    if (s.completed) {
      // Completed in this very advance (killed from its update or step callback).
      if (!s.completeCalled) {
        s.completeCalled = true;
        Call(s, &Cold::onComplete, "OnComplete");
      }
    } else {
      if (s.loops == -1) s.loops = s.completedLoops + 1;  // the current loop is the last
      const double loop = s.kind == Kind::Sequence ? s.cold->timeline : s.duration;
      // Example: with a duration of 1, three loops, one of them done, position 0.25 and no delay
      // left, the remainder is 2 × 1 - 0.25 = 1.75.
      const double remaining =
          (s.delaying ? RareOf(s).delayLeft : 0) + (s.loops - s.completedLoops) * loop - s.position;
      Step(s, std::max(0.0, remaining), true);
    }
    // The step above often ends in a kill of its own through `autoKill`, and then the kill
    // callback has already run.
    if (s.dead) return;
  }
  // Flagged before the children and the callback, so that a nested call to Kill returns at once
  // and the kill callback runs only once.
  s.dead = true;
  if (s.kind == Kind::Sequence)
    for (SequenceItem& item : s.cold->items)
      if (item.child)
        if (State* c = FindLive(item.child)) Kill(*c, false);
  Call(s, &Cold::onKill, "OnKill");
}

// Turns the tween round: the current value becomes the end and the given one the start. Example:
// at x = 5 with 2 given, it plays from 2 to 5; if relative, from 7 to 5.
void Core::From(State& s, bool relative) {
  if (IsShake(s.kind) || s.kind == Kind::Sequence) {
    log::Line("Tween.From: shakes, punches and sequences cannot be turned round");
    return;
  }
  if (s.started || s.startKnown || s.elapsed > 0) {
    log::Line("Tween.From: the tween has already started");
    return;
  }
  glm::vec4 now;
  if (!Read(s, now)) return;
  // Looked up only after the read, because a getter that creates tweens can move the table.
  Rare& r = RareOf(s);
  const glm::vec4 from = relative ? now + r.given : r.given;
  s.start = from;
  r.end = now;
  s.change = now - from;
  // A relative turn keeps its full size, so an offset of 270 degrees is not shortened to 90 the
  // other way.
  if (IsRotation(s.kind) && !relative) s.change = ShortestWay(s.change);
  s.startKnown = true;
  s.relative = false;
  // The start value shows at once, before the first pass and throughout any delay.
  WriteValue(s, from);
}

int Core::KillWhere(const std::function<bool(const State&)>& match, bool complete) {
  // Only tweens that exist now: callbacks of the killed ones may create new ones.
  std::vector<TweenId> ids;
  for (const State& s : active_)
    if (!s.dead && !s.nested && match(s)) ids.push_back(s.id);
  for (const State& s : pending_)
    if (!s.dead && !s.nested && match(s)) ids.push_back(s.id);
  int n = 0;
  // Ids are looked up afresh because an earlier kill may have taken a later match with it; such a
  // tween is skipped and not counted.
  for (TweenId id : ids)
    if (State* s = FindLive(id)) {
      Kill(*s, complete);
      ++n;
    }
  return n;
}

// ---- values --------------------------------------------------------------------------------------

bool Core::Read(State& s, glm::vec4& out) {
  if (s.target && !bw::detail::Resolve(s.target)) {
    Kill(s, false);  // safe mode: the target is gone
    return false;
  }
  if (s.kind == Kind::Custom) {
    if (!s.cold || !s.cold->get) {
      out = glm::vec4(0.0f);
      return true;
    }
    try {
      out = s.cold->get();
      return true;
    } catch (const std::exception& e) {
      log::Line(std::string("Exception in a tween's getter: ") + e.what() + "; the tween is killed");
      Kill(s, false);
      return false;
    }
  }
  // Checked apart from the target, which may be a different object.
  auto* o = static_cast<Object*>(bw::detail::Resolve(s.object));
  if (!o) {
    Kill(s, false);
    return false;
  }
  switch (s.kind) {
    case Kind::Position:
      out = V4(o->position());
      break;
    case Kind::LocalPosition:
    case Kind::ShakePosition:
      out = V4(o->localPosition());
      break;
    case Kind::LocalScale:
    case Kind::ShakeScale:
      out = V4(o->localScale());
      break;
    case Kind::PositionAxis:
      out = glm::vec4(o->position()[s.axis], 0, 0, 0);
      break;
    case Kind::LocalPositionAxis:
      out = glm::vec4(o->localPosition()[s.axis], 0, 0, 0);
      break;
    case Kind::LocalScaleAxis:
      out = glm::vec4(o->localScale()[s.axis], 0, 0, 0);
      break;
    case Kind::Rotation:
      out = V4(o->eulerAngles());
      break;
    case Kind::LocalRotation:
    case Kind::ShakeRotation:
      out = V4(o->localEulerAngles());
      break;
    case Kind::Custom:
    case Kind::Sequence:
      out = glm::vec4(0.0f);
      break;
  }
  return true;
}

// Runs at the first advance and not at creation, so a tween that waits or sits later in a sequence
// starts from the value it finds then.
bool Core::ReadStart(State& s) {
  if (s.startKnown) return true;  // From set it
  glm::vec4 now;
  if (!Read(s, now)) return false;
  Rare& r = RareOf(s);  // after the read: a getter may create tweens, which may move the table
  s.start = now;
  if (IsShake(s.kind)) {
    // A shake ends where it began; its movement comes from the leg offsets that ValueAt adds to
    // the start.
    s.change = glm::vec4(0.0f);
    r.end = now;
  } else if (s.relative) {
    s.change = r.given;
    r.end = now + r.given;
  } else if (IsRotation(s.kind)) {
    glm::vec4 end = r.given;
    // Full turns are dropped first, since ShortestWay corrects by one turn only. From 350 to 450,
    // the end becomes 90 and the change -260, which turns into +100.
    for (int i = 0; i < 3; ++i)
      if (end[i] > 360.0f) end[i] = std::fmod(end[i], 360.0f);
    r.end = end;
    s.change = ShortestWay(end - now);
  } else {
    r.end = r.given;
    s.change = r.given - now;
  }
  s.startKnown = true;
  return true;
}

// Yoyo plays odd loops along the same curve in reverse. Incremental shifts the base by one change
// per loop: from 0 with a change of 10, loop 2 runs from 20 to 30.
glm::vec4 Core::ValueAt(const State& s, int loop, double position) const {
  const bool backwards = s.loopType == LoopType::Yoyo && loop % 2 == 1;
  const float t = static_cast<float>(backwards ? s.duration - position : position);
  if (IsShake(s.kind)) return s.start + V4(SegmentsOffset(s.cold->legs, t, s.ease));
  const float e = Evaluate(s.ease, t, static_cast<float>(s.duration), s.overshoot, s.period);
  glm::vec4 base = s.start;
  if (s.loopType == LoopType::Incremental) base += s.change * static_cast<float>(loop);
  return base + s.change * e;
}

glm::vec4 Core::FinalValue(const State& s) const {
  // The end value itself, not start + change × ease(1), which may round differently.
  const int last = std::max(0, s.loops - 1);
  if (IsShake(s.kind)) return s.start;
  const glm::vec4 end = RareOf(s).end;
  switch (s.loopType) {
    case LoopType::Restart:
      return end;
    case LoopType::Yoyo:
      // An even number of yoyo loops ends back at the start: with two loops, `last` is 1.
      return last % 2 == 1 ? s.start : end;
    case LoopType::Incremental:
      // After three loops the value is start + 3 × change; a single loop uses the exact end.
      return last == 0 ? end : s.start + s.change * static_cast<float>(last + 1);
  }
  return end;
}

bool Core::Write(State& s) {
  if (s.target && !bw::detail::Resolve(s.target)) {
    Kill(s, false);  // safe mode: no write, no update, no complete; only the kill callback
    return false;
  }
  return WriteValue(s, s.completed ? FinalValue(s) : ValueAt(s, s.completedLoops, s.position));
}

bool Core::WriteValue(State& s, glm::vec4 v) {
  if (s.kind == Kind::Custom) {
    // Without a setter the write counts as done, so the tween still runs its callbacks.
    if (!s.cold || !s.cold->set) return true;
    try {
      s.cold->set(v);
      return true;
    } catch (const std::exception& e) {
      log::Line(std::string("Exception in a tween's setter: ") + e.what() + "; the tween is killed");
      Kill(s, false);
      return false;
    }
  }
  auto* o = static_cast<Object*>(bw::detail::Resolve(s.object));
  if (!o) {
    Kill(s, false);
    return false;
  }
  switch (s.kind) {
    case Kind::Position:
      o->SetPosition(V3(v));
      break;
    case Kind::LocalPosition:
    case Kind::ShakePosition:
      o->SetLocalPosition(V3(v));
      break;
    case Kind::LocalScale:
    case Kind::ShakeScale:
      o->SetLocalScale(V3(v));
      break;
    case Kind::PositionAxis: {
      // The other components are read anew at each write, so separate tweens can move different
      // axes of one object.
      glm::vec3 p = o->position();
      p[s.axis] = v.x;
      o->SetPosition(p);
      break;
    }
    case Kind::LocalPositionAxis: {
      glm::vec3 p = o->localPosition();
      p[s.axis] = v.x;
      o->SetLocalPosition(p);
      break;
    }
    case Kind::LocalScaleAxis: {
      glm::vec3 p = o->localScale();
      p[s.axis] = v.x;
      o->SetLocalScale(p);
      break;
    }
    case Kind::Rotation:
      o->SetRotation(math::Euler(V3(v)));
      break;
    case Kind::LocalRotation:
    case Kind::ShakeRotation:
      o->SetLocalRotation(math::Euler(V3(v)));
      break;
    case Kind::Custom:
    case Kind::Sequence:
      break;
  }
  return true;
}

// Runs one callback of the tween, if it is set. An exception is logged with the object's path,
// when the object still exists, and does not kill the tween.
void Core::Call(State& s, std::function<void()> Cold::*which, const char* name) {
  if (!s.cold || !(s.cold.get()->*which)) return;
  // Moved out for the call, so that the callback may replace itself; a callback that re-enters
  // (a kill with complete inside an update callback) does not run itself again.
  std::function<void()> fn;
  fn.swap(s.cold.get()->*which);
  try {
    fn();
  } catch (const std::exception& e) {
    std::string on;
    if (auto* o = IsTransform(s.kind) ? static_cast<Object*>(bw::detail::Resolve(s.object)) : nullptr)
      on = " on '" + o->Path() + "'";
    const bool null = dynamic_cast<const NullReference*>(&e) != nullptr;
    log::Line(std::string(null ? "NullReferenceException" : "Exception") + " in a tween's " + name +
              " callback" + on + ": " + e.what());
  }
  // Put back for later calls, unless the callback has set a new one in its place.
  if (!(s.cold.get()->*which)) (s.cold.get()->*which).swap(fn);
}

}  // namespace bw::tween::detail
