/*
 * Turns a list of words into archive bytes in a single pass: each key word takes its operands from
 * the words after it and is written to a binary archive at once. A depth counter keeps chunks
 * balanced, and the first bad word ends the pass with a reason in `error`. The caller's bytes are
 * replaced only after the whole list has been accepted.
 */
#include "UlvaneArchiveLiteral.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <ulvane/KvArchive.h>

namespace {
bool Integer(const std::string& w, long long lo, long long hi, long long& out) {
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8 and "10" gives 10.
  const long long v = std::strtoll(w.c_str(), &end, 0);
  // A character left over, as in "12x", refuses the word, and so does a value that long long
  // cannot hold.
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

bool UlvaneArchiveFromWords(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>& bytes, std::string& error) {
  KV_BinaryArchive out;
  int depth = 0;
  size_t i = first;
  auto next = [&](std::string& w) {
    // The comma operator sets the message and then yields false, a form the returns below share.
    if (i >= words.size()) return error = "the archive literal ends early", false;
    w = words[i++];
    return true;
  };
  auto integer = [&](long long lo, long long hi, long long& v) {
    std::string w;
    if (!next(w)) return false;
    if (!Integer(w, lo, hi, v)) return error = "not an integer in range: " + w, false;
    return true;
  };
  while (i < words.size()) {
    const std::string key = words[i++];
    long long a = 0, b = 0, c = 0;
    std::string w;
    bool ok = true;
    if (key == "chunk") {
      if (!integer(0, 0xFFFFFFFFLL, a) || !integer(0, 0x7FFFFFFF, b) || !integer(0, 0x7FFFFFFF, c)) return false;
      // The 32nd open chunk is accepted and the 33th refused.
      if (++depth > kUlvaneArchiveLiteralMaxDepth) return error = "chunks nest too deep", false;
      ok = out.BeginWrite3dmChunk(static_cast<uint32_t>(a), static_cast<int>(b), static_cast<int>(c));
    } else if (key == "end-chunk") {
      // Compares the depth before lowering it, so an end-chunk at depth 0 is caught.
      if (depth-- == 0) return error = "end-chunk without chunk", false;
      ok = out.EndWrite3dmChunk();
    } else if (key == "int") {
      if (!integer(INT32_MIN, INT32_MAX, a)) return false;
      ok = out.WriteInt(static_cast<int32_t>(a));
    } else if (key == "byte") {
      if (!integer(0, 255, a)) return false;
      ok = out.WriteByte(static_cast<uint8_t>(a));
    } else if (key == "bool") {
      if (!integer(0, 1, a)) return false;
      ok = out.WriteBool(a != 0);
    } else if (key == "double") {
      if (!next(w)) return false;
      char* end = nullptr;
      errno = 0;
      const double d = std::strtod(w.c_str(), &end);
      // strtod accepts "inf" and "nan", which isfinite turns away; ERANGE catches an overflow such
      // as "1e999".
      if (w.empty() || *end || errno == ERANGE || !std::isfinite(d)) return error = "not a number: " + w, false;
      ok = out.WriteDouble(d);
    } else if (key == "uuid") {
      KV_UUID id;
      if (!next(w)) return false;
      if (!KV_UuidParse(w, id)) return error = "not a uuid: " + w, false;
      ok = out.WriteUuid(id);
    } else if (key == "wstring") {
      if (!next(w)) return false;
      ok = out.WriteString(KV_Widen(w));
    } else if (key == "utf8") {
      if (!next(w)) return false;
      // The count is in bytes, not characters: a two-byte UTF-8 letter counts as 2.
      ok = out.WriteInt(static_cast<int32_t>(w.size())) && out.WriteChar(w.size(), w.data());
    } else {
      return error = "unknown archive word: " + key, false;
    }
    if (!ok) return error = "the archive literal cannot be written", false;
    // Checked after each key word and its operands, so an oversized literal stops early.
    if (out.Data().size() > kUlvaneArchiveLiteralMaxBytes) return error = "the archive literal is too large", false;
  }
  if (depth != 0) return error = "a chunk of the archive literal is not ended", false;
  bytes = out.Data();
  return true;
}
