// Uniform values stored per primitive, their rejection rules and uniform blocks.
#include "QuarvelFixture.h"

#include <cstring>
#include <functional>

namespace {

// Checks that uniform values and block buffers are kept per primitive, and that rejected calls
// store nothing. SetUp links a ray shader with this unit, binds a new primitive and puts the
// program on it; the tests then write through the qvUniform calls and read the stored bytes back
// through the test hooks. The order matters, because both qvUseProgram and the uniform calls act
// on the primitive bound at that moment. Binding another primitive therefore means calling
// qvUseProgram again before setting its values.
const char* kRayUnit =
    "uniform float u_scale;\n"
    "uniform vec3 u_colours[4];\n"
    "mutable uniform int u_count;\n"
    "uniform bool u_flag;\n"
    "uniform ivec2 u_cell;\n"
    "uniform mat3 u_basis;\n"
    "uniform mat4 u_frames[2];\n"
    "uniform sampler2D u_image;\n"
    "uniform primitive u_target;\n"
    "uniformblock b_weights\n{\n\tfloat a[1];\n};\n"
    "void shade() { }\n"
    "void main() { shade(); }\n";

class UniformTest : public QuarvelTest {
 protected:
  // The primitive must be bound before qvUseProgram, or the program would land on whatever was
  // bound earlier. The final check stops a test whose setup already failed.
  void SetUp() override {
    QuarvelTest::SetUp();
    program_ = Link({Compile(QV_RAY_SHADER, kRayUnit)});
    primitive_ = NewBoundPrimitive();
    qvUseProgram(program_);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  // Locations belong to the program, so one lookup serves every primitive that uses program_.
  QVint Location(const char* name) { return qvGetUniformLocation(program_, name); }

  template <class T>
  std::vector<T> Stored(QVprimitive primitive, const char* name) {
    // The first call passes no buffer and only learns the size in bytes; a negative size means
    // nothing is stored and gives an empty vector. The second call copies the bytes. For
    // u_colours, 4 vec3 values take 48 bytes, which gives 12 floats. T must be the component type,
    // not the vector type.
    const QVint size = QuarvelTestGetUniform(context_, primitive, Location(name), nullptr, 0);
    if (size < 0) return {};
    std::vector<T> values(static_cast<size_t>(size) / sizeof(T));
    QuarvelTestGetUniform(context_, primitive, Location(name), values.data(), size);
    return values;
  }

  _QVprogram* program_ = nullptr;
  QVprimitive primitive_ = 0;
};

TEST_F(UniformTest, ValuesAreStoredOnTheBoundPrimitive) {
  // Two of the four vec3 elements; the other two are left unset on purpose for the check below.
  const float colours[6] = {1, 2, 3, 4, 5, 6};
  const int cell[2] = {7, -8};
  const float basisRows[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  qvUniform1f(Location("u_scale"), 2.5f);
  qvUniform3fv(Location("u_colours"), 2, colours);
  qvUniform1i(Location("u_count"), 12);
  // Any nonzero int given to a bool is stored as 1, so the 5 must not survive.
  qvUniform1i(Location("u_flag"), 5);
  qvUniform2iv(Location("u_cell"), 1, cell);
  qvUniformMatrix3fv(Location("u_basis"), 1, QV_TRUE, basisRows);
  // The target is generated but not bound here, and it is still accepted as a value.
  QVprimitive target = 0;
  qvGenPrimitives(1, &target);
  qvUniformp(Location("u_target"), target);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  EXPECT_EQ(Stored<float>(primitive_, "u_scale"), (std::vector<float>{2.5f}));
  // Elements not set stay zero.
  EXPECT_EQ(Stored<float>(primitive_, "u_colours"), (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored<int>(primitive_, "u_count"), (std::vector<int>{12}));
  EXPECT_EQ(Stored<int>(primitive_, "u_flag"), (std::vector<int>{1}));
  EXPECT_EQ(Stored<int>(primitive_, "u_cell"), (std::vector<int>{7, -8}));
  // Rows given with the transpose flag are stored column after column.
  EXPECT_EQ(Stored<float>(primitive_, "u_basis"), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  EXPECT_EQ(Stored<uint32_t>(primitive_, "u_target"), (std::vector<uint32_t>{target}));
}

TEST_F(UniformTest, EachPrimitiveKeepsItsOwnValues) {
  qvUniform1f(Location("u_scale"), 1.0f);
  const QVprimitive other = NewBoundPrimitive();
  // The new primitive has no program yet; without this call the next uniform call would be an
  // error.
  qvUseProgram(program_);
  qvUniform1f(Location("u_scale"), 3.0f);
  EXPECT_EQ(Stored<float>(primitive_, "u_scale"), (std::vector<float>{1.0f}));
  EXPECT_EQ(Stored<float>(other, "u_scale"), (std::vector<float>{3.0f}));
  // The null primitive holds values too (the frame's program).
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUseProgram(program_);
  qvUniform1f(Location("u_scale"), 9.0f);
  EXPECT_EQ(Stored<float>(0, "u_scale"), (std::vector<float>{9.0f}));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

// The location is looked at first: with -1, neither the count of 5 nor the null pointer may raise
// an error.
TEST_F(UniformTest, LocationMinusOneIsIgnored) {
  qvUniform1f(-1, 1.0f);
  qvUniformMatrix4fv(-1, 5, QV_TRUE, nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(UniformTest, RejectedValuesAreErrorsAndChangeNothing) {
  _QVtexture* texture = nullptr;
  qvGenTextures(1, &texture);
  _QVtexture* deadTexture = nullptr;
  qvGenTextures(1, &deadTexture);
  qvDeleteTextures(1, &deadTexture);
  // Large enough for the biggest request below, three mat4 values or 48 floats, so even a call
  // that is wrongly accepted reads inside the array.
  const float values[64] = {};
  const int ints[16] = {};
  struct Case {
    const char* what;
    // Runs only in the loop below, so each call's error can be read on its own. The lambdas
    // capture locals by reference, which outlive the loop.
    std::function<void()> call;
    QVenum error;
  };
  // Unknown locations, wrong types and counts beyond the declared size are invalid operations. A
  // negative count and handles that name no live object are invalid values, even where the type
  // fits.
  const std::vector<Case> cases = {
      {"unknown location", [&] { qvUniform1f(1000, 1.0f); }, QV_INVALID_OPERATION},
      {"int into a float", [&] { qvUniform1i(Location("u_scale"), 1); }, QV_INVALID_OPERATION},
      {"vec4 into a vec3 array", [&] { qvUniform4fv(Location("u_colours"), 1, values); }, QV_INVALID_OPERATION},
      {"float into an int", [&] { qvUniform1f(Location("u_count"), 1.0f); }, QV_INVALID_OPERATION},
      {"mat4 into a mat3", [&] { qvUniformMatrix4fv(Location("u_basis"), 1, QV_TRUE, values); }, QV_INVALID_OPERATION},
      {"texture into a primitive", [&] { qvUniformt(Location("u_target"), texture); }, QV_INVALID_OPERATION},
      {"primitive into a texture", [&] { qvUniformp(Location("u_image"), primitive_); }, QV_INVALID_OPERATION},
      {"ivec3 into an ivec2", [&] { qvUniform3iv(Location("u_cell"), 1, ints); }, QV_INVALID_OPERATION},
      {"five into an array of four", [&] { qvUniform3fv(Location("u_colours"), 5, values); }, QV_INVALID_OPERATION},
      {"two into a single value", [&] { qvUniform1fv(Location("u_scale"), 2, values); }, QV_INVALID_OPERATION},
      {"three into an array of two matrices", [&] { qvUniformMatrix4fv(Location("u_frames"), 3, QV_TRUE, values); }, QV_INVALID_OPERATION},
      {"negative count", [&] { qvUniform1fv(Location("u_scale"), -1, values); }, QV_INVALID_VALUE},
      {"deleted texture", [&] { qvUniformt(Location("u_image"), deadTexture); }, QV_INVALID_VALUE},
      {"unknown primitive", [&] { qvUniformp(Location("u_target"), 0xFFFFFF); }, QV_INVALID_VALUE},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(qvGetError(), c.error) << c.what;
  }
  // -1 says no value was ever stored, so a call that writes before it checks would show up here.
  // u_flag is left out because no case addresses it.
  for (const char* name : {"u_scale", "u_colours", "u_count", "u_basis", "u_frames", "u_image", "u_target", "u_cell"})
    EXPECT_EQ(QuarvelTestGetUniform(context_, primitive_, Location(name), nullptr, 0), -1) << name;
}

TEST_F(UniformTest, UniformsNeedAProgramOnThePrimitive) {
  // The new primitive becomes the bound one and has no program, so even a location that is valid
  // in program_ must fail.
  NewBoundPrimitive();
  qvUniform1f(Location("u_scale"), 1.0f);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  _QVprogram* unlinked = qvCreateProgram();
  qvUseProgram(unlinked);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
}

TEST_F(UniformTest, UniformBlocksBindBuffersPerPrimitive) {
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  const QVint block = qvGetUniformBlockIndex(program_, "b_weights");
  ASSERT_GE(block, 0);
  qvUniformBlockBuffer(block, buffer);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(QuarvelTestGetUniformBlockBuffer(context_, primitive_, block), buffer);

  // The unit declares a single block, so the next index names none.
  qvUniformBlockBuffer(block + 1, buffer);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  _QVbuffer* dead = nullptr;
  qvGenBuffers(1, &dead);
  qvDeleteBuffers(1, &dead);
  qvUniformBlockBuffer(block, dead);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  // Neither failed call may replace the buffer bound before.
  EXPECT_EQ(QuarvelTestGetUniformBlockBuffer(context_, primitive_, block), buffer);
  // Null is a valid argument and removes the binding.
  qvUniformBlockBuffer(block, nullptr);
  EXPECT_EQ(QuarvelTestGetUniformBlockBuffer(context_, primitive_, block), nullptr);
}

}  // namespace
