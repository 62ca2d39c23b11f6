// Accumulations that generated code adds itself: a ray program's finite
// value of a begun sample, to a point that adds at its pixel and whose film
// the tile has made, lands in the worker's tile film exactly as the
// runtime's service adds it; every other accumulation calls the service
// (recorded here) and leaves the film as it was.
#include "JitFixture.h"

#include "frame/Snapshot.h"
#include "trace/Film.h"
#include "trace/Worker.h"

#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel::jit::testing {
// Named: the test preset builds several test files as one unit.
namespace inline_accumulate {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kWidth = 64, kHeight = 48;
// Points of the fixture's frame: 0 adds at the pixel, 1 adds through the
// filter (which gives every tile an apron), 2 multiplies, 3 is empty.
constexpr int kPlain = 0, kFiltered = 1, kMultiply = 2, kEmpty = 3;

// A worker at pixel (37, 29) of the tile at (32, 16), with its own
// attachments, film and one begun sample of weight 0.3; the points named
// are touched first by the service with a value of their own, so that the
// pixel holds a sum that rounds.
struct FilmWorker {
  Snapshot snapshot;
  std::array<std::vector<float>, 3> memory;
  trace::FilmTargets targets;
  trace::TileFilm film;
  QvWorker worker;
  std::vector<QvSampleMark> marks = std::vector<QvSampleMark>(kQvMaxSamples);
  QvBuiltins builtins{};
  QvInvocation invocation{};

