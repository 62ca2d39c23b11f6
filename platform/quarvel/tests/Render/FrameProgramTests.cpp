// Frame programs through the API: pixels and samples into the attachments,
// every kind of uniform, blocks, globals and setup, and the faults a program
// may have. Native code is slow to make, so each program checks many things
// at once: one pixel per check.
#include "RenderFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Pixels lie row by row from y = 0 with four floats each: in an image 4 wide, pixel (1, 2) starts
// at 4 * (2 * 4 + 1) = 36. Nothing checks the range, so x must stay below width and y below the
// height of the attachment.
std::vector<float> PixelOf(const std::vector<float>& memory, int width, int x, int y) {
  const size_t at = 4 * (static_cast<size_t>(y) * width + x);
  return {memory[at], memory[at + 1], memory[at + 2], memory[at + 3]};
}

TEST_F(RenderTest, PixelCoordinatesAccumulateInsideTheViewportFrameAfterFrameUntilCleared) {
  UseFrameProgram("void main() { accumulate(0, vec3(vec2(qv_PixelCoord), 1.0)); }\n");
  AttachMemory(4, 3);
  qvViewport(1, 1, 2, 2);
  // Checks all twelve pixels, so a write outside the viewport fails as well. The fourth channel
  // grows by one per frame: pixel (2, 1) holds {4, 2, 2, 2} after two frames.
  auto expect = [&](float times) {
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // The viewport starts at (1, 1) and is 2 by 2, so it covers 1 to 2 on both axes. The
        // expected values use x and y unshifted, because qv_PixelCoord counts from the
        // attachment's origin and not from the viewport's corner.
        const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        const std::vector<float> expected = inside ? std::vector<float>{times * x, times * y, times, times}
                                                   : std::vector<float>{0, 0, 0, 0};
        EXPECT_EQ(PixelOf(memory_, 4, x, y), expected) << "pixel " << x << "," << y << " after " << times;
      }
  };
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  expect(1);
  qvRenderFrame();
  expect(2);
  // Without a working clear the next frame would be the third in the sum, and expect(1) would find
  // three times the values.
  qvClear(QV_COLOR_BUFFER_BIT);
  qvRenderFrame();
  expect(1);
  // An empty viewport renders nothing.
  qvViewport(1, 1, 0, 2);
  qvRenderFrame();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  expect(1);
  QuarvelTestRuntimeCounters counters{};
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  // Three frames of 2 x 2 pixels give 12; the frame with the empty viewport adds none.
  EXPECT_EQ(counters.samples, 12);
  EXPECT_TRUE(diagnostics_.Entries().empty());
}

// One pixel per check; each writes three values.
constexpr const char* kUniformProgram = R"(
uniform float f;
uniform vec2 v2;
uniform vec3 v3;
uniform vec4 v4;
uniform int i1;
uniform ivec2 i2;
uniform ivec3 i3;
uniform ivec4 i4;
uniform bool b1;
uniform bvec2 b2;
uniform mat3 m3;
uniform mat4 m4;
uniform float fa[3];
uniform primitive live;
uniform primitive dead;
uniform primitive none;
uniform float withDefault = 4.25;
uniform vec2 vecDefault = vec2(1.5, 2.5);
mutable uniform float m;
float fromSetup;
uniformblock values { float first; float items[2]; };
uniformblock unbound { float z[1]; };
void setup() { fromSetup = 7.0; }
vec3 check(int k) {
  if (k == 0) return vec3(f, v2);
  if (k == 1) return v3;
  if (k == 2) return v4.yzw;
  if (k == 3) return vec3(float(i1), vec2(i2));
  if (k == 4) return vec3(i3);
  if (k == 5) return vec3(i4.yzw);
  if (k == 6) return vec3(float(b1), vec2(b2));
  if (k == 7) return m3[1];
  if (k == 8) return m4[3].xyz;
  if (k == 9) return vec3(fa[0], fa[1], fa[2]);
  if (k == 10) return vec3(live == qv_NullPrimitive ? 0.0 : 1.0, dead == qv_NullPrimitive ? 1.0 : 0.0,
                           none == qv_NullPrimitive ? 1.0 : 0.0);
  if (k == 11) return vec3(withDefault, vecDefault);
  if (k == 12) return vec3(m, fromSetup, 0.0);
  if (k == 13) return vec3(values.first, values.items[1], values.items[3]);
  if (k == 14) return vec3(values.items[100], values.items[i1], unbound.z[0]);
  return vec3(-1.0);
}
void main() {
  accumulate(0, check(qv_PixelCoord.x));
  m = m + 100.0;
  fromSetup = 0.0;
}
)";

