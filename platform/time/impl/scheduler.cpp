#include "platform/time/impl/scheduler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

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
// Routine frames are carved in order out of large chunks, in whole cache lines: the frames of
// routines started together sit side by side, each in as few lines as it needs, so a frame's
// worth of resumes streams through memory instead of visiting scattered heap blocks. Freed
// frames are kept per size for the next ones. Main thread only, as routines are. Sanitized
// builds use the plain heap so that the address checker still sees every frame.
class FramePool {
 public:
  void* Get(std::size_t size) {
    const std::size_t lines = (size + kLine - 1) / kLine;
    if (lines > kSizes) return ::operator new(size);
    if (void* p = free_[lines - 1]) {
      free_[lines - 1] = *static_cast<void**>(p);
      return p;
    }
    const std::size_t bytes = lines * kLine;
    if (left_ < bytes) {
      next_ = static_cast<char*>(::operator new(kChunk, std::align_val_t(kLine)));
      left_ = kChunk;
    }
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
  }
  void Put(void* p, std::size_t size) {
    const std::size_t lines = (size + kLine - 1) / kLine;
    if (lines > kSizes) return ::operator delete(p);
    *static_cast<void**>(p) = free_[lines - 1];
    free_[lines - 1] = p;
  }

 private:
  static constexpr std::size_t kLine = 64, kSizes = 16, kChunk = 64 * 1024;  // frames up to 1 KiB pooled
  void* free_[kSizes] = {};
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

FramePool& Frames() {
  static FramePool* pool = new FramePool;  // never destroyed: frames may be freed at exit
  return *pool;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  return kPoolFrames ? Frames().Get(size) : ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (kPoolFrames)
    Frames().Put(frame, size);
  else
    ::operator delete(frame);
}

namespace detail {

void Suspend(Routine::promise_type& promise, WaitKind kind, double amount, std::function<bool()>* condition,
             uint64_t routineId) {
  promise.state->scheduler->Suspend(*promise.state, kind, amount, condition, routineId);
}

void SuspendForNextFrame(Routine::promise_type& promise) {
  promise.state->scheduler->SuspendForNextFrame(*promise.state);
}

bool IsRoutineRunning(uint64_t id) {
  World* w = World::CurrentOrNull();
  return w && w->scheduler().IsRunning(id);
}

Scheduler::~Scheduler() {
  for (uint32_t slot = 1; slot < slotCount; ++slot) {
    RoutineState& state = chunks[slot >> kChunkBits][slot & (kChunkSize - 1)];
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
    if ((slot >> kChunkBits) >= chunks.size()) chunks.push_back(std::make_unique<RoutineState[]>(kChunkSize));
  }
  RoutineState& state = chunks[slot >> kChunkBits][slot & (kChunkSize - 1)];
  state.id = (static_cast<uint64_t>(state.generation) << 32) | slot;
  return state;
}

Component* Scheduler::OwnerOf(const RoutineState& state) const {
  return static_cast<Component*>(detail::Resolve(state.owner));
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
  state.owner = owner.Id();
  state.ownerClass = &owner.GetClass();
  state.dead = false;
  state.scheduler = this;
  state.ownerAt = &owner;
  h.promise().state = &state;
  const uint64_t id = state.id;
  owner.routineIds_.push_back(id);
  Resume(id);
  return {id};
}

void Scheduler::Resume(uint64_t id) {
  RoutineState* found = Find(id);
  if (!found) return;
  RoutineState& s = *found;
  if (s.dead || Resuming(id)) return;
  running.push_back(id);
  s.handle.resume();
  running.pop_back();
  if (auto& error = s.handle.promise().error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log::Line("Exception in routine of " + s.ownerClass->name + ": " + e.what());
    }
    error = nullptr;
    Finish(s);
    return;
  }
  if (s.handle.done() || s.dead) Finish(s);
}

namespace {
// Asks for the cache lines from `offset` bytes into `p` on (no fault for a stale or null address).
void FetchAhead(const void* p, size_t offset, int lines) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + offset;
  for (int i = 0; i < lines; ++i) __builtin_prefetch(reinterpret_cast<const void*>(at + 64 * i));
}
}  // namespace

