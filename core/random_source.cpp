#include "random_source.h"

namespace velmora {

// splitmix64: full period over 2^64 states and well mixed output bits.
std::uint64_t FixedSeedRandom::NextBits() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// 24 random bits over 2^24 are exact in a float and at most 1 - 2^-24, so the
// result is below 1 by construction (unlike generate_canonical<float>, which
// may round up to 1.0).
float FixedSeedRandom::Next() {
  const auto bits24 = static_cast<std::uint32_t>(NextBits() >> 40);
  return static_cast<float>(bits24) * (1.0f / 16777216.0f);
}

}  // namespace velmora
