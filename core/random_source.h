// The picker's source of uniform single-precision values in [0, 1).
#pragma once

#include <cstdint>

namespace velmora {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A value r with 0 <= r < 1.
  virtual float Next() = 0;
};

// Starts from the same fixed state in every run and is never reseeded, so a
// run's sequence of picks is reproducible.
class FixedSeedRandom final : public RandomSource {
 public:
  float Next() override;

 private:
  std::uint64_t NextBits();

  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace velmora
