#include "platform/time/impl/scheduler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/core/impl/block_pool.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace {
// Routine frames come from a pool of whole cache lines: the frames of routines started
// together sit side by side, each in as few lines as it needs, so a frame's worth of resumes
// streams through memory instead of visiting scattered heap blocks.
using FramePool = detail::BlockPool<64, 16>;  // frames up to 1 KiB pooled

FramePool& Frames() {
  static FramePool* pool = new FramePool;  // never destroyed: frames may be freed at exit
  return *pool;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return Frames().Get(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  Frames().Put(frame, size);
}

void Routine::promise_type::unhandled_exception() { scheduler->Fail(std::current_exception()); }

namespace detail {

void Suspend(Routine::promise_type& promise, WaitKind kind, double amount, std::function<bool()>* condition,
             uint64_t routineId) {
  promise.scheduler->Suspend(kind, amount, condition, routineId);
}

void SuspendForNextFrame(Routine::promise_type& promise) { promise.scheduler->SuspendForNextFrame(); }

bool IsRoutineRunning(uint64_t id) {
  World* w = World::CurrentOrNull();
  return w && w->scheduler().IsRunning(id);
}

Scheduler::~Scheduler() {
  for (uint32_t slot = 1; slot < slotCount; ++slot) {
    RoutineState& state = chunks[slot >> kChunkBits]->hot[slot & (kChunkSize - 1)];
    if (state.id != 0 && state.handle) state.handle.destroy();
  }
}

RoutineState& Scheduler::NewState() {
  uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = slotCount++;
    if ((slot >> kChunkBits) >= chunks.size()) chunks.push_back(std::make_unique<Chunk>());
  }
  Chunk& chunk = *chunks[slot >> kChunkBits];
  RoutineState& state = chunk.hot[slot & (kChunkSize - 1)];
  state.id = (static_cast<uint64_t>(chunk.extra[slot & (kChunkSize - 1)].generation) << 32) | slot;
  return state;
}

Component* Scheduler::OwnerOf(const RoutineState& state) const {
  return static_cast<Component*>(detail::Resolve(ExtraOf(state).owner));
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!owner.GetObject().activeInHierarchy() || owner.IsDestroyRequested()) {
    log::Line("StartCoroutine: " + owner.ClassName() + " on '" + owner.GetObject().Path() +
              "' is inactive; the routine does not run");
    h.destroy();
    return {};
  }
  RoutineState& state = NewState();
  state.handle = h;
  RoutineExtra& extra = ExtraOf(state);
  extra.owner = owner.Id();
  extra.ownerClass = &owner.GetClass();
  h.promise().scheduler = this;
  const uint64_t id = state.id;
  owner.routineIds_.push_back(id);
  Resume(id);
  return {id};
}

void Scheduler::Resume(uint64_t id) {
  RoutineState* found = Find(id);
  if (!found) return;
  RoutineState& s = *found;
  if (Resuming(id)) return;
  running.push_back({id, false, nullptr});
  s.handle.resume();
  const bool stopped = running.back().stopped;
  if (std::exception_ptr error = std::move(running.back().error)) {
    running.pop_back();
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log::Line("Exception in routine of " + ExtraOf(s).ownerClass->name + ": " + e.what());
    }
    Finish(s);
    return;
  }
  running.pop_back();
  if (stopped || s.handle.done()) Finish(s);
}

// No fetching ahead: the states, frames and owners of routines started together lie in
// order in large pages, so the processor's own prefetchers follow a frame's resumes, and asking
// for each routine's lines (measured with 100,000) cost more instructions than it saved.
void Scheduler::ResumeFrameWaits() {
  for (uint64_t id : frameBatch.ids) Resume(id);
}

void Scheduler::Finish(RoutineState& state) {
  RoutineExtra& extra = ExtraOf(state);
  std::vector<uint64_t> waiters = std::move(extra.waiters);
  extra.waiters.clear();
  Destroy(state);
  for (uint64_t w : waiters) Resume(w);
}

void Scheduler::Destroy(RoutineState& state) {
  if (Component* owner = OwnerOf(state)) {
    auto& ids = owner->routineIds_;
    if (auto it = std::find(ids.begin(), ids.end(), state.id); it != ids.end()) ids.erase(it);
  }
  const auto slot = static_cast<uint32_t>(state.id);
  RoutineExtra& extra = ExtraOf(state);
  Routine::Handle handle = state.handle;
  state.id = 0;  // from here on the slot resolves to nothing, even from the routine's destructors
  state.handle = {};
  extra.condition = nullptr;
  ++extra.generation;
  freeSlots.push_back(slot);
  handle.destroy();
}

