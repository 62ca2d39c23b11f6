// Where generated code finds its data: uniforms, mutable uniforms, uniform
// blocks (clamped to the bound buffer), built-ins, varyings, ray attributes,
// the vertex record and attributes, the random stream, and the accumulate
// service.
#include "JitFixture.h"

#include "trace/Random.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace quarvel::jit::testing {
namespace {

// Compiles small shader programs and checks that the generated code reads and writes each kind of
// storage at the right place. A test typically builds a program from source text, compiles it,
// fills an Invocation with uniforms, blocks, built-ins, varyings or payload, runs the code on it,
// then reads results back by name from the globals or from what the service recorder collected.
// Data has to be in the Invocation before the run, since the generated code works on the pointers
// handed over by Prepare. Two tests near the end run no code and compare layouts and default
// uniform bytes instead. The fixture adds nothing to JitTest; it gives these tests their own group
// name.
class StorageTest : public JitTest {};

// Gives the invocation's block its floats as the block's buffer (none when empty).
void SetBlockFloats(Invocation& invocation, size_t block, const std::vector<float>& floats) {
  // The size is set even for an empty list, so an earlier buffer of this block does not linger.
  invocation.blockData[block].resize(floats.size() * 4);
  // The copy is skipped for an empty list because data() may then be null, which memcpy does not
  // allow even for zero bytes.
  if (!floats.empty()) std::memcpy(invocation.blockData[block].data(), floats.data(), floats.size() * 4);
}

// The host can read globals by name but not the program's intermediate values, so main copies each
// uniform to a global of matching type and the test compares those.
TEST_F(StorageTest, UniformsOfEveryTypeAndInitialisersReachTheProgram) {
  auto program = Frame(
      "uniform float u; uniform vec3 v; uniform int n; uniform ivec2 iv; uniform bool flag; uniform mat2 m;\n"
      "uniform float list[3]; uniform primitive p; uniform float fallback = 4.5; mutable uniform int counter = 3;\n"
      "float ru; vec3 rv; int rn; ivec2 riv; bool rflag; vec2 rm; float rlist; int rp; float rfallback; int rcounter;\n"
      "void main() { ru = u; rv = v; rn = n; riv = iv; rflag = flag; rm = m[1]; rlist = list[n];\n"
      "  rp = p == qv_NullPrimitive ? 0 : 1; rfallback = fallback; counter += 1; rcounter = counter; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  // fallback and counter are not set below, so the expected 4.5 and 3 can come only from their
  // initialisers.
  invocation.SetUniform<float>(*program, "u", {1.5f});
  invocation.SetUniform<float>(*program, "v", {1, 2, 3});
  // n doubles as the index in list[n], so this 2 also selects the 30 expected in rlist, through an
  // index known only at run time.
  invocation.SetUniform<int32_t>(*program, "n", {2});
  invocation.SetUniform<int32_t>(*program, "iv", {-4, 9});
  invocation.SetUniform<int32_t>(*program, "flag", {1});
  // Matrix floats are given column by column: of {1, 2, 3, 4}, m[1] is the second column, (3, 4).
  invocation.SetUniform<float>(*program, "m", {1, 2, 3, 4});
  invocation.SetUniform<float>(*program, "list", {10, 20, 30});
  invocation.SetUniform<int32_t>(*program, "p", {5});
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<float>(*program, "ru"), 1.5f);
  EXPECT_EQ(invocation.Global<float>(*program, "rv", 2), 3.0f);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "rn"), 2);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "riv", 1), 9);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "rflag"), 1);
  EXPECT_EQ(invocation.Global<float>(*program, "rm", 0), 3.0f);
  EXPECT_EQ(invocation.Global<float>(*program, "rm", 1), 4.0f);
  EXPECT_EQ(invocation.Global<float>(*program, "rlist"), 30.0f);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "rp"), 1);
  EXPECT_EQ(invocation.Global<float>(*program, "rfallback"), 4.5f);
  // The mutable uniform starts from the uniform's value; the change stays in the invocation's globals.
  EXPECT_EQ(invocation.Global<int32_t>(*program, "rcounter"), 4);
  // The global carrying the mutable uniform's own name holds the changed value, 3 + 1 = 4, and not
  // just the copy in rcounter.
  EXPECT_EQ(invocation.Global<int32_t>(*program, "counter"), 4);
}

