// The hook runs key_up for every key the player presses, so a key that is
// not Enter must cost no heap allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "fakes.h"
#include "injector.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velmora {
namespace {

TEST(KeyPathAllocation, KeysOtherThanEnterAllocateNothing) {
  testing::FakeStorage storage;
  storage.pick = "a pick long enough to defeat the small string buffer";
  testing::RecordingSender sender;
  sender.scripts.reserve(4);

  const long before = g_allocations.load();
  for (std::int32_t key = 0; key < 256; ++key) {
    if (key != kVkReturn) key_up(key, storage, sender);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);

  // The counter itself works: the Enter path does allocate its script.
  key_up(kVkReturn, storage, sender);
  EXPECT_GT(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace velmora
