#include "platform/core/impl/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace bw::detail {

void* MapLargePages(std::size_t bytes) {
  // Map one page more and trim both ends: the kernel only backs aligned 2 MiB ranges with
  // large pages.
  const std::size_t mapped = bytes + kLargePage;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t end = start + mapped, used = aligned + bytes;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // a hint: refused is fine
  return reinterpret_cast<void*>(aligned);
}

void UnmapLargePages(void* p, std::size_t bytes) noexcept { munmap(p, bytes); }

}  // namespace bw::detail
