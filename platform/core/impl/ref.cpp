#include "platform/core/ref.h"

#include <vector>

#include "platform/core/impl/large_pages.h"

namespace bw {
namespace {
struct Slot {
  Identity* ptr = nullptr;
  uint32_t generation = 0;
};
// The registry behind every Ref: a slot table with generations. Main thread only.
struct Registry {
  // Every Ref resolves here, and a frame's tweens resolve one each: large pages.
  std::vector<Slot, detail::LargePageAllocator<Slot>> slots = {Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
};
Registry& Reg() {
  static Registry registry;
  return registry;
}
}  // namespace

Identity::Identity() {
  Registry& r = Reg();
  uint32_t slot;
  if (!r.free.empty()) {
    slot = r.free.back();
    r.free.pop_back();
  } else {
    slot = static_cast<uint32_t>(r.slots.size());
    r.slots.emplace_back();
  }
  Slot& s = r.slots[slot];
  s.ptr = this;
  id_ = {slot, s.generation};
}

Identity::~Identity() {
  Registry& r = Reg();
  Slot& s = r.slots[id_.slot];
  s.ptr = nullptr;
  ++s.generation;
  r.free.push_back(id_.slot);
}

Identity* detail::Resolve(ObjectId id) {
  if (id.slot == 0) return nullptr;
  const Registry& r = Reg();
  if (id.slot >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[id.slot];
  return s.generation == id.generation ? s.ptr : nullptr;
}

}  // namespace bw
