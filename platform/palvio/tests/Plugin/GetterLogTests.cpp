// The log of getter calls that tests turn on: which getter was asked for
// which key, in order, only while it is on, and no more than it keeps.

#include <string>
#include <utility>
#include <vector>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneObject.h>

#include "PalvioFixture.h"

namespace {

// Adds one light to the fresh document, which serves both the object getter and the light getter.
// The log lives in the module, not in the test, so its state is read and switched only through the
// module's exports.
class GetterLogTest : public PalvioTest {
 protected:
  void TearDown() override {
    // Switch the log off first, before the base class resets the app and unloads the plug-in.
    Log(false);
    PalvioTest::TearDown();
  }
  void Log(bool on) { PalvioTestExport<PalvioTestLogGetterCallsFn>("PalvioTestLogGetterCalls")(on); }
  int Count() { return PalvioTestExport<PalvioTestGetterCallCountFn>("PalvioTestGetterCallCount")(); }
  std::vector<std::pair<int, std::wstring>> Calls() {
    std::vector<std::pair<int, std::wstring>> calls;
    auto call = PalvioTestExport<PalvioTestGetterCallFn>("PalvioTestGetterCall");
    for (int i = 0; i < Count(); ++i) {
      // Reset at each turn, so a read that fails without writing shows as -1 with an empty key and
      // not as a copy of the entry before.
      int getter = -1;
      std::wstring key;
      // ASSERT_TRUE needs a function that returns void, so a failed read is only noted with its
      // index and the loop goes on.
      EXPECT_TRUE(call(i, getter, key)) << i;
      calls.emplace_back(getter, key);
    }
    return calls;
  }
  // One call of each getter, with these keys.
  void AskEveryGetter(const wchar_t* documentKey, const wchar_t* objectKey, const wchar_t* lightKey,
                      const wchar_t* viewKey) {
    // The order of the calls matters: the test below expects numbers 0 to 3 for the document,
    // object, light and view getters. What they return is ignored, since a call is logged whether
    // or not its key has a value.
    CUlMpxVariant value;
    PalvioTestExport<UlPvGetDocumentParameterFn>("UlPvGetDocumentParameter")(documentKey, value);
    PalvioTestExport<UlPvGetObjectParameterFn>("UlPvGetObjectParameter")(*light, objectKey, value);
    PalvioTestExport<UlPvGetLightParameterFn>("UlPvGetLightParameter")(*light, lightKey, value);
    PalvioTestExport<UlPvGetViewParameterFn>("UlPvGetViewParameter")(KV_Viewport(), viewKey, value);
  }
  void SetUp() override {
    PalvioTest::SetUp();
    light = doc->AddLight(KV_Light());
    ASSERT_NE(light, nullptr);
  }
  CUlvaneLight* light = nullptr;
};

TEST_F(GetterLogTest, NotesEachGetterAndKeyOnlyWhileOn) {
  AskEveryGetter(L"a", L"b", L"c", L"d");
  EXPECT_EQ(Count(), 0);

  Log(true);
  AskEveryGetter(L"doc/Key", L"object/key", nullptr, L"dof-on");
  // The null light key is expected as an empty string, so a null request still takes up an entry.
  const std::vector<std::pair<int, std::wstring>> expected = {
      {0, L"doc/Key"}, {1, L"object/key"}, {2, L""}, {3, L"dof-on"}};
  EXPECT_EQ(Calls(), expected);
  int getter = -1;
  std::wstring key;
  auto call = PalvioTestExport<PalvioTestGetterCallFn>("PalvioTestGetterCall");
  // Four entries have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_FALSE(call(4, getter, key));
  EXPECT_FALSE(call(-1, getter, key));

  // Turning it on again starts afresh; off empties it.
  Log(true);
  EXPECT_EQ(Count(), 0);
  AskEveryGetter(L"a", L"b", L"c", L"d");
  Log(false);
  EXPECT_EQ(Count(), 0);
}

TEST_F(GetterLogTest, KeepsNoMoreThanItsLimit) {
  Log(true);
  CUlMpxVariant value;
  auto get = PalvioTestExport<UlPvGetDocumentParameterFn>("UlPvGetDocumentParameter");
  for (int i = 0; i < 5000; ++i) get(std::to_wstring(i).c_str(), value);
  ASSERT_EQ(Count(), 4096);
  int getter = -1;
  std::wstring key;
  ASSERT_TRUE(PalvioTestExport<PalvioTestGetterCallFn>("PalvioTestGetterCall")(4095, getter, key));
  // The keys run from "0" to "4999". Finding "4095" in the last slot shows that the first 4096
  // calls are kept and the later 904 dropped; a log that kept the newest would end with "4999".
  EXPECT_EQ(key, L"4095");
}

}  // namespace
