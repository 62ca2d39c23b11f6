/*
 * Pins down how CQFTString compares, grows, edits, formats, validates, escapes and checksums its
 * text. Results pass through W before they are compared, because the class's own == ignores case
 * and would hide a wrong letter. Narrow text is taken as UTF-8 on the way in and out. A buffer
 * taken out with Detach belongs to the caller, who frees it with QFTMemFree or hands it to another
 * string with Attach.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "Utilities/QFTCRC.h"
#include "Utilities/QFTMemory.h"
#include "Utilities/QFTString.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

TEST(QFTString, EqualityIgnoresCaseButCompareDoesNot) {
  const CQFTString a(L"Plugin_Data");
  EXPECT_TRUE(a == L"plugin_data");
  EXPECT_FALSE(a != L"PLUGIN_DATA");
  EXPECT_TRUE("plugin_DATA" == a);
  EXPECT_NE(a.Compare(L"plugin_data"), 0);
  EXPECT_EQ(CQFTString(L"abc").Compare(L"abd"), -1);
  EXPECT_EQ(CQFTString(L"abd").Compare(L"abc"), 1);
  // A null argument compares as empty text.
  EXPECT_EQ(CQFTString(L"").Compare(nullptr), 0);
  EXPECT_TRUE(a.StartsWithNoCase(CQFTString(L"PLUG")));
  // An empty prefix counts as no match, unlike the usual convention for prefix tests.
  EXPECT_FALSE(a.StartsWithNoCase(CQFTString()));
  EXPECT_FALSE(CQFTString(L"ab").StartsWithNoCase(CQFTString(L"abc")));
}

TEST(QFTString, AppendingToItselfDoublesAndGrowsByTheRule) {
  CQFTString s(L"abc");
  // Here and in the Append below, the source lies inside the string being extended. If the buffer
  // has to grow, the old one must not be released before its text has been copied.
  s += s;
  EXPECT_EQ(W(s), L"abcabc");
  s.Append(s.PointerAt(3), 3);
  EXPECT_EQ(W(s), L"abcabcabc");
  EXPECT_EQ(s.Capacity(), 33u);  // room for 32 characters

  CQFTString big;
  // Capacity counts the terminator. Lengths fall under three rules: short text gets 33, 40 gives 4
  // * 40 + 1 = 161, and 100001 gives 110002. GetBufferExact adds no reserve, so 40 gives 41.
  big.GetBuffer(40);
  EXPECT_EQ(big.Capacity(), 161u);  // 4n + 1
  CQFTString huge;
  huge.GetBuffer(100001);
  EXPECT_EQ(huge.Capacity(), 110002u);  // n + 10001
  CQFTString exact;
  exact.GetBufferExact(40);
  EXPECT_EQ(exact.Capacity(), 41u);
}

TEST(QFTString, ConcatenationAndMidResultsAreTemporaryAndCopiesKeepTheirText) {
  const CQFTString five(L"abcde");
  // Binding to a const reference keeps the result alive, still flagged as temporary though it now
  // has a name. Copying it twice shows that the flag alone does not let a copy take the buffer.
  const CQFTString& kept = five.Mid(1, 2);
  EXPECT_TRUE(kept.IsTemporary());
  const CQFTString first = kept;
  const CQFTString second = kept;
  // Copies from a string that is still referenced never take its buffer.
  EXPECT_EQ(W(first), L"bc");
  EXPECT_EQ(W(second), L"bc");
  EXPECT_EQ(W(kept), L"bc");

  CQFTString moved = CQFTString(L"x") + five;
  CQFTString target;
  // The cast selects the move assignment, which must leave its source empty but usable.
  target = static_cast<CQFTString&&>(moved);
  EXPECT_EQ(W(target), L"xabcde");
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(W(L'<' + five + ">"), L"<abcde>");
}

TEST(QFTString, MidLeftPointerAtAndRightPointerClamp) {
  const CQFTString s(L"abcde");
  // A negative start counts as 0 without shortening the count, so (-2, 2) gives "ab". A count past
  // the end is cut, and a negative one gives empty text.
  struct Case {
    int start, count;
    const wchar_t* expected;
  } cases[] = {{3, 10, L"de"}, {9, 2, L""}, {-2, 2, L"ab"}, {1, -1, L""}, {0, 5, L"abcde"}};
  for (const Case& c : cases) EXPECT_EQ(W(s.Mid(c.start, c.count)), c.expected) << c.start << "," << c.count;
  EXPECT_EQ(W(s.Left(2)), L"ab");
  // An index past the end gives the whole text, not a pointer to its terminator.
  EXPECT_EQ(std::wstring(s.PointerAt(9)), L"abcde");
  EXPECT_EQ(std::wstring(s.PointerAt(2)), L"cde");
  EXPECT_EQ(std::wstring(s.RightPointer(2)), L"de");
  EXPECT_EQ(std::wstring(s.RightPointer(7)), L"abcde");
  EXPECT_EQ(std::wstring(s.RightPointer(-1)), L"");
}

TEST(QFTString, ReplaceCountsAndNeverRescansInsertedText) {
  // In the first case the inserted "aa" contains the pattern "a", so scanning it again would never
  // finish. An empty pattern replaces nothing.
  struct Case {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    int replaced;
    const wchar_t* expected;
  } cases[] = {
      {L"aaa", L"a", L"aa", 3, L"aaaaaa"},
      {L"abc", L"", L"x", 0, L"abc"},
      {L"", L"a", L"b", 0, L""},
      {L"a--b--c", L"--", L"+", 2, L"a+b+c"},
      {L"xyx", L"x", L"zz", 2, L"zzyzz"},
      {L"one two", L"two", L"six", 1, L"one six"},
      {L"aXbX", L"X", L"", 2, L"ab"},
  };
  for (const Case& c : cases) {
    CQFTString s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.replaced) << c.text;
    EXPECT_EQ(W(s), c.expected);
    // The stored length is checked against the terminator, which catches a replacement that
    // updates one but not the other.
    EXPECT_EQ(s.Length(), static_cast<int>(std::wcslen(c.expected)));
  }
}

TEST(QFTString, EditingOperations) {
  CQFTString s(L"world");
  // Insert returns the new length, 6 + 5 = 11. Position 99 is clamped to the end, where two more
  // characters make 13.
  EXPECT_EQ(s.Insert(0, L"hello "), 11);
  EXPECT_EQ(s.Insert(99, L'!', 2), 13);
  EXPECT_EQ(W(s), L"hello world!!");
  s.Truncate(5);
  EXPECT_EQ(W(s), L"hello");
  s.DeleteFront(2);
  EXPECT_EQ(W(s), L"llo");
  // Asking for more than the three characters present deletes nothing, rather than emptying the
  // string.
  s.DeleteFront(9);
  EXPECT_EQ(W(s), L"llo");
  s.MakeUpper();
  EXPECT_EQ(W(s), L"LLO");
  s.Truncate(0);
  EXPECT_TRUE(s.IsEmpty());

  CQFTString t(L"  \t x,y;; \n");
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(W(t), L"x,y;;");
  t.TrimRight(L';');
  // The argument is a set of characters, not a prefix: x is removed, then the comma stops the trim
  // before y is reached. An empty set removes nothing.
  t.TrimLeft(L"xy");
  EXPECT_EQ(W(t), L",y");
  t.TrimLeft(L"");
  EXPECT_EQ(W(t), L",y");
  EXPECT_EQ(CQFTString(L"a.b.c").Count(L'.'), 2);
  EXPECT_EQ(CQFTString(L"a.b.c").ReverseFind(L'.'), 3);
  EXPECT_EQ(CQFTString(L"abc").ReverseFind(L'.'), -1);
}

TEST(QFTString, AttachDetachAndTheSharedEmptyText) {
  CQFTString empty;
  // The caller will free the result, so even an empty string has to hand over a buffer of its own
  // and not the shared empty text.
  wchar_t* owned = empty.Detach();
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned[0], 0);
  QFTMemFree(owned);

  CQFTString s(L"text");
  wchar_t* buffer = s.Detach();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Length(), 0);
  CQFTString other;
  // Length -1 makes Attach measure the text: four characters and the terminator give capacity 5,
  // so the next append has to grow.
  other.Attach(buffer, -1);
  EXPECT_EQ(W(other), L"text");
  EXPECT_EQ(other.Capacity(), 5u);
  other += L"s";  // grows a buffer it took over
  EXPECT_EQ(W(other), L"texts");

  CQFTString cut(L"abcdef", 3);
  EXPECT_EQ(W(cut), L"abc");
  EXPECT_EQ(W(CQFTString(L"ab", 5)), L"ab");
}

TEST(QFTString, NarrowTextIsUtf8AndLengthCountsWideCharacters) {
  // The literal is split before "e" because the letter would otherwise be read as part of the hex
  // escape. Its 11 bytes make 7 wide characters.
  CQFTString s("gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");  // "grüße €"
  EXPECT_EQ(s.Length(), 7);
  EXPECT_EQ(W(s), L"gr\u00FC\u00DFe \u20AC");
  EXPECT_STREQ(s.AsMBCSString(), "gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  // A byte that is not valid UTF-8 becomes U+FFFD, and the text after it is kept.
  EXPECT_EQ(W(CQFTString("a\xFF" "b")), L"a\uFFFDb");
  EXPECT_EQ(s.CompareNoCase("GR\xC3\xBC\xC3\x9F" "E \xE2\x82\xAC"), 0);
  s.SetAtAnsi(0, 'G');
  EXPECT_EQ(s.GetAtAnsi(0), 'G');
  EXPECT_EQ(W(CQFTString('x')), L"x");
}

TEST(QFTString, FormatTakesNarrowWithLowerAndWideWithUpperS) {
  CQFTString s;
  // %s takes narrow and %S wide text even in a wide format, as in POSIX and unlike the Microsoft
  // wide functions. Passing the other width would misread the argument.
  s.Format(L"%s|%S|%d|%5.2f|%-4s|%c%C|%x|%%s|%lld", "narrow", L"wide", -7, 3.14159, "ab", 'n', L'w', 255,
           1234567890123LL);
  EXPECT_EQ(W(s), L"narrow|wide|-7| 3.14|ab  |nw|ff|%s|1234567890123");
  EXPECT_EQ(W(QFTFormat("%s and %S", "gr\xC3\xBC\xC3\x9F", L"\u20AC")), L"gr\u00FC\u00DF and \u20AC");
  // The precision cuts the wide text to "abc", and the star takes its width 4 from the arguments.
  EXPECT_EQ(W(QFTFormat(L"%.3S|%*d|%ls", L"abcdef", 4, 9, L"l")), L"abc|   9|l");
  // Text given as an argument is never read as a format.
  EXPECT_EQ(W(QFTFormat(L"%s", "%d %s %n")), L"%d %s %n");

  CQFTString n;
  n.SetFromInt(-42);
  EXPECT_EQ(W(n), L"-42");
  n.SetFromFloat(0.5f);
  EXPECT_EQ(W(n), L"0.5000");
  n.SetFromDouble(0.1);
  EXPECT_EQ(W(n), L"0.1");
  EXPECT_EQ(n.Length(), 3);
}

TEST(QFTString, NumberTests) {
  // A comma serves as decimal mark and as separator, so "1,2" passes both as a real and as a 2D
  // point. Four numbers still pass the 3D test, while three do not pass the 2D one.
  struct Case {
    const wchar_t* text;
    bool real, point2, point3;
  } cases[] = {
      {L"1.5", true, false, false},
      {L"  -2,5e+3 ", true, true, false},
      {L"1 2", false, false, false},
      {L"1.2.3", false, false, false},
      {L"1e5e", false, false, false},
      {L"+", true, false, false},
      {L"", false, false, false},
      {L"x", false, false, false},
      {L"1,2", true, true, false},
      {L"1 , 2 , 3", false, true, true},
      {L"1,,3", false, false, false},
      {L"1,2,3,4", false, true, true},
  };
  for (const Case& c : cases) {
    const CQFTString s(c.text);
    EXPECT_EQ(s.IsValidRealNumber(), c.real) << c.text;
    EXPECT_EQ(s.IsValid2dPoint(), c.point2) << c.text;
    EXPECT_EQ(s.IsValid3dPoint(), c.point3) << c.text;
  }
  EXPECT_FALSE(CQFTString(L"1").IsValidNumberList(0));
  EXPECT_TRUE(CQFTString(L"1").IsValidNumberList(1));
}

TEST(QFTString, XmlEscapingRoundTripsAndLeavesOtherEntities) {
  // "&amp;lt;" guards against decoding twice: it encodes to "&amp;amp;lt;", and a second pass
  // would turn it into "&lt;".
  const wchar_t* texts[] = {L"a & b", L"<tag attr=\"v\">'x'</tag>", L"&amp;lt;", L"plain", L""};
  for (const wchar_t* text : texts) {
    CQFTString s(text);
    s.EncodeXML();
    EXPECT_EQ(s.Count(L'<') + s.Count(L'"'), 0) << text;
    s.DecodeXML();
    EXPECT_EQ(W(s), text);
  }
  CQFTString e(L"<&>");
  e.EncodeXML();
  EXPECT_EQ(W(e), L"&lt;&amp;&gt;");
  // Numeric references and upper-case entity names are left as they stand.
  CQFTString numeric(L"&#65;&LT;");
  numeric.DecodeXML();
  EXPECT_EQ(W(numeric), L"&#65;&LT;");
  EXPECT_TRUE(CQFTString(L"it's").NeedsXMLEncoding());
  EXPECT_FALSE(CQFTString(L"plain").NeedsXMLEncoding());
}

TEST(QFTString, DataCrcIsOverUtf16LittleEndian) {
  // Empty text has a fixed value of its own, although QFTCRC32 over no bytes gives 0.
  EXPECT_EQ(CQFTString().DataCRC(), 0x1234u);
  const unsigned char ab[] = {'a', 0, 'b', 0};
  EXPECT_EQ(CQFTString(L"ab").DataCRC(), QFTCRC32(ab, 4));
  // Where wchar_t has 32 bits this is one character, which must be split into the surrogates D800
  // and DC00 before the CRC is taken.
  const unsigned char pair[] = {0x00, 0xD8, 0x00, 0xDC};  // U+10000
  EXPECT_EQ(CQFTString(L"\U00010000").DataCRC(), QFTCRC32(pair, 4));
}

}  // namespace