void Scheduler::Stop(uint64_t id) {
  RoutineState* s = Find(id);
  if (!s) return;
  if (Running* r = Resuming(id)) {
    r->stopped = true;  // runs to its next wait, then ends
    return;
  }
  Destroy(*s);
}

void Scheduler::StopAll(Component& owner) {
  if (owner.routineIds_.empty()) return;
  // Destroy() edits the owner's list (kept in start order): stop from a copy, oldest first.
  const std::vector<uint64_t> ids = owner.routineIds_;
  for (uint64_t id : ids) Stop(id);
}

void Scheduler::Suspend(WaitKind kind, double amount, std::function<bool()>* condition, uint64_t other) {
  RoutineState* found = Find(running.back().id);
  if (!found) return;
  RoutineState& s = *found;
  switch (kind) {
    case WaitKind::Frame:
      SuspendForNextFrame();
      break;
    case WaitKind::Seconds:
      Push(TimedEntry::Kind::Resume, world.timeDouble() + std::max(0.0, amount), false).routine = s.id;
      break;
    case WaitKind::RealSeconds:
      Push(TimedEntry::Kind::Resume, world.realTimeDouble() + std::max(0.0, amount), true).routine = s.id;
      break;
    case WaitKind::Until:
      ExtraOf(s).condition = condition ? std::move(*condition) : std::function<bool()>{};
      Push(TimedEntry::Kind::Until, world.timeDouble(), false).routine = s.id;
      break;
    case WaitKind::FixedStep:
      fixedWaiters.push_back(s.id);
      break;
    case WaitKind::EndOfFrame:
      endWaiters.push_back(s.id);
      break;
    case WaitKind::Routine:
      if (RoutineState* target = Find(other))
        ExtraOf(*target).waiters.push_back(s.id);
      else
        Push(TimedEntry::Kind::Resume, world.timeDouble(), false).routine = s.id;
      break;
  }
}

void Scheduler::Invoke(Component& c, std::string_view name, double first, double every, bool repeating) {
  const reflect::HandlerInfo* handler = c.GetClass().FindHandler(name);
  if (!handler) {
    log::Line("Invoke: " + c.ClassName() + " has no handler '" + std::string(name) + "'");
    return;
  }
  if (repeating && every <= 0) {
    log::Line("InvokeRepeating: " + c.ClassName() + "." + std::string(name) +
              " needs a repeat interval above 0; it runs once");
    repeating = false;
  }
  TimedEntry& e = Push(TimedEntry::Kind::Call, world.timeDouble() + std::max(0.0, first), false);
  e.component = c.Id();
  e.handler = handler;
  e.every = repeating ? every : 0;
  ++c.invokeCount_;
}

void Scheduler::CancelInvoke(Component& c, std::string_view name, bool all) {
  if (c.invokeCount_ == 0) return;
  if (all && c.IsDestroyRequested()) {
    // A destroyed component's calls never run (RunTimed skips them): drop them in bulk once
    // they are many, so a teardown of n objects stays linear.
    staleCalls += static_cast<size_t>(c.invokeCount_);
    c.invokeCount_ = 0;
    if (staleCalls > 64 && staleCalls * 2 > timed.size()) DropStaleCalls();
    return;
  }
  const size_t before = timed.size();
  std::erase_if(timed, [&](const TimedEntry& e) {
    return e.kind == TimedEntry::Kind::Call && e.component == c.Id() && (all || e.handler->name == name);
  });
  c.invokeCount_ -= static_cast<int>(before - timed.size());
}

void Scheduler::DropStaleCalls() {
  std::erase_if(timed, [](const TimedEntry& e) {
    if (e.kind != TimedEntry::Kind::Call) return false;
    auto* c = static_cast<Component*>(detail::Resolve(e.component));
    return !c || c->IsDestroyRequested();
  });
  staleCalls = 0;
}

bool Scheduler::IsInvoking(const Component& c, std::string_view name) const {
  if (c.invokeCount_ == 0) return false;
  return std::any_of(timed.begin(), timed.end(), [&](const TimedEntry& e) {
    return e.kind == TimedEntry::Kind::Call && e.component == c.Id() && e.handler->name == name;
  });
}

