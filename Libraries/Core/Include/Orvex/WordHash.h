#pragma once
// The steps of the hashes that read bytes eight at a time (KeptEntries'
// names and checksums, the graphs' text keys): a lane takes a word a step,
// and a final bijection spreads each lane's bits over the result.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Orvex {
namespace WordHash {

// One step of a lane for an 8-byte word: for a given lane each word gives
// another result, and for a given word each lane does.
inline uint64_t Step(uint64_t lane, uint64_t word) {
  return std::rotl(lane ^ (word * 0xff51afd7ed558ccdull), 31) * 0x87c37b91114253d5ull;
}

// A bijection that spreads every bit over the whole word.
inline uint64_t Avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// The 8 bytes at `bytes` as the machine reads them: a hash of words is only
// compared with hashes made on the same machine.
inline uint64_t Word(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace WordHash
}  // namespace Orvex