// Each pixel is an invocation of its own that runs the check numbered by its x, then changes m and
// fromSetup. Pixel 12 must still read 2 and 7: if those writes reached other invocations, it could
// see 102 or more, or 0.
TEST_F(RenderTest, EveryKindOfUniformBlocksGlobalsAndSetupReachTheProgram) {
  _QVprogram* program = UseFrameProgram(kUniformProgram);
  auto at = [&](const char* name) { return qvGetUniformLocation(program, name); };
  const float v[4] = {7, 8, 9, 10};
  const QVint iv[4] = {9, 10, 11, 12};
  // Serves both matrices; m3 takes only the first nine values, as rows 1 2 3, 4 5 6 and 7 8 9.
  // Column 1 of m3 is therefore 2, 5, 8, and column 3 of m4 begins 4, 8, 12.
  const float host[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // rows one after the other
  const float fa[3] = {0.5f, 0.25f, 0.125f};
  qvUniform1f(at("f"), 1.5f);
  const float v2[2] = {2.5f, 3.5f};
  qvUniform2fv(at("v2"), 1, v2);
  const float v3[3] = {4, 5, 6};
  qvUniform3fv(at("v3"), 1, v3);
  qvUniform4fv(at("v4"), 1, v);
  // The negative value is used twice: check 3 reads it as a number, and check 14 uses it as an
  // index before the start of values.items.
  qvUniform1i(at("i1"), -3);
  const QVint i2[2] = {4, -5};
  qvUniform2iv(at("i2"), 1, i2);
  const QVint i3[3] = {6, 7, 8};
  qvUniform3iv(at("i3"), 1, i3);
  qvUniform4iv(at("i4"), 1, iv);
  qvUniform1i(at("b1"), 1);
  // A bool uniform set from integers is true for every nonzero value, so 5 must read back as 1 and
  // not as 5.
  const QVint b2[2] = {0, 5};
  qvUniform2iv(at("b2"), 1, b2);
  qvUniformMatrix3fv(at("m3"), 1, QV_TRUE, host);
  qvUniformMatrix4fv(at("m4"), 1, QV_TRUE, host);
  qvUniform1fv(at("fa"), 3, fa);
  qvUniform1f(at("m"), 2.0f);
  QVprimitive primitives[2] = {0, 0};
  qvGenPrimitives(2, primitives);
  // Uniform calls act on the bound primitive, and the frame program belongs to primitive 0.
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUniformp(at("live"), primitives[0]);
  qvUniformp(at("dead"), primitives[1]);
  // The deletion has to follow the qvUniformp call, so that the uniform already holds the
  // primitive when it goes away. The program must then see null in dead, just as in none, which is
  // not set at all.
  qvDeletePrimitives(1, &primitives[1]);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // A block in the value-buffer layout holding two elements more than it declares.
  const float values[5] = {9, 1, 2, 3, 4};
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  qvBindBuffer(QV_ARRAY_BUFFER, buffer);
  qvBufferData(QV_ARRAY_BUFFER, sizeof values, values, QV_STATIC_DRAW);
  // Here first is 9 and items holds 1, 2, 3, 4. Indices are clamped to what the buffer holds, not
  // to the declared two: items[3] reads 4, items[100] falls back to the last element, 4, and
  // items[-3] to the first, 1. The block named unbound gets no buffer and reads 0.
  qvUniformBlockBuffer(qvGetUniformBlockIndex(program, "values"), buffer);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // The width, the viewport, the loop bound below and the entries of expected and names must all
  // agree with the number of checks in the program.
  AttachMemory(15, 1);
  qvViewport(0, 0, 15, 1);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const std::vector<std::vector<float>> expected = {
      {1.5f, 2.5f, 3.5f}, {4, 5, 6},    {8, 9, 10},   {-3, 4, -5},          {6, 7, 8},          {10, 11, 12},
      {1, 0, 1},          {2, 5, 8},    {4, 8, 12},   {0.5f, 0.25f, 0.125f}, {1, 1, 1},          {4.25f, 1.5f, 2.5f},
      {2, 7, 0},          {9, 2, 4},    {4, 1, 0}};
  const char* names[] = {"float, vec2", "vec3",        "vec4",       "int, ivec2", "ivec3",  "ivec4",
                         "bool, bvec2", "mat3",        "mat4",       "float[3]",   "primitives", "defaults",
                         "mutable, setup", "block", "block clamps, unbound"};
  for (int k = 0; k < 15; ++k) {
    std::vector<float> want = expected[static_cast<size_t>(k)];
    want.push_back(1.0f);
    EXPECT_EQ(PixelOf(memory_, 15, k, 0), want) << names[k];
  }
  // Clamped indices, the block without a buffer and the deleted primitive are defined results, so
  // none of them may leave a diagnostic.
  EXPECT_TRUE(diagnostics_.Entries().empty());
}

// Row 0 reads the plain uniforms, row 1 the block: every column, the fourth
// row of the mat4, and products with row vectors as the host writes them.
constexpr const char* kMatrixProgram = R"(
uniform mat3 m3;
uniform mat4 m4;
uniformblock matrices { mat3 b3; mat4 b4[2]; };
vec3 check(mat3 a, mat4 b, int k) {
  if (k < 3) return a[k];
  if (k < 7) return b[k - 3].xyz;
  if (k == 7) return vec3(b[0].w, b[1].w, b[2].w);
  return vec3(b[3].w, (vec3(1.0, 2.0, 3.0) * a).z, (vec4(1.0, 2.0, 3.0, 4.0) * b).y);
}
void main() {
  int one = 1;
  if (qv_PixelCoord.y == 0) accumulate(0, check(m3, m4, qv_PixelCoord.x));
  else accumulate(0, check(matrices.b3, matrices.b4[one], qv_PixelCoord.x));
}
)";

