#pragma once
// Private: blocks of a few sizes carved in order out of large chunks.
//
// Things made one after another (a scene's objects, their scripts, the scripts' routines) end
// up side by side in memory, packed, instead of between the heap's other blocks: a pass over
// many of them streams through memory rather than visiting one scattered line after another.
// Freed blocks are kept per size and reused first. Main thread only. Sanitized builds use the
// plain heap so that the address checker still sees every block.
#include <cstddef>
#include <new>

namespace bw::detail {

// GCC says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPoolBlocks = false;
#elif defined(__has_feature)
inline constexpr bool kPoolBlocks = !__has_feature(address_sanitizer);
#else
inline constexpr bool kPoolBlocks = true;
#endif

/// Sizes are rounded up to a multiple of `Grain` bytes (and blocks aligned to it); blocks above
/// `Grain` × `Sizes` bytes come from the plain heap.
template <std::size_t Grain, std::size_t Sizes>
class BlockPool {
 public:
  void* Get(std::size_t size) {
    const std::size_t units = (size + Grain - 1) / Grain;
    if (!kPoolBlocks || units > Sizes || units == 0) return ::operator new(size);
    if (void* p = free_[units - 1]) {
      free_[units - 1] = *static_cast<void**>(p);
      return p;
    }
    const std::size_t bytes = units * Grain;
    if (left_ < bytes) {
      next_ = static_cast<char*>(::operator new(kChunk, std::align_val_t(kChunkAlign)));
      left_ = kChunk;
    }
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
  }
  void Put(void* p, std::size_t size) noexcept {
    const std::size_t units = (size + Grain - 1) / Grain;
    if (!kPoolBlocks || units > Sizes || units == 0) return ::operator delete(p);
    *static_cast<void**>(p) = free_[units - 1];
    free_[units - 1] = p;
  }

 private:
  static_assert(Grain >= sizeof(void*) && (Grain & (Grain - 1)) == 0);
  static constexpr std::size_t kChunk = 64 * 1024, kChunkAlign = Grain > 64 ? Grain : 64;
  static_assert(Grain * Sizes <= kChunk);
  void* free_[Sizes] = {};
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace bw::detail
