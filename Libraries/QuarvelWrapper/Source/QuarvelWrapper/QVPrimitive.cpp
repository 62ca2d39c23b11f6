/*
 * Wraps one API primitive handle and sets its uniforms from C++ values. A SetUniform overload
 * hands its values to Trace, which can log them, and then to Upload, which binds the primitive,
 * runs the overload's API call and turns an API error into a console message and a false result.
 * Vectors and matrices reach the API as plain int or float arrays. Init or InitNull must run
 * first, because they set the handle and the console. Uploads leave the primitive bound;
 * AutoBindQVPrimitive is there for code that needs the previous binding back.
 */
#include <Orvex/QVPrimitive.h>

#include <Orvex/IQVBuffer.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>


namespace Orvex {

// Turns tracing on for all primitives at once, where m_trace does so for one; in most overloads
// either flag is enough.
bool QVPrimitive::s_bTrace = false;

namespace {

// Ints and Floats below cast arrays of vectors to arrays of components. With padding, say a
// 16-byte Vector3i, the API would take the first component of element 1 from the padding of
// element 0.
static_assert(sizeof(Vector2i) == 2 * sizeof(int) && sizeof(Vector3i) == 3 * sizeof(int) &&
                  sizeof(Vector4i) == 4 * sizeof(int),
              "int vectors are passed as arrays of their components");
static_assert(sizeof(Vector2f) == 2 * sizeof(float) && sizeof(Vector3f) == 3 * sizeof(float) &&
                  sizeof(Vector4f) == 4 * sizeof(float),
              "float vectors are passed as arrays of their components");
static_assert(sizeof(Matrix33f) == 9 * sizeof(float) && sizeof(Matrix44f) == 16 * sizeof(float),
              "matrices are passed as arrays of their entries");

// Meant for the types asserted above: the cast relies on the components lying side by side from
// the start of the object.
template <class T>
const int* Ints(const T* values) {
  return reinterpret_cast<const int*>(values);
}
template <class T>
const float* Floats(const T* values) {
  return reinterpret_cast<const float*>(values);
}

// "(a,b,c)": n components in memory order.
template <class Component>
void WriteTuple(std::ostringstream& out, const Component* components, int n) {
  out << '(';
  for (int i = 0; i < n; ++i) {
    if (i > 0) out << ',';
    out << components[i];
  }
  out << ')';
}

// "((a,b,c), (d,e,f), (g,h,i), )": rows in storage order.
void WriteMatrix(std::ostringstream& out, const float* entries, int n) {
  out << '(';
  for (int row = 0; row < n; ++row) {
    // Row r starts at entry r * n, so row 2 of a 3 x 3 matrix begins at entry 6.
    WriteTuple(out, entries + row * n, n);
    out << ", ";
  }
  out << ')';
}

}  // namespace

QVPrimitive::~QVPrimitive() { Shutdown(); }

// InitNull goes first because it zeroes the handle, which the generating call then fills. Neither
// frees an earlier handle, so Shutdown must come before a second Init.
bool QVPrimitive::Init(IQuarvelContext* context) {
  InitNull(context);
  qvGenPrimitives(1, &m_handle);
  return true;
}

// Leaves the handle at 0 and takes a console only if there is a context. A null console is
// allowed: it silences traces and error messages, while failures still show in the results.
bool QVPrimitive::InitNull(IQuarvelContext* context) {
  m_context = context;
  m_console = context != nullptr ? context->GetConsole() : nullptr;
  m_handle = 0;
  return true;
}

// Can run twice: the handle is zeroed after the delete, so the destructor has nothing left to
// delete for a primitive already shut down. The name is kept.
void QVPrimitive::Shutdown() {
  if (m_handle != 0) qvDeletePrimitives(1, &m_handle);
  m_handle = 0;
  m_context = nullptr;
  m_console = nullptr;
}

// The name is stored even without a handle, since trace lines use it, but Init does not send a
// name stored that way. With a handle, the primitive is left bound.
void QVPrimitive::SetName(const std::string& name) {
  m_name = name;
  if (m_handle == 0) return;
  Bind();
  qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, m_name.c_str());
}

// The check reads whatever error is pending, so one left by an earlier API call also makes this
// return false.
bool QVPrimitive::Bind() {
  qvBindPrimitive(QV_PRIMITIVE, m_handle);
  if (qvGetError() == 0) return true;
  if (m_console != nullptr) m_console->Error("QVPrimitive::Bind prim %08x\n", m_handle);
  return false;
}

