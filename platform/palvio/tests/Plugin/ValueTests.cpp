// Settings read back from document, object, light and view user strings as
// typed values; absent and unreadable ones read as null.

#include <cmath>
#include <ostream>

#include <ulvane/KvLight.h>
#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneView.h>

#include "PalvioFixture.h"

namespace {
// One setting: the text to store, which starts with its type, and the variant that must come back.
struct ValueCase {
  const char* name;
  const wchar_t* key;
  const wchar_t* text;
  CUlMpxVariant expected;
};
// GoogleTest prints parameters with this operator, so a failure shows the case's name and not raw
// bytes.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

// Must stay the same id as in the text of the Uuid case below.
const KV_UUID kEnvironment = KV_UuidFromString("0C6B9A70-8E1D-4B52-A3F4-5D6E7F809112");

// A length variant carries its unit, so the expected one is built in metres. It fits only tests
// that leave the document's units alone.
CUlMpxVariant ModelLength(double value) {
  CUlMpxVariant v;
  v.SetAsModelFloat(value, UL_meters);  // a new document's units
  return v;
}

class DocumentValueTest : public PalvioTest, public ::testing::WithParamInterface<ValueCase> {};
}  // namespace

TEST_P(DocumentValueTest, ReadsBackWithItsType) {
  const ValueCase& c = GetParam();
  ASSERT_TRUE(SetDocumentValue(c.key, c.text));
  const CUlMpxVariant value = DocumentParameter(c.key);
  // The type is checked apart from the value, so a 4 read back as a double would fail whatever the
  // equality operator allows between types.
  EXPECT_EQ(value.VariantType(), c.expected.VariantType());
  EXPECT_EQ(value, c.expected);
}

