// The example's command line: accepted settings and every kind of refusal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

using SdkRender::Options;
using SdkRender::ParseOptions;

namespace {

// Checks ParseOptions through two tables of command lines, one that must be accepted and one that
// must be refused. Each row becomes its own test, named by the row's name field. Accepted rows
// compare all five settings, so a row that leaves an option out also pins its default, while
// refused rows compare the whole error text. Changing a default, a limit or a message's wording
// therefore means changing the rows here.
struct AcceptedCase {
  const char* name;
  std::vector<std::string> arguments;
  int width, height, passes;
  const char* output;
  const char* layout;
};

class AcceptedOptions : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptions, GiveTheSettings) {
  Options options;
  std::string error;
  // ASSERT stops the test here, so the settings of a failed parse are not compared; the parser's
  // message is shown instead.
  ASSERT_TRUE(ParseOptions(GetParam().arguments, options, error)) << error;
  EXPECT_EQ(options.width, GetParam().width);
  EXPECT_EQ(options.height, GetParam().height);
  EXPECT_EQ(options.passes, GetParam().passes);
  EXPECT_EQ(options.output, GetParam().output);
  EXPECT_EQ(options.layout, GetParam().layout);
}

// GoogleTest needs row names that are unique within the suite and made of letters, digits or
// underscores. The limits row pairs with the refused rows one step beyond: width 8192 passes and
// 8193 fails, 100000 passes are accepted and 100001 refused.
INSTANTIATE_TEST_SUITE_P(
    SdkRenderCommandLines, AcceptedOptions,
    ::testing::Values(AcceptedCase{"OutputAloneKeepsTheDefaults", {"--output", "a.png"}, 320, 240, 16, "a.png", ""},
                      AcceptedCase{"EveryOptionInAnyOrder",
                                   {"--passes", "3", "--layout", "/l", "--height", "48", "--output", "b.png", "--width",
                                    "64"},
                                   64, 48, 3, "b.png", "/l"},
                      AcceptedCase{"TheLimits",
                                   {"--width", "8192", "--height", "1", "--passes", "100000", "--output", "c.png"},
                                   8192, 1, 100000, "c.png", ""},
                      AcceptedCase{"ALaterValueWins", {"--output", "a.png", "--output", "d.png"}, 320, 240, 16, "d.png",
                                   ""}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

// The error field is the full expected message, including the offending value as it was typed.
struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, SayWhy) {
  Options options;
  std::string error;
  // EXPECT rather than ASSERT, so the message is still compared when the parser wrongly accepts
  // the line.
  EXPECT_FALSE(ParseOptions(GetParam().arguments, options, error));
  EXPECT_EQ(error, GetParam().error);
}

// The empty output's message ends right after the colon and space because the value itself is
// empty. The overflow row's 20 digits exceed even an unsigned 64-bit integer, whose largest value
// is 18446744073709551615.
INSTANTIATE_TEST_SUITE_P(
    SdkRenderCommandLines, RefusedOptions,
    ::testing::Values(
        RefusedCase{"Nothing", {}, "--output is required"},
        RefusedCase{"NoOutput", {"--width", "8"}, "--output is required"},
        RefusedCase{"EmptyOutput", {"--output", ""}, "bad value for --output: "},
        RefusedCase{"UnknownOption", {"--output", "a.png", "--depth", "2"}, "unknown option --depth"},
        RefusedCase{"MissingValue", {"--output", "a.png", "--width"}, "missing value after --width"},
        RefusedCase{"ZeroWidth", {"--width", "0", "--output", "a.png"}, "bad value for --width: 0"},
        RefusedCase{"NegativeHeight", {"--height", "-4", "--output", "a.png"}, "bad value for --height: -4"},
        RefusedCase{"SignedPasses", {"--passes", "+4", "--output", "a.png"}, "bad value for --passes: +4"},
        RefusedCase{"TooWide", {"--width", "8193", "--output", "a.png"}, "bad value for --width: 8193"},
        RefusedCase{"TooManyPasses", {"--passes", "100001", "--output", "a.png"}, "bad value for --passes: 100001"},
        RefusedCase{"Overflow", {"--passes", "99999999999999999999", "--output", "a.png"},
                    "bad value for --passes: 99999999999999999999"},
        RefusedCase{"TrailingText", {"--width", "12px", "--output", "a.png"}, "bad value for --width: 12px"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
