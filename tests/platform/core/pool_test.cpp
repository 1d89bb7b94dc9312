#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/impl/block_pool.h"
#include "platform/core/impl/large_pages.h"

namespace bw::detail {
namespace {

// Past the doubling small chunks into the large-page ones: every block its own, aligned,
// holding what was written to it, and freed blocks handed out again before new memory.
TEST(BlockPool, BlocksStayApartAcrossChunkSizes) {
  BlockPool<16, 8> pool;
  constexpr std::size_t kSize = 48, kCount = 120000;  // 5.8 MB: several 2 MiB chunks
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < kCount; ++i) {
    auto* p = static_cast<unsigned char*>(pool.Get(kSize));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    std::memset(p, static_cast<int>(i & 0xff), kSize);
    blocks.push_back(p);
  }
  for (std::size_t i = 0; i < kCount; ++i)
    ASSERT_EQ(blocks[i][kSize - 1], static_cast<unsigned char>(i & 0xff)) << "block " << i << " overwritten";
  std::vector<unsigned char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], std::ptrdiff_t{kSize});

  for (std::size_t i = 0; i < 1000; ++i) pool.Put(blocks[i], kSize);
  std::vector<unsigned char*> again;
  for (std::size_t i = 0; i < 1000; ++i) again.push_back(static_cast<unsigned char*>(pool.Get(kSize)));
  if (kPoolBlocks) {  // a sanitized build's plain heap hands out fresh blocks
    std::sort(again.begin(), again.end());
    std::vector<unsigned char*> freed(blocks.begin(), blocks.begin() + 1000);
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(again, freed);
  }
  // What is still held goes back once: the blocks handed out again, and the rest.
  for (unsigned char* p : again) pool.Put(p, kSize);
  for (std::size_t i = 1000; i < kCount; ++i) pool.Put(blocks[i], kSize);
}

// A vector that grows from ordinary blocks into large pages and back keeps its items; its
// large blocks start on a large page.
TEST(LargePageAllocator, VectorKeepsItsItemsThroughLargeBlocks) {
  std::vector<std::uint64_t, LargePageAllocator<std::uint64_t>> v;
  for (std::uint64_t i = 0; i < 1'000'000; ++i) v.push_back(i * 7);  // 8 MB
  if (kPoolBlocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % kLargePage, 0u);
  }
  for (std::uint64_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i * 7);
  v.resize(1000);
  v.shrink_to_fit();
  for (std::uint64_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i * 7);
}

}  // namespace
}  // namespace bw::detail
