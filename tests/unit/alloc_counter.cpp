/*
 * Replaces global operator new and delete so that every allocation through new bumps an atomic
 * counter, which AllocationCount reads for tests.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  ++g_allocations;
  // Zero-size requests ask malloc for one byte, since new must return a usable non-null pointer.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velmora::testing {

long AllocationCount() { return g_allocations.load(); }

}  // namespace velmora::testing