void Scheduler::RunTimed() {
  const uint64_t frame = world.frameCount();
  if (staleCalls > 0 && staleCalls * 2 >= timed.size()) DropStaleCalls();
  // Rounds: repeating calls due again within this frame's time run in a later round.
  for (int round = 0; round < 1000; ++round) {
    const double now = world.timeDouble(), realNow = world.realTimeDouble();
    // The next-frame waits that may run now: a prefix of the lane (their minimum frames never
    // decrease along it, and each is due at its registration time, which has passed).
    frameBatch.Clear();
    if (!frameLane.runs.empty() && frameLane.runs.front().minFrame <= frame) {
      std::swap(frameBatch, frameLane);
      std::vector<FrameRun>& runs = frameBatch.runs;
      const auto firstLater = std::partition_point(
          runs.begin(), runs.end(), [frame](const FrameRun& r) { return r.minFrame <= frame; });
      size_t due = 0;
      for (auto r = runs.begin(); r != firstLater; ++r) due += r->count;
      frameLane.runs.assign(firstLater, runs.end());
      frameLane.ids.assign(frameBatch.ids.begin() + static_cast<std::ptrdiff_t>(due), frameBatch.ids.end());
      runs.erase(firstLater, runs.end());
      frameBatch.ids.resize(due);
    }
    batch.clear();
    // Move the due entries out and close the gaps in place, keeping the order: no allocation
    // in a steady frame (stable_partition takes a buffer on every call).
    size_t kept = 0;
    const size_t count = timed.size();
    for (size_t i = 0; i < count; ++i) {
      const TimedEntry& e = timed[i];
      if (e.minFrame <= frame && (e.real ? realNow : now) >= e.due - 1e-9)
        batch.push_back(e);
      else
        timed[kept++] = e;
    }
    timed.resize(kept);
    if (batch.empty() && frameBatch.ids.empty()) return;
    auto earlier = [](const TimedEntry& a, const TimedEntry& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    };
    // Entries are kept in registration order, which is mostly due order already: sort only
    // when it is not.
    if (!std::is_sorted(batch.begin(), batch.end(), earlier)) std::sort(batch.begin(), batch.end(), earlier);
    if (batch.empty()) {  // the usual frame: only next-frame waits
      ResumeFrameWaits();
      continue;
    }
    // Both are in (due, seq) order: merge them. `f` walks the next-frame waits, `run` and
    // `inRun` say where `f` is among their runs. No timed entry's number falls inside a run
    // (its numbers are consecutive), so the run's first number orders each of its waits.
    const std::vector<uint64_t>& frameIds = frameBatch.ids;
    size_t f = 0, run = 0, inRun = 0;
    for (size_t t = 0; t < batch.size() || f < frameIds.size();) {
      if (f < frameIds.size()) {
        const FrameRun& r = frameBatch.runs[run];
        if (t == batch.size() || (r.due != batch[t].due ? r.due < batch[t].due : r.firstSeq < batch[t].seq)) {
          if (++inRun == r.count) {
            ++run;
            inRun = 0;
          }
          Resume(frameIds[f++]);
          continue;
        }
      }
      TimedEntry& e = batch[t++];
      switch (e.kind) {
        case TimedEntry::Kind::Resume:
          Resume(e.routine);
          break;
        case TimedEntry::Kind::Until: {
          RoutineState* s = Find(e.routine);
          if (!s) break;
          bool holds = false;
          try {
            std::function<bool()>& condition = ExtraOf(*s).condition;
            holds = !condition || condition();
          } catch (const std::exception& ex) {
            log::Line(std::string("Exception in a routine's wait condition: ") + ex.what());
          }
          if (holds) {
            if ((s = Find(e.routine))) ExtraOf(*s).condition = nullptr;
            Resume(e.routine);
          } else {
            e.minFrame = frame + 1;
            timed.push_back(e);
          }
          break;
        }
        case TimedEntry::Kind::Call: {
          auto* c = static_cast<Component*>(detail::Resolve(e.component));
          if (!c || c->IsDestroyRequested()) {
            if (staleCalls > 0) --staleCalls;
            break;
          }
          if (e.every > 0) {
            TimedEntry again = e;
            again.due += e.every;
            again.minFrame = frame;
            again.seq = nextSeq++;
            timed.push_back(again);
          } else {
            --c->invokeCount_;
          }
          World::Guard(*c, e.handler->name.c_str(), [&] { e.handler->call(*c); });
          break;
        }
      }
    }
  }
}

void Scheduler::ResumeAll(std::vector<uint64_t>& waiters) {
  if (waiters.empty()) return;
  std::vector<uint64_t> now;  // waits registered while resuming wait for the next round
  now.swap(waiters);
  for (uint64_t id : now) Resume(id);
}

void Scheduler::RunFixedWaiters() { ResumeAll(fixedWaiters); }
void Scheduler::RunEndOfFrame() { ResumeAll(endWaiters); }

}  // namespace detail
}  // namespace bw