// Writes one line for a call: the primitive's name, the uniform, its location, the count and then
// each element through writeElement. A float 0.5 for uniform radius at location 3 of a primitive
// named lens gives "lens.radius (3) # 1 0.5 ".
template <class WriteElement>
void QVPrimitive::Trace(bool tracing, const std::string& uniform, int location, long long count,
                        WriteElement writeElement) {
  // Tested before the stream is built, so an untraced call formats nothing and does not read the
  // values here.
  if (!tracing || m_console == nullptr) return;
  std::ostringstream line;
  line << m_name << '.' << uniform << " (" << location << ") # " << count << ' ';
  for (long long i = 0; i < count; ++i) {
    writeElement(line, i);
    line << ' ';
  }
  // The text goes in as an argument, not as the format, so a percent sign in a name is printed as
  // it stands.
  m_console->Info("%s\n", line.str().c_str());
}

// The bind comes first because the uniform calls name no primitive and act on the bound one. The
// kind and the uniform's name serve the error message alone.
template <class ApiCall>
bool QVPrimitive::Upload(const char* kind, const std::string& uniform, ApiCall apiCall) {
  qvBindPrimitive(QV_PRIMITIVE, m_handle);
  apiCall();
  // One check covers both the bind and the call, and it also takes an error left pending earlier.
  if (qvGetError() == 0) return true;
  if (m_console != nullptr) m_console->Error("SetUniform %s '%s' prim %08x\n", kind, uniform.c_str(), m_handle);
  return false;
}

// Here and in the other size_t forms the count is narrowed to QVsizei for the API, so it must fit
// in that type.
bool QVPrimitive::SetUniform(const std::string& name, int location, size_t count, const QVprimitive* values) {
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) { out << static_cast<unsigned>(values[i]); });
  return Upload("prim[]", name, [&] { qvUniformpv(location, static_cast<QVsizei>(count), values); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, QVprimitive value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { out << static_cast<unsigned>(value); });
  return Upload("prim", name, [&] { qvUniformp(location, value); });
}

// Textures are pointers, so the trace shows their addresses, where primitive handles show as
// numbers.
bool QVPrimitive::SetUniform(const std::string& name, int location, size_t count, _QVtexture* const* values) {
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) { out << static_cast<const void*>(values[i]); });
  return Upload("texture[]", name, [&] { qvUniformtv(location, static_cast<QVsizei>(count), values); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, _QVtexture* value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { out << static_cast<const void*>(value); });
  return Upload("texture", name, [&] { qvUniformt(location, value); });
}

// Takes count elements of one to four ints packed end to end, so values must hold count *
// components ints. With three components, element 2 is ints 6 to 8.
bool QVPrimitive::SetUniform(const std::string& name, int location, int components, size_t count,
                             const int* values) {
  // Refused before anything is traced or bound. It also makes the default branch of the switch
  // below mean exactly four components.
  if (components < 1 || components > 4) return false;
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) {
          const int* element = values + i * components;
          // A single component is written bare and longer elements in braces: 7 against {7, 8}.
          if (components == 1) {
            out << element[0];
            return;
          }
          out << '{';
          for (int c = 0; c < components; ++c) out << (c > 0 ? ", " : "") << element[c];
          out << '}';
        });
  QVsizei n = static_cast<QVsizei>(count);
  return Upload("int[][]", name, [&] {
    switch (components) {
      case 1: qvUniform1iv(location, n, values); break;
      case 2: qvUniform2iv(location, n, values); break;
      case 3: qvUniform3iv(location, n, values); break;
      default: qvUniform4iv(location, n, values); break;
    }
  });
}

// The count is in vectors, not ints: two Vector4i go out as 8 ints with a count of 2, and the
// trace steps by whole vectors to match.
bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector4i* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Ints(values + i), 4); });
  return Upload("ivec4[]", name, [&] { qvUniform4iv(location, count, Ints(values)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector3i* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Ints(values + i), 3); });
  return Upload("ivec3[]", name, [&] { qvUniform3iv(location, count, Ints(values)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector2i* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Ints(values + i), 2); });
  return Upload("ivec2[]", name, [&] { qvUniform2iv(location, count, Ints(values)); });
}

// Each int is an element of its own here, in the trace as in the upload, so values must hold count
// ints.
bool QVPrimitive::SetUniform(const std::string& name, int location, size_t count, const int* values) {
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) { out << values[i]; });
  return Upload("int[]", name, [&] { qvUniform1iv(location, static_cast<QVsizei>(count), values); });
}

