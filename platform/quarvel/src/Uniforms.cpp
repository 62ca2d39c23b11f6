// Uniform values, stored on the bound primitive per program and location.
// A location of -1 is ignored; an unknown location, a value of the wrong type
// family or more elements than the uniform declares is an error and changes nothing.
#include "Context.h"

#include <cstring>

namespace quarvel {
namespace {

// The typed entry points pack their arguments into one UniformCall, and SetUniform does the rest:
// it finds the uniform in the bound primitive's program, checks type, count and handles, then
// copies the elements as bytes into the primitive. All checks come before the first write, so a
// refused call leaves the values as they were. Values are filed under program and location, so a
// primitive that switches programs keeps a separate set for each. Every accepted change, block
// buffers included, raises the primitive's version.
enum class CallKind { Float, Int, Matrix, Texture, Primitive };

// A view of the caller's arguments that owns nothing. The values are copied before SetUniform
// returns, which is why the single-value entry points may pass the address of their own parameter.
struct UniformCall {
  CallKind kind;
  int components;  // per element: 1 to 4, 9 or 16 for matrices
  QVint location;
  QVsizei count;
  const void* values;
  bool transpose = false;
};

// A bool uniform takes float and int calls alike, while float and int uniforms take only their own
// kind. Component counts must match exactly: a 3-component call does not fit a vec4. For textures
// only the family counts, so the sampler types are not told apart here.
bool Accepts(const ValueType& type, const UniformCall& call) {
  using Family = ValueType::Family;
  switch (call.kind) {
    case CallKind::Float:
      return (type.family == Family::Float || type.family == Family::Bool) && type.components == call.components;
    case CallKind::Int:
      return (type.family == Family::Int || type.family == Family::Bool) && type.components == call.components;
    case CallKind::Matrix: return type.family == Family::Matrix && type.components == call.components;
    case CallKind::Texture: return type.family == Family::Texture;
    case CallKind::Primitive: return type.family == Family::Primitive;
  }
  return false;
}

// Checks that every handle the call carries names a live object.
bool HandlesAlive(Context& ctx, const UniformCall& call) {
  for (QVsizei i = 0; i < call.count; ++i) {
    if (call.kind == CallKind::Texture) {
      const uint32_t id = FromHandle(static_cast<_QVtexture* const*>(call.values)[i]);
      // A null texture handle is accepted and stored as id 0. Primitives below get no such
      // exception: each one must be found in the context.
      if (id != 0 && ctx.FindTexture(id) == nullptr) return false;
    } else if (call.kind == CallKind::Primitive) {
      if (!ctx.primitives.count(static_cast<const QVprimitive*>(call.values)[i])) return false;
    }
  }
  return true;
}

// Writes element i of the call into dest in the stored form.
void StoreElement(const UniformCall& call, const ValueType& type, QVsizei i, unsigned char* dest) {
  switch (call.kind) {
    case CallKind::Float:
    case CallKind::Int: {
      for (int c = 0; c < call.components; ++c) {
        // Elements lie packed in the input: for a 3-component call, component 1 of element 2 is
        // value 7.
        const size_t k = static_cast<size_t>(i) * call.components + c;
        int32_t asInt;
        float asFloat;
        if (call.kind == CallKind::Float) {
          asFloat = static_cast<const float*>(call.values)[k];
          // Compared with zero rather than truncated, so that 0.25 sets a bool to 1 and not to 0.
          asInt = asFloat != 0.0f ? 1 : 0;
        } else {
          asInt = static_cast<const int32_t*>(call.values)[k];
          asFloat = static_cast<float>(asInt);
        }
        if (type.family == ValueType::Family::Bool) asInt = asInt != 0 ? 1 : 0;
        // Each component takes 4 bytes in either form; bools are stored as the integers 0 or 1.
        if (type.family == ValueType::Family::Float)
          std::memcpy(dest + 4 * c, &asFloat, 4);
        else
          std::memcpy(dest + 4 * c, &asInt, 4);
      }
      return;
    }
    case CallKind::Matrix: {
      const int n = call.components == 9 ? 3 : 4;
      const float* m = static_cast<const float*>(call.values) + static_cast<size_t>(i) * call.components;
      float* out = reinterpret_cast<float*>(dest);
      // For a 3 by 3 matrix, row 0 and column 1 go to out[3], read from m[1] when transposed and
      // from m[3] otherwise.
      for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
          // Stored with columns one after the other; a transposed input holds rows.
          const float v = call.transpose ? m[row * n + col] : m[col * n + row];
          std::memcpy(out + col * n + row, &v, 4);
        }
      return;
    }
    case CallKind::Texture: {
      // Widened to 64 bits because a sampler's element is 8 bytes in the type table; a 4-byte copy
      // would leave the upper half as it was.
      const uint64_t id = FromHandle(static_cast<_QVtexture* const*>(call.values)[i]);
      std::memcpy(dest, &id, 8);
      return;
    }
    case CallKind::Primitive: {
      const uint32_t id = static_cast<const QVprimitive*>(call.values)[i];
      std::memcpy(dest, &id, 4);
      return;
    }
  }
}

void SetUniform(const UniformCall& call) {
  Api api;
  if (!api) return;
  // Ignored before the program is looked up, so -1 records no error even when no linked program is
  // in use.
  if (call.location == -1) return;
  Primitive* primitive = api->BoundPrimitive();
  Program* program = api->FindProgram(primitive->program);
  if (program == nullptr || !program->linked) return api.Fail(QV_INVALID_OPERATION);
  auto it = program->uniforms.find(call.location);
  if (it == program->uniforms.end()) return api.Fail(QV_INVALID_OPERATION);
  const LinkedUniform& uniform = it->second;
  if (!Accepts(uniform.type, call)) return api.Fail(QV_INVALID_OPERATION);
  // A null pointer is fine with a count of 0. Such a call still passes through the store below,
  // raising the version and creating the zeroed storage if there is none.
  if (call.count < 0 || (call.count > 0 && call.values == nullptr)) return api.Fail(QV_INVALID_VALUE);
  if (call.count > uniform.declaration.arraySize) return api.Fail(QV_INVALID_OPERATION);
  // Comes after the count and pointer checks because it reads the values, and before the store so
  // that one dead handle in an array leaves every element unchanged.
  if (!HandlesAlive(*api, call)) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] {
    // The version first: frames share a copy of the values per version, so
    // even a store that runs out of memory half-way must not keep it.
    ++primitive->version;
    std::vector<unsigned char>& stored = primitive->uniforms[primitive->program][call.location];
    const size_t elementBytes = static_cast<size_t>(uniform.type.elementBytes);
    // Sized for the whole declared array, with zeros on first use. Later calls find the size right
    // and keep what they don't overwrite: for a vec3 array of 4, the storage is 48 bytes and a
    // count of 2 rewrites only the first 24. Writing always starts at element 0 of the uniform.
    stored.resize(elementBytes * uniform.declaration.arraySize, 0);
    for (QVsizei i = 0; i < call.count; ++i) StoreElement(call, uniform.type, i, stored.data() + i * elementBytes);
  });
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvUniform1f(QVint location, QVfloat value) { SetUniform({CallKind::Float, 1, location, 1, &value}); }
void qvUniform1fv(QVint location, QVsizei count, const QVfloat* values) {
  SetUniform({CallKind::Float, 1, location, count, values});
}
void qvUniform2fv(QVint location, QVsizei count, const QVfloat* values) {
  SetUniform({CallKind::Float, 2, location, count, values});
}
void qvUniform3fv(QVint location, QVsizei count, const QVfloat* values) {
  SetUniform({CallKind::Float, 3, location, count, values});
}
void qvUniform4fv(QVint location, QVsizei count, const QVfloat* values) {
  SetUniform({CallKind::Float, 4, location, count, values});
}
// Any nonzero transpose value counts as true; the stored layout is the same either way.
void qvUniformMatrix3fv(QVint location, QVsizei count, QVboolean transpose, const QVfloat* values) {
  SetUniform({CallKind::Matrix, 9, location, count, values, transpose != 0});
}
void qvUniformMatrix4fv(QVint location, QVsizei count, QVboolean transpose, const QVfloat* values) {
  SetUniform({CallKind::Matrix, 16, location, count, values, transpose != 0});
}
void qvUniform1i(QVint location, QVint value) { SetUniform({CallKind::Int, 1, location, 1, &value}); }
void qvUniform1iv(QVint location, QVsizei count, const QVint* values) {
  SetUniform({CallKind::Int, 1, location, count, values});
}
void qvUniform2iv(QVint location, QVsizei count, const QVint* values) {
  SetUniform({CallKind::Int, 2, location, count, values});
}
void qvUniform3iv(QVint location, QVsizei count, const QVint* values) {
  SetUniform({CallKind::Int, 3, location, count, values});
}
void qvUniform4iv(QVint location, QVsizei count, const QVint* values) {
  SetUniform({CallKind::Int, 4, location, count, values});
}
void qvUniformt(QVint location, _QVtexture* texture) { SetUniform({CallKind::Texture, 1, location, 1, &texture}); }
void qvUniformtv(QVint location, QVsizei count, _QVtexture* const* textures) {
  SetUniform({CallKind::Texture, 1, location, count, textures});
}
void qvUniformp(QVint location, QVprimitive primitive) {
  SetUniform({CallKind::Primitive, 1, location, 1, &primitive});
}
void qvUniformpv(QVint location, QVsizei count, const QVprimitive* primitives) {
  SetUniform({CallKind::Primitive, 1, location, count, primitives});
}

void qvUniformBlockBuffer(QVint blockIndex, _QVbuffer* buffer) {
  Api api;
  if (!api) return;
  if (blockIndex == -1) return;
  Primitive* primitive = api->BoundPrimitive();
  Program* program = api->FindProgram(primitive->program);
  // Blocks are looked up by index in the program's own table, apart from the uniform locations.
  if (program == nullptr || !program->linked || !program->blocks.count(blockIndex))
    return api.Fail(QV_INVALID_OPERATION);
  const uint32_t id = FromHandle(buffer);
  if (id != 0 && api->FindBuffer(id) == nullptr) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] {
    // Kept per program like the uniform values. A null buffer removes the entry instead of storing
    // id 0, so the map holds only buffers that were live when set.
    auto& blocks = primitive->blockBuffers[primitive->program];
    if (id == 0)
      blocks.erase(blockIndex);
    else
      blocks[blockIndex] = id;
    ++primitive->version;
  });
}

}  // extern "C"