// A vec3 or ivec3 uniform is read as one 16-byte load; the uniforms' area
// keeps that load inside it for whichever uniform comes last. Each program's
// uniforms here end where a page that nobody may read begins, so a load past
// the area's end stops the test.
TEST_F(StorageTest, ThreeComponentUniformsReadInsideTheUniformsEvenAtTheirEnd) {
  const struct {
    const char* what;
    const char* text;
    std::vector<int32_t> index;  // the int uniform 'i', when the program has one
  } cases[] = {
      {"vec3 last", "uniform float a; uniform vec3 last; vec3 r; void main() { r = last + vec3(a); }\n", {}},
      {"ivec3 last", "uniform ivec3 last; ivec3 r; void main() { r = last; }\n", {}},
      {"vec3 array, last element", "uniform int i; uniform vec3 last[2]; vec3 r; void main() { r = last[i]; }\n", {1}},
      {"vec3 array, index past the end", "uniform int i; uniform vec3 last[2]; vec3 r; void main() { r = last[i]; }\n", {7}},
      {"vec3 before a float", "uniform vec3 last; uniform float a; vec3 r; void main() { r = last + vec3(a); }\n", {}},
  };
  // The page size is asked for at run time because mprotect works on whole pages and their size
  // differs between systems.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Both pages come from one mapping, so the second is certain to follow the first directly.
  void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* pages = static_cast<uint8_t*>(mapped);
  // The second page becomes the guard: touching a single byte of it faults, whereas reading past a
  // heap buffer could go unnoticed.
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto program = Frame(c.text);
    auto code = Compile(program);
    ASSERT_TRUE(code);
    Invocation invocation(*program);
    const bool ints = std::string(c.text).find("ivec3") != std::string::npos;
    // Only the array cases have an index, so a non-empty index list also tells which values 'last'
    // needs.
    const bool array = !c.index.empty();
    // Element 0 of the array is filled with 9s and element 1 with the expected values. Index 1
    // reads element 1 directly, and index 7 must be clamped to it; a clamp to element 0 would show
    // as 9s.
    if (!c.index.empty()) invocation.SetUniform<int32_t>(*program, "i", c.index);
    if (ints) invocation.SetUniform<int32_t>(*program, "last", {-7, 8, 9});
    else if (array) invocation.SetUniform<float>(*program, "last", {9, 9, 9, 1.5f, -2.5f, 3.25f});
    else invocation.SetUniform<float>(*program, "last", {1.5f, -2.5f, 3.25f});
    // The uniforms must fit in the readable page, or the start computed next would lie before the
    // mapping.
    ASSERT_LE(invocation.uniforms.size(), page);
    // Places the copy so that its last byte is the last readable one: 16 bytes of uniforms would
    // start at page - 16 and end exactly where the guard begins.
    uint8_t* uniforms = pages + page - invocation.uniforms.size();
    std::memcpy(uniforms, invocation.uniforms.data(), invocation.uniforms.size());
    invocation.uniforms.clear();  // the program reads the copy at the page's end only
    // Prepare has to come before the pointer is replaced, since it returns the record that holds
    // the pointer.
    QvInvocation* raw = invocation.Prepare();
    raw->uniforms = uniforms;
    // main is called directly with the raw record, because Run takes the Invocation and not the
    // record whose uniforms pointer was just changed.
    code->main(raw);
    if (ints) {
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(invocation.Global<int32_t>(*program, "r", k), (std::vector<int32_t>{-7, 8, 9}[k]));
    } else {
      // The float uniform 'a' is never set and must count as 0, so adding it in the shader leaves
      // the expected values as they were given.
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(invocation.Global<float>(*program, "r", k), (std::vector<float>{1.5f, -2.5f, 3.25f}[k]));
    }
  }
  munmap(mapped, 2 * page);
}

