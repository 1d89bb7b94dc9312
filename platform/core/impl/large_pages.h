#pragma once
// Private: memory for the engine's big arrays in 2 MiB pages.
//
// With 100,000 objects, scripts, routine frames or tweens, a frame's walk over them spans tens
// of megabytes: in 4 KiB pages that is thousands of pages, more than the processor's address
// caches hold, and the walk waits for a page-table lookup every few items. In 2 MiB pages the
// same walk needs a few dozen. The system may refuse (no transparent huge pages): then the
// memory is ordinary pages, as before. Sanitized builds use the plain heap, where the address
// checker sees every block.
#include <cstddef>
#include <new>

namespace bw::detail {

// Pools and large pages are for plain builds. GCC names its address checker with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPoolBlocks = false;
#elif defined(__has_feature)
inline constexpr bool kPoolBlocks = !__has_feature(address_sanitizer);
#else
inline constexpr bool kPoolBlocks = true;
#endif

inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

/// `bytes` (a multiple of kLargePage) aligned to kLargePage, asked for in large pages.
/// Throws std::bad_alloc when the system has no memory left.
void* MapLargePages(std::size_t bytes);
void UnmapLargePages(void* p, std::size_t bytes) noexcept;

/// For vectors that grow past a large page: the bigger blocks come in large pages.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (kPoolBlocks && bytes >= kLargePage) return static_cast<T*>(MapLargePages(Rounded(bytes)));
    return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (kPoolBlocks && bytes >= kLargePage) return UnmapLargePages(p, Rounded(bytes));
    ::operator delete(p, std::align_val_t(alignof(T)));
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static std::size_t Rounded(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }
};

}  // namespace bw::detail
