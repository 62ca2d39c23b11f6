// Variants: smart conversions, model-unit lengths, pointers, CRCs and the
// 0..255 colour channels.

#include "RenderKitFixture.h"

// The first argument answers for null and the second for varying; a set value ignores both, which
// is why the true value is asked with two false defaults.
TEST_F(RenderKitTest, SmartConversionsAnswerTheirDefaultsForNullAndVarying) {
  CUlMpxVariant null, varying, value(true);
  varying.SetVarying();
  EXPECT_TRUE(null.AsSmartBool(true, false));
  EXPECT_FALSE(varying.AsSmartBool(true, false));
  EXPECT_TRUE(varying.IsVarying());
  EXPECT_TRUE(value.AsSmartBool(false, false));
  EXPECT_EQ(null.AsSmartString(L"none", L"many"), L"none");
  EXPECT_EQ(varying.AsSmartString(L"none", L"many"), L"many");
  EXPECT_EQ(CUlMpxVariant(L"text").AsSmartString(L"none", L"many"), L"text");
  // SetNull must leave a plain null, not a varying value.
  value.SetNull();
  EXPECT_FALSE(value.IsVarying());
}

TEST_F(RenderKitTest, ModelFloatsConvertToTheDocumentsUnits) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  doc->SetModelUnits(UL_millimeters);
  CUlMpxVariant length;
  // The variant keeps 2.5 together with its unit and converts on reading: 2500 in a millimetre
  // document, then about 8.2021 once the same document is in feet.
  length.SetAsModelFloat(2.5, UL_meters);
  EXPECT_DOUBLE_EQ(length.AsModelFloat(), 2500.0);
  EXPECT_DOUBLE_EQ(length.AsModelFloat(doc), 2500.0);
  doc->SetModelUnits(UL_feet);
  EXPECT_NEAR(length.AsModelFloat(doc), 2.5 / 0.3048, 1e-12);
  EXPECT_DOUBLE_EQ(CUlMpxVariant(4.0).AsModelFloat(doc), 4.0);  // plain numbers are model units already
  CUlMpxVariant plain(2.5);
  // The same number with and without a unit must differ in both comparison and CRC, or a change
  // between the two would go unnoticed.
  EXPECT_NE(plain, length);
  EXPECT_NE(plain.DataCRC(0), length.DataCRC(0));
}

TEST_F(RenderKitTest, PointerValuesAreKeptNotOwned) {
  int target = 7;
  CUlMpxVariant v;
  v.SetValue(static_cast<void*>(&target));
  EXPECT_EQ(v.VariantType(), CUlMpxVariant::Type::Pointer);
  EXPECT_EQ(v.AsPointer(), &target);
  EXPECT_EQ(CUlMpxVariant(1).AsPointer(), nullptr);
  CUlMpxVariant same;
  // Equality goes by the address held, and a variant of another type answers null for AsPointer.
  same.SetValue(static_cast<void*>(&target));
  EXPECT_EQ(v, same);
}

TEST_F(RenderKitTest, DataCrcTellsTypesAndValuesApart) {
  const CUlMpxVariant values[] = {CUlMpxVariant(), CUlMpxVariant(1), CUlMpxVariant(1.0), CUlMpxVariant(1.0f), CUlMpxVariant(true),
                                  CUlMpxVariant(L""), CUlMpxVariant(L"1"), CUlMpxVariant(CUlMpxColor(1, 1, 1))};
  // Starting j at i + 1 compares each pair once, 28 for the eight values.
  for (size_t i = 0; i < std::size(values); ++i)
    for (size_t j = i + 1; j < std::size(values); ++j) EXPECT_NE(values[i].DataCRC(0), values[j].DataCRC(0)) << i << " " << j;
  EXPECT_EQ(CUlMpxVariant(L"a").DataCRC(5), CUlMpxVariant(L"a").DataCRC(5));
}

TEST_F(RenderKitTest, ColourChannelsAsBytes) {
  const CUlMpxColor c(1.0f, 0.5f, -0.25f, 2.0f);
  EXPECT_EQ(c.IRed(), 255);
  // 0.5 * 255 is 127.5 and is cut to 127, not rounded; -0.25 and 2.0 are held to 0 and 255.
  EXPECT_EQ(c.IGreen(), 127);
  EXPECT_EQ(c.IBlue(), 0);
  EXPECT_EQ(c.IAlpha(), 255);
}
