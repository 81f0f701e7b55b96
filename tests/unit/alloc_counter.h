// Counts heap allocations through a replaced global operator new. Linking
// alloc_counter.cpp replaces it for the whole test binary, so such tests are
// binaries of their own.
#pragma once

namespace velmora::testing {

long AllocationCount();

}  // namespace velmora::testing