// The last member of a block may have more elements in the buffer than the shader declares. The
// loop reads B.w from -1 to 6, past both ends, and stores index k at reads[k + 1], so one run
// shows the lower clamp, the elements present and the upper clamp.
TEST_F(StorageTest, BlockMembersReadTheBufferClampedToItsWholeElements) {
  auto program = Frame(
      "uniformblock B { float scale; vec3 dir; float w[2]; };\n"
      "uniformblock T { mat2 m; mat2 list[2]; };\n"
      "float reads[8]; float scale; vec3 dir; vec2 column; float element; vec2 listColumn;\n"
      "void main() { for (int k = -1; k < 7; k++) reads[k + 1] = B.w[k];\n"
      "  scale = B.scale; dir = B.dir; int one = 1; column = T.m[one]; element = T.m[0][one]; listColumn = T.list[one][0]; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  // The buffers below are bound by position, 0 for B and 1 for T, so the order of the layouts is
  // checked before it is relied on.
  const std::vector<BlockLayout> blocks = BlockLayouts(*program);
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0].name, "B");

  struct Case {
    const char* what;
    std::vector<float> buffer;  // floats of block B
    std::vector<float> reads;   // B.w[-1 .. 6]
    // Members before the last are read at fixed places and give zero when the buffer ends before
    // them. With two floats bound, scale at float 0 is still 2, while dir, which needs floats 1 to
    // 3, is zero.
    float scale;
    float dirZ;
  };
  // Floats are packed without padding: scale is float 0, dir floats 1 to 3, and w starts at float
  // 4. Nine floats therefore hold 9 - 4 = 5 elements of w, so index -1 gives w[0] = 10 and index 6
  // gives w[4] = 14, although only two elements are declared. With exactly four floats there is no
  // element to clamp to and each read gives 0.
  const std::vector<Case> cases = {
      {"five elements in the buffer", {2, 1, 2, 3, 10, 11, 12, 13, 14}, {10, 10, 11, 12, 13, 14, 14, 14}, 2, 3},
      {"the declared two", {2, 1, 2, 3, 10, 11}, {10, 10, 11, 11, 11, 11, 11, 11}, 2, 3},
      {"a partial element", {2, 1, 2, 3, 10, 11, 12}, {10, 10, 11, 12, 12, 12, 12, 12}, 2, 3},
      {"no element of the last member", {2, 1, 2, 3}, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 3},
      {"shorter than a member", {2, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 0},
      {"no buffer", {}, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation invocation(*program);
    SetBlockFloats(invocation, 0, c.buffer);
    // Matrices in a block hold columns one after the other (the host matrix transposed).
    const std::vector<float> matrices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // m takes the first four floats and list the other eight. So m[1] is (3, 4), m[0][1] is 2, and
    // list[1] starts at the ninth float, which makes its first column (9, 10).
    SetBlockFloats(invocation, 1, matrices);
    // The same compiled code runs for each buffer, so the element count has to come from the bound
    // size at run time and not from the declaration.
    Run(*code, invocation);
    for (size_t k = 0; k < c.reads.size(); ++k) EXPECT_EQ(invocation.Global<float>(*program, "reads", k), c.reads[k]) << k;
    EXPECT_EQ(invocation.Global<float>(*program, "scale"), c.scale);
    EXPECT_EQ(invocation.Global<float>(*program, "dir", 2), c.dirZ);
    EXPECT_EQ(invocation.Global<float>(*program, "column", 0), 3.0f);
    EXPECT_EQ(invocation.Global<float>(*program, "column", 1), 4.0f);
    EXPECT_EQ(invocation.Global<float>(*program, "element"), 2.0f);
    EXPECT_EQ(invocation.Global<float>(*program, "listColumn", 0), 9.0f);
    EXPECT_EQ(invocation.Global<float>(*program, "listColumn", 1), 10.0f);
  }
}

// An element of the last member is read whole or not at all: a buffer that
// ends inside an element gives zero for every part of it, as for the whole.
TEST_F(StorageTest, BlockVectorElementsReadInEveryPartOnlyWhenWhole) {
  // Reads x alone, z alone and the whole vector through dot, since each may be loaded in its own
  // way and all three must agree on whether the element exists.
  auto program = Frame(
      "uniformblock V { float head; vec3 a[1]; };\n"
      "float xs[4]; float zs[4]; float sums[4];\n"
      "void main() { for (int k = -1; k < 3; k++) {\n"
      "  xs[k + 1] = V.a[k].x; zs[k + 1] = V.a[k].z; sums[k + 1] = dot(V.a[k], vec3(1.0)); } }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  struct Case {
    const char* what;
    std::vector<float> buffer;
    std::vector<float> xs, zs, sums;  // for a[-1 .. 2]
  };
  // head is float 0 and each element takes three floats after it, so the element count is (floats
  // - 1) / 3 rounded down. Seven floats give 2 elements, six give 1. With three floats a[0].x
  // would lie inside the buffer, but the element is not whole, so x must read 0 as well. The sums
  // are 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15.
  const std::vector<Case> cases = {
      {"two elements", {9, 1, 2, 3, 4, 5, 6}, {1, 1, 4, 4}, {3, 3, 6, 6}, {6, 6, 15, 15}},
      {"one element and part of the next", {9, 1, 2, 3, 4, 5}, {1, 1, 1, 1}, {3, 3, 3, 3}, {6, 6, 6, 6}},
      {"part of the first element", {9, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no buffer", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation invocation(*program);
    SetBlockFloats(invocation, 0, c.buffer);
    Run(*code, invocation);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(invocation.Global<float>(*program, "xs", k), c.xs[k]) << k;
      EXPECT_EQ(invocation.Global<float>(*program, "zs", k), c.zs[k]) << k;
      EXPECT_EQ(invocation.Global<float>(*program, "sums", k), c.sums[k]) << k;
    }
  }
}

// An index of the last member, from either end of the int range, reads the
// whole element it is clamped to, behind a member before it: the element's
// end in the buffer must be found without wrapping around.
TEST_F(StorageTest, BlockLastMemberIndexesFromEitherEndOfTheIntRange) {
  // The lowest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int. The
  // indexes go through the array ks, so one access expression in the loop meets all six of them.
  auto program = Frame(
      "uniformblock L { vec2 head; vec3 a[1]; };\n"
      "float xs[6]; float zs[6];\n"
      "void main() { int ks[6]; ks[0] = -2147483647 - 1; ks[1] = -1; ks[2] = 0; ks[3] = 1; ks[4] = 2; ks[5] = 2147483647;\n"
      "  for (int k = 0; k < 6; k++) { xs[k] = L.a[ks[k]].x; zs[k] = L.a[ks[k]].z; } }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  struct Case {
    const char* what;
    std::vector<float> buffer;
    std::vector<float> xs, zs;  // for a[lowest], a[-1], a[0], a[1], a[2], a[highest]
  };
  // head takes floats 0 and 1, so the element count is (floats - 2) / 3 rounded down: 3, 2 and 1
  // for the first three cases. An unclamped a[2147483647] would end at byte 8 + 12 * 2147483648 =
  // 25769803784, far beyond 32 bits. With a single float the buffer ends before the array starts,
  // and the negative difference must count as no elements, not as a huge number.
  const std::vector<Case> cases = {
      {"three elements", {9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1, 1, 4, 7, 7}, {3, 3, 3, 6, 9, 9}},
      {"two elements and part of a third", {9, 9, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 4, 4, 4}, {3, 3, 3, 6, 6, 6}},
      {"one element", {9, 9, 1, 2, 3}, {1, 1, 1, 1, 1, 1}, {3, 3, 3, 3, 3, 3}},
      {"the member before alone", {9, 9}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"part of the member before", {9}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"no buffer", {}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation invocation(*program);
    SetBlockFloats(invocation, 0, c.buffer);
    Run(*code, invocation);
    for (size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(invocation.Global<float>(*program, "xs", k), c.xs[k]) << k;
      EXPECT_EQ(invocation.Global<float>(*program, "zs", k), c.zs[k]) << k;
    }
  }
}

// Checks both directions of the built-ins: the frame number, size and positions are read from the
// host's values, while the ray count is written back to them. The two accumulate calls show how
// the service receives its values.
TEST_F(StorageTest, FrameBuiltinsAndAccumulate) {
  auto program = Frame(
      "int frame; ivec2 size; float inf;\n"
      "void main() { frame = qv_FrameNumber; size = qv_ViewportSize; inf = qv_Infinity; qv_OutputRayCount = 5;\n"
      "  accumulate(0, vec3(vec2(qv_PixelCoord), 1.0)); accumulate(2, vec4(qv_SamplePosition, 0.5, 0.25)); }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  Invocation invocation(*program);
  invocation.builtins.frameNumber = 12;
  invocation.builtins.viewportSize[0] = 64;
  invocation.builtins.viewportSize[1] = 48;
  invocation.builtins.pixelCoord[0] = 3;
  invocation.builtins.pixelCoord[1] = 2;
  invocation.builtins.samplePosition[0] = 3.5f;
  invocation.builtins.samplePosition[1] = 2.25f;
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "frame"), 12);
  EXPECT_EQ(invocation.Global<int32_t>(*program, "size", 1), 48);
  EXPECT_EQ(invocation.Global<float>(*program, "inf"), std::numeric_limits<float>::infinity());
  // Assigning qv_OutputRayCount without an index writes its entry 0.
  EXPECT_EQ(invocation.builtins.outputRayCount[0], 5);
  const std::vector<Accumulation>& seen = Services().accumulations;
  // The calls must arrive once each and in program order.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].attachment, 0);
  // The channel count follows the width of the vector passed: 3 for the vec3 and 4 for the vec4
  // below. The integer pixel coordinate (3, 2) arrives converted to floats.
  EXPECT_EQ(seen[0].channels, 3);
  EXPECT_EQ(seen[0].value[0], 3.0f);
  EXPECT_EQ(seen[0].value[1], 2.0f);
  EXPECT_EQ(seen[0].value[2], 1.0f);
  EXPECT_EQ(seen[1].attachment, 2);
  EXPECT_EQ(seen[1].channels, 4);
  EXPECT_EQ(seen[1].value[1], 2.25f);
  EXPECT_EQ(seen[1].value[3], 0.25f);
}

// The generated code has its own version of the random step, so it is compared bit for bit with
// the runtime's NextRandomFloat. qvRandom takes one number and qvRandom3 three, in the order x, y,
// z, which makes four draws a run.
TEST_F(StorageTest, RandomNumbersStepTheInvocationsStreamAsTheRuntimeDoes) {
  auto program = Frame("float r[4];\nvoid main() { r[0] = qvRandom(); vec3 v = qvRandom3(); r[1] = v.x; r[2] = v.y; r[3] = v.z; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  // States whose top five bits (the output's rotation) run from 0 to 31.
  for (uint64_t start : {uint64_t{0}, uint64_t{1}, ~uint64_t{0}, uint64_t{0x853C49E6748FEA9B}, uint64_t{0x07FFFFFFFFFFFFFF},
                         uint64_t{0xF800000000000001}, trace::SeededState(42)}) {
    Invocation invocation(*program);
    // Two copies of the start are needed: the generated code advances state, and the loop below
    // advances expected through the runtime's function.
    uint64_t state = start, expected = start;
    // The invocation holds a pointer to the state, so the code's steps are visible in this local
    // after the run.
    invocation.invocation.random = &state;
    Run(*code, invocation);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(invocation.Global<float>(*program, "r", i), trace::NextRandomFloat(expected)) << start << " number " << i;
    // Equal end states show that exactly as many steps were taken as numbers drawn; an extra step
    // would leave the four values right but upset later draws.
    EXPECT_EQ(state, expected) << start;
  }
  // No stream (setup, vertex stages): every number is 0.
  Invocation none(*program);
  Run(*code, none);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(none.Global<float>(*program, "r", i), 0.0f);
}

// Covers a ray stage's inputs and outputs together: varyings and hit built-ins are read, the
// payload is changed in place, and setup writes a built-in on its own call before main runs.
TEST_F(StorageTest, RayStageReadsVaryingsAndBuiltinsAndChangesItsPayload) {
  auto program = Link(compiler::ShaderKind::Ray,
                      "varying vec3 normal; varying float fade; rayattribute vec3 tint; rayattribute int bounces;\n"
                      "float seen; int budget;\n"
                      "void setup() { qv_OutputRayCount[2] = 7; }\n"
                      "void main() { tint = normal * fade; bounces += qv_RayDepth; seen = qv_HitFound ? qv_HitDistance : -1.0; }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code && code->setup);
  Invocation invocation(*program);
  // The three floats of normal come first and fade follows at float 3, in the order of
  // declaration.
  const float varyings[4] = {1, 2, 3, 0.5f};
  std::memcpy(invocation.varyings.data(), varyings, sizeof(varyings));
  // The starting value is placed at the offset the layout gives for the name, so the test does not
  // depend on how the payload's attributes are ordered.
  int32_t bounces = 2;
  for (const compiler::VariableLayout& attribute : program->rayAttributes)
    if (attribute.name == "bounces") std::memcpy(invocation.payload.data() + attribute.offset, &bounces, 4);
  invocation.builtins.rayDepth = 3;
  invocation.builtins.hitFound = 1;
  invocation.builtins.hitDistance = 8.5f;
  // setup is a separate entry point and is called explicitly with the prepared record; its write
  // to ray count 2 is checked before main gets a chance to run.
  code->setup(invocation.Prepare());
  EXPECT_EQ(invocation.builtins.outputRayCount[2], 7);
  Run(*code, invocation);
  EXPECT_EQ(invocation.Global<float>(*program, "seen"), 8.5f);
  for (const compiler::VariableLayout& attribute : program->rayAttributes) {
    if (attribute.name == "tint") {
      float tint[3];
      std::memcpy(tint, invocation.payload.data() + attribute.offset, sizeof(tint));
      // tint is normal * fade: 1 * 0.5 = 0.5 for x and 3 * 0.5 = 1.5 for z.
      EXPECT_EQ(tint[0], 0.5f);
      EXPECT_EQ(tint[2], 1.5f);
    } else if (attribute.name == "bounces") {
      std::memcpy(&bounces, invocation.payload.data() + attribute.offset, 4);
      // The attribute is updated from the value already in the payload: 2 plus the ray depth 3.
      EXPECT_EQ(bounces, 5);
    }
  }
}

// A set bit in varyingsPending means the varying's slot is not filled yet. The first read on the
// path taken must blend it from the three corner records, store it and clear the bit; later reads
// use the slot. A clear bit means the slot is taken as it stands.
TEST_F(StorageTest, APendingVaryingIsInterpolatedFromTheCornersOnlyOnThePathThatReadsIt) {
  // `a` is read on one path in a callee and again later, `b` on every path.
  auto program = Link(compiler::ShaderKind::Ray,
                      "varying vec3 a; varying float b; uniform bool readFirst; uniform bool readBoth;\n"
                      "float first; float second; float both;\n"
                      "float A() { return a.y; }\n"
                      "void main() { if (readFirst) first = A(); second = b; if (readBoth) both = a.x + A(); }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code);
  ASSERT_EQ(program->varyings.size(), 2u);
  // The layouts are looked up by name because the order of the two varyings is not assumed.
  const compiler::VariableLayout& layoutA = program->varyings[0].name == "a" ? program->varyings[0] : program->varyings[1];
  const compiler::VariableLayout& layoutB = program->varyings[0].name == "b" ? program->varyings[0] : program->varyings[1];
  // The bit belongs to the varying's position in program->varyings, not to its offset, so it must
  // follow the same order as the lookup above.
  const uint64_t bitA = QvVaryingBit(program->varyings[0].name == "a" ? 0 : 1);
  const uint64_t bitB = QvVaryingBit(program->varyings[0].name == "b" ? 0 : 1);
  // Corner records whose blend with the weights 0.25, 0.25 and 0.5 is exact:
  // a = (11, 22, 33), b = 110; the buffer holds 7 where nothing is written.
  std::vector<float> records[3];
  // For a.x the corners hold 4, 8 and 16, which blend to 4 * 0.25 + 8 * 0.25 + 16 * 0.5 = 11. The
  // values are exact in binary, so the results can be compared with plain equality.
  const float scale[3] = {4, 8, 16};
  for (int k = 0; k < 3; ++k) {
    // Each record reaches to the end of whichever varying lies later, in floats, with zeros in any
    // gap.
    records[k].assign(static_cast<size_t>(std::max(layoutA.offset + layoutA.size, layoutB.offset + layoutB.size)) / 4, 0);
    for (int i = 0; i < 3; ++i) records[k][static_cast<size_t>(layoutA.offset / 4 + i)] = scale[k] * static_cast<float>(i + 1);
    records[k][static_cast<size_t>(layoutB.offset / 4)] = 10.0f * scale[k];
  }
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  QvCorners corners{};
  for (int k = 0; k < 3; ++k) corners.record[k] = reinterpret_cast<const uint8_t*>(records[k].data());
  corners.recordBytes = static_cast<uint32_t>(records[0].size() * 4);
  // u weighs the second corner and v the third; the first gets the rest, 1 - 0.25 - 0.5 = 0.25.
  corners.u = 0.25f;
  corners.v = 0.5f;
  corners.normalMatrix = corners.toWorld = identity;
  struct Case {
    const char* what;
    int readFirst, readBoth;
    uint64_t pending;
    uint64_t left;  // still pending after the run
  };
  // With a and b pending and both flags set, first is 22, second 110 and both 11 + 22 = 33. With
  // only b pending, a is read as the 7s already in the buffer, so first is 7 and both 14. With
  // both flags off, a is never read, so its bit survives and its slot keeps the 7s.
  const Case cases[] = {
      {"a read first on the path taken", 1, 1, bitA | bitB, 0},
      {"a first read after b", 0, 1, bitA | bitB, 0},
      {"a not read on the path taken stays pending", 0, 0, bitA | bitB, bitA},
      {"only b pending: a as the buffer holds it", 1, 1, bitB, 0},
      {"nothing pending: the buffer as it is", 1, 1, 0, 0},
  };
  const float a[3] = {11, 22, 33}, b = 110, held = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation invocation(*program);
    // Filling the whole buffer with a value that no blend produces shows which slots the run has
    // written.
    std::vector<float> buffer(invocation.varyings.size() / 4, held);
    std::memcpy(invocation.varyings.data(), buffer.data(), buffer.size() * 4);
    invocation.SetUniform<int32_t>(*program, "readFirst", {c.readFirst});
    invocation.SetUniform<int32_t>(*program, "readBoth", {c.readBoth});
    invocation.invocation.varyingsPending = c.pending;
    invocation.invocation.corners = &corners;
    Run(*code, invocation);
    EXPECT_EQ(invocation.invocation.varyingsPending, c.left);
    // a counts as written when its bit was set before the run and is no longer expected after it;
    // b is read on each path, so its starting bit is enough.
    const bool aWritten = (c.pending & ~c.left & bitA) != 0;
    const bool bWritten = (c.pending & bitB) != 0;
    const float ay = aWritten ? a[1] : held, ax = aWritten ? a[0] : held;
    // The global stays at its initial 0 when the branch that assigns it is skipped.
    EXPECT_EQ(invocation.Global<float>(*program, "first"), c.readFirst ? ay : 0.0f);
    EXPECT_EQ(invocation.Global<float>(*program, "second"), bWritten ? b : held);
    EXPECT_EQ(invocation.Global<float>(*program, "both"), c.readBoth ? ax + ay : 0.0f);
    float z;
    std::memcpy(&z, invocation.varyings.data() + layoutA.offset + 8, 4);
    EXPECT_EQ(z, aWritten ? a[2] : held);  // the whole slot, not only what was read
  }
}

// The vertex stage takes attributes from the payload area and writes its varyings as one record,
// while the position goes to the built-ins. The ray stage declares only normal, so the second
// varying exists for the vertex stage alone.
TEST_F(StorageTest, VertexStageWritesPositionAndTheVertexRecordFromAttributes) {
  auto program = LinkWithVertex(
      "attribute vec3 corner; attribute vec2 uv; varying vec3 normal; varying vec2 only;\n"
      "uniform float lift;\n"
      "void main() { qv_Position = vec4(corner + vec3(0.0, lift, 0.0), 1.0); normal = corner * 2.0; only = uv; }\n",
      "varying vec3 normal; void main() { }\n");
  auto code = Compile(program);
  ASSERT_TRUE(code && code->vertex);
  Invocation invocation(*program);
  invocation.SetUniform<float>(*program, "lift", {10});
  const std::vector<compiler::VariableLayout> attributes = AttributeRecord(*program);
  ASSERT_EQ(attributes.size(), 2u);
  // Each attribute takes four floats whatever its width, so uv starts at float 4. The components
  // the shader does not declare are filled up here, with 1 in the fourth place.
  const float record[8] = {1, 2, 3, 1, 0.25f, 0.75f, 0, 1};
  std::memcpy(invocation.payload.data(), record, sizeof(record));
  code->vertex(invocation.Prepare());
  // The uniform is added to y alone: 2 + 10 = 12.
  EXPECT_EQ(invocation.builtins.position[1], 12.0f);
  EXPECT_EQ(invocation.builtins.position[3], 1.0f);
  const VertexRecordLayout vertexRecord = VertexRecord(*program);
  ASSERT_EQ(vertexRecord.varyings.size(), 2u);
  // Three floats of normal and two of the other varying, packed one after the other.
  float written[5];
  std::memcpy(written, invocation.varyings.data(), sizeof(written));
  // The ray stage's varying comes first, the vertex stage's own after it.
  EXPECT_EQ(vertexRecord.varyings[0].name, "normal");
  // Float 2 is normal.z = 3 * 2, and float 4 is the second component of uv, copied unchanged.
  EXPECT_EQ(written[2], 6.0f);
  EXPECT_EQ(written[4], 0.75f);
}

// What the runtime reads of a program's layouts every frame (the block
// order, the vertex record's size, the attributes' declarations) agrees with
// the layouts the generated code uses.
TEST_F(StorageTest, FrameViewsOfTheLayoutsAgreeWithTheLayouts) {
  struct Case {
    const char* what;
    const char* vertex;
    const char* tracing;
  };
  // The cases vary what the two stages share: blocks declared in one or both, varyings known to
  // the vertex stage alone lying among shared ones, and a program with neither.
  const Case cases[] = {
      {"blocks of both stages, one shared",
       "uniformblock V { vec3 shift; }; uniformblock S { float a; float b[3]; };\n"
       "attribute vec3 corner; void main() { qv_Position = vec4(corner + V.shift + vec3(S.a), 1.0); }\n",
       "uniformblock S { float a; float b[3]; }; uniformblock T { mat2 m; };\n"
       "float r; void main() { r = S.b[1] + T.m[0][0]; }\n"},
      {"vertex-only varyings after the tracing stage's",
       "attribute vec3 corner; attribute vec2 uv; attribute float weight;\n"
       "varying vec3 normal; varying vec2 only; varying vec4 extra; varying float w;\n"
       "void main() { qv_Position = vec4(corner, 1.0); normal = corner; only = uv; extra = vec4(weight); w = weight; }\n",
       "varying vec3 normal; varying float w; float r; void main() { r = normal.x + w; }\n"},
      {"no vertex-only varyings, no blocks",
       "attribute vec4 corner; varying vec2 uv; void main() { qv_Position = corner; uv = corner.xy; }\n",
       "varying vec2 uv; float r; void main() { r = uv.y; }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Linking is enough here; both sides of each comparison are computed from the program, so
    // nothing is compiled or run.
    auto program = LinkWithVertex(c.vertex, c.tracing);
    ASSERT_TRUE(program);
    const std::vector<BlockLayout> blocks = BlockLayouts(*program);
    std::vector<std::string_view> layoutNames;
    // The views point into the names owned by blocks, which outlives them in this loop body.
    for (const BlockLayout& block : blocks) layoutNames.push_back(block.name);
    // Order counts as much as content, since block buffers are bound by index.
    EXPECT_EQ(BlockNames(*program), layoutNames);
    EXPECT_EQ(VertexRecordBytes(*program), VertexRecord(*program).bytes);
    std::vector<std::string> recordNames, declared;
    for (const compiler::VariableLayout& attribute : AttributeRecord(*program)) recordNames.push_back(attribute.name);
    for (const compiler::Declarator* d : AttributeDeclarations(*program)) declared.push_back(d->name);
    // Comparing the lists in order makes sure that entry i of the declarations describes entry i
    // of the attribute record.
    EXPECT_EQ(declared, recordNames);
  }
}

// The default uniform image takes each uniform's initialiser from whichever
// stage declares it with one; a uniform without any starts at zero.
TEST_F(StorageTest, DefaultUniformsTakeTheInitialiserOfEitherStage) {
  // lift and steps get their initialisers in the vertex stage, own and pair in the tracing stage,
  // and both is declared in each without one.
  auto program = LinkWithVertex(
      "uniform float lift = 2.5; uniform float both; uniform int steps = 6;\n"
      "void main() { qv_Position = vec4(lift + both, float(steps), 0.0, 1.0); }\n",
      "uniform float both; uniform float own = 7.0; uniform vec2 pair = vec2(-1.0, 3.0);\n"
      "float r; void main() { r = both + own + pair.y; }\n");
  ASSERT_TRUE(program);
  const std::vector<uint8_t> image = DefaultUniforms(*program);
  ASSERT_EQ(image.size(), static_cast<size_t>(program->uniformBytes));
  // Reads one 4-byte element as raw bits, so int and float uniforms go through the same
  // comparison. An unknown name fails the test and returns all ones, which matches none of the
  // expected values.
  auto word = [&](const std::string& name, size_t element) {
    for (const compiler::VariableLayout& uniform : program->uniforms)
      if (uniform.name == name) {
        uint32_t bits = 0;
        std::memcpy(&bits, image.data() + uniform.offset + 4 * element, 4);
        return bits;
      }
    ADD_FAILURE() << "no uniform " << name;
    return ~0u;
  };
  // Gives the bit pattern of a float, so a value is compared exactly and not by numeric equality.
  auto floatBits = [](float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
  };
  const struct {
    const char* name;
    size_t element;
    uint32_t bits;
  } cases[] = {
      {"lift", 0, floatBits(2.5f)}, {"steps", 0, 6u},   {"both", 0, 0u},
      {"own", 0, floatBits(7.0f)},  {"pair", 0, floatBits(-1.0f)}, {"pair", 1, floatBits(3.0f)},
  };
  for (const auto& c : cases) EXPECT_EQ(word(c.name, c.element), c.bits) << c.name << "[" << c.element << "]";
}

// An engine with private main globals (as the runtime makes them) leaves the
// invocation's globals as setup left them: a main run twice on the same
// globals computes the same, while the plain engine's second run starts from
// what the first one wrote.
TEST_F(StorageTest, PrivateMainGlobalsLeaveTheGlobalsAsSetupLeftThem) {
  // With k = 1 and scale set to 3 by setup, main adds 3 to table[1] and to table[2], counts 2 hits
  // and scales tint.x from 1 to 3. It accumulates 3 as the first component and 3 + 3 + 2 = 8 as
  // the last.
  auto program = Link(compiler::ShaderKind::Ray,
                      "uniform int k; float scale = 2.0; int hits; float table[4]; vec3 tint = vec3(1.0, 0.5, 0.25);\n"
                      "void Note(int i) { table[i] += scale; hits += 1; }\n"
                      "void setup() { scale = 3.0; }\n"
                      "void main() { Note(k); Note(k + 1); tint *= scale;\n"
                      "  accumulate(0, vec4(tint, table[k] + table[k + 1] + float(hits))); }\n");
  ASSERT_TRUE(program);
  std::string error;
  JitOptions options;
  options.privateMainGlobals = true;
  // The option belongs to the engine, so a second engine is created beside the fixture's and the
  // same program is compiled by both.
  std::unique_ptr<JitEngine> privateEngine = JitEngine::Create(TestSymbols(), &error, options);
  ASSERT_NE(privateEngine, nullptr) << error;
  auto privateCode = privateEngine->Compile(program, &error);
  ASSERT_TRUE(privateCode && privateCode->setup) << error;
  auto sharedCode = Compile(program);
  ASSERT_TRUE(sharedCode && sharedCode->setup);

  struct Case {
    const CompiledProgram* code;
    // Says whether the globals must still equal their bytes after setup once main has run; for the
    // shared code they must differ.
    bool globalsKept;
    float secondTint;
    // On shared globals the second run goes on from the first: tint.x is 3 * 3 = 9, both table
    // entries reach 6 and hits 4, so the sum is 6 + 6 + 4 = 16. Private globals give 3 and 8
    // again.
    float secondSum;
  } cases[] = {{privateCode.get(), true, 3.0f, 8.0f}, {sharedCode.get(), false, 9.0f, 16.0f}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.globalsKept ? "private" : "shared");
    Invocation invocation(*program);
    invocation.SetUniform<int32_t>(*program, "k", {1});
    test.code->setup(invocation.Prepare());
    // A full copy of the bytes, taken after setup and before main, so that a change to any global
    // shows in the comparison.
    const std::vector<uint8_t> afterSetup = invocation.globals;
    // setup's own store must reach the invocation under either option, or main would start from
    // the initialiser 2.
    EXPECT_EQ(invocation.Global<float>(*program, "scale"), 3.0f);
    Run(*test.code, invocation);
    ASSERT_EQ(Services().accumulations.size(), 1u);
    EXPECT_EQ(Services().accumulations[0].value[0], 3.0f);
    EXPECT_EQ(Services().accumulations[0].value[3], 8.0f);  // 3 + 3 + 2 hits
    EXPECT_EQ(invocation.globals == afterSetup, test.globalsKept);
    Run(*test.code, invocation);
    // One entry again after the second run: the record holds the latest run's calls and does not
    // grow from run to run.
    ASSERT_EQ(Services().accumulations.size(), 1u);
    EXPECT_EQ(Services().accumulations[0].value[0], test.secondTint);
    EXPECT_EQ(Services().accumulations[0].value[3], test.secondSum);
  }
  // The two kinds of code are kept apart in a cache.
  EXPECT_NE(privateEngine->CodeIdentity(), engine->CodeIdentity());
}

// With private main globals, main's stores to globals that no code of the
// program reads are left out, and so is the derivative call whose results
// only they took; what reads a global anywhere (main, setup, an assignment's
// value) keeps its stores, and so does code setup runs too. The storing
// function is too large to inline, so its stores are not main's own locals.
TEST_F(StorageTest, PrivateMainGlobalsLeaveOutStoresNothingReadsWithTheDerivativesOnlyTheyTake) {
  std::string bulk;  // never run (mode stays 0), only there to keep Store a call
  for (int i = 0; i < 24; ++i) bulk += "    other = other * 1.5 + sin(other + " + std::to_string(i) + ".0);\n";
  // Store has two kinds of effect: Count's accumulate call, which can be observed from outside,
  // and stores to changes, tangent and axis, which matter only if something reads them. The
  // derivative call feeds those stores alone, both through du and dv and through the condition
  // around them.
  const std::string common =
      "varying vec2 uv; uniform int mode; vec3 tangent; vec3 axis; int changes; float other;\n"
      "int Count() { accumulate(1, vec4(2.0)); return 1; }\n"
      "void Store() { changes += Count(); vec3 du; vec3 dv;\n"
      "  if (qvPositionDerivatives(uv, du, dv)) { ++changes; tangent = normalize(du); axis = dv; }\n"
      "  if (mode == 7) {\n" + bulk + "  } }\n";
  struct Case {
    const char* what;
    std::string text;
    // Calls expected from the private code. mode stays 0, so the second Store never runs and one
    // is the highest count possible.
    int derivativeCalls;
    float accumulated;  // attachment 0's first component, -1: none
  };
  // Reading changes also keeps the derivative call, because the call's result decides whether the
  // second increment happens: 1 from Count plus 1 makes 2. The tangent case expects 0 because that
  // is the x component of the tangent, which differs from the -1 of a run without the call. In the
  // two setup cases setup is compiled but not called; its mere use of a global or of Store is what
  // keeps the stores.
  const std::vector<Case> cases = {
      {"nothing reads them", "void main() { Store(); if (mode == 1) Store(); }", 0, -1},
      {"main reads the axis", "void main() { Store(); if (mode == 1) Store(); accumulate(0, vec4(axis, 0.0)); }", 1, 4},
      {"main reads the tangent", "void main() { Store(); if (mode == 1) Store(); accumulate(0, vec4(tangent, 0.0)); }",
       1, 0},
      {"main reads the count", "void main() { Store(); if (mode == 1) Store(); accumulate(0, vec4(float(changes))); }",
       1, 2},
      {"setup reads the axis", "void setup() { other = axis.x; }\nvoid main() { Store(); if (mode == 1) Store(); }", 1,
       -1},
      {"an assignment's value is read",
       "void main() { Store(); if (mode == 1) Store(); accumulate(0, vec4((axis = vec3(7.0)).x)); }", 1, 7},
      {"setup runs the same code", "void setup() { Store(); }\nvoid main() { Store(); if (mode == 1) Store(); }", 1,
       -1},
  };
  std::string error;
  JitOptions options;
  options.privateMainGlobals = true;
  std::unique_ptr<JitEngine> privateEngine = JitEngine::Create(TestSymbols(), &error, options);
  ASSERT_NE(privateEngine, nullptr) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto program = Link(compiler::ShaderKind::Ray, common + c.text + "\n");
    ASSERT_TRUE(program);
    auto code = privateEngine->Compile(program, &error);
    ASSERT_TRUE(code) << error;
    Invocation invocation(*program);
    Run(*code, invocation);
    EXPECT_EQ(Services().derivativeCalls, c.derivativeCalls);
    // The right side's own effects stay where its store goes.
    float first = -1;
    int counted = 0;
    for (const Accumulation& a : Services().accumulations) {
      if (a.attachment == 0) first = a.value[0];
      if (a.attachment == 1) ++counted;
    }
    // Count must run exactly once even when the store to changes is dropped, as its accumulate
    // call is an effect of its own.
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(first, c.accumulated);
    // Code on shared globals stores everything: the host may read them.
    auto shared = Compile(program);
    ASSERT_TRUE(shared);
    Invocation sharedInvocation(*program);
    Run(*shared, sharedInvocation);
    // The count covers this run alone: it is 1 here even after a private run that made a call
    // itself.
    EXPECT_EQ(Services().derivativeCalls, 1);
    // The tangent comes out of normalize, so it is compared with a small tolerance for rounding.
    EXPECT_FLOAT_EQ(sharedInvocation.Global<float>(*program, "tangent", 1), 0.6f);
    // Both increments are stored: the 1 returned by Count and the one made after the derivatives
    // succeed.
    EXPECT_EQ(sharedInvocation.Global<int32_t>(*program, "changes"), 2);
  }
}

}  // namespace
}  // namespace quarvel::jit::testing
