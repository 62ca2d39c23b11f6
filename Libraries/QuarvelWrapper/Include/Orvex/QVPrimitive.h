#pragma once
// The one implementation of IQVPrimitive, and a scoped primitive binding.

#include <sstream>
#include <string>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>

namespace Orvex {

class QVPrimitive : public IQVPrimitive {
 public:
  // When true every primitive traces the values it sets (the int form only
  // when the primitive's own flag is set).
  static bool s_bTrace;

  QVPrimitive() = default;
  QVPrimitive(const QVPrimitive&) = delete;
  QVPrimitive& operator=(const QVPrimitive&) = delete;
  ~QVPrimitive() override;

  // Keeps the context and its console and creates the API primitive.
  bool Init(IQuarvelContext* context);
  // The same without an API primitive: the context's null primitive.
  bool InitNull(IQuarvelContext* context);
  void Shutdown();

  void SetName(const std::string& name) override;
  std::string GetName() override { return m_name; }
  bool Bind() override;
  QVprimitive GetHandle() override { return m_handle; }
  IQuarvelContext* GetQVContext() override { return m_context; }

  bool SetUniform(const std::string& name, int location, size_t count, const QVprimitive* values) override;
  bool SetUniform(const std::string& name, int location, QVprimitive value) override;
  bool SetUniform(const std::string& name, int location, size_t count, _QVtexture* const* values) override;
  bool SetUniform(const std::string& name, int location, _QVtexture* value) override;
  bool SetUniform(const std::string& name, int location, int components, size_t count,
                  const int* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector4i* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector3i* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector2i* values) override;
  bool SetUniform(const std::string& name, int location, size_t count, const int* values) override;
  bool SetUniform(const std::string& name, int location, const Vector4i& value) override;
  bool SetUniform(const std::string& name, int location, const Vector3i& value) override;
  bool SetUniform(const std::string& name, int location, const Vector2i& value) override;
  bool SetUniform(const std::string& name, int location, int value) override;
  bool SetUniform(const std::string& name, int location, size_t count, const Matrix44f* values) override;
  bool SetUniform(const std::string& name, int location, size_t count, const Matrix33f* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector4f* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector3f* values) override;
  bool SetUniform(const std::string& name, int location, int count, const Vector2f* values) override;
  bool SetUniform(const std::string& name, int location, int count, const float* values) override;
  bool SetUniform(const std::string& name, int location, const Vector4f& value) override;
  bool SetUniform(const std::string& name, int location, const Vector3f& value) override;
  bool SetUniform(const std::string& name, int location, const Vector2f& value) override;
  bool SetUniform(const std::string& name, int location, float value) override;
  bool SetUniformBlock(const std::string& name, int blockIndex, const IQVBuffer* buffer) override;
  void SetTrace(bool trace) override { m_trace = trace; }

 private:
  // Prints the trace line of count elements, each written by writeElement(i).
  template <class WriteElement>
  void Trace(bool tracing, const std::string& uniform, int location, long long count,
             WriteElement writeElement);
  // Binds, runs the API call and reports an error under the kind's text.
  template <class ApiCall>
  bool Upload(const char* kind, const std::string& uniform, ApiCall apiCall);

  IQuarvelContext* m_context = nullptr;
  IMgrConsole* m_console = nullptr;
  QVprimitive m_handle = 0;
  std::string m_name;
  bool m_trace = false;
};

// Binds a primitive for a scope and restores the binding found at construction.
class AutoBindQVPrimitive {
 public:
  explicit AutoBindQVPrimitive(IQVPrimitive* primitive);
  ~AutoBindQVPrimitive();
  AutoBindQVPrimitive(const AutoBindQVPrimitive&) = delete;
  AutoBindQVPrimitive& operator=(const AutoBindQVPrimitive&) = delete;

 private:
  QVprimitive m_saved = 0;
};

}  // namespace Orvex
