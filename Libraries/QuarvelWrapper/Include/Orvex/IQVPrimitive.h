#pragma once
// A wrapper of one API primitive: names it, binds it and sets its uniforms by
// location, one typed operation per value type. Each SetUniform binds the
// primitive (the previous binding is not restored), makes the API call and
// reports an API error by uniform name.

#include <cstddef>
#include <string>

#include <quarvel/quarvel.h>

namespace Orvex {

class IQuarvelContext;
class IQVBuffer;
struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Vector2i;
struct Vector3i;
struct Vector4i;
struct Matrix33f;
struct Matrix44f;

class IQVPrimitive {
 public:
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetName() = 0;
  virtual bool Bind() = 0;
  virtual QVprimitive GetHandle() = 0;
  virtual IQuarvelContext* GetQVContext() = 0;

  virtual bool SetUniform(const std::string& name, int location, size_t count, const QVprimitive* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, QVprimitive value) = 0;
  virtual bool SetUniform(const std::string& name, int location, size_t count, _QVtexture* const* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, _QVtexture* value) = 0;
  // components must be 1 to 4; anything else answers false without a call.
  virtual bool SetUniform(const std::string& name, int location, int components, size_t count,
                          const int* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector4i* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector3i* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector2i* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, size_t count, const int* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector4i& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector3i& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector2i& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, int value) = 0;
  // Matrices are passed row after row with the API's transpose flag set.
  virtual bool SetUniform(const std::string& name, int location, size_t count, const Matrix44f* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, size_t count, const Matrix33f* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector4f* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector3f* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const Vector2f* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, int count, const float* values) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector4f& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector3f& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, const Vector2f& value) = 0;
  virtual bool SetUniform(const std::string& name, int location, float value) = 0;
  virtual bool SetUniformBlock(const std::string& name, int blockIndex, const IQVBuffer* buffer) = 0;
  virtual void SetTrace(bool trace) = 0;
  virtual ~IQVPrimitive() {}
};

}  // namespace Orvex
