#pragma once
// Private: routines, waits and delayed calls of one World.
//
// Routine states live in a slot table (stable addresses, reused slots, a generation in each id),
// so a resume finds its state by index, and each component keeps the ids of its own routines,
// so stopping one component's routines never walks the world's. Timed entries are small plain
// records in registration order; the only non-trivial wait payload (a WaitUntil condition)
// lives in the routine's state.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/reflect/reflect.h"
#include "platform/time/routine.h"

namespace bw {
class World;
}

namespace bw::detail {

// The part of a routine's state a resume reads: 16 bytes, four to a cache line, never written
// by a resume (the routines running now, with their stop marks and faults, are kept apart).
// The rest lives in a parallel table, read only at starts, ends, faults and the waits on a
// condition or on another routine.
struct alignas(16) RoutineState {
  uint64_t id = 0;  // generation << 32 | slot; 0 while the slot is free
  Routine::Handle handle;
};
static_assert(sizeof(RoutineState) == 16);

struct RoutineExtra {
  uint32_t generation = 0;  // bumped each time the slot is reused
  ObjectId owner;
  const reflect::ClassInfo* ownerClass = nullptr;
  std::vector<uint64_t> waiters;    // routines waiting for this one to end
  std::function<bool()> condition;  // the pending WaitUntil, if any
};

struct TimedEntry {
  enum class Kind : uint8_t { Resume, Until, Call };
  Kind kind = Kind::Resume;
  bool real = false;      // `due` is on the real clock
  double due = 0;         // on the scaled clock, or the real clock when `real`
  uint64_t minFrame = 0;  // the first frame in which it may run
  uint64_t seq = 0;       // registration order breaks ties
  uint64_t routine = 0;
  ObjectId component;
  const reflect::HandlerInfo* handler = nullptr;
  double every = 0;  // repeating calls
};

// Next-frame waits, the commonest waits of all, kept apart from the timed entries: a list of
// routine ids and runs of them registered one after another at the same time for the same
// frame (usually one run a frame), so that a wait costs eight bytes. `due` is the registration
// time, as for a timed next-frame wait; the wait `i` places into a run has sequence number
// `firstSeq + i`.
struct FrameRun {
  double due = 0;
  uint64_t minFrame = 0;
  uint64_t firstSeq = 0;
  size_t count = 0;
};
struct FrameLane {
  std::vector<uint64_t> ids;
  std::vector<FrameRun> runs;
  void Add(double due, uint64_t minFrame, uint64_t seq, uint64_t id) {
    if (runs.empty() || runs.back().due != due || runs.back().minFrame != minFrame ||
        runs.back().firstSeq + runs.back().count != seq)
      runs.push_back({due, minFrame, seq, 0});
    ++runs.back().count;
    ids.push_back(id);
  }
  void Clear() {
    ids.clear();
    runs.clear();
  }
};

// A routine inside a resume: a stop from within marks it (it runs to its next wait, then ends),
// and a fault of its body is kept here until the resume returns.
struct Running {
  uint64_t id = 0;
  bool stopped = false;
  std::exception_ptr error;
};

struct Scheduler {
  explicit Scheduler(World& w) : world(w) {}
  ~Scheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(uint64_t id);
  void StopAll(Component& owner);
  bool IsRunning(uint64_t id) const { return Find(id) != nullptr; }
  // A routine suspends and fails only inside a resume: it is the innermost one running.
  void Suspend(WaitKind kind, double amount, std::function<bool()>* condition, uint64_t other);
  [[gnu::always_inline]] void SuspendForNextFrame() {
    frameLane.Add(world.timeDouble(), world.NextFrameForWaits(), nextSeq++, running.back().id);
  }
  void Fail(std::exception_ptr error) { running.back().error = std::move(error); }

  void Invoke(Component& c, std::string_view name, double first, double every, bool repeating);
  void CancelInvoke(Component& c, std::string_view name, bool all);
  bool IsInvoking(const Component& c, std::string_view name) const;

  void RunTimed();         // the routine phase
  void RunFixedWaiters();  // after each fixed step's contacts
  void RunEndOfFrame();

  size_t PendingEntries() const { return timed.size(); }  // for tests of the clean-up

 private:
  RoutineState* Find(uint64_t id) const {
    const auto slot = static_cast<uint32_t>(id);
    if (slot == 0 || slot >= slotCount) return nullptr;
    RoutineState& s = chunks[slot >> kChunkBits]->hot[slot & (kChunkSize - 1)];
    return s.id == id ? &s : nullptr;
  }
  RoutineExtra& ExtraOf(const RoutineState& s) const {
    const auto slot = static_cast<uint32_t>(s.id);
    return chunks[slot >> kChunkBits]->extra[slot & (kChunkSize - 1)];
  }
  RoutineState& NewState();
  void Resume(uint64_t id);
  void ResumeFrameWaits();
  Running* Resuming(uint64_t id) {
    for (Running& r : running)
      if (r.id == id) return &r;
    return nullptr;
  }
  void ResumeAll(std::vector<uint64_t>& waiters);
  /// A new timed entry, due from the coming frame, in registration order.
  TimedEntry& Push(TimedEntry::Kind kind, double due, bool real) {
    TimedEntry& e = timed.emplace_back();
    e.kind = kind;
    e.due = due;
    e.real = real;
    e.minFrame = world.NextFrameForWaits();
    e.seq = nextSeq++;
    return e;
  }
  void Finish(RoutineState& state);
  void Destroy(RoutineState& state);
  Component* OwnerOf(const RoutineState& state) const;
  void DropStaleCalls();

  World& world;
  // The slot table: fixed-size chunks, so states never move and a lookup is two indexings.
  static constexpr uint32_t kChunkBits = 10, kChunkSize = 1u << kChunkBits;
  struct Chunk {
    RoutineState hot[kChunkSize];
    RoutineExtra extra[kChunkSize];
  };
  std::vector<std::unique_ptr<Chunk>> chunks;
  uint32_t slotCount = 1;  // slot 0 is never used
  std::vector<uint32_t> freeSlots;
  std::vector<TimedEntry> timed;
  std::vector<TimedEntry> batch;  // scratch, kept to avoid allocating every frame
  // Next-frame waits in registration order. Their times never decrease along the order (a
  // fixed step's time is past the previous frame's), so the ones due now are a prefix that is
  // already in (due, seq) order, and merges with the sorted timed batch.
  FrameLane frameLane, frameBatch;
  std::vector<uint64_t> fixedWaiters, endWaiters;
  std::vector<Running> running;  // routines inside a resume, innermost last (one starts another)
  size_t staleCalls = 0;         // delayed calls of destroyed components still in `timed`
  uint64_t nextSeq = 1;
};

}  // namespace bw::detail
