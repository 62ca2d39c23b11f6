#pragma once
// A frame program made of effect-library code (ClassProgram) run on the
// ray-tracing stand-in: one pixel per check, the pixel's colour read back
// from a float attachment in memory.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>

#include "ClassProgram.h"
#include "OneRowFrame.h"

namespace Orvex {
namespace Effects {
namespace Testing {

class StandInRun : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = QuarvelCreateContext(nullptr, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  }
  void TearDown() override {
    for (_QVtexture* texture : textures_) qvDeleteTextures(1, &texture);
    qvGetError();
    QuarvelDestroyContext(context_);
  }

  // The program text of the methods with the entry (and a preamble before
  // the library code); a failed build fails the test and gives "".
  static std::string Text(ClassProgram& code, const std::vector<std::pair<std::string, std::string>>& methods,
                          const std::string& entry, const std::string& preamble = "") {
    std::string text, error;
    if (!code.Build(methods, entry, text, error, preamble)) ADD_FAILURE() << error;
    return text;
  }

  // A linked program of shaders (kind, text); null (and a failure) when one
  // does not compile or the program does not link.
  static _QVprogram* LinkProgram(const std::vector<std::pair<QVenum, std::string>>& sources) {
    _QVprogram* program = qvCreateProgram();
    for (const auto& [kind, text] : sources) {
      _QVshader* shader = qvCreateShader(kind);
      const char* source = text.c_str();
      qvShaderSource(shader, 1, &source, nullptr);
      qvCompileShader(shader);
      QVint status = 0;
      qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
      if (status != 1) {
        ADD_FAILURE() << qvGetShaderString(shader, QV_SHADER_LOG) << "\n" << text;
        return nullptr;
      }
      qvAttachShader(program, shader);
    }
    qvLinkProgram(program);
    QVint status = 0;
    qvGetProgramiv(program, QV_LINK_STATUS, &status);
    if (status != 1) {
      ADD_FAILURE() << qvGetProgramString(program, QV_PROGRAM_LOG);
      return nullptr;
    }
    return program;
  }

  // A new primitive running the program (a ray program with a vertex
  // program reading a_Position) whose geometry is the triangles of the
  // corners (x, y, z each); 0 (and a failure) when drawing fails.
  static QVprimitive DrawTriangle(_QVprogram* program, const std::vector<float>& corners) {
    QVprimitive primitive = 0;
    qvGenPrimitives(1, &primitive);
    qvBindPrimitive(QV_PRIMITIVE, primitive);
    qvUseProgram(program);
    _QVbuffer* buffer = nullptr;
    qvGenBuffers(1, &buffer);
    qvBindBuffer(QV_ARRAY_BUFFER, buffer);
    qvBufferData(QV_ARRAY_BUFFER, sizeof(float) * corners.size(), corners.data(), QV_STATIC_DRAW);
    qvVertexAttribBuffer(qvGetAttribLocation(program, "a_Position"), 3, QV_FLOAT, 0, 12, 0);
    qvDrawVertexAttribIndices(QV_TRIANGLES, static_cast<QVsizei>(corners.size() / 3));
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    return primitive;
  }

  // Builds the program from the methods and the entry text, compiles and
  // links it as the frame program of the null primitive.
  void Use(ClassProgram& code, const std::vector<std::pair<std::string, std::string>>& methods, const std::string& entry,
           const std::string& preamble = "") {
    const std::string text = Text(code, methods, entry, preamble);
    ASSERT_FALSE(text.empty());
    program_ = LinkProgram({{QV_FRAME_SHADER, text}});
    ASSERT_NE(program_, nullptr);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(program_);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  QVint At(const std::string& name) {
    const QVint location = qvGetUniformLocation(program_, name.c_str());
    EXPECT_GE(location, 0) << name;
    return location;
  }
  void Set(const std::string& name, float value) { qvUniform1f(At(name), value); }
  void Set(const std::string& name, int value) { qvUniform1i(At(name), value); }
  void Set(const std::string& name, std::array<float, 3> value) { qvUniform3fv(At(name), 1, value.data()); }
  void SetFloats(const std::string& name, const std::vector<float>& values) {
    qvUniform1fv(At(name), static_cast<QVsizei>(values.size()), values.data());
  }
  void SetVec2s(const std::string& name, const std::vector<float>& xy) {
    qvUniform2fv(At(name), static_cast<QVsizei>(xy.size() / 2), xy.data());
  }
  void SetVec3s(const std::string& name, const std::vector<float>& xyz) {
    qvUniform3fv(At(name), static_cast<QVsizei>(xyz.size() / 3), xyz.data());
  }
  void SetVec4s(const std::string& name, const std::vector<float>& xyzw) {
    qvUniform4fv(At(name), static_cast<QVsizei>(xyzw.size() / 4), xyzw.data());
  }
  void SetIVec4s(const std::string& name, const std::vector<QVint>& xyzw) {
    qvUniform4iv(At(name), static_cast<QVsizei>(xyzw.size() / 4), xyzw.data());
  }
  // Rows one after the other; the program reads v * m as v times these rows.
  void SetMatrix3(const std::string& name, const std::array<float, 9>& rows) {
    qvUniformMatrix3fv(At(name), 1, QV_TRUE, rows.data());
  }
  // A width x height luminance float texture (nearest, clamped) bound to a
  // sampler uniform; kept until the test ends. With another format (QV_RGBA:
  // four floats a texel) and wrap mode likewise.
  void SetTable(const std::string& name, int width, int height, const std::vector<float>& values,
                QVenum format = QV_LUMINANCE, QVint wrap = QV_CLAMP_TO_EDGE) {
    _QVtexture* texture = nullptr;
    qvGenTextures(1, &texture);
    qvBindTexture(QV_TEXTURE_2D, texture);
    qvTexImage2D(QV_TEXTURE_2D, 0, format, width, height, 0, format, QV_FLOAT, values.data());
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MIN_FILTER, QV_NEAREST);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, QV_NEAREST);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, wrap);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_T, wrap);
    textures_.push_back(texture);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUniformt(At(name), texture);
  }

  // Renders one pixel per case: pixel i reads the entry's uniforms q[i]
  // (vec4) and n[i] (ivec4, zeros beyond the given ints).
  std::vector<std::array<float, 3>> RunCases(const std::vector<std::array<float, 4>>& q,
                                             const std::vector<std::vector<int>>& n) {
    std::vector<float> qs;
    std::vector<QVint> ns;
    for (size_t i = 0; i < q.size(); ++i) {
      qs.insert(qs.end(), q[i].begin(), q[i].end());
      for (size_t k = 0; k < 4; ++k) ns.push_back(i < n.size() && k < n[i].size() ? n[i][k] : 0);
    }
    SetVec4s("q", qs);
    SetIVec4s("n", ns);
    return Render(static_cast<int>(q.size()));
  }

  // Renders one frame over width pixels; answers each pixel's colour.
  std::vector<std::array<float, 3>> Render(int width) {
    const std::vector<float> memory = RenderOneRow(width);
    std::vector<std::array<float, 3>> pixels;
    for (int x = 0; x < width; ++x) pixels.push_back({memory[4 * x], memory[4 * x + 1], memory[4 * x + 2]});
    return pixels;
  }

  QVcontext context_ = nullptr;
  _QVprogram* program_ = nullptr;
  std::vector<_QVtexture*> textures_;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
