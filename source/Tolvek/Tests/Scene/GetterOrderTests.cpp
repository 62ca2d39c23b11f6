// The order in which the snapshots ask the older renderer's getters for
// their keys, as the stand-in's call log sees it.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneObject.h>

#include "Base/OlderRendererFixture.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Scene/TolvekPelkLightData.h"
#include "Scene/TolvekPelkLightDomeData.h"

namespace {

using Light = CTolvekPelkLightData;
using Document = CTolvekPelkDocumentData;
using Dome = CTolvekPelkLightDomeData;

// Rows 0..count-1 with the stretch [first, first + moved.size()) read in
// the order `moved`.
std::vector<int> RowsWithStretch(int count, int first, const std::vector<int>& moved) {
  std::vector<int> rows;
  for (int row = 0; row < count; ++row) rows.push_back(row);
  for (size_t i = 0; i < moved.size(); ++i) rows[first + i] = moved[i];
  return rows;
}

struct OrderCase {
  const char* name;
  int getter;  // 0 document, 1 object, 2 light
  // Reads the snapshot once with the given link and answers the keys it
  // should have asked for, in order.
  std::function<std::vector<std::wstring>(CUlvaneDoc&, const CTolvekPelkLink&)> read;
};
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }


std::vector<std::wstring> LightKeys(const std::wstring& prefix) {
  // Rows 23, 25, 24, 22 (counted from 1) come in that order.
  std::vector<std::wstring> keys;
  for (int row : RowsWithStretch(Light::kRowCount, 21, {22, 24, 23, 21}))
    keys.push_back(prefix + Light::LightKey(static_cast<Light::Row>(row)));
  return keys;
}

const OrderCase kCases[] = {
    {"Document", 0,
     [](CUlvaneDoc&, const CTolvekPelkLink& link) {
       Document data;
       data.Read(link);
       // Row 31 (counted from 1) is read 26th: right after the sky-light colour.
       std::vector<int> rows;
       for (int row = 0; row < Document::kRowCount; ++row)
         if (row != 30) rows.push_back(row);
       rows.insert(rows.begin() + 25, 30);
       std::vector<std::wstring> keys;
       for (int row : rows) keys.push_back(Document::Key(static_cast<Document::Row>(row)));
       return keys;
     }},
    {"Light", 2,
     [](CUlvaneDoc& doc, const CTolvekPelkLink& link) {
       CUlvaneLight* light = doc.AddLight(KV_Light());
       Light data;
       if (light) data.Read(*light, link);
       return LightKeys(L"");
     }},
    {"Sun", 0,
     [](CUlvaneDoc& doc, const CTolvekPelkLink& link) {
       CTolvekPelkSunLightData data;
       data.ReadSun(&doc, link);
       return LightKeys(L"sun-settings/");
     }},
    {"LightDome", 1,
     [](CUlvaneDoc& doc, const CTolvekPelkLink& link) {
       CUlvaneLight* object = doc.AddLight(KV_Light());
       Dome data;
       if (object) data.Read(*object, link);
       std::vector<std::wstring> keys;
       for (int row = 0; row < Dome::kRowCount; ++row) keys.push_back(Dome::Key(static_cast<Dome::Row>(row)));
       return keys;
     }},
};

class GetterOrderTest : public OlderRendererTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(GetterOrderTest, EveryKeyIsAskedOnceInReadingOrder) {
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  CTolvekPelkLink link;
  ASSERT_TRUE(link.IsBound());
  LogGetterCalls(true);
  const std::vector<std::wstring> expected = GetParam().read(*doc, link);
  const std::vector<std::wstring> asked = LoggedKeys(GetParam().getter);
  LogGetterCalls(false);
  ASSERT_EQ(asked.size(), expected.size());
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(asked[i], expected[i]) << "position " << i;
}

INSTANTIATE_TEST_SUITE_P(Snapshots, GetterOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
