#pragma once
// Sample-sequence files written by tests into one private folder on the
// asset search path of sample data ("Samples.dat" there).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/Path.h>
#include <Orvex/Vector.h>

#include "../../../Core/Tests/Threading/TempFolder.h"

namespace Orvex::Render::Testing {

// The folder is added to the search path once per process.
inline std::string SamplesPath() {
  static TempFolder folder;
  static const bool added =
      Orvex::GetMgrAssets()->AddSearchPath(Orvex::Path(folder.Path().string() + "/"), Orvex::IAsset::kTypeSamples);
  EXPECT_TRUE(added);
  return (folder.Path() / "Samples.dat").string();
}

// A header and the samples as given, then extra zero bytes.
inline void WriteSamples(int version, int headerCount, int length, const std::vector<Orvex::Vector2f>& samples,
                         int extraBytes = 0) {
  std::vector<unsigned char> bytes;
  auto word = [&bytes](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  auto real = [&word](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    word(bits);
  };
  word(0xbf73687fu);
  word(static_cast<uint32_t>(version));
  word(static_cast<uint32_t>(headerCount));
  word(static_cast<uint32_t>(length));
  for (const auto& sample : samples) {
    real(sample.x);
    real(sample.y);
  }
  bytes.insert(bytes.end(), static_cast<size_t>(extraBytes), 0);
  std::ofstream(SamplesPath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// count distinct samples (i / 64, -i / 64).
inline std::vector<Orvex::Vector2f> Ramp(int count) {
  std::vector<Orvex::Vector2f> samples;
  for (int i = 0; i < count; ++i) samples.emplace_back(i / 64.0f, -i / 64.0f);
  return samples;
}

}  // namespace Orvex::Render::Testing