// The single-vector forms pass the argument's address as an array of one, and so share the API's
// array calls.
bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector4i& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Ints(&value), 4); });
  return Upload("vec4", name, [&] { qvUniform4iv(location, 1, Ints(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector3i& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Ints(&value), 3); });
  return Upload("vec3", name, [&] { qvUniform3iv(location, 1, Ints(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector2i& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Ints(&value), 2); });
  return Upload("vec2", name, [&] { qvUniform2iv(location, 1, Ints(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int value) {
  // Only the primitive's own flag traces this form.
  Trace(m_trace, name, location, 1, [&](std::ostringstream& out, long long) { out << value; });
  return Upload("int", name, [&] { qvUniform1i(location, value); });
}

// The trace prints the entries in storage order, the order in which the API receives them; two
// matrices are 32 floats.
bool QVPrimitive::SetUniform(const std::string& name, int location, size_t count, const Matrix44f* values) {
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) { WriteMatrix(out, Floats(values + i), 4); });
  return Upload("mat4[]", name,
                [&] { qvUniformMatrix4fv(location, static_cast<QVsizei>(count), 1, Floats(values)); });
}

// The 3 given to WriteMatrix must match the matrix type, as it sets both the row length and the
// number of rows; a matrix here is 9 floats.
bool QVPrimitive::SetUniform(const std::string& name, int location, size_t count, const Matrix33f* values) {
  Trace(s_bTrace || m_trace, name, location, static_cast<long long>(count),
        [&](std::ostringstream& out, long long i) { WriteMatrix(out, Floats(values + i), 3); });
  return Upload("mat3[]", name,
                [&] { qvUniformMatrix3fv(location, static_cast<QVsizei>(count), 1, Floats(values)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector4f* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Floats(values + i), 4); });
  return Upload("vec4[]", name, [&] { qvUniform4fv(location, count, Floats(values)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector3f* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Floats(values + i), 3); });
  return Upload("vec3[]", name, [&] { qvUniform3fv(location, count, Floats(values)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const Vector2f* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { WriteTuple(out, Floats(values + i), 2); });
  return Upload("vec2[]", name, [&] { qvUniform2fv(location, count, Floats(values)); });
}

// A count of 0 traces a line with no elements and still makes the API call, so the result is
// whatever the API makes of it.
bool QVPrimitive::SetUniform(const std::string& name, int location, int count, const float* values) {
  Trace(s_bTrace || m_trace, name, location, count,
        [&](std::ostringstream& out, long long i) { out << values[i]; });
  return Upload("float[]", name, [&] { qvUniform1fv(location, count, values); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector4f& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Floats(&value), 4); });
  return Upload("vec4", name, [&] { qvUniform4fv(location, 1, Floats(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector3f& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Floats(&value), 3); });
  return Upload("vec3", name, [&] { qvUniform3fv(location, 1, Floats(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, const Vector2f& value) {
  Trace(s_bTrace || m_trace, name, location, 1,
        [&](std::ostringstream& out, long long) { WriteTuple(out, Floats(&value), 2); });
  return Upload("vec2", name, [&] { qvUniform2fv(location, 1, Floats(&value)); });
}

bool QVPrimitive::SetUniform(const std::string& name, int location, float value) {
  Trace(s_bTrace || m_trace, name, location, 1, [&](std::ostringstream& out, long long) { out << value; });
  return Upload("float", name, [&] { qvUniform1f(location, value); });
}

// The buffer must not be null, as its handle is read without a test. Binding first and checking
// the error last follow Upload, but nothing is traced and the message names the block without the
// primitive.
bool QVPrimitive::SetUniformBlock(const std::string& name, int blockIndex, const IQVBuffer* buffer) {
  qvBindPrimitive(QV_PRIMITIVE, m_handle);
  qvUniformBlockBuffer(blockIndex, buffer->GetQVBuffer());
  if (qvGetError() == 0) return true;
  if (m_console != nullptr) m_console->Error("SetUniformBlock %s\n", name.c_str());
  return false;
}

// The previous binding is read before Bind replaces it. Bind's result is dropped, so the
// destructor restores the old binding even after a failed bind. The primitive must not be null.
AutoBindQVPrimitive::AutoBindQVPrimitive(IQVPrimitive* primitive) {
  qvGetPrimitive(QV_PRIMITIVE_BINDING, &m_saved);
  primitive->Bind();
}

// Nested scopes unwind in reverse order, each giving back the binding it found.
AutoBindQVPrimitive::~AutoBindQVPrimitive() { qvBindPrimitive(QV_PRIMITIVE, m_saved); }

}  // namespace Orvex
