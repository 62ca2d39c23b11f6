/*
 * Checks how CQFTVariant converts between its stored types, chiefly by way of text. The central
 * rule is the pending mark: a string may be held with its type undecided, and the first typed read
 * converts it and fixes that type. A settled value is converted for the caller while its own type
 * stays as it was. Further tests cover points, colours, matrices and what a copy carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "Utilities/QFTUuid.h"
#include "Utilities/QFTVariant.h"
#include "Utilities/QFT_XMLException.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// Gives a string whose type is still open, the state in which a later typed read may change the
// stored type.
CQFTVariant Pending(const wchar_t* text) {
  CQFTVariant v{CQFTString(text)};
  v.SetTypePending(true);
  return v;
}

TEST(QFTVariant, PendingStringConvertsOnFirstTypedRead) {
  CQFTVariant v = Pending(L"300");
  EXPECT_EQ(v.AsInteger(), 300);
  EXPECT_EQ(v.Type(), CQFTVariant::kInteger);
  EXPECT_FALSE(v.IsTypePending());
  EXPECT_EQ(W(v.AsString()), L"300");

  // The first read decides. AsString settles this value as a string, so the AsInteger after it
  // returns 300 without turning the variant into an integer.
  CQFTVariant s = Pending(L"300");
  EXPECT_EQ(W(s.AsString()), L"300");
  EXPECT_EQ(s.Type(), CQFTVariant::kString);
  EXPECT_EQ(s.AsInteger(), 300);
  EXPECT_EQ(s.Type(), CQFTVariant::kString);

  // The requested type is taken on even when the text does not fit it: "1,2" asked for as a 3D
  // point ends as 0,0,0 and "junk" as the integer 0. The last column is the value written back as
  // text, so 0.25 gains four decimals and the UUID loses its braces.
  struct Case {
    const wchar_t* text;
    int32_t requested;
    const wchar_t* after;
  } cases[] = {
      {L"1,2.5,0", CQFTVariant::k3dPoint, L"1,2.5,0"},
      {L"1,2", CQFTVariant::k3dPoint, L"0,0,0"},
      {L"0.25", CQFTVariant::kFloat, L"0.2500"},
      {L"T", CQFTVariant::kBool, L"true"},
      {L"junk", CQFTVariant::kInteger, L"0"},
      {L"1,0,0,1", CQFTVariant::kColor, L"1,0,0,1"},
      {L"base64:AQID", CQFTVariant::kBuffer, L"base64:AQID"},
      {L"{6B29FC40-CA47-1067-B31D-00DD010662DA}", CQFTVariant::kUuid, L"6B29FC40-CA47-1067-B31D-00DD010662DA"},
  };
  for (const Case& c : cases) {
    CQFTVariant p = Pending(c.text);
    p.ResolvePendingType(c.requested);
    EXPECT_EQ(p.Type(), c.requested) << c.text;
    EXPECT_EQ(W(p.AsString()), c.after) << c.text;
  }
}

TEST(QFTVariant, TypedReadsAcrossTypes) {
  CQFTVariant d;
  // A double of 1.0 reads as false yet as the integer 1, so AsBool is no substitute for a non-zero
  // test on doubles.
  d.SetDouble(1.0);
  EXPECT_FALSE(d.AsBool());
  EXPECT_EQ(d.AsInteger(), 1);
  const wchar_t* trueTexts[] = {L"true", L"TRUE", L"t", L"T", L"7"};
  for (const wchar_t* text : trueTexts) EXPECT_TRUE(CQFTVariant(text).AsBool()) << text;
  EXPECT_FALSE(CQFTVariant(L"0").AsBool());
  EXPECT_EQ(CQFTVariant(L"tRuE").AsInteger(), 1);
  // The fraction is cut toward zero; rounding down would give -3.
  EXPECT_EQ(CQFTVariant(-2.9f).AsInteger(), -2);
  EXPECT_EQ(CQFTVariant(true).AsDouble(), 1.0);
  EXPECT_DOUBLE_EQ(CQFTVariant(L"2.5").AsDouble(), 2.5);
  CQFTVariant nullValue;
  nullValue.SetNull();
  EXPECT_TRUE(nullValue.IsNull());
  EXPECT_EQ(nullValue.AsInteger(), 0);
  EXPECT_TRUE(nullValue.AsString().IsEmpty());
}

TEST(QFTVariant, PointsAndColours) {
  CQFTVariant three(L"0.5, 0.25, 1");
  const CQFTColor c = three.AsColor();
  EXPECT_EQ(c.Red(), 0.5);
  EXPECT_EQ(c.Blue(), 1.0);
  EXPECT_EQ(c.Alpha(), 0.0);

  // Two numbers in text do not make a 3D point: Get3dPoint reports failure and leaves the caller's
  // array alone, while As3dPoint answers with zeros.
  CQFTVariant two(L"4,5");
  double out[3] = {9, 9, 9};
  EXPECT_FALSE(two.Get3dPoint(out));
  EXPECT_EQ(out[0], 9.0);
  const double* zeros = two.As3dPoint();
  EXPECT_EQ(zeros[0] + zeros[1] + zeros[2], 0.0);
  EXPECT_TRUE(two.Get2dPoint(out));
  EXPECT_EQ(out[1], 5.0);

  // Two doubles set directly do widen to a 3D point, with z filled in as 0, unlike the two-number
  // text above.
  const double p2[2] = {1, 2};
  CQFTVariant point;
  point.SetDoubles(p2, 2);
  const double* p3 = point.As3dPoint();
  EXPECT_EQ(p3[0], 1.0);
  EXPECT_EQ(p3[2], 0.0);
  const double p3v[3] = {1, 2.5, 0};
  point.SetDoubles(p3v, 3);
  EXPECT_EQ(W(point.AsString()), L"1,2.5,0");
  EXPECT_EQ(W(CQFTVariant(0.5f).AsString()), L"0.5000");

  double m[16];
  for (int i = 0; i < 16; ++i) m[i] = i;
  CQFTVariant matrix;
  matrix.SetDoubles(m, 16);
  CQFTVariant fromText(matrix.AsString());
  double back[16] = {};
  EXPECT_TRUE(fromText.GetMatrix(back));
  EXPECT_EQ(back[15], 15.0);

  // Components are clamped to 0..1, scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so
  // 127. NaN ends as 0.
  struct ByteCase {
    double component;
    int expected;
  } bytes[] = {{1.0, 255}, {0.5, 127}, {0.0, 0}, {1.5, 255}, {1e300, 255}, {-2.0, 0}, {std::nan(""), 0}};
  for (const ByteCase& b : bytes) EXPECT_EQ(CQFTColor(b.component, 0, 0, 0).IRed(), b.expected);
}

TEST(QFTVariant, AssignmentCopiesTypeValueAndPendingMark) {
  CQFTVariant source = Pending(L"12");
  CQFTVariant copy;
  copy = source;
  // Copying is not a typed read, so both sides stay pending until each is read for itself.
  EXPECT_TRUE(copy.IsTypePending());
  EXPECT_TRUE(source.IsTypePending());
  EXPECT_EQ(copy.AsInteger(), 12);

  const UUID id = QFTUuidFromString(L"6B29FC40-CA47-1067-B31D-00DD010662DA");
  CQFTVariant u;
  u.SetUuid(id);
  CQFTVariant uc(u);
  EXPECT_TRUE(QFTUuidIsEqual(uc.AsUuid(), id));

  const unsigned char raw[] = {1, 2, 3};
  CQFTVariant b;
  b.SetBuffer(CQFTBuffer(raw, 3));
  CQFTVariant bc(b);
  EXPECT_EQ(bc.AsBuffer().Size(), 3u);
  EXPECT_EQ(bc.AsBuffer().Data(), b.AsBuffer().Data());  // shares the bytes
  bc.SetInteger(1);  // drops its share
  EXPECT_EQ(b.AsBuffer().ShareCount(), 2);

  CQFTVariant t;
  t.SetTime(1700000000);
  CQFTVariant tt(t.AsString());
  EXPECT_EQ(tt.AsTime(), 1700000000);
}

}  // namespace