// One case for each type prefix, and two for colours: three components get an alpha of 1, a fourth
// sets it. The fractions used, such as 0.5 and 0.25, are exact in binary, so the values can be
// compared without a tolerance.
INSTANTIATE_TEST_SUITE_P(
    KeyTypes, DocumentValueTest,
    ::testing::Values(
        ValueCase{"Bool", L"settings/renderer/system/misc-rendering/force-2-sided", L"bool:0", CUlMpxVariant(false)},
        ValueCase{"Int", L"settings/renderer/ray-server/depth-control/reflected", L"int:4", CUlMpxVariant(4)},
        ValueCase{"Float", L"settings/renderer/ray-server/depth-control/cutoff-thresh", L"float:0.5", CUlMpxVariant(0.5f)},
        ValueCase{"Double", L"settings/renderer/environment/planar-background-amount", L"double:2", CUlMpxVariant(2.0)},
        ValueCase{"String", L"settings/renderer/environment/env-in-use", L"string:current", CUlMpxVariant(L"current")},
        ValueCase{"Uuid", L"settings/renderer/environment/env-selected/instance", L"uuid:0C6B9A70-8E1D-4B52-A3F4-5D6E7F809112",
                  CUlMpxVariant(kEnvironment)},
        ValueCase{"ColourThree", L"settings/renderer/luma-server/sky-light/color", L"color:1,0.5,0",
                  CUlMpxVariant(CUlMpxColor(1.0f, 0.5f, 0.0f, 1.0f))},
        ValueCase{"ColourFour", L"settings/renderer/luma-server/sky-light/color", L"color:0,0,1,0.25",
                  CUlMpxVariant(CUlMpxColor(0.0f, 0.0f, 1.0f, 0.25f))},
        ValueCase{"Length", L"palvio-data/p2-light/area-params/dimensions/width", L"length:3", ModelLength(3.0)}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

namespace {
// The text is a std::wstring, not a pointer as in ValueCase, because the over-long case is put
// together at run time.
struct BadText {
  const char* name;
  std::wstring text;
};
std::ostream& operator<<(std::ostream& out, const BadText& c) { return out << c.name; }
class UnreadableValueTest : public PalvioTest, public ::testing::WithParamInterface<BadText> {};
}  // namespace

TEST_P(UnreadableValueTest, ReadsAsNullWithOneWarningPerKey) {
  const wchar_t* key = L"settings/renderer/luma-server/sky-light/multiplier";
  ASSERT_TRUE(SetDocumentValue(key, GetParam().text.c_str()));
  // Cleared after the write, so that only what the two reads print is searched.
  UlvaneApp().ClearCommandLine();
  EXPECT_TRUE(DocumentParameter(key).IsNull());
  // The second read must give null again but add no second warning for the same key.
  EXPECT_TRUE(DocumentParameter(key).IsNull());
  const std::wstring& log = UlvaneApp().CommandLineText();
  // The warning names the key as it is stored, with the "palvio/" prefix that callers of the
  // getter leave out.
  const size_t first = log.find(L"palvio/settings/renderer/luma-server/sky-light/multiplier");
  ASSERT_NE(first, std::wstring::npos) << "no warning";
  // Searching from one character past the first hit finds any further mention of the key.
  EXPECT_EQ(log.find(L"palvio/settings/renderer/luma-server/sky-light/multiplier", first + 1), std::wstring::npos);
}

// Each text breaks one rule. TooLong has 7 + 250 = 257 characters, one over the limit. 1e300 is a
// valid double but far above the largest float, about 3.4e38, and 99999999999 is above 2147483647,
// the largest 32-bit int. WideUuid ends in U+0141, whose low byte is 0x41, the letter A: a reader
// that cut wide characters down to bytes would take it for a valid id.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnreadableValueTest,
    ::testing::Values(BadText{"TooLong", L"string:" + std::wstring(250, L'x')}, BadText{"NoType", L"0.5"},
                      BadText{"UnknownType", L"number:0.5"}, BadText{"Infinite", L"float:inf"},
                      BadText{"NotANumber", L"double:nan"}, BadText{"OutOfFloatRange", L"float:1e300"},
                      BadText{"TrailingText", L"float:0.5x"}, BadText{"EmptyNumber", L"int:"},
                      BadText{"FractionalInt", L"int:4.5"}, BadText{"HugeInt", L"int:99999999999"},
                      BadText{"BadBool", L"bool:yes"}, BadText{"TwoComponents", L"color:1,0"},
                      BadText{"FiveComponents", L"color:1,0,0,1,0"}, BadText{"ComponentAboveOne", L"color:2,0,0"},
                      BadText{"EmptyComponent", L"color:1,,0"}, BadText{"BadUuid", L"uuid:not-a-uuid"},
                      BadText{"WideUuid", L"uuid:0C6B9A70-8E1D-4B52-A3F4-5D6E7F80911\u0141"}),
    [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

TEST_F(PalvioTest, LengthsAreInTheDocumentsModelUnits) {
  // Set before the value is read, because the variant takes the units the document has at that
  // moment.
  doc->SetModelUnits(UL_millimeters);
  ASSERT_TRUE(SetDocumentValue(L"palvio-data/p2-light/area-params/dimensions/length", L"length:250"));
  const CUlMpxVariant value = DocumentParameter(L"palvio-data/p2-light/area-params/dimensions/length");
  EXPECT_DOUBLE_EQ(value.AsModelFloat(doc), 250.0);
  doc->SetModelUnits(UL_meters);
  // The variant keeps its own unit and is converted on request: 250 mm is 250 x 0.001 = 0.25 m.
  // The stored number is not simply read again in the new units.
  EXPECT_DOUBLE_EQ(value.AsModelFloat(doc), 0.25);
}

TEST_F(PalvioTest, LongestReadableTextIs256Characters) {
  const wchar_t* key = L"settings/renderer/environment/env-in-use";
  // The limit covers the whole text, type included: "string:" has 7 characters, so 249 more make
  // exactly 256. The TooLong case above has one more.
  const std::wstring body(256 - 7, L'y');
  ASSERT_TRUE(SetDocumentValue(key, (L"string:" + body).c_str()));
  EXPECT_EQ(DocumentParameter(key), CUlMpxVariant(body.c_str()));
}

TEST_F(PalvioTest, AbsentKeysAreNullAndKeysIgnoreCase) {
  // Nothing was stored under this key. The helper hands the getter a variant holding true, so null
  // here also shows that the getter clears it.
  EXPECT_TRUE(DocumentParameter(L"settings/renderer/ray-server/depth-control/total").IsNull());
  EXPECT_TRUE(DocumentParameter(nullptr).IsNull());
  // Written straight to the document, so the prefix has to be spelled out. The stored key and the
  // one asked for differ in case from each other, which shows that case is ignored on both sides.
  ASSERT_TRUE(doc->SetDocumentUserString(L"Palvio/Settings/Renderer/Ray-Server/Depth-Control/Total", L"int:11"));
  EXPECT_EQ(DocumentParameter(L"settings/renderer/ray-server/depth-control/TOTAL"), CUlMpxVariant(11));
  // A string without the module's prefix is not a setting.
  ASSERT_TRUE(doc->SetDocumentUserString(L"settings/renderer/ray-server/depth-control/refracted", L"int:2"));
  EXPECT_TRUE(DocumentParameter(L"settings/renderer/ray-server/depth-control/refracted").IsNull());
}

TEST_F(PalvioTest, NoActiveDocumentReadsNull) {
  ASSERT_TRUE(SetDocumentValue(L"settings/renderer/luma-server/global-illumination/on", L"bool:1"));
  // Read once while the document is open, so that the null after the reset can only come from the
  // missing document.
  EXPECT_EQ(DocumentParameter(L"settings/renderer/luma-server/global-illumination/on"), CUlMpxVariant(true));
  UlvaneApp().Reset();
  EXPECT_EQ(UlvaneApp().ActiveDoc(), nullptr);
  EXPECT_TRUE(DocumentParameter(L"settings/renderer/luma-server/global-illumination/on").IsNull());
  KV_Viewport viewport;
  // Starts with a value, so that null afterwards shows the getter cleared it.
  CUlMpxVariant value(1);
  PalvioTestExport<UlPvGetViewParameterFn>("UlPvGetViewParameter")(viewport, L"dof-on", value);
  EXPECT_TRUE(value.IsNull());
}

TEST_F(PalvioTest, ObjectLightAndDomeSettingsComeFromTheirOwnStrings) {
  KV_Light red;
  red.m_diffuse = KV_Color(255, 0, 0);
  CUlvaneLight* light = doc->AddLight(red);
  CUlvaneMeshObject* mesh = doc->AddMeshObject(KV_Mesh());
  const int dome = PalvioTestExport<UlPvAddBlockFn>("UlPvAddLightDomeBlock")(*doc);
  ASSERT_GE(dome, 0);
  // Dome settings are kept on the placed instance, not on the block definition, so the test needs
  // an object made from the block.
  CUlvaneInstanceObject* domeObject = doc->AddInstanceObject(dome, KV_Xform::Identity());
  ASSERT_TRUE(light && mesh && domeObject);

  // The string says green while the light's own diffuse colour is red, so the check below shows
  // that the getter reads the string and not the light.
  ASSERT_TRUE(SetObjectValue(*light, L"palvio-data/p2-light/color/col", L"color:0,1,0"));
  ASSERT_TRUE(SetObjectValue(*domeObject, L"light-dome/main_param/multiplier", L"float:2.5"));
  ASSERT_TRUE(SetObjectValue(*mesh, L"palvio-data/p2-material/on", L"bool:1"));
  const auto getLight = PalvioTestExport<UlPvGetLightParameterFn>("UlPvGetLightParameter");
  const auto getObject = PalvioTestExport<UlPvGetObjectParameterFn>("UlPvGetObjectParameter");
  CUlMpxVariant value;
  EXPECT_TRUE(getLight(*light, L"palvio-data/p2-light/color/col", value));
  EXPECT_EQ(value, CUlMpxVariant(CUlMpxColor(0, 1, 0)));
  // The variant still holds the green of the last read. A key that is absent must give false and
  // also null the variant, or a caller that ignores the result would use the old colour.
  EXPECT_FALSE(getLight(*light, L"palvio-data/p2-light/color/mult", value));
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(getObject(*domeObject, L"LIGHT-DOME/main_param/multiplier", value));
  EXPECT_EQ(value, CUlMpxVariant(2.5f));
  // Settings belong to their own object: the light's are not the mesh's.
  EXPECT_FALSE(getObject(*mesh, L"palvio-data/p2-light/color/col", value));
  EXPECT_TRUE(getObject(*mesh, L"palvio-data/p2-material/on", value));
  EXPECT_EQ(value, CUlMpxVariant(true));

  ASSERT_TRUE(doc->DeleteObject(mesh));
  // The same key read as true just before, so the failure comes from the deletion alone.
  EXPECT_FALSE(getObject(*mesh, L"palvio-data/p2-material/on", value));
  EXPECT_TRUE(value.IsNull());
}

// A value stored under the nil id is shared by all views, and one stored under a viewport's id
// takes precedence for that viewport. The first view thus reads 2.8 and the second, without a key
// of its own, falls back to 7.
TEST_F(PalvioTest, ViewSettingsPreferTheViewsOwnKey) {
  KV_3dmView first, second;
  first.m_vp.m_viewport_id = KV_CreateUuid();
  second.m_vp.m_viewport_id = KV_CreateUuid();
  CUlvaneView* a = UlvaneApp().NewView(*doc, first, 32, 32);
  CUlvaneView* b = UlvaneApp().NewView(*doc, second, 32, 32);
  ASSERT_TRUE(SetViewValue(KV_nil_uuid, L"dof-fstop", L"float:7"));
  ASSERT_TRUE(SetViewValue(a->MainViewport().ViewportId(), L"dof-fstop", L"float:2.8"));
  ASSERT_TRUE(SetViewValue(a->MainViewport().ViewportId(), L"dof-on", L"bool:1"));
  const auto get = PalvioTestExport<UlPvGetViewParameterFn>("UlPvGetViewParameter");
  CUlMpxVariant value;
  EXPECT_TRUE(get(a->MainViewport().VP(), L"dof-fstop", value));
  // Compared with 2.8f, not 2.8: the number has no exact binary form, so the float and the double
  // differ.
  EXPECT_EQ(value, CUlMpxVariant(2.8f));
  EXPECT_TRUE(get(b->MainViewport().VP(), L"DOF-FSTOP", value));
  EXPECT_EQ(value, CUlMpxVariant(7.0f));
  EXPECT_TRUE(get(a->MainViewport().VP(), L"dof-on", value));
  // The key is set for the first view only and there is no shared value, so the second view has
  // nothing to fall back on.
  EXPECT_FALSE(get(b->MainViewport().VP(), L"dof-on", value));
  EXPECT_TRUE(value.IsNull());
  EXPECT_FALSE(get(b->MainViewport().VP(), L"dof-focus-distance", value));

  std::wstring text;
  EXPECT_TRUE(PalvioTestExport<PalvioTestGetViewValueFn>("PalvioTestGetViewValue")(*doc, a->MainViewport().ViewportId(), L"dof-fstop", text));
  // This export gives the stored text with its type still in front, not a typed value.
  EXPECT_EQ(text, L"float:2.8");
}
