// Formatting in the plain "C" locale, where the C library converts nothing
// beyond ASCII between narrow and wide text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <functional>
#include <string>

#include <Orvex/StringFormat.h>

using namespace Orvex;

namespace {

// Without the compiler's format checks, so that malformed formats can be tried.
template <typename CharT>
std::basic_string<CharT> Format(const CharT* format, ...) {
  // CharT is deduced from the format, and the remaining arguments go on as a va_list. va_end runs
  // after the text has been built, because FormatStringV reads the arguments during the call.
  va_list args;
  va_start(args, format);
  std::basic_string<CharT> text = FormatStringV(format, args);
  va_end(args);
  return text;
}
const auto Narrow = Format<char>;
const auto Wide = Format<wchar_t>;

struct FormatCase {
  const char* name;
  // Held as functions so that the formatting runs inside the test, after SetUp has checked the
  // locale, and not while the static table is being built.
  std::function<std::string()> narrow;  // each case formats narrow text...
  std::function<std::wstring()> wide;   // ...and the same as wide text
  const char* expected;                 // UTF-8
  const wchar_t* expectedWide;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase; with it, a failing case is shown by name.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase kFormatCases[] = {
    {"Numbers", [] { return Narrow("%d|%5.2f|%-4x|%+lld|%zu|%%", -42, 3.14159, 255u, 7LL, size_t(9)); },
     [] { return Wide(L"%d|%5.2f|%-4x|%+lld|%zu|%%", -42, 3.14159, 255u, 7LL, size_t(9)); },
     "-42| 3.14|ff  |+7|9|%", L"-42| 3.14|ff  |+7|9|%"},
    {"Utf8DocumentName", [] { return Narrow("Opening %s", "Caf\xC3\xA9 \xE6\x9D\xB1.uvd"); },
     [] { return Wide(L"Opening %s", "Caf\xC3\xA9 \xE6\x9D\xB1.uvd"); }, "Opening Caf\xC3\xA9 \xE6\x9D\xB1.uvd",
     L"Opening Caf\u00E9 \u6771.uvd"},
    {"WideNameWithAccents", [] { return Narrow("name %ls!", L"\u00C9lodie \u00D1and\u00FA"); },
     [] { return Wide(L"name %ls!", L"\u00C9lodie \u00D1and\u00FA"); }, "name \xC3\x89lodie \xC3\x91" "and\xC3\xBA!",
     L"name \u00C9lodie \u00D1and\u00FA!"},
    // Precision counts bytes of narrow output and characters of wide output;
    // no character is cut in half.
    {"PrecisionOfNarrowText", [] { return Narrow("[%.4s]", "Caf\xC3\xA9"); },
     [] { return Wide(L"[%.4s]", "Caf\xC3\xA9"); }, "[Caf\xC3]", L"[Caf\u00E9]"},
    {"PrecisionOfWideText", [] { return Narrow("[%.4ls]", L"Caf\u00E9"); },
     [] { return Wide(L"[%.4ls]", L"Caf\u00E9"); }, "[Caf]", L"[Caf\u00E9]"},
    {"WidthPadsTexts", [] { return Narrow("[%6ls][%-3s]", L"\u00E9t\u00E9", "a"); },
     [] { return Wide(L"[%6ls][%-3s]", L"\u00E9t\u00E9", "a"); }, "[ \xC3\xA9t\xC3\xA9][a  ]", L"[   \u00E9t\u00E9][a  ]"},
    {"StarWidthAndPrecision", [] { return Narrow("[%*.*s]", -5, 2, "abc"); },
     [] { return Wide(L"[%*.*s]", -5, 2, "abc"); }, "[ab   ]", L"[ab   ]"},
    {"Characters", [] { return Narrow("%c%lc%c", 'a', static_cast<wint_t>(L'\u00E9'), 'z'); },
     [] { return Wide(L"%c%lc%c", 'a', static_cast<wint_t>(L'\u00E9'), 'z'); }, "a\xC3\xA9z", L"a\u00E9z"},
    {"ValuesThatAreNotCharacters",
     [] { return Narrow("%ls|%ls", std::wstring(1, static_cast<wchar_t>(0xD800)).c_str(), L"\u00E9"); },
     [] { return Wide(L"%s|%s", "a\xFF" "b", "\xC3"); }, "\xEF\xBF\xBD|\xC3\xA9", L"a\uFFFDb|\uFFFD"},
    {"NullTexts", [] { return Narrow("%s %ls", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)); },
     [] { return Wide(L"%s %ls", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)); },
     "(null) (null)", L"(null) (null)"},
    // An unknown or cut-off conversion ends the formatting; the rest stays text.
    {"UnknownConversionKeptAsText", [] { return Narrow("%d then %y %d", 1, 2); },
     [] { return Wide(L"%d then %y %d", 1, 2); }, "1 then %y %d", L"1 then %y %d"},
    {"CutOffConversion", [] { return Narrow("50%"); }, [] { return Wide(L"50%"); }, "50%", L"50%"},
    {"PositionalArgumentsKeptAsText", [] { return Narrow("%2$s", "a", "b"); }, [] { return Wide(L"%2$s", "a", "b"); },
     "%2$s", L"%2$s"},
};

class StringFormat : public ::testing::TestWithParam<FormatCase> {
 protected:
  // Passing nullptr only asks for the current locale. If other code has changed it, the case stops
  // here, since the expected texts assume "C".
  void SetUp() override { ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C"); }
};

TEST_P(StringFormat, NarrowAndWideKeepEveryCharacter) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(c.narrow(), c.expected);
  EXPECT_EQ(c.wide(), c.expectedWide);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, StringFormat, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringFormatLimits, HugeFieldsStopAtTheCapAndKeepTheTextBefore) {
  // 2 to the power 24, or 16,777,216 characters. The width of 1 << 30 used below is 64 times that.
  const size_t cap = size_t(1) << 24;
  const std::string narrow = Narrow("head %*d tail", 1 << 30, 5);
  EXPECT_LE(narrow.size(), cap);
  EXPECT_EQ(narrow.compare(0, 5, "head "), 0);
  // Here a huge precision on a number takes the place of the huge width. The two UTF-8 bytes
  // become one wide character, so the text to be kept is 6 characters long.
  const std::wstring wide = Wide(L"head %s%.*f", "\xC3\xA9", 1 << 30, 1.0);
  EXPECT_LE(wide.size(), cap);
  EXPECT_EQ(wide.compare(0, 6, L"head \u00E9"), 0);
}

TEST(StringFormatLimits, WideToNarrowWritesUtf8WhereTheLocaleCannot) {
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  // The last character lies beyond 16 bits. Where wchar_t has 16 bits the literal holds it as a
  // surrogate pair, which must be joined to give these four bytes.
  EXPECT_EQ(WideToNarrow(L"Zo\u00EB \u6771 \U0001F600"), "Zo\xC3\xAB \xE6\x9D\xB1 \xF0\x9F\x98\x80");
  // The explicit length of 3 keeps the embedded null; built from the bare literal, both strings
  // would end after the a.
  EXPECT_EQ(WideToNarrow(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
  // Half of a surrogate pair is not a character, so it becomes U+FFFD, written as EF BF BD.
  EXPECT_EQ(WideToNarrow(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToNarrow(L"plain"), "plain");
}

}  // namespace
