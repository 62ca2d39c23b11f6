/*
 * Pins the exact output of the text and byte helpers: UTF conversion, Base64, the shared buffer,
 * the growing byte array, the CRC accumulator and time texts. Most tests run a table of inputs
 * against literal results, with rows placed at the edges where the form changes. The helpers build
 * on each other in places: the buffer's text form is Base64 behind a prefix, and the accumulator's
 * result is compared with a CRC taken directly over the expected bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../../../Libraries/Core/Tests/Support/ScopedEnvironment.h"
#include "Utilities/QFTBase64.h"
#include "Utilities/QFTBuffer.h"
#include "Utilities/QFTCRC.h"
#include "Utilities/QFTCRCAccumulator.h"
#include "Utilities/QFTSimpleByteArray.h"
#include "Utilities/QFTTimeText.h"
#include "Utilities/QFT_UTF.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

std::string Utf8Of(const std::wstring& wide) {
  CQFT_UTF utf;
  utf.SetWide(CQFTString(wide.c_str()));
  const char* bytes = utf.GetUTF8();
  return bytes ? std::string(bytes) : std::string("<none>");
}

// The rows sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000. A surrogate pair gives the same four bytes as the single code point, while half a pair
// fails the whole text.
TEST(QFTUTF, WideToUtf8ByteForms) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"A", "\x41"},
      {std::wstring(1, 0x7F), "\x7F"},
      {std::wstring(1, 0x80), "\xC2\x80"},
      {std::wstring(1, 0x7FF), "\xDF\xBF"},
      {std::wstring(1, 0x800), "\xE0\xA0\x80"},
      {std::wstring(1, 0xFFFF), "\xEF\xBF\xBF"},
      {std::wstring{0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
      {std::wstring(1, 0x10000), "\xF0\x90\x80\x80"},
      {std::wstring{L'a', 0xD800}, "<none>"},
      {std::wstring{0xD800, L'a'}, "<none>"},
      {std::wstring{0xDC00, L'a'}, "<none>"},
      {std::wstring(1, 0x10FFFE), "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Of(c.wide), c.utf8) << std::hex << static_cast<unsigned>(c.wide[0]);
}

// Sequences longer than needed are accepted: C1 BF carries 1 and 0x3F, which makes 0x7F. In the
// row cut short, E2 82 carries 2 and 2, so 0x2000 + 0x80 = 0x2080.
TEST(QFTUTF, Utf8ToWideReadsTheBitsEachSequenceCarries) {
  struct Case {
    const char* utf8;
    std::wstring wide;
  } cases[] = {
      {"\xC1\xBF", std::wstring(1, 0x7F)},
      {"\xE0\x9F\xBF", std::wstring(1, 0x7FF)},
      {"\xF0\x8F\xBF\xBF", std::wstring(1, 0xFFFF)},
      {"\xF0\x90\x80\x80", std::wstring(1, 0x10000)},
      {"x\xE2\x82", std::wstring{L'x', 0x2080}},  // cut short: missing bytes carry no bits
      {"\xED\xA0\x80", L""},                        // a surrogate code point fails
      {"", L""},
  };
  for (const Case& c : cases) {
    CQFT_UTF utf;
    utf.SetUTF8(c.utf8);
    EXPECT_EQ(std::wstring(utf.GetWide()), c.wide) << c.utf8;
  }
  CQFT_UTF round;
  round.SetWide(CQFTString(L"caf\u00E9 \U0001F600"));
  const char* bytes = round.GetUTF8();
  ASSERT_NE(bytes, nullptr);
  // Three letters, two bytes for the accented one, a space and four bytes for the emoji: 3 + 2 + 1
  // + 4 = 10.
  EXPECT_EQ(round.UTF8Count(), 10u);
  CQFT_UTF back;
  back.SetUTF8(bytes);
  EXPECT_EQ(std::wstring(back.GetWide()), L"caf\u00E9 \U0001F600");
}

TEST(QFTBase64, EncodesStandardTextAndDecodesThroughNoise) {
  struct Case {
    const char* bytes;
    const wchar_t* text;
  } cases[] = {{"", L""}, {"f", L"Zg=="}, {"fo", L"Zm8="}, {"foo", L"Zm9v"}, {"foob", L"Zm9vYg=="},
               {"fooba", L"Zm9vYmE="}, {"foobar", L"Zm9vYmFy"}};
  const CQFTBase64 base64;
  for (const Case& c : cases) {
    // The old text must vanish, because the last argument of Encode is false; with true, as
    // further down, the result is appended.
    CQFTString out(L"old");
    ASSERT_TRUE(base64.Encode(c.bytes, std::string(c.bytes).size(), out, false));
    EXPECT_EQ(W(out), c.text);
    unsigned char decoded[16] = {};
    const int n = base64.Decode(decoded, c.text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), static_cast<size_t>(n)), c.bytes);
  }
  CQFTString appended(L"base64:");
  // Sixteen bits make groups 63, 63 and, filled up with two zero bits, 56: "/", "/" and "4", then
  // one "=" as padding.
  base64.Encode("\xFF\xFE", 2, appended, true);
  EXPECT_EQ(W(appended), L"base64://4=");
  // Without a destination, Decode only counts. The spaces, line break and tab are skipped, so
  // eight letters give 6 bytes.
  EXPECT_EQ(base64.Decode(nullptr, L" Zm9v\r\nYm\tFy "), 6);
  unsigned char two[2];
  EXPECT_EQ(base64.Decode(two, L"Zm9vYmFy", 2), 2);  // never past the limit
  EXPECT_EQ(base64.Decode(nullptr, L"Zm9vY"), 3);    // a cut-off group gives nothing
}

TEST(QFTBuffer, TextFormAndSharing) {
  EXPECT_EQ(CQFTBuffer(CQFTString(L"base64:")).Size(), 0u);
  EXPECT_EQ(CQFTBuffer(CQFTString(L"Zm9v")).Size(), 0u);
  // The prefix is required but read in either case; it is written back in lower case.
  const CQFTBuffer read(CQFTString(L"BASE64:Zm9vYg=="));
  ASSERT_EQ(read.Size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.Data()), 4), "foob");
  CQFTString text;
  read.ToString(text);
  EXPECT_EQ(W(text), L"base64:Zm9vYg==");
  CQFTBuffer().ToString(text);
  EXPECT_EQ(W(text), L"base64:");

  // On the heap so that it can go before its copies: the bytes must live until the last sharer,
  // not the first owner.
  auto* first = new CQFTBuffer("abc", 3);
  CQFTBuffer second(*first);
  CQFTBuffer third;
  third = second;
  // Assigning to itself must neither free the bytes nor count a sharer twice.
  third = third;
  EXPECT_EQ(first->ShareCount(), 3);
  EXPECT_EQ(third.Data(), first->Data());
  delete first;
  EXPECT_EQ(second.ShareCount(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Data()), 3), "abc");
}

// The steps run on one array, so their order matters. A request of 32 already outgrows a capacity
// of 32 and gets four times its size, 128; the large request gets 10000 on top instead. With true,
// the capacity is exactly the request.
TEST(QFTSimpleByteArray, GrowthSteps) {
  CQFTSimpleByteArray array(0);
  struct Step {
    size_t request;
    size_t capacity;
  } steps[] = {{1, 32}, {31, 32}, {32, 128}, {1000, 4000}, {100001, 110001}};
  for (const Step& s : steps) EXPECT_EQ(array.Reserve(s.request, false), s.capacity) << s.request;
  EXPECT_EQ(array.Reserve(200000, true), 200000u);
  CQFTSimpleByteArray appended(0);
  // Eighty bytes pass the first capacity of 32, so the last byte also shows that growth keeps the
  // contents.
  for (int i = 0; i < 40; ++i) appended.Append("ab", 2);
  EXPECT_EQ(appended.Count(), 80u);
  EXPECT_EQ(appended.Data()[79], 'b');
}

TEST(QFTCRCAccumulator, DoublesAtPrecisionStringsAndInts) {
  auto crcOf = [](double v) {
    CQFTCRCAccumulator a;
    a.AddDouble(v);
    return a.CRC();
  };
  // Four decimal digits are kept and the rest is cut off: both values become 1234.
  EXPECT_EQ(crcOf(0.12345), crcOf(0.123449999999));
  EXPECT_NE(crcOf(0.1234), crcOf(0.1235));
  EXPECT_EQ(crcOf(1e30), crcOf(2e30));  // held at the end of the range

  CQFTCRCAccumulator a;
  a.AddString(L"ab");
  a.AddString(nullptr);
  a.AddInt(0x01020304);
  // Letters and the int go in low byte first. The two strings together give five bytes, the last a
  // single zero.
  const unsigned char expected[] = {'a', 0, 'b', 0, 0, 4, 3, 2, 1};
  ASSERT_EQ(a.ByteCount(), sizeof expected);
  EXPECT_EQ(a.CRC(), QFTCRC32(expected, sizeof expected));

  struct PrecisionCase {
    int digits;
    double factor;
  } precisions[] = {{0, 1}, {3, 1000}, {6, 1e6}, {8, 1e8}, {-2, 0.01}};
  for (const PrecisionCase& p : precisions) {
    CQFTCRCAccumulator b;
    b.SetPrecision(p.digits);
    EXPECT_DOUBLE_EQ(b.PrecisionFactor(), p.factor);
  }
}

TEST(QFTTimeText, RoundTripAndRejectedTexts) {
  // The zone the process had comes back at the end (the variable first,
  // then the library's reading of it).
  struct ReadZoneAtEnd {
    ~ReadZoneAtEnd() { tzset(); }
  } readZoneAtEnd;
  // Locals are destroyed in reverse order, so this must come after readZoneAtEnd. The zone is one
  // hour ahead of UTC in November, hence 23:13:20 for 22:13:20 UTC.
  ScopedEnvironment zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  tzset();
  CQFTString text;
  QFTTimeToText(1700000000, text);
  EXPECT_EQ(W(text), L"2023.11.14_23:13:20");
  EXPECT_EQ(QFTTimeFromText(text), 1700000000);
  const wchar_t* invalid[] = {L"1899.01.01_00:00:00", L"2020.13.01_00:00:00", L"2020.01.01 00:00:00",
                              L"2020.01.01_24:00:00", L"2020.01.01_00:00:0"};
  for (const wchar_t* t : invalid) {
    EXPECT_FALSE(QFTIsValidTimeText(CQFTString(t))) << t;
    // Zero is also a real time, the epoch, so only the validity check tells a rejected text from
    // it.
    EXPECT_EQ(QFTTimeFromText(CQFTString(t)), 0) << t;
  }
}

}  // namespace
