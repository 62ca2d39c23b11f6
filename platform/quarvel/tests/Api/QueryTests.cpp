// Query answers, frame parameters, viewport and clear colour.
#include "QuarvelFixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Checks what the query calls answer for contexts, frame parameters, viewport and clear colour.
// The parameterised suite builds a context from an attribute list and compares two boolean queries
// with the case; the other tests run on the fixture's context_, and those that make another
// context current destroy it and make context_ current again. Expected errors are read right after
// the call that should raise them, so one call's error cannot answer for the next check. Settings
// made through the QuarvelTest functions come before the calls that should see them.
struct AttributeCase {
  const char* name;
  std::vector<QVint64> attributes;  // pairs, the 0 key added by the test
  // Number of accelerators the test reports before it creates the context, so one machine can run
  // cases with and without one.
  int accelerators;
  QVboolean hardware;
  QVboolean differentialsDisabled;
};

// GoogleTest finds this through the argument's namespace and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class AttributeQueries : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeQueries, BooleanQueriesFollowTheContextAttributes) {
  const AttributeCase& c = GetParam();
  QuarvelTestReset();
  QuarvelTestSetHardwareAcceleratorCount(c.accelerators);
  // The parameter is const, so the closing 0 goes on a copy. The creation call gets only a pointer
  // and has no other mark of where the pairs end.
  std::vector<QVint64> list = c.attributes;
  list.push_back(0);
  QVcontext context = QuarvelCreateContext(list.data(), nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  QuarvelSetCurrentContext(context);
  // 7 is neither of the expected answers, so a query that writes nothing fails the checks below.
  QVboolean hardware = 7, differentials = 7;
  qvGetBooleanv(QV_HARDWARE_ACCELERATED, &hardware);
  qvGetBooleanv(QV_DIFFERENTIALS_DISABLED, &differentials);
  EXPECT_EQ(hardware, c.hardware);
  EXPECT_EQ(differentials, c.differentialsDisabled);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QuarvelDestroyContext(context);
  QuarvelTestReset();
}

