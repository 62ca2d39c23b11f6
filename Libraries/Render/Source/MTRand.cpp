/*
 * Generates Mersenne Twister random numbers from a state array that is renewed in place. Seeding
 * fills m_state and then calls Reload, which also sets m_next and m_left; RandInt hands out
 * tempered words until m_left runs out and Reload runs again. The ranged RandInt and Rand both
 * build on that plain draw, while CreateMTRand allocates a generator, seeds it and leaves it to
 * the caller, or returns null when memory runs out.
 */
#include "Orvex/Render/MTRand.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <new>

namespace Orvex::Render {
namespace {

constexpr int kShift = 397;

inline uint32_t Twist(uint32_t m, uint32_t s0, uint32_t s1) {
  const uint32_t mixed = (s0 & 0x80000000u) | (s1 & 0x7fffffffu);
  return m ^ (mixed >> 1) ^ ((s1 & 1u) ? 0x9908b0dfu : 0u);
}

// Process-wide counter so that two seeds taken within one clock tick differ.
std::atomic<uint32_t> g_hashCounter{0};

uint32_t HashTimeAndClock() {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const uint32_t ticks = static_cast<uint32_t>(std::clock());
  uint32_t h1 = 0;
  for (int i = 0; i < 8; ++i) h1 = h1 * 257u + static_cast<uint8_t>(static_cast<uint64_t>(now) >> (8 * i));
  uint32_t h2 = 0;
  for (int i = 0; i < 4; ++i) h2 = h2 * 257u + static_cast<uint8_t>(ticks >> (8 * i));
  return (h1 + g_hashCounter++) ^ h2;
}

}  // namespace

// The order matters because the update is in place: the first loop reads words kShift ahead that
// are still old, the second reads words the first has already renewed, and the last word wraps
// round to the new m_state[0].
void MTRand::Reload() {
  uint32_t* p = m_state;
  for (int i = 0; i < kStateSize - kShift; ++i, ++p) *p = Twist(p[kShift], p[0], p[1]);
  for (int i = 0; i < kShift - 1; ++i, ++p) *p = Twist(p[kShift - kStateSize], p[0], p[1]);
  *p = Twist(p[kShift - kStateSize], p[0], m_state[0]);
  m_next = m_state;
  m_left = kStateSize;
}

void MTRand::Initialise(uint32_t seed) {
  m_state[0] = seed;
  for (int i = 1; i < kStateSize; ++i)
    m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
}

void MTRand::Seed(uint32_t seed) {
  Initialise(seed);
  Reload();
}

void MTRand::Seed(const uint32_t* seeds, uint32_t count) {
  Initialise(19650218u);
  int i = 1;
  uint32_t j = 0;
  for (uint32_t k = (kStateSize > static_cast<int>(count) ? kStateSize : count); k; --k) {
    m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + (count ? seeds[j] : 0u) + j;
    ++i;
    ++j;
    if (i >= kStateSize) {
      // The next round runs at i = 1 and reads m_state[i - 1], so the last word has to be carried
      // to the front.
      m_state[0] = m_state[kStateSize - 1];
      i = 1;
    }
    if (j >= count) j = 0;  // an empty key mixes in zeros
  }
  for (int k = kStateSize - 1; k; --k) {
    m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
    ++i;
    if (i >= kStateSize) {
      m_state[0] = m_state[kStateSize - 1];
      i = 1;
    }
  }
  // Keeps the state from being all zeros, out of which Twist could only make more zeros.
  m_state[0] = 0x80000000u;
  Reload();
}

void MTRand::Seed() {
  if (std::FILE* file = std::fopen("/dev/urandom", "rb")) {
    uint32_t words[kStateSize];
    int read = 0;
    while (read < kStateSize && std::fread(&words[read], sizeof(uint32_t), 1, file) == 1) ++read;
    std::fclose(file);
    // A short read counts as no read at all, and seeding falls back to the time hash.
    if (read == kStateSize) {
      Seed(words, kStateSize);
      return;
    }
  }
  Seed(HashTimeAndClock());
}

uint32_t MTRand::RandInt() {
  if (m_left <= 0) Reload();
  --m_left;
  uint32_t s = *m_next++;
  s ^= (s >> 11);
  s ^= (s << 7) & 0x9d2c5680u;
  s ^= (s << 15) & 0xefc60000u;
  return s ^ (s >> 18);
}

// Returns 0 to n, both included. The mask is the smallest run of one bits that covers n: n = 5
// gives 7, and draws of 6 or 7 are thrown away so that the rest stay equally likely.
uint32_t MTRand::RandInt(uint32_t n) {
  uint32_t mask = n;
  mask |= mask >> 1;
  mask |= mask >> 2;
  mask |= mask >> 4;
  mask |= mask >> 8;
  mask |= mask >> 16;
  uint32_t value;
  do {
    value = RandInt() & mask;
  } while (value > n);
  return value;
}

// The divisor is the largest draw, so both 0.0 and 1.0 can come out.
double MTRand::Rand() { return static_cast<double>(RandInt()) * (1.0 / 4294967295.0); }

MTRand* CreateMTRand(const uint32_t& seed) {
  MTRand* r = new (std::nothrow) MTRand;
  if (r) r->Seed(seed);
  return r;
}

MTRand* CreateMTRand(uint32_t* seeds, uint32_t count) {
  MTRand* r = new (std::nothrow) MTRand;
  if (r) r->Seed(seeds, count);
  return r;
}

MTRand* CreateMTRand() {
  MTRand* r = new (std::nothrow) MTRand;
  if (r) r->Seed();
  return r;
}

}  // namespace Orvex::Render