TEST_F(RenderTest, AMatrixInABlockEqualsTheSameMatrixSetWithTranspose) {
  _QVprogram* program = UseFrameProgram(kMatrixProgram);
  // Host matrices: rows one after the other.
  const float host3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Starts at 11 so that no value also occurs in host3; a mix-up of the two matrices then shows in
  // the result.
  const float host4[16] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
  qvUniformMatrix3fv(qvGetUniformLocation(program, "m3"), 1, QV_TRUE, host3);
  qvUniformMatrix4fv(qvGetUniformLocation(program, "m4"), 1, QV_TRUE, host4);
  // The block's buffer as value buffers write it: each element the transpose of the host matrix.
  std::vector<float> block;
  // Appends m column by column: for host3 the first three floats are m[0], m[3], m[6], which are
  // 1, 4, 7.
  auto transposed = [&](const float* m, int n) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) block.push_back(m[c * n + r]);
  };
  transposed(host3, 3);
  // Fills b4[0], since the program reads b4[1]. The block is packed without gaps: b3 takes floats
  // 0 to 8, the filler 9 to 24 and host4 25 to 40. A wrong offset or stride would bring a -1 or a
  // shifted value into row 1.
  const std::vector<float> filler(16, -1.0f);
  block.insert(block.end(), filler.begin(), filler.end());
  transposed(host4, 4);
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  qvBindBuffer(QV_ARRAY_BUFFER, buffer);
  qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(block.size() * 4), block.data(), QV_STATIC_DRAW);
  qvUniformBlockBuffer(qvGetUniformBlockIndex(program, "matrices"), buffer);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  AttachMemory(9, 2);
  qvViewport(0, 0, 9, 2);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Column k of the shader's matrix holds the host's column k; v * m is the host's product.
  const std::vector<std::vector<float>> expected = {
      {1, 4, 7},    {2, 5, 8},    {3, 6, 9},    {11, 15, 19}, {12, 16, 20},
      {13, 17, 21}, {14, 18, 22}, {23, 24, 25}, {26, 1 * 3 + 2 * 6 + 3 * 9, 1 * 12 + 2 * 16 + 3 * 20 + 4 * 24}};
  // Checks 0 to 2 are the columns of the mat3 and 3 to 6 those of the mat4 without their last
  // component, which checks 7 and 8 supply. The products in check 8 come to 42 and 200. Both rows
  // must match the same list.
  for (int k = 0; k < 9; ++k) {
    std::vector<float> want = expected[static_cast<size_t>(k)];
    want.push_back(1.0f);
    EXPECT_EQ(PixelOf(memory_, 9, k, 0), want) << "uniform, check " << k;
    EXPECT_EQ(PixelOf(memory_, 9, k, 1), want) << "block, check " << k;
  }
}

