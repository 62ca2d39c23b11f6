/*
 * Hands out 32-bit random numbers from a state of 624 words, renewed as a whole once they are used
 * up. An m_index below 624 is the next word, 624 asks for a renewal and 625 marks a state without
 * a seed. Seed and NextUInt32 take the lock, SeedUnlocked and Regenerate do not.
 */
#include "Utilities/QFTMersenneTwister.h"

namespace {
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
}  // namespace

CQFTMersenneTwister::CQFTMersenneTwister() : m_state{}, m_index(kWords + 1) {}

CQFTMersenneTwister::CQFTMersenneTwister(uint32_t seed) : m_state{}, m_index(kWords + 1) { SeedUnlocked(seed); }

void CQFTMersenneTwister::Seed(uint32_t seed) {
  std::lock_guard<std::mutex> guard(m_lock);
  SeedUnlocked(seed);
}

void CQFTMersenneTwister::SeedUnlocked(uint32_t seed) {
  m_state[0] = seed;
  for (int i = 1; i < kWords; ++i)
    m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
  m_index = kWords;
}

void CQFTMersenneTwister::Regenerate() {
  for (int i = 0; i < kWords; ++i) {
    const uint32_t y = (m_state[i] & kUpper) | (m_state[(i + 1) % kWords] & kLower);
    // The update works in place: from i = 227 on, (i + 397) % 624 reaches words already renewed in
    // this pass, so the loop must run upwards.
    m_state[i] = m_state[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0u);
  }
  m_index = 0;
}

uint32_t CQFTMersenneTwister::NextUInt32() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_index >= kWords) {
    // Calling Seed here would lock the same non-recursive mutex twice.
    if (m_index > kWords) SeedUnlocked(5489u);
    Regenerate();
  }
  uint32_t y = m_state[m_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}