  FilmWorker(const std::vector<int>& touched, int samples) {
    const QVenum modes[3] = {QV_BLEND_ADD, QV_BLEND_ADD, QV_BLEND_MULTIPLY};
    for (int point = 0; point < 3; ++point) {
      memory[point].assign(static_cast<size_t>(kWidth) * kHeight * 4, 0.25f);
      AttachmentSnapshot& attachment = snapshot.attachments[static_cast<size_t>(point)];
      attachment.pixels = memory[point].data();
      attachment.width = kWidth;
      attachment.height = kHeight;
      attachment.blendMode = modes[point];
      attachment.filter = point == kFiltered;
    }
    snapshot.filterRadius = 1.0f;
    snapshot.filterSize = 1;
    snapshot.filterTable = {1.0f};
    targets = trace::FilmTargets(snapshot);
    film.Begin(targets, 32, 16, 16, 16);
    worker.SetFilm(&film);
    worker.samples.marks = marks.data();
    worker.StartInvocation(37, 29);
    worker.samples.count = 1;
    worker.samples.weight = 0.3f;
    invocation.worker = &worker;
    invocation.builtins = &builtins;
    for (int point : touched) qvrt_accumulate(&invocation, point, 0.1f, 0.7f, 1.3f, 0.9f, 4);
    worker.samples.count = samples;
  }
  // The attachments after the tile's merge.
  std::array<std::vector<float>, 3> Merged() {
    film.Merge();
    return memory;
  }
};

struct Case {
  const char* name;
  compiler::ShaderKind kind;
  bool rgba;  // accumulates u_Value, else u_Value.xyz
  int point;
  std::array<float, 4> value;
  std::vector<int> touched;  // the points the tile's film has made
  int samples = 1;                     // begun
  bool accumulation = true;            // the invocation points at the worker's part
  bool film = true;                    // the worker has a tile film
  bool inline_ = false;                // what the case expects: added inline, else a service call
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class InlineAccumulateTest : public JitTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InlineAccumulateTest, AddsAsTheServiceOrCallsIt) {
  const Case& c = GetParam();
  const std::string text = std::string("uniform int u_Point;\nuniform vec4 u_Value;\nvoid main() { accumulate(u_Point, ") +
                           (c.rgba ? "u_Value" : "u_Value.xyz") + "); }\n";
  const auto program = Link(c.kind, text);
  ASSERT_TRUE(program);
  const auto code = Compile(program);
  ASSERT_TRUE(code && code->main);

  FilmWorker generated(c.touched, c.samples), expected(c.touched, c.samples);
  if (!c.film) generated.worker.SetFilm(nullptr);
  Invocation invocation(*program);
  invocation.SetUniform<int32_t>(*program, "u_Point", {c.point});
  invocation.SetUniform<float>(*program, "u_Value", {c.value[0], c.value[1], c.value[2], c.value[3]});
  QvInvocation* raw = invocation.Prepare();
  raw->accumulation = c.accumulation ? &generated.worker : nullptr;
  Services().accumulations.clear();
  Services().loops.Start(*raw);
  code->main(raw);

  if (c.inline_) {
    EXPECT_TRUE(Services().accumulations.empty());
    if (c.rgba)
      qvrt_accumulate(&expected.invocation, c.point, c.value[0], c.value[1], c.value[2], c.value[3], 4);
    else
      qvrt_accumulate_rgb(&expected.invocation, c.point, c.value[0], c.value[1], c.value[2]);
  } else {
    ASSERT_EQ(Services().accumulations.size(), 1u);
    const Accumulation& call = Services().accumulations.front();
    EXPECT_EQ(call.attachment, c.point);
    EXPECT_EQ(call.channels, c.rgba ? 4 : 3);
    for (int i = 0; i < call.channels; ++i)
      EXPECT_EQ(std::memcmp(&call.value[i], &c.value[static_cast<size_t>(i)], 4), 0) << "channel " << i;
  }
  // Byte for byte: the same sums at the same pixel, nothing anywhere else.
  const auto got = generated.Merged(), want = expected.Merged();
  for (size_t point = 0; point < got.size(); ++point)
    EXPECT_EQ(std::memcmp(got[point].data(), want[point].data(), got[point].size() * sizeof(float)), 0)
        << "point " << point;
}

using compiler::ShaderKind;
const std::array<float, 4> kValue = {1.7f, 0.45f, 2.9f, 0.65f};
INSTANTIATE_TEST_SUITE_P(
    Accumulations, InlineAccumulateTest,
    ::testing::Values(
        Case{"Rgb", ShaderKind::Ray, false, kPlain, kValue, {kPlain}, 1, true, true, true},
        Case{"Rgba", ShaderKind::Ray, true, kPlain, kValue, {kPlain}, 1, true, true, true},
        Case{"RgbLeavesTheAlphaUnread", ShaderKind::Ray, false, kPlain, {1.7f, 0.45f, 2.9f, kInf}, {kPlain}, 1, true, true, true},
        Case{"PlainPointBesideOthers", ShaderKind::Ray, false, kPlain, kValue, {kFiltered, kPlain, kMultiply}, 1, true, true, true},
        Case{"FirstValueOfTheTile", ShaderKind::Ray, false, kPlain, kValue, {kFiltered}},
        Case{"FilteredPoint", ShaderKind::Ray, false, kFiltered, kValue, {kPlain, kFiltered}},
        Case{"MultiplyPoint", ShaderKind::Ray, false, kMultiply, kValue, {kPlain, kMultiply}},
        Case{"EmptyPoint", ShaderKind::Ray, false, kEmpty, kValue, {kPlain}},
        Case{"NegativePoint", ShaderKind::Ray, false, -1, kValue, {kPlain}},
        Case{"PointPastTheTable", ShaderKind::Ray, false, kQvAttachmentPoints, kValue, {kPlain}},
        Case{"InfiniteRed", ShaderKind::Ray, false, kPlain, {kInf, 0.45f, 2.9f, 0.65f}, {kPlain}},
        Case{"NaNBlue", ShaderKind::Ray, false, kPlain, {1.7f, 0.45f, kNaN, 0.65f}, {kPlain}},
        Case{"RgbaInfiniteAlpha", ShaderKind::Ray, true, kPlain, {1.7f, 0.45f, 2.9f, -kInf}, {kPlain}},
        Case{"NoSampleBegun", ShaderKind::Ray, false, kPlain, kValue, {kPlain}, 0},
        Case{"InvocationWithoutTheWorkersPart", ShaderKind::Ray, false, kPlain, kValue, {kPlain}, 1, false},
        Case{"WorkerWithoutAFilm", ShaderKind::Ray, false, kPlain, kValue, {kPlain}, 1, true, false},
        Case{"FrameProgram", ShaderKind::Frame, false, kPlain, kValue, {kPlain}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace inline_accumulate
}  // namespace quarvel::jit::testing