TEST_F(RenderTest, FaultsGiveTheirResultsAndOneDiagnosticPerKind) {
  // The uniform zero is left unset and reads 0, so 1.0 / zero is infinite. The loop has no exit of
  // its own, so the accumulate after it is reached only if the runtime cuts the loop.
  _QVprogram* program = UseFrameProgram(R"(
uniform float zero;
void main() {
  if (qv_PixelCoord.x == 0) {
    int n = 0;
    while (true) { n = n + 1; }
    accumulate(0, vec3(1.0));
  } else {
    accumulate(0, vec3(1.0 / zero, 1.0, 1.0));
    accumulate(0, vec3(2.0));
  }
}
)",
                                         "Faults");
  AttachMemory(2, 1);
  qvViewport(0, 0, 2, 1);
  // The second frame repeats both faults, which shows that a kind already reported is counted
  // again but not reported again. Neither fault is an API error.
  for (int frame = 0; frame < 2; ++frame) {
    qvRenderFrame();
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }
  // The cut loop's invocation ran on to its end; the non-finite value was dropped.
  EXPECT_EQ(PixelOf(memory_, 2, 0, 0), (std::vector<float>{2, 2, 2, 2}));
  // The whole vec3 with the infinite component is dropped, including its two finite ones;
  // otherwise green and blue would be 6. What remains is 2 per frame, and the pixel still counts
  // one sample per frame.
  EXPECT_EQ(PixelOf(memory_, 2, 1, 0), (std::vector<float>{4, 4, 4, 2}));
  const std::vector<Diagnostic> entries = diagnostics_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  std::vector<std::string> messages;
  for (const Diagnostic& entry : entries) {
    EXPECT_EQ(entry.code, static_cast<QVenum>(QV_RUNTIME_DIAGNOSTIC));
    EXPECT_EQ(entry.object, static_cast<QVuint>(reinterpret_cast<uintptr_t>(program)));
    messages.push_back(entry.message);
  }
  // The test doesn't rely on the order in which the two faults are reported. After sorting, the
  // non-finite message comes first, because '1' sorts before 'a'.
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages[0], "program 'Faults': 1 non-finite values given to accumulate were dropped");
  EXPECT_EQ(messages[1], "program 'Faults': a loop ran past its limit and was cut");
  QuarvelTestRuntimeCounters counters{};
  ASSERT_EQ(QuarvelTestGetRuntimeCounters(context_, &counters), QV_TRUE);
  // The counters cover both frames, one fault of each kind per frame, while the message text keeps
  // the count of 1 from when it was reported.
  EXPECT_EQ(counters.loopsCut, 2);
  EXPECT_EQ(counters.nonFiniteDropped, 2);
}

TEST_F(RenderTest, AStopFromAnotherThreadEndsALargeFrameOfLongLoops) {
  _QVprogram* program = UseFrameProgram(R"(
void main() {
  float s = 0.0;
  for (int i = 0; i < 1000000000; ++i) { s = s + 1.0; }
  accumulate(0, vec3(s));
}
)");
  const char* log = nullptr;
  // Compiling beforehand keeps that time out of the frame, so the stop meets running loops and not
  // a compilation.
  ASSERT_EQ(QuarvelTestCompileProgramNow(context_, program, &log), QV_TRUE) << log;
  AttachMemory(256, 256);
  qvViewport(0, 0, 256, 256);
  std::atomic<bool> stopped{false};
  std::chrono::steady_clock::time_point stopAt;
  // qvRenderFrame blocks this thread, so the stop has to come from another one. It waits until a
  // frame is in flight, since an earlier stop would not test the interruption of running work; the
  // wait also ends if the frame info can't be read.
  std::thread stopper([&] {
    QuarvelTestFrameInfo info{};
    while (QuarvelTestGetFrameInfo(context_, &info) && info.framesInFlight == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the workers get into their loops
    // Taken before the call, so the measured time includes QuarvelStopContext itself.
    stopAt = std::chrono::steady_clock::now();
    QuarvelStopContext(context_);
    stopped = true;
  });
  qvRenderFrame();
  const auto returnedAt = std::chrono::steady_clock::now();
  // stopAt is a plain variable written by the other thread; the join orders that write before the
  // read below. returnedAt is taken first, so waiting for the thread doesn't count towards the
  // limit.
  stopper.join();
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_FRAME_STOPPED));
  ASSERT_TRUE(stopped.load());
  // Within 100 ms on a quiet machine; the bound leaves room for sanitizers and a busy one.
  EXPECT_LT(returnedAt - stopAt, std::chrono::seconds(2));
  // No worker writes the attachment after the frame returned.
  const std::vector<float> after = memory_;
  // Gives a worker that is still running time to write, which the comparison with the copy would
  // then reveal. The pixel values themselves are not checked, as a stopped frame may be partly
  // done.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(memory_, after);
}

}  // namespace