// Compared with OneAccelerator, CpuOnly appends the pair 8, 1 and expects hardware to turn false.
// BothSwitchedOff gives keys 8 and 9 the value 0 and expects the same answers as OneAccelerator,
// so the presence of a key alone must not count. The lambda turns the name into part of the test
// name, which must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Combinations, AttributeQueries,
    ::testing::Values(AttributeCase{"NoAccelerator", {2, 1, 6, 1, 10, 1}, 0, QV_FALSE, QV_FALSE},
                      AttributeCase{"OneAccelerator", {2, 1, 6, 1, 10, 1}, 1, QV_TRUE, QV_FALSE},
                      AttributeCase{"CpuOnly", {2, 1, 6, 1, 10, 1, 8, 1}, 1, QV_FALSE, QV_FALSE},
                      AttributeCase{"NoDifferentials", {2, 1, 6, 1, 10, 1, 9, 1}, 1, QV_TRUE, QV_TRUE},
                      AttributeCase{"CpuOnlyNoDifferentials", {2, 1, 6, 1, 10, 1, 8, 1, 9, 1}, 1, QV_FALSE, QV_TRUE},
                      AttributeCase{"BothSwitchedOff", {8, 0, 9, 0}, 1, QV_TRUE, QV_FALSE}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

using QueryTest = QuarvelTest;

TEST_F(QueryTest, VersionLimitsAndStatistics) {
  const char* version = qvGetString(QV_VERSION);
  ASSERT_NE(version, nullptr);
  // Four characters include the space, so "1.30" would fail while any text may follow the number.
  EXPECT_EQ(std::strncmp(version, "1.3 ", 4), 0) << version;
  EXPECT_NE(qvGetString(QV_INFO), nullptr);

  QVint maxDepth = 0, maxFilter = 0;
  qvGetIntegerv(QV_MAX_RAY_DEPTH, &maxDepth);
  qvGetIntegerv(QV_MAX_FILTER_SIZE, &maxFilter);
  EXPECT_GE(maxDepth, 1);
  EXPECT_GE(maxFilter, 1);

  qvViewport(0, 0, 2, 2);
  qvRenderFrame();
  qvRenderFrame();
  QVint frames = 0;
  // Starting at -1 tells a written 0 apart from a query that left the variable alone.
  QVint64 rays = -1;
  QVdouble seconds = -1;
  QVfloat raysPerSecond = -1;
  qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &frames);
  qvGetLongv(QV_STAT_RAYS_TRACED, &rays);
  qvGetDoublev(QV_STAT_FRAME_SECONDS, &seconds);
  qvGetFloatv(QV_STAT_RAYS_PER_SECOND, &raysPerSecond);
  // Both frames count although no ray was traced, so the rate must come out as exactly 0.
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(rays, 0);
  EXPECT_GE(seconds, 0.0);
  EXPECT_EQ(raysPerSecond, 0.0f);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  QVint unused = 0;
  qvGetIntegerv(0x4242, &unused);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
  EXPECT_EQ(qvGetString(0x4242), nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
}

TEST_F(QueryTest, InfoNamesTheThreadsAndLibrariesWithoutLoadingTheRuntime) {
  // An earlier test in the same process may have loaded the runtime already; the check below only
  // means something if it was not loaded before the query.
  const bool loadedBefore = QuarvelTestRuntimeLoaded() == QV_TRUE;
  const char* info = qvGetString(QV_INFO);
  ASSERT_NE(info, nullptr);
  // The pattern must match the whole text. The count after "CPU, " cannot start with 0, and atoi
  // below reads it from just past that prefix and stops at the space.
  EXPECT_THAT(info, ::testing::MatchesRegex("quarvel stand-in: CPU, [1-9][0-9]* threads, Embree 3\\.[0-9]+\\.[0-9]+, "
                                            "LLVM 19\\.[0-9]+\\.[0-9]+"));
  // The pool's threads and the rendering thread: at least two.
  EXPECT_GE(std::atoi(info + std::strlen("quarvel stand-in: CPU, ")), 2) << info;
  if (!loadedBefore) {
    EXPECT_EQ(QuarvelTestRuntimeLoaded(), QV_FALSE);
  }

  // A context limited to fewer threads names its limit.
  const QVint64 attributes[] = {QV_CONTEXT_THREADS, 2, 0};
  QVcontext limited = QuarvelCreateContext(attributes, nullptr, nullptr);
  ASSERT_NE(limited, nullptr);
  QuarvelSetCurrentContext(limited);
  const std::string text = qvGetString(QV_INFO);
  // The text is split at ", Embree": the head must name the limit of 2, the tail must equal that
  // of the first context, as the libraries do not depend on the limit.
  EXPECT_EQ(text.substr(0, text.find(", Embree")), "quarvel stand-in: CPU, 2 threads");
  EXPECT_EQ(text.substr(text.find(", Embree")), std::string(info).substr(std::string(info).find(", Embree")));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QuarvelDestroyContext(limited);
  QuarvelSetCurrentContext(context_);
}

TEST_F(QueryTest, VersionFollowsTheTestSetting) {
  QuarvelTestSetVersionString("0.9 older");
  EXPECT_STREQ(qvGetString(QV_VERSION), "0.9 older");
  // A null string brings the default version back, which the next check confirms.
  QuarvelTestSetVersionString(nullptr);
  EXPECT_EQ(std::strncmp(qvGetString(QV_VERSION), "1.3 ", 4), 0);
}

TEST_F(QueryTest, MaxFilterSizeFollowsTheTestSettingAndIsNeverBelowOne) {
  // A zero maximum would let a caller make a table without entries.
  const struct {
    int setting;
    QVint answer;
  } cases[] = {{6, 6}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    QuarvelTestSetMaxFilterSize(c.setting);
    // Created after the setting is changed, so that the new context can pick it up.
    QVcontext context = QuarvelCreateContext(nullptr, nullptr, nullptr);
    QuarvelSetCurrentContext(context);
    QVint maxFilter = 0;
    qvGetIntegerv(QV_MAX_FILTER_SIZE, &maxFilter);
    EXPECT_EQ(maxFilter, c.answer);
    // One above the maximum must fail: 7 for the setting 6, and 2 for the setting 0, whose maximum
    // is raised to 1.
    qvFrameParameter1i(QV_FILTER_SIZE, c.answer + 1);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
    qvFrameParameter1i(QV_FILTER_SIZE, 0);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
    QuarvelDestroyContext(context);
    QuarvelSetCurrentContext(context_);
  }
}

TEST_F(QueryTest, RayDepthAcceptsUpToTheMaximum) {
  QVint maxDepth = 0, depth = 0;
  qvGetIntegerv(QV_MAX_RAY_DEPTH, &maxDepth);
  qvFrameParameter1i(QV_RAY_DEPTH, maxDepth);
  qvGetFrameParameteriv(QV_RAY_DEPTH, &depth);
  EXPECT_EQ(depth, maxDepth);
  qvFrameParameter1i(QV_RAY_DEPTH, maxDepth + 1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  // The rejected depth must leave the accepted one in place.
  qvGetFrameParameteriv(QV_RAY_DEPTH, &depth);
  EXPECT_EQ(depth, maxDepth);
}

TEST_F(QueryTest, FilterParametersRoundTrip) {
  const std::vector<float> table = {1.0f, 0.5f, 0.5f, 0.25f};
  qvFrameParameter1f(QV_FILTER_RADIUS, 2.5f);
  // The table call takes no length, so the size goes first: 2 means 2 * 2 = 4 entries, as many as
  // table and read hold.
  qvFrameParameter1i(QV_FILTER_SIZE, 2);
  qvFrameParameterfv(QV_FILTER_TABLE, table.data());
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  QVfloat radius = 0;
  QVint size = 0;
  std::vector<float> read(4, -1.0f);
  qvGetFrameParameterfv(QV_FILTER_RADIUS, &radius);
  qvGetFrameParameteriv(QV_FILTER_SIZE, &size);
  qvGetFrameParameterfv(QV_FILTER_TABLE, read.data());
  EXPECT_EQ(radius, 2.5f);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(read, table);

  qvFrameParameter1f(QV_FILTER_RADIUS, 0.0f);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  qvFrameParameter1i(0x4242, 1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
}

TEST_F(QueryTest, ViewportAndClearColourReadBack) {
  qvViewport(3, 4, 50, 60);
  qvClearColor(0.1f, 0.2f, 0.3f, 0.4f);
  QVint viewport[4] = {};
  QVfloat colour[4] = {};
  qvGetIntegerv(QV_VIEWPORT, viewport);
  qvGetFloatv(QV_COLOR_CLEAR_VALUE, colour);
  EXPECT_EQ(std::vector<QVint>(viewport, viewport + 4), (std::vector<QVint>{3, 4, 50, 60}));
  EXPECT_EQ(std::vector<QVfloat>(colour, colour + 4), (std::vector<QVfloat>{0.1f, 0.2f, 0.3f, 0.4f}));
  // A negative height rejects the whole call, so the width stays 50 and does not become 10.
  qvViewport(0, 0, 10, -1);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  qvGetIntegerv(QV_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 50);
}

}  // namespace
