// Which parts of a generated name are key texts (the numbering itself is
// tested on graphs, Graphs/GraphCompileTests.cpp).

#include <Orvex/Effects/KeyNames.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orvex::Effects::KeyNames;

namespace {

std::vector<uint32_t> KeysIn(const std::string& text) {
  std::vector<uint32_t> keys;
  KeyNames::ForEachKeyText(text, [&](size_t start, size_t length, uint32_t value) {
    EXPECT_EQ(text.compare(start, 2, "_k"), 0) << text;
    EXPECT_GT(length, 2u) << text;
    keys.push_back(value);
  });
  return keys;
}

TEST(KeyNames, KeyTextsAreFoundWhereGeneratedNamesPutThem) {
  struct Case {
    const char* text;
    std::vector<uint32_t> keys;
  };
  const Case cases[] = {
      {"m_fBias_k1a", {0x1a}},
      {"weights_k2_k5Length", {0x2, 0x5}},
      {"ParameterInterfaceArray_k1f_Index", {0x1f}},
      {"__ctor__k3", {0x3}},
      {"Root_Shade_kffffffff", {0xffffffffu}},
      {"g_kernel", {}},
      {"Root_k123456789", {}},
      {"a_kAb", {}},
      {"_k", {}},
      {"// optimizer removed call to empty function __ctor__k7", {0x7}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysIn(c.text), c.keys) << c.text;
}

}  // namespace
