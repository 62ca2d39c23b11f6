// Writes the integrators' sample-sequence file ("Samples.dat") with the
// render library's own generator, or checks an existing one.
//
//   GenerateSampleSequences --output FILE [--sequences N] [--length L]
//   GenerateSampleSequences --verify FILE
//
// Format (little-endian): magic 0xbf73687f, version 2, number of sequences N,
// sequence length L, then N × L float pairs, sample-major: the pair at
// index i × N + s is sample i of sequence s (generated with index s, seed 0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Orvex/Render/SampleSequenceGenerator.h>

namespace {

constexpr uint32_t kMagic = 0xbf73687fu;
constexpr int32_t kVersion = 2;
constexpr int kMaxCount = 1 << 16;

void PutWord(std::vector<unsigned char>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

uint32_t GetWord(const unsigned char* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The file's bytes for N sequences of L samples.
std::vector<unsigned char> Build(int sequences, int length) {
  const Orvex::Render::SampleSequenceGenerator generator;
  std::vector<Orvex::Vector2f> all(static_cast<size_t>(sequences) * length);
  std::vector<Orvex::Vector2f> one(static_cast<size_t>(length));
  for (int s = 0; s < sequences; ++s) {
    generator.GenerateSequence2D(one.data(), length, s, 0);
    for (int i = 0; i < length; ++i) all[static_cast<size_t>(i) * sequences + s] = one[static_cast<size_t>(i)];
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(16 + all.size() * 8);
  PutWord(bytes, kMagic);
  PutWord(bytes, static_cast<uint32_t>(kVersion));
  PutWord(bytes, static_cast<uint32_t>(sequences));
  PutWord(bytes, static_cast<uint32_t>(length));
  for (const Orvex::Vector2f& p : all) {
    PutWord(bytes, FloatBits(p.x));
    PutWord(bytes, FloatBits(p.y));
  }
  return bytes;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

int Verify(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (!ReadFile(path, bytes) || bytes.size() < 16) {
    std::fprintf(stderr, "cannot read a header from %s\n", path.c_str());
    return 1;
  }
  const int32_t sequences = static_cast<int32_t>(GetWord(&bytes[8]));
  const int32_t length = static_cast<int32_t>(GetWord(&bytes[12]));
  if (GetWord(&bytes[0]) != kMagic || GetWord(&bytes[4]) != static_cast<uint32_t>(kVersion) || sequences < 1 ||
      length < 1 || sequences > kMaxCount || length > kMaxCount) {
    std::fprintf(stderr, "%s: bad header\n", path.c_str());
    return 1;
  }
  if (Build(sequences, length) != bytes) {
    std::fprintf(stderr, "%s: contents differ from the generator's sequences\n", path.c_str());
    return 1;
  }
  return 0;
}

int ParseCount(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value >= 1 && value <= kMaxCount) ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, verify;
  int sequences = 128, length = 4096;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--output")
      output = argv[i + 1];
    else if (option == "--verify")
      verify = argv[i + 1];
    else if (option == "--sequences")
      sequences = ParseCount(argv[i + 1]);
    else if (option == "--length")
      length = ParseCount(argv[i + 1]);
    else
      sequences = 0;
  }
  if (!verify.empty()) return Verify(verify);
  if (output.empty() || sequences < 1 || length < 1) {
    std::fprintf(stderr, "usage: %s --output FILE [--sequences N] [--length L] | --verify FILE\n", argv[0]);
    return 2;
  }
  const std::vector<unsigned char> bytes = Build(sequences, length);
  // Written beside the target and renamed, so that an interrupted run never
  // leaves a half-written file under the final name.
  const std::string partial = output + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", partial.c_str());
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::remove(partial.c_str());
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
