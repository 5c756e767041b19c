#pragma once
// The board's random source: a PCG32 generator, seedable, with uniform independent draws.
#include <cstdint>

namespace jollop::board {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

  void Seed(std::uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }

  std::uint32_t Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // Uniform in [min, max); returns min when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Lemire's multiply-shift with rejection: unbiased for every span.
    std::uint64_t m = static_cast<std::uint64_t>(Next()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
      const std::uint32_t threshold = (0u - span) % span;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(Next()) * span;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return min + static_cast<int>(m >> 32);
  }

 private:
  static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
  std::uint64_t state_ = 0;
};

}  // namespace jollop::board
