#include "platform/time/impl/scheduler.h"

#include <algorithm>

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

namespace detail {

void Suspend(Routine::promise_type& promise, WaitKind kind, double amount, std::function<bool()> condition,
             uint64_t routineId) {
  promise.state->scheduler->Suspend(*promise.state, kind, amount, std::move(condition), routineId);
}

bool IsRoutineRunning(uint64_t id) {
  World* w = World::CurrentOrNull();
  return w && w->scheduler().IsRunning(id);
}

Scheduler::~Scheduler() {
  for (auto& [id, state] : routines)
    if (state->handle) state->handle.destroy();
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
  auto state = std::make_unique<RoutineState>();
  state->id = nextId++;
  state->handle = h;
  state->owner = owner.Id();
  state->ownerClass = owner.ClassName();
  state->scheduler = this;
  h.promise().state = state.get();
  uint64_t id = state->id;
  routines.emplace(id, std::move(state));
  ++owner.routineCount_;
  Resume(id);
  return {id};
}

void Scheduler::Resume(uint64_t id) {
  auto it = routines.find(id);
  if (it == routines.end()) return;
  RoutineState& s = *it->second;
  if (s.dead || s.running) return;
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (auto& error = s.handle.promise().error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      log::Line("Exception in routine of " + s.ownerClass + ": " + e.what());
    }
    error = nullptr;
    Finish(s);
    return;
  }
  if (s.handle.done() || s.dead) Finish(s);
}

void Scheduler::Finish(RoutineState& state) {
  std::vector<uint64_t> waiters = std::move(state.waiters);
  Destroy(state);
  for (uint64_t w : waiters) Resume(w);
}

void Scheduler::Destroy(RoutineState& state) {
  if (Component* owner = OwnerOf(state)) --owner->routineCount_;
  state.handle.destroy();
  routines.erase(state.id);  // `state` dies here
}

void Scheduler::Stop(uint64_t id) {
  auto it = routines.find(id);
  if (it == routines.end()) return;
  RoutineState& s = *it->second;
  if (s.running) {
    s.dead = true;  // runs to its next wait, then ends
    return;
  }
  Destroy(s);
}

void Scheduler::StopAll(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  scratchIds.clear();
  for (auto& [id, s] : routines)
    if (s->owner == owner.Id()) scratchIds.push_back(id);
  std::sort(scratchIds.begin(), scratchIds.end());
  for (uint64_t id : scratchIds) Stop(id);
}

TimedEntry& Scheduler::Push(TimedEntry::Kind kind, double due, bool real) {
  TimedEntry e{};
  e.kind = kind;
  e.due = due;
  e.real = real;
  e.minFrame = world.NextFrameForWaits();
  e.seq = nextSeq++;
  timed.push_back(std::move(e));
  return timed.back();
}

void Scheduler::Suspend(RoutineState& s, WaitKind kind, double amount, std::function<bool()> condition,
                        uint64_t other) {
  switch (kind) {
    case WaitKind::Frame:
      Push(TimedEntry::Kind::Resume, world.timeDouble(), false).routine = s.id;
      break;
    case WaitKind::Seconds:
      Push(TimedEntry::Kind::Resume, world.timeDouble() + std::max(0.0, amount), false).routine = s.id;
      break;
    case WaitKind::RealSeconds:
      Push(TimedEntry::Kind::Resume, world.realTimeDouble() + std::max(0.0, amount), true).routine = s.id;
      break;
    case WaitKind::Until: {
      TimedEntry& e = Push(TimedEntry::Kind::Until, world.timeDouble(), false);
      e.routine = s.id;
      e.condition = std::move(condition);
      break;
    }
    case WaitKind::FixedStep:
      fixedWaiters.push_back(s.id);
      break;
    case WaitKind::EndOfFrame:
      endWaiters.push_back(s.id);
      break;
    case WaitKind::Routine:
      if (auto it = routines.find(other); it != routines.end())
        it->second->waiters.push_back(s.id);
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
}

void Scheduler::CancelInvoke(const Component& c, std::string_view name, bool all) {
  std::erase_if(timed, [&](const TimedEntry& e) {
    return e.kind == TimedEntry::Kind::Call && e.component == c.Id() && (all || e.handler->name == name);
  });
}

bool Scheduler::IsInvoking(const Component& c, std::string_view name) const {
  return std::any_of(timed.begin(), timed.end(), [&](const TimedEntry& e) {
    return e.kind == TimedEntry::Kind::Call && e.component == c.Id() && e.handler->name == name;
  });
}

void Scheduler::RunTimed() {
  const uint64_t frame = world.frameCount();
  // Rounds: repeating calls due again within this frame's time run in a later round.
  for (int round = 0; round < 1000; ++round) {
    const double now = world.timeDouble(), realNow = world.realTimeDouble();
    batch.clear();
    auto due = [&](const TimedEntry& e) {
      return e.minFrame <= frame && (e.real ? realNow : now) >= e.due - 1e-9;
    };
    // Move the due entries out and close the gaps in place, keeping the order: no allocation
    // in a steady frame (stable_partition takes a buffer on every call).
    size_t kept = 0;
    for (size_t i = 0; i < timed.size(); ++i) {
      if (due(timed[i]))
        batch.push_back(std::move(timed[i]));
      else if (kept++ != i)
        timed[kept - 1] = std::move(timed[i]);
    }
    timed.erase(timed.begin() + static_cast<std::ptrdiff_t>(kept), timed.end());
    if (batch.empty()) return;
    auto earlier = [](const TimedEntry& a, const TimedEntry& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    };
    // Entries are kept in registration order, which is mostly due order already (every
    // next-frame wait is due at its registration time): sort only when it is not.
    if (!std::is_sorted(batch.begin(), batch.end(), earlier)) std::sort(batch.begin(), batch.end(), earlier);
    for (TimedEntry& e : batch) {
      switch (e.kind) {
        case TimedEntry::Kind::Resume:
          Resume(e.routine);
          break;
        case TimedEntry::Kind::Until: {
          if (!routines.count(e.routine)) break;
          bool holds = false;
          try {
            holds = e.condition();
          } catch (const std::exception& ex) {
            log::Line(std::string("Exception in a routine's wait condition: ") + ex.what());
          }
          if (holds) {
            Resume(e.routine);
          } else {
            e.minFrame = frame + 1;
            timed.push_back(std::move(e));
          }
          break;
        }
        case TimedEntry::Kind::Call: {
          auto* c = static_cast<Component*>(detail::Resolve(e.component));
          if (!c || c->IsDestroyRequested()) break;
          if (e.every > 0) {
            TimedEntry again = e;
            again.due += e.every;
            again.minFrame = frame;
            again.seq = nextSeq++;
            timed.push_back(std::move(again));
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
