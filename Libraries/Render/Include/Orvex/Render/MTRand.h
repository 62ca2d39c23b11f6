#pragma once
// Mersenne-twister (MT19937) random numbers for the sample-sequence tools and
// the sky sampler. Objects come from the CreateMTRand factories; the caller
// owns them. One object must not be shared between threads without a lock.
#include <cstdint>

namespace Orvex::Render {

class MTRand {
 public:
  static constexpr int kStateSize = 624;

  MTRand() = default;
  // The reference single-word and array initialisations, then a reload.
  void Seed(uint32_t seed);
  void Seed(const uint32_t* seeds, uint32_t count);
  // 624 words from /dev/urandom, or a hash of the time and clock when that
  // cannot be read completely.
  void Seed();

  // The next tempered 32-bit word.
  uint32_t RandInt();
  // Uniform integer in [0, n].
  uint32_t RandInt(uint32_t n);
  // Real in [0, 1], both ends included.
  double Rand();

 private:
  void Initialise(uint32_t seed);
  void Reload();

  uint32_t m_state[kStateSize] = {};
  uint32_t* m_next = m_state;
  int32_t m_left = 0;
};

// Null when memory runs out.
MTRand* CreateMTRand(const uint32_t& seed);
MTRand* CreateMTRand(uint32_t* seeds, uint32_t count);
MTRand* CreateMTRand();

}  // namespace Orvex::Render
