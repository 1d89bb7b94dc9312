#pragma once
// Weak handles to scene objects and components. Stand-alone: no engine types needed.
//
// Slot 0 is never used, so a default id is null. A slot's generation is bumped when its
// object is destroyed, so a stale Ref never resolves to the next occupant.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace bw {

struct ObjectId {
  uint32_t slot = 0, generation = 0;
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return slot != 0; }
};

/// Base of everything a Ref can point at (objects and components).
class Identity {
 public:
  Identity();
  virtual ~Identity();
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  ObjectId Id() const { return id_; }

 private:
  ObjectId id_;
};

namespace detail {
Identity* Resolve(ObjectId id);  // null when the id is unset or its thing is gone
}

/// Thrown by Ref::operator-> and operator* on a null or destroyed target. The frame loop
/// catches it per callback and logs one line naming the script and the callback.
struct NullReference : std::runtime_error {
  explicit NullReference(const std::string& what) : std::runtime_error(what) {}
};

/// A weak reference. Get() resolves on every use and returns null once the target is
/// destroyed (at the end of the frame of the destroy request). The pointer it returns is
/// valid for this frame only: never keep it in a member, a capture or across a co_await.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Identity*>(target)->Id() : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return static_cast<T*>(detail::Resolve(id_)); }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  T* Checked() const {
    T* p = Get();
    if (!p) throw NullReference("null reference");
    return p;
  }
  ObjectId id_;
};

}  // namespace bw
