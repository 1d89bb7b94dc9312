#pragma once
// Private: routines, waits and delayed calls of one World.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/reflect/reflect.h"
#include "platform/time/routine.h"

namespace bw {
class World;
}

namespace bw::detail {

struct RoutineState {
  uint64_t id = 0;
  Routine::Handle handle;
  ObjectId owner;
  std::string ownerClass;
  bool dead = false;
  bool running = false;
  std::vector<uint64_t> waiters;  // routines waiting for this one to end
  struct Scheduler* scheduler = nullptr;
};

struct TimedEntry {
  enum class Kind { Resume, Until, Call };
  Kind kind = Kind::Resume;
  double due = 0;  // on the scaled clock, or the real clock when `real`
  bool real = false;
  uint64_t minFrame = 0;  // the first frame in which it may run
  uint64_t seq = 0;       // registration order breaks ties
  uint64_t routine = 0;
  ObjectId component;
  const reflect::HandlerInfo* handler = nullptr;
  double every = 0;  // repeating calls
  std::function<bool()> condition;
};

struct Scheduler {
  explicit Scheduler(World& w) : world(w) {}
  ~Scheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(uint64_t id);
  void StopAll(const Component& owner);
  bool IsRunning(uint64_t id) const { return routines.count(id) != 0; }
  void Suspend(RoutineState& state, WaitKind kind, double amount, std::function<bool()> condition,
               uint64_t other);

  void Invoke(Component& c, std::string_view name, double first, double every, bool repeating);
  void CancelInvoke(const Component& c, std::string_view name, bool all);
  bool IsInvoking(const Component& c, std::string_view name) const;

  void RunTimed();         // the routine phase
  void RunFixedWaiters();  // after each fixed step's contacts
  void RunEndOfFrame();

 private:
  void Resume(uint64_t id);
  void ResumeAll(std::vector<uint64_t>& waiters);
  /// A new timed entry, due from the coming frame, in registration order.
  TimedEntry& Push(TimedEntry::Kind kind, double due, bool real);
  void Finish(RoutineState& state);
  void Destroy(RoutineState& state);
  Component* OwnerOf(const RoutineState& state) const;

  World& world;
  std::unordered_map<uint64_t, std::unique_ptr<RoutineState>> routines;
  std::vector<TimedEntry> timed;
  std::vector<TimedEntry> batch;  // scratch, kept to avoid allocating every frame
  std::vector<uint64_t> fixedWaiters, endWaiters, scratchIds;
  uint64_t nextId = 1, nextSeq = 1;
};

}  // namespace bw::detail
