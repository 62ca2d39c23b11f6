#pragma once
// Archive literals of the document format: a readable spelling of the bytes
// that plug-in data and user data hold, as a list of words.

#include <cstdint>
#include <string>
#include <vector>

// The largest chunk nesting and the most values one literal may hold.
constexpr int kUlvaneArchiveLiteralMaxDepth = 32;
constexpr size_t kUlvaneArchiveLiteralMaxBytes = size_t(1) << 24;

// Writes words[first...] into bytes:
//   chunk TYPE MAJOR MINOR ... end-chunk, int N, double D, byte B, bool 0|1,
//   uuid U, wstring "text" (UTF-16LE with its count), utf8 "text" (32-bit
//   byte count, then the bytes).
// False with the reason in `error` for an unknown word, a bad value, an
// unbalanced chunk or a literal past the limits.
bool UlvaneArchiveFromWords(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>& bytes, std::string& error);
