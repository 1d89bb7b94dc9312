#pragma once
// Timed routines as C++20 coroutines.
//
//   bw::Routine Blink(Hook* self) { ... }           // or a member function returning Routine
//   bw::Routine Hook::WaitAndRelease() {
//     co_await bw::WaitForSeconds(1.5f);           // scaled game time
//     if (auto* load = load_.Get()) load->SetParent(nullptr);
//   }
//   StartCoroutine(WaitAndRelease());
//
// A routine belongs to the component that starts it and ends for good when that
// component's object becomes inactive or is destroyed. Never keep a raw pointer to a scene
// object across a co_await: hold a Ref and resolve it after the wait.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace bw {

class Component;

namespace detail {
struct Scheduler;
}  // namespace detail

class Routine {
 public:
  // Kept small, as the awaiters are: a frame of a routine with a few locals fits one cache line.
  // The scheduler knows which routine it is resuming, so the frame names only the scheduler.
  struct promise_type {
    detail::Scheduler* scheduler = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();  // the scheduler keeps the fault of the routine it is resuming
    // Frames come from the scheduler's pool of whole cache lines (see scheduler.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  /// Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

/// Names a started routine: stop it, or co_await it from another routine.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
enum class WaitKind { Frame, Seconds, RealSeconds, FixedStep, EndOfFrame, Until, Routine };
/// `condition` is null for every wait but WaitUntil.
void Suspend(Routine::promise_type& promise, WaitKind kind, double amount, std::function<bool()>* condition,
             uint64_t routineId);
void SuspendForNextFrame(Routine::promise_type& promise);  // the commonest wait, on a short path
bool IsRoutineRunning(uint64_t id);

/// The next-frame wait carries nothing, so it adds nothing to a routine's frame.
struct FrameWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { SuspendForNextFrame(h.promise()); }
  void await_resume() const noexcept {}
};

template <WaitKind K>
struct Wait {
  double amount = 0;
  uint64_t routineId = 0;
  bool await_ready() const noexcept {
    if constexpr (K == WaitKind::Routine) return !IsRoutineRunning(routineId);
    return false;
  }
  void await_suspend(Routine::Handle h) { Suspend(h.promise(), K, amount, nullptr, routineId); }
  void await_resume() const noexcept {}
};

struct WaitCondition {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { Suspend(h.promise(), WaitKind::Until, 0, &condition, 0); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the routine phase of the first later frame at least `seconds` of scaled time on.
inline auto WaitForSeconds(float seconds) { return detail::Wait<detail::WaitKind::Seconds>{seconds, 0}; }
/// The same on real (unscaled) time.
inline auto WaitForSecondsRealtime(float seconds) {
  return detail::Wait<detail::WaitKind::RealSeconds>{seconds, 0};
}
/// Resumes in the routine phase of the next frame.
inline auto NextFrame() { return detail::FrameWait{}; }
/// Resumes after the contact callbacks of the next fixed step.
inline auto WaitForFixedUpdate() { return detail::Wait<detail::WaitKind::FixedStep>{0, 0}; }
/// Resumes at the end of this frame.
inline auto WaitForEndOfFrame() { return detail::Wait<detail::WaitKind::EndOfFrame>{0, 0}; }
/// Checked in the routine phase of every later frame; resumes when it holds.
inline auto WaitUntil(std::function<bool()> condition) { return detail::WaitCondition{std::move(condition)}; }
/// Resumes in the phase in which the other routine ends (at once if it already has).
inline auto WaitForRoutine(RoutineHandle other) {
  return detail::Wait<detail::WaitKind::Routine>{0, other.id};
}

}  // namespace bw