// The states, frames and owners of routines are scattered over memory: with more routines
// than the caches hold, a resume that waits for each in turn costs several times the resume
// itself. The order of the coming resumes is known, so their memory is fetched ahead: the
// states first, then (once a state has arrived) the frame and the owner it points to.
void Scheduler::ResumeFrameWaits() {
  constexpr size_t kStatesAhead = 16, kFramesAhead = 8;
  // A few thousand routines' memory stays in the caches from one frame to the next: fetching
  // it ahead would only cost instructions.
  constexpr size_t kFetchFrom = 4096;
  const size_t n = frameBatch.size();
  if (n < kFetchFrom) {
    for (const FrameEntry& e : frameBatch) Resume(e.routine);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + kStatesAhead < n) FetchAhead(SlotOf(frameBatch[i + kStatesAhead].routine), 0, 1);
    if (i + kFramesAhead < n)
      if (const RoutineState* s = SlotOf(frameBatch[i + kFramesAhead].routine)) {
        FetchAhead(s->handle.address(), 0, 2);
        // The first line of the script's own fields: a resume reads none of its base class's.
        FetchAhead(s->ownerAt, sizeof(Component), 1);
      }
    Resume(frameBatch[i].routine);
  }
}

void Scheduler::Finish(RoutineState& state) {
  std::vector<uint64_t> waiters = std::move(state.waiters);
  state.waiters.clear();
  Destroy(state);
  for (uint64_t w : waiters) Resume(w);
}

void Scheduler::Destroy(RoutineState& state) {
  if (Component* owner = OwnerOf(state)) {
    auto& ids = owner->routineIds_;
    if (auto it = std::find(ids.begin(), ids.end(), state.id); it != ids.end()) ids.erase(it);
  }
  const auto slot = static_cast<uint32_t>(state.id);
  Routine::Handle handle = state.handle;
  state.id = 0;  // from here on the slot resolves to nothing, even from the routine's destructors
  state.handle = {};
  state.condition = nullptr;
  ++state.generation;
  freeSlots.push_back(slot);
  handle.destroy();
}

void Scheduler::Stop(uint64_t id) {
  RoutineState* s = Find(id);
  if (!s) return;
  if (Resuming(id)) {
    s->dead = true;  // runs to its next wait, then ends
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

void Scheduler::Suspend(RoutineState& s, WaitKind kind, double amount, std::function<bool()>* condition,
                        uint64_t other) {
  switch (kind) {
    case WaitKind::Frame:
      SuspendForNextFrame(s);
      break;
    case WaitKind::Seconds:
      Push(TimedEntry::Kind::Resume, world.timeDouble() + std::max(0.0, amount), false).routine = s.id;
      break;
    case WaitKind::RealSeconds:
      Push(TimedEntry::Kind::Resume, world.realTimeDouble() + std::max(0.0, amount), true).routine = s.id;
      break;
    case WaitKind::Until:
      s.condition = condition ? std::move(*condition) : std::function<bool()>{};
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
        target->waiters.push_back(s.id);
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
    frameBatch.clear();
    if (!frameLane.empty() && frameLane.front().minFrame <= frame) {
      frameBatch.swap(frameLane);
      const auto firstLater = std::partition_point(
          frameBatch.begin(), frameBatch.end(), [frame](const FrameEntry& e) { return e.minFrame <= frame; });
      frameLane.assign(firstLater, frameBatch.end());
      frameBatch.erase(firstLater, frameBatch.end());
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
    if (batch.empty() && frameBatch.empty()) return;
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
    // Both runs are in (due, seq) order: merge them.
    size_t f = 0;
    for (size_t t = 0; t < batch.size() || f < frameBatch.size();) {
      if (t == batch.size() ||
          (f < frameBatch.size() && (frameBatch[f].due != batch[t].due ? frameBatch[f].due < batch[t].due
                                                                       : frameBatch[f].seq < batch[t].seq))) {
        Resume(frameBatch[f++].routine);
        continue;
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
            holds = !s->condition || s->condition();
          } catch (const std::exception& ex) {
            log::Line(std::string("Exception in a routine's wait condition: ") + ex.what());
          }
          if (holds) {
            if ((s = Find(e.routine))) s->condition = nullptr;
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
