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

#include "platform/core/impl/large_pages.h"

namespace bw::detail {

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
      // Chunks double up to a large page: a small world takes little memory, and a walk over
      // 100,000 things crosses a few large pages instead of thousands of small ones.
      next_ = static_cast<char*>(chunk_ < kLargePage ? ::operator new(chunk_, std::align_val_t(kChunkAlign))
                                                     : MapLargePages(chunk_));
      left_ = chunk_;
      if (chunk_ < kLargePage) chunk_ *= 2;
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
  static constexpr std::size_t kFirstChunk = 64 * 1024, kChunkAlign = Grain > 64 ? Grain : 64;
  static_assert(Grain * Sizes <= kFirstChunk);
  void* free_[Sizes] = {};
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t chunk_ = kFirstChunk;  // the size of the next chunk
};

}  // namespace bw::detail
