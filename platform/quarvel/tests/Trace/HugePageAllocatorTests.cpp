// The allocator of the arrays hits read: blocks of a huge page or more
// aligned to huge pages and advised as such, smaller blocks ordinary, each
// given back the way it was taken, and a geometry's vertex records in such
// a block once they fill one.
#include "TraceHelpers.h"

#include "trace/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel::trace {
namespace {

using namespace testing;

// Whether the kernel has the mapping that holds p marked for huge pages
// (VmFlags "hg" in /proc/self/smaps).
bool AdvisedHuge(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto address = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (line.find(':') > line.find(' ') && (range >> std::hex >> from >> dash >> to) && dash == '-') {
      inside = from <= address && address < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
  }
  return false;
}

bool HugePagesAvailable() { return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good(); }

TEST(HugePageAllocatorTest, BlocksOfAHugePageOrMoreAreAlignedAndEveryByteIsUsable) {
  struct Case {
    size_t bytes;
    bool huge;
  };
  const Case cases[] = {{1, false},
                        {kHugePageBytes - 1, false},
                        {kHugePageBytes, true},
                        {kHugePageBytes + 1, true},
                        {3 * kHugePageBytes + 5, true}};
  HugePageAllocator<unsigned char> allocator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    unsigned char* block = allocator.allocate(c.bytes);
    ASSERT_NE(block, nullptr);
    if (c.huge) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePageBytes, 0u);
      if (HugePagesAvailable()) {
        EXPECT_TRUE(AdvisedHuge(block + c.bytes - 1));
      }
    }
    // Written and read to its last byte (a short block fails under the sanitizers).
    for (size_t i = 0; i < c.bytes; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    size_t wrong = 0;
    for (size_t i = 0; i < c.bytes; ++i) wrong += block[i] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u);
    allocator.deallocate(block, c.bytes);
  }
}

TEST(HugePageAllocatorTest, AnArrayGrowingPastAHugePageKeepsItsValues) {
  // Each growth moves the values into a new block, from ordinary blocks
  // into huge ones; the old blocks are given back as they were taken.
  std::vector<uint32_t, HugePageAllocator<uint32_t>> values;
  const size_t count = 3 * kHugePageBytes / sizeof(uint32_t) + 3;
  for (size_t i = 0; i < count; ++i) values.push_back(static_cast<uint32_t>(i * 2654435761u));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % kHugePageBytes, 0u);
  size_t wrong = 0;
  for (size_t i = 0; i < count; ++i) wrong += values[i] != static_cast<uint32_t>(i * 2654435761u);
  EXPECT_EQ(wrong, 0u);
  values.resize(5);
  values.shrink_to_fit();
  EXPECT_EQ(values, (std::vector<uint32_t, HugePageAllocator<uint32_t>>{0, 2654435761u, 1013904226u, 3668339987u,
                                                                          2027808452u}));
}

TEST(HugePageAllocatorTest, AGeometrysVertexRecordsFillingAHugePageLieInOne) {
  // A grid of 129 x 129 vertices with 128 bytes of varyings each: the
  // records (2.03 MiB) fill a huge page, the other arrays do not.
  constexpr int kSide = 129;
  constexpr uint32_t kRecordBytes = 128;
  std::vector<float> positions;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) positions.insert(positions.end(), {float(x), float(y), 0.0f});
  std::vector<uint32_t> indices;
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const uint32_t v = static_cast<uint32_t>(y * kSide + x);
      indices.insert(indices.end(), {v, v + 1, v + kSide, v + 1, v + kSide + 1, v + kSide});
    }
  GeometrySource source = Mesh(positions, indices);
  source.varyingBytes = kRecordBytes;
  source.vertexStage = [](const VertexInput& in, float position[4], unsigned char* varyings) {
    std::copy(in.attributes[0], in.attributes[0] + 3, position);
    for (uint32_t i = 0; i < kRecordBytes; ++i) varyings[i] = static_cast<unsigned char>(in.vertexId + i);
  };
  source.vertexCode = &source;
  Device device;
  auto geometry = Geometry::Build(device, source);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->VertexCount(), uint32_t{kSide * kSide});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(geometry->Varyings(0)) % kHugePageBytes, 0u);
  if (HugePagesAvailable()) {
    EXPECT_TRUE(AdvisedHuge(geometry->Varyings(geometry->VertexCount() - 1)));
  }
  // Every record is the one the vertex stage wrote for its vertex.
  size_t wrong = 0;
  for (uint32_t vertex = 0; vertex < geometry->VertexCount(); ++vertex)
    for (uint32_t i = 0; i < kRecordBytes; ++i)
      wrong += geometry->Varyings(vertex)[i] != static_cast<unsigned char>(vertex + i);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace quarvel::trace
