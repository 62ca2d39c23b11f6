/*
 * Turns uniform uploads into text that a test can compare. The SetUniform overloads and
 * SetUniformBlock differ just in the shape text and in how they pick the value; they all end in
 * Record, which appends one line to calls and returns answer. The remaining methods return fixed
 * values or do nothing.
 */
#pragma once
// A primitive that records every uniform call as one line: the overload's
// shape, the count and the first element.

#include <sstream>
#include <string>
#include <vector>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>

class RecordingPrimitive : public Orvex::IQVPrimitive {
 public:
  // Lines in call order, each as name@location, shape, count and value: setting the int 5 on "n"
  // at location 2 gives "n@2 int 1 5".
  std::vector<std::string> calls;
  // Returned by all the uniform calls. Setting it to false simulates a failed upload, and the line
  // is recorded all the same.
  bool answer = true;

  void SetName(const std::string&) override {}
  std::string GetName() override { return "recording"; }
  bool Bind() override { return true; }
  QVprimitive GetHandle() override { return 7; }
  Orvex::IQuarvelContext* GetQVContext() override { return nullptr; }

  // In the array overloads a count of 0 means the pointer is not read, so it may be null; a zero,
  // null or default value is written instead.
  bool SetUniform(const std::string& n, int l, size_t c, const QVprimitive* v) override { return Record(n, l, "primitive[size_t]", c, c ? v[0] : 0); }
  bool SetUniform(const std::string& n, int l, QVprimitive v) override { return Record(n, l, "primitive", 1, v); }
  bool SetUniform(const std::string& n, int l, size_t c, _QVtexture* const* v) override { return Record(n, l, "texture[size_t]", c, c ? static_cast<const void*>(v[0]) : nullptr); }
  bool SetUniform(const std::string& n, int l, _QVtexture* v) override { return Record(n, l, "texture", 1, static_cast<const void*>(v)); }
  // The unnamed third argument is left out of the line, so a test cannot check it here.
  bool SetUniform(const std::string& n, int l, int, size_t c, const int* v) override { return Record(n, l, "int components", c, c ? v[0] : 0); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector4i* v) override { return Record(n, l, "ivec4[int]", c, c ? v[0] : Orvex::Vector4i()); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector3i* v) override { return Record(n, l, "ivec3[int]", c, c ? v[0] : Orvex::Vector3i()); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector2i* v) override { return Record(n, l, "ivec2[int]", c, c ? v[0] : Orvex::Vector2i()); }
  // Unlike the other arrays, this one records its whole content: 4, 5, 6 gives "int[size_t] 3
  // 4,5,6". With a count of 0 the line ends in the space after the count.
  bool SetUniform(const std::string& n, int l, size_t c, const int* v) override { return Record(n, l, "int[size_t]", c, Join(v, c)); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector4i& v) override { return Record(n, l, "ivec4", 1, v); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector3i& v) override { return Record(n, l, "ivec3", 1, v); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector2i& v) override { return Record(n, l, "ivec2", 1, v); }
  bool SetUniform(const std::string& n, int l, int v) override { return Record(n, l, "int", 1, v); }
  // For matrices the line carries m[1] of the first matrix, not m[0], so expected lines must use
  // that element.
  bool SetUniform(const std::string& n, int l, size_t c, const Orvex::Matrix44f* v) override { return Record(n, l, "mat4[size_t]", c, c ? v[0].m[1] : 0); }
  bool SetUniform(const std::string& n, int l, size_t c, const Orvex::Matrix33f* v) override { return Record(n, l, "mat3[size_t]", c, c ? v[0].m[1] : 0); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector4f* v) override { return Record(n, l, "vec4[int]", c, c ? v[0] : Orvex::Vector4f()); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector3f* v) override { return Record(n, l, "vec3[int]", c, c ? v[0] : Orvex::Vector3f()); }
  bool SetUniform(const std::string& n, int l, int c, const Orvex::Vector2f* v) override { return Record(n, l, "vec2[int]", c, c ? v[0] : Orvex::Vector2f()); }
  bool SetUniform(const std::string& n, int l, int c, const float* v) override { return Record(n, l, "float[int]", c, c ? v[0] : 0); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector4f& v) override { return Record(n, l, "vec4", 1, v); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector3f& v) override { return Record(n, l, "vec3", 1, v); }
  bool SetUniform(const std::string& n, int l, const Orvex::Vector2f& v) override { return Record(n, l, "vec2", 1, v); }
  // The shape text is what tells overloads apart: 5.0f prints as 5, so this line differs from the
  // int one only by the word "float".
  bool SetUniform(const std::string& n, int l, float v) override { return Record(n, l, "float", 1, v); }
  // Records the buffer's address and does not look into the buffer.
  bool SetUniformBlock(const std::string& n, int l, const Orvex::IQVBuffer* b) override { return Record(n, l, "block", 1, static_cast<const void*>(b)); }
  void SetTrace(bool) override {}

 private:
  static std::string Join(const int* v, size_t c) {
    std::string text;
    for (size_t i = 0; i < c; ++i) text += (i ? "," : "") + std::to_string(v[i]);
    return text;
  }
  // The count is a template parameter because the overloads pass either size_t or int. The value
  // needs a stream operator, and floats print with the stream's default six significant digits, so
  // close values can give the same line.
  template <class C, class V>
  bool Record(const std::string& name, int location, const char* shape, C count, const V& first) {
    std::ostringstream line;
    line << name << "@" << location << " " << shape << " " << count << " " << first;
    calls.push_back(line.str());
    return answer;
  }
};
