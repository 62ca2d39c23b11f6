/*
 * Checks that values set on a primitive reach the API as the exact bytes expected, and that errors
 * and traces give exact console lines. The fixture links one program, binds it together with a
 * primitive named "sky", and discards whatever was logged on the way. A typical test asks the
 * program for a uniform's location, sets a value through the primitive, and reads the raw bytes
 * back from the API for that primitive and location. Locations come from the program, while the
 * values belong to the primitive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <Orvex/IQVBuffer.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Matrix.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/Vector.h>

#include "Support/WrapperFixture.h"

using namespace Orvex;

namespace {

// Tests look these names up as strings, so a rename has to be made in both places. Where a type is
// declared only as an array, as uIvec2 is, the overload for a single value is tested by setting
// its first element.
const char kUniformSource[] =
    "uniform float uFloat;\n"
    "uniform float uFloats[3];\n"
    "uniform vec2 uVec2;\n"
    "uniform vec2 uVec2s[2];\n"
    "uniform vec3 uVec3;\n"
    "uniform vec3 uVec3s[2];\n"
    "uniform vec4 uVec4;\n"
    "uniform vec4 uVec4s[2];\n"
    "uniform mat3 uMat3[2];\n"
    "uniform mat4 uMat4[2];\n"
    "uniform int uInt;\n"
    "uniform int uInts[3];\n"
    "uniform ivec2 uIvec2[2];\n"
    "uniform ivec3 uIvec3[2];\n"
    "uniform ivec4 uIvec4[2];\n"
    "uniform sampler2D uTexture;\n"
    "uniform sampler2D uTextures[2];\n"
    "uniform primitive uPrim;\n"
    "uniform primitive uPrims[2];\n"
    "uniformblock Values { float v[1]; };\n"
    "void main() { }\n";

// The count is in elements, so two Vector3f give 24 bytes when three floats are packed tightly.
// Padding inside T would be compared as well, so T has to be free of it.
template <class T>
std::vector<unsigned char> Bytes(const T* values, size_t count) {
  const unsigned char* first = reinterpret_cast<const unsigned char*>(values);
  return std::vector<unsigned char>(first, first + sizeof(T) * count);
}

// n x n matrices given row after row, as the API stores them: column after column.
std::vector<unsigned char> ColumnMajor(const float* rows, size_t count, int n) {
  std::vector<float> columns;
  for (size_t k = 0; k < count; ++k) {
    const float* m = rows + k * n * n;
    // The column loop is the outer one, which transposes each matrix: rows holding 1 to 9 come out
    // as 1, 4, 7, 2, 5, 8, 3, 6, 9.
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) columns.push_back(m[r * n + c]);
  }
  return Bytes(columns.data(), columns.size());
}

// Matches the form of handles in the error lines: lower case, padded with zeros to eight digits,
// so 42 becomes 0000002a.
std::string Hex8(QVprimitive handle) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", handle);
  return text;
}

class QVPrimitiveTest : public WrapperFixture {
 protected:
  void SetUp() override {
    WrapperFixture::SetUp();
    m_shader = m_context->CreateShader(IQVShader::kType_Ray);
    std::string source = kUniformSource;
    // The shader needs its source before the program can link, and the link has to succeed before
    // locations can be looked up.
    ASSERT_TRUE(m_shader->SetString(source, nullptr));
    m_program = m_context->CreateProgram();
    m_program->AttachShader(m_shader);
    ASSERT_TRUE(m_program->Link());
    m_primitive = m_context->CreatePrimitive();
    // Trace lines begin with this name, so the expected texts depend on it.
    m_primitive->SetName("sky");
    m_primitive->Bind();
    qvUseProgram(m_program->GetQVProgram());
    // Drops what creating, compiling and linking may have logged, so that tests can compare the
    // whole log.
    m_recorder.Forget();
  }
  void TearDown() override {
    // The primitive goes first and the shader last, the reverse of their creation, and all of them
    // before the base teardown.
    m_context->DestroyPrimitive(m_primitive);
    m_context->DestroyProgram(m_program);
    m_context->DestroyShader(m_shader);
    WrapperFixture::TearDown();
  }
  int Location(const char* name) {
    // A missing name is reported but not fatal, so the negative location is still returned to the
    // caller.
    int location = m_program->GetUniformLocation(name);
    EXPECT_GE(location, 0) << name;
    return location;
  }
  std::vector<unsigned char> Stored(int location) {
    // 512 bytes are ample: the largest uniforms declared above, two 4 x 4 float matrices, take
    // 128.
    std::vector<unsigned char> out(512);
    QVint size = QuarvelTestGetUniform(Api(), m_primitive->GetHandle(), location, out.data(), out.size());
    // A negative size signals failure and becomes an empty result; cast directly to size_t it
    // would ask for an enormous vector.
    out.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return out;
  }

  IQVShader* m_shader = nullptr;
  IQVProgram* m_program = nullptr;
  IQVPrimitive* m_primitive = nullptr;
};

TEST_F(QVPrimitiveTest, EveryOverloadReachesTheApi) {
  const float floats[3] = {1.5f, -2.0f, 3.25f};
  const Vector2f v2[2] = {Vector2f(1.0f, 2.0f), Vector2f(3.0f, 4.0f)};
  const Vector3f v3[2] = {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f)};
  const Vector4f v4[2] = {Vector4f(1.0f, 2.0f, 3.0f, 4.0f), Vector4f(5.0f, 6.0f, 7.0f, 8.0f)};
  Matrix33f m3[2];
  Matrix44f m4[2];
  // The quotient picks the matrix and the remainder the element: i = 13 puts 14 into m3[1].m[4].
  // With distinct values, a wrong order or a mixed-up matrix shows.
  for (int i = 0; i < 18; ++i) m3[i / 9].m[i % 9] = static_cast<float>(i + 1);
  for (int i = 0; i < 32; ++i) m4[i / 16].m[i % 16] = static_cast<float>(i + 1);
  const int ints[8] = {7, -8, 9, 10, 11, 12, 13, 14};
  const Vector2i i2[2] = {Vector2i(1, 2), Vector2i(3, 4)};
  const Vector3i i3[2] = {Vector3i(1, 2, 3), Vector3i(4, 5, 6)};
  const Vector4i i4[2] = {Vector4i(1, 2, 3, 4), Vector4i(5, 6, 7, 8)};
  IQVTexImage2D* textures[2] = {m_context->CreateTexImage2D(), m_context->CreateTexImage2D()};
  ASSERT_TRUE(textures[0] && textures[1]);
  _QVtexture* textureHandles[2] = {textures[0]->GetQVTexture(), textures[1]->GetQVTexture()};
  // A texture uniform is stored as its handle widened to 64 bits, so the expected bytes come from
  // the pointer value, not from the texture's contents.
  const uint64_t textureIds[2] = {reinterpret_cast<uint64_t>(textureHandles[0]),
                                  reinterpret_cast<uint64_t>(textureHandles[1])};
  IQVPrimitive* others[2] = {m_context->CreatePrimitive(), m_context->CreatePrimitive()};
  const QVprimitive primitiveHandles[2] = {others[0]->GetHandle(), others[1]->GetHandle()};
  IQVPrimitive* p = m_primitive;

  // Pairs one overload with the bytes it should leave. The location is a parameter because it is
  // looked up only when the case runs.
  struct Case {
    const char* uniform;
    std::function<bool(int)> set;
    std::vector<unsigned char> expected;
  };
  // Cases run in order on the same primitive, so a later one can overwrite an earlier one's value.
  // The single uIvec2 call sets (3, 4) over the (1, 2) left by the array call, so a call without
  // effect would be noticed. In the form with two numbers the first is the components per element:
  // 3 with a count of 2 reads six ints.
  const Case cases[] = {
      {"uFloat", [&](int l) { return p->SetUniform("uFloat", l, floats[0]); }, Bytes(floats, 1)},
      {"uFloats", [&](int l) { return p->SetUniform("uFloats", l, 3, floats); }, Bytes(floats, 3)},
      {"uVec2", [&](int l) { return p->SetUniform("uVec2", l, v2[1]); }, Bytes(&v2[1], 1)},
      {"uVec2s", [&](int l) { return p->SetUniform("uVec2s", l, 2, v2); }, Bytes(v2, 2)},
      {"uVec3", [&](int l) { return p->SetUniform("uVec3", l, v3[1]); }, Bytes(&v3[1], 1)},
      {"uVec3s", [&](int l) { return p->SetUniform("uVec3s", l, 2, v3); }, Bytes(v3, 2)},
      {"uVec4", [&](int l) { return p->SetUniform("uVec4", l, v4[1]); }, Bytes(&v4[1], 1)},
      {"uVec4s", [&](int l) { return p->SetUniform("uVec4s", l, 2, v4); }, Bytes(v4, 2)},
      {"uMat3", [&](int l) { return p->SetUniform("uMat3", l, size_t(2), m3); }, ColumnMajor(m3[0].m, 2, 3)},
      {"uMat4", [&](int l) { return p->SetUniform("uMat4", l, size_t(2), m4); }, ColumnMajor(m4[0].m, 2, 4)},
      {"uInt", [&](int l) { return p->SetUniform("uInt", l, ints[1]); }, Bytes(&ints[1], 1)},
      {"uInts", [&](int l) { return p->SetUniform("uInts", l, size_t(3), ints); }, Bytes(ints, 3)},
      {"uIvec2", [&](int l) { return p->SetUniform("uIvec2", l, 2, i2); }, Bytes(i2, 2)},
      {"uIvec3", [&](int l) { return p->SetUniform("uIvec3", l, 2, i3); }, Bytes(i3, 2)},
      {"uIvec4", [&](int l) { return p->SetUniform("uIvec4", l, 2, i4); }, Bytes(i4, 2)},
      {"uIvec2", [&](int l) { return p->SetUniform("uIvec2", l, i2[1]); }, Bytes(&i2[1], 1)},
      {"uIvec3", [&](int l) { return p->SetUniform("uIvec3", l, i3[1]); }, Bytes(&i3[1], 1)},
      {"uIvec4", [&](int l) { return p->SetUniform("uIvec4", l, i4[1]); }, Bytes(&i4[1], 1)},
      {"uIvec3", [&](int l) { return p->SetUniform("uIvec3", l, 3, size_t(2), ints); }, Bytes(ints, 6)},
      {"uInts", [&](int l) { return p->SetUniform("uInts", l, 1, size_t(2), ints + 4); }, Bytes(ints + 4, 2)},
      {"uTexture", [&](int l) { return p->SetUniform("uTexture", l, textureHandles[1]); }, Bytes(&textureIds[1], 1)},
      {"uTextures", [&](int l) { return p->SetUniform("uTextures", l, size_t(2), textureHandles); },
       Bytes(textureIds, 2)},
      {"uPrim", [&](int l) { return p->SetUniform("uPrim", l, primitiveHandles[0]); }, Bytes(primitiveHandles, 1)},
      {"uPrims", [&](int l) { return p->SetUniform("uPrims", l, size_t(2), primitiveHandles); },
       Bytes(primitiveHandles, 2)},
  };
  for (const Case& c : cases) {
    int location = Location(c.uniform);
    EXPECT_TRUE(c.set(location)) << c.uniform;
    // The API keeps the uniform's whole declared array; the call sets its start.
    std::vector<unsigned char> stored = Stored(location);
    // This has to hold before the resize below, which would otherwise pad a short result with
    // zeros instead of trimming it.
    ASSERT_GE(stored.size(), c.expected.size()) << c.uniform;
    stored.resize(c.expected.size());
    EXPECT_EQ(stored, c.expected) << c.uniform;
  }
  // Successful calls log nothing while tracing is off.
  EXPECT_TRUE(Lines().empty());
  for (IQVTexImage2D* texture : textures) m_context->DestroyTexImage2D(texture);
  for (IQVPrimitive* other : others) m_context->DestroyPrimitive(other);
}

TEST_F(QVPrimitiveTest, ApiRejectionGivesOneErrorLineNamingTheUniform) {
  // The name passed to the first call is not the declared one, which shows that the location alone
  // selects the uniform and that the name serves the message. Its "%s" must come out unchanged, so
  // the name cannot be used as a format string.
  const Vector3f value(1.0f, 2.0f, 3.0f);
  // A float vector into an int uniform: the wrong type family.
  EXPECT_FALSE(m_primitive->SetUniform("uInt 100%s", Location("uInt"), value));
  EXPECT_FALSE(m_primitive->SetUniform("uFloat", Location("uFloat"), 5));
  // The type in each line is that of the overload called, not of the uniform: an int sent to
  // uFloat reports "int". Two lines for two calls also show that the first error does not hide or
  // repeat in the second.
  std::vector<LoggedLine> expected = {
      {IConsole::kError, "SetUniform vec3 'uInt 100%s' prim " + Hex8(m_primitive->GetHandle()) + "\n"},
      {IConsole::kError, "SetUniform int 'uFloat' prim " + Hex8(m_primitive->GetHandle()) + "\n"},
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(QVPrimitiveTest, ComponentsOutsideOneToFourAreRefusedSilently) {
  // Ten values cover the largest request, two elements of five components.
  const int values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int location = Location("uInts");
  for (int components : {0, 5, -1}) EXPECT_FALSE(m_primitive->SetUniform("uInts", location, components, 2, values));
  // The location is valid, so the component count is the only reason to refuse. An empty store and
  // no pending API error show that nothing was written.
  EXPECT_TRUE(Stored(location).empty());
  EXPECT_EQ(qvGetError(), 0u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(QVPrimitiveTest, TraceLinesHaveTheirTextForms) {
  // The flag is static and so applies to every primitive. It has to be switched off again before
  // the test ends, or later tests would log trace lines they do not expect.
  QVPrimitive::s_bTrace = true;
  Matrix33f rotation;
  // Gives 0 to 4 in steps of a half. The trace prints them row by row, unlike the column order
  // used for storage.
  for (int i = 0; i < 9; ++i) rotation.m[i] = static_cast<float>(i) * 0.5f;
  const int triples[6] = {1, 2, 3, 4, 5, 6};
  const int singles[2] = {7, 8};
  const Vector2i pair(3, -4);
  struct Case {
    std::function<bool()> set;
    std::string trace;
  };
  // A line holds the primitive's name, the uniform's name, the location, the element count and the
  // values; trailing spaces and the matrix's last comma are part of the text. Location -1 names no
  // uniform, yet the calls return true, so tracing needs no matching declaration. The unsigned 42
  // selects the handle overload, which traces in decimal although errors print handles in
  // hexadecimal.
  const Case cases[] = {
      {[&] { return m_primitive->SetUniform("scale", -1, 2.5f); }, "sky.scale (-1) # 1 2.5 "},
      {[&] { return m_primitive->SetUniform("tint", -1, Vector3f(1.0f, 2.5f, -3.0f)); },
       "sky.tint (-1) # 1 (1,2.5,-3) "},
      {[&] { return m_primitive->SetUniform("r", -1, size_t(1), &rotation); },
       "sky.r (-1) # 1 ((0,0.5,1), (1.5,2,2.5), (3,3.5,4), ) "},
      {[&] { return m_primitive->SetUniform("t", -1, 3, size_t(2), triples); }, "sky.t (-1) # 2 {1, 2, 3} {4, 5, 6} "},
      {[&] { return m_primitive->SetUniform("s", -1, 1, size_t(2), singles); }, "sky.s (-1) # 2 7 8 "},
      {[&] { return m_primitive->SetUniform("p", -1, pair); }, "sky.p (-1) # 1 (3,-4) "},
      {[&] { return m_primitive->SetUniform("h", -1, QVprimitive(42)); }, "sky.h (-1) # 1 42 "},
  };
  for (const Case& c : cases) {
    // Each case is compared with the whole log, so the line from the one before must be gone.
    m_recorder.Forget();
    EXPECT_TRUE(c.set());
    std::vector<LoggedLine> expected = {{IConsole::kInfo, c.trace + "\n"}};
    EXPECT_EQ(Lines(), expected);
  }

  // The int form traces only with the primitive's own flag.
  m_recorder.Forget();
  EXPECT_TRUE(m_primitive->SetUniform("count", -1, 3));
  EXPECT_TRUE(Lines().empty());
  QVPrimitive::s_bTrace = false;
  // The shared flag is already off here, so the line below can come only from the primitive's own
  // setting.
  m_primitive->SetTrace(true);
  EXPECT_TRUE(m_primitive->SetUniform("count", -1, 3));
  std::vector<LoggedLine> expected = {{IConsole::kInfo, "sky.count (-1) # 1 3 \n"}};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(QVPrimitiveTest, NamesBindingsAndBlocks) {
  QuarvelTestPrimitiveInfo info = {};
  ASSERT_TRUE(QuarvelTestGetPrimitiveInfo(Api(), m_primitive->GetHandle(), &info));
  EXPECT_STREQ(info.name, "sky");
  // The null primitive is obtained from the context rather than created, so it is not destroyed
  // here. It still accepts a name.
  IQVPrimitive* null = m_context->GetNullPrimitive();
  null->SetName("nothing");
  EXPECT_EQ(null->GetName(), "nothing");

  // AutoBindQVPrimitive restores the binding found before it.
  IQVPrimitive* other = m_context->CreatePrimitive();
  ASSERT_TRUE(m_primitive->Bind());
  {
    // The inner block limits the guard's life: its destructor runs at the closing brace, and the
    // query after it must find the first primitive again.
    AutoBindQVPrimitive bound(other);
    QVprimitive current = 0;
    qvGetPrimitive(QV_PRIMITIVE_BINDING, &current);
    EXPECT_EQ(current, other->GetHandle());
  }
  QVprimitive current = 0;
  qvGetPrimitive(QV_PRIMITIVE_BINDING, &current);
  EXPECT_EQ(current, m_primitive->GetHandle());

  IQVBuffer* buffer = m_context->CreateBuffer();
  ASSERT_TRUE(buffer->Init(IQVBuffer::kUsage_DynamicDraw, 16));
  // Blocks are numbered separately from uniforms, so the index comes from its own lookup.
  int block = m_program->GetUniformBlockIndex("Values");
  ASSERT_GE(block, 0);
  EXPECT_TRUE(m_primitive->SetUniformBlock("Values", block, buffer));
  EXPECT_EQ(QuarvelTestGetUniformBlockBuffer(Api(), m_primitive->GetHandle(), block), buffer->GetQVBuffer());
  // The program declares a single block, so this index lies outside it. The log then holds one
  // line in all, which shows that the valid call before it stayed silent.
  EXPECT_FALSE(m_primitive->SetUniformBlock("Nowhere", block + 5, buffer));
  std::vector<LoggedLine> expected = {{IConsole::kError, "SetUniformBlock Nowhere\n"}};
  EXPECT_EQ(Lines(), expected);
  m_context->DestroyBuffer(buffer);
  m_context->DestroyPrimitive(other);
}

}  // namespace
