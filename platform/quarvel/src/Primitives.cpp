// Primitives: life cycle, binding, parameters, program and vertex data.
// Primitive 0 is the null primitive: it can be bound and holds the frame's
// program and uniforms, but it has no parameters and no geometry.
#include "ObjectTables.h"

#include <algorithm>

namespace quarvel {
namespace {

// The bound primitive when target is right and one other than 0 is bound.
Primitive* BoundGeometry(const Api& api, QVenum target) {
  if (target != QV_PRIMITIVE) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  // Primitive 0 always has an entry to return, so it must be refused here, before the lookup, to
  // keep parameters and geometry off it.
  if (api->boundPrimitive == 0) {
    api.Fail(QV_INVALID_OPERATION);
    return nullptr;
  }
  return api->BoundPrimitive();
}

// The vertex attribute slot of the bound primitive, or null (-1 is silently ignored).
VertexAttrib* AttribSlot(const Api& api, QVint location) {
  // Location -1 is what qvGetAttribLocation returns for a name it does not find, so a caller can
  // pass that result straight on without an error.
  if (location == -1) return nullptr;
  if (api->boundPrimitive == 0) {
    api.Fail(QV_INVALID_OPERATION);
    return nullptr;
  }
  if (location < 0 || location >= kMaxVertexAttribs) {
    api.Fail(QV_INVALID_VALUE);
    return nullptr;
  }
  // The map makes the slot at its first use, with the defaults of VertexAttrib. Slots of other
  // locations do not move when one is added, as std::map keeps its nodes in place.
  return &api->BoundPrimitive()->attribs[location];
}

// These are the types accepted for attribute values. Index buffers take a narrower set, checked in
// qvVertexAttribIndicesBuffer.
bool IsVertexType(QVenum type) {
  return type == QV_FLOAT || type == QV_INT || type == QV_UNSIGNED_INT || type == QV_SHORT ||
         type == QV_UNSIGNED_SHORT || type == QV_UNSIGNED_BYTE;
}

}  // namespace

// Returns the cached copy while both version and program match what it was made from. On a
// mismatch it builds a new map and leaves the old one untouched, so a frame that still holds the
// old pointer goes on reading the values it started with. Code that changes a uniform value must
// therefore raise version, or later frames get the old copy.
std::shared_ptr<const std::map<int, std::vector<unsigned char>>> Primitive::FrameUniforms() {
  // Every change of the program's values changes the version, and so does a
  // change of the program.
  if (!frameUniforms_ || frameUniformsVersion_ != version || frameUniformsProgram_ != program) {
    // A program without any values set on this primitive gives an empty map, not a null pointer,
    // so the result can be read without a null check.
    auto values = uniforms.find(program);
    frameUniforms_ = values != uniforms.end()
                         ? std::make_shared<const std::map<int, std::vector<unsigned char>>>(values->second)
                         : std::make_shared<const std::map<int, std::vector<unsigned char>>>();
    frameUniformsVersion_ = version;
    frameUniformsProgram_ = program;
  }
  return frameUniforms_;
}

}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvGenPrimitives(QVsizei n, QVprimitive* primitives) {
  Api api;
  if (api) GenObjects(api, n, primitives, api->primitives);
}

void qvDeletePrimitives(QVsizei n, const QVprimitive* primitives) {
  Api api;
  if (!api) return;
  // The null primitive 0 is skipped: it lives as long as the context.
  DeleteObjects(api, n, primitives, api->primitives, [&](uint32_t id) {
    // Falling back to the null primitive keeps boundPrimitive naming an entry that exists, which
    // the functions that use BoundPrimitive() without a null check rely on.
    if (api->boundPrimitive == id) api->boundPrimitive = 0;
  });
}

void qvBindPrimitive(QVenum target, QVprimitive primitive) {
  Api api;
  if (!api) return;
  if (target != QV_PRIMITIVE) return api.Fail(QV_INVALID_ENUM);
  // There is no exception for 0 as in qvBindFramebuffer: the null primitive has its own entry in
  // the table and passes this test like the others.
  if (!api->primitives.count(primitive)) return api.Fail(QV_INVALID_OPERATION);
  api->boundPrimitive = primitive;
}

void qvGetPrimitive(QVenum pname, QVprimitive* primitive) {
  Api api;
  if (!api) return;
  if (pname != QV_PRIMITIVE_BINDING) return api.Fail(QV_INVALID_ENUM);
  if (primitive == nullptr) return api.Fail(QV_INVALID_VALUE);
  *primitive = api->boundPrimitive;
}

void qvPrimitiveParameter1i(QVenum target, QVenum pname, QVint value) {
  Api api;
  if (!api) return;
  Primitive* primitive = BoundGeometry(api, target);
  if (primitive == nullptr) return;
  switch (pname) {
    case QV_PRIMITIVE_VISIBLE:
    case QV_PRIMITIVE_OCCLUDER:
      if (value != 0 && value != 1) return api.Fail(QV_INVALID_VALUE);
      (pname == QV_PRIMITIVE_VISIBLE ? primitive->visible : primitive->occluder) = value;
      return;
    case QV_PRIMITIVE_ANIMATION_HINT:
      if (value != QV_ANIMATION_STATIC && value != QV_ANIMATION_MOVING && value != QV_ANIMATION_DEFORMING)
        return api.Fail(QV_INVALID_VALUE);
      primitive->animationHint = value;
      return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

void qvPrimitiveParameterString(QVenum target, QVenum pname, const char* value) {
  Api api;
  if (!api) return;
  Primitive* primitive = BoundGeometry(api, target);
  if (primitive == nullptr) return;
  if (pname != QV_PRIMITIVE_NAME) return api.Fail(QV_INVALID_ENUM);
  if (value == nullptr) return api.Fail(QV_INVALID_VALUE);
  Guarded([&] { primitive->name = value; });
}

void qvPrimitiveParameterMatrixf(QVenum target, QVenum pname, const QVfloat* matrix) {
  Api api;
  if (!api) return;
  Primitive* primitive = BoundGeometry(api, target);
  if (primitive == nullptr) return;
  if (pname != QV_PRIMITIVE_TRANSFORM) return api.Fail(QV_INVALID_ENUM);
  if (matrix == nullptr) return api.Fail(QV_INVALID_VALUE);
  // Reads exactly 12 floats, laid out as in the default transform: three rows of four. The new
  // version then tells frames that what they prepared for this primitive is out of date.
  std::copy(matrix, matrix + 12, primitive->transform.begin());
  ++primitive->version;
}

void qvFrontFace(QVenum mode) {
  Api api;
  if (!api) return;
  if (mode != QV_CW && mode != QV_CCW) return api.Fail(QV_INVALID_ENUM);
  // The target is fixed, so the only error left for BoundGeometry to record is that the null
  // primitive is bound. The mode is checked first, so a wrong mode gives QV_INVALID_ENUM even
  // then.
  Primitive* primitive = BoundGeometry(api, QV_PRIMITIVE);
  if (primitive != nullptr) primitive->frontFace = mode;
}

void qvUseProgram(_QVprogram* handle) {
  Api api;
  if (!api) return;
  const uint32_t id = FromHandle(handle);
  if (id != 0) {
    // A program must have linked successfully before it can be used; id 0 skips this check and
    // takes the program off the primitive.
    const Program* program = api->FindProgram(id);
    if (program == nullptr || !program->linked) return api.Fail(QV_INVALID_OPERATION);
  }
  // This takes the bound primitive directly and not through BoundGeometry, because the null
  // primitive may have a program too: it holds the frame's.
  Primitive* primitive = api->BoundPrimitive();
  // Setting the same program again must not raise the version, or the copy kept by FrameUniforms
  // would be rebuilt for nothing. Uniform values are stored per program, so going from program A
  // to B and back to A finds A's values still there.
  if (primitive->program == id) return;
  primitive->program = id;
  ++primitive->version;
  ++api->objectsVersion;
}

void qvVertexAttribBuffer(QVint location, QVint size, QVenum type, QVboolean normalized, QVsizei stride,
                          QVintptr offset) {
  Api api;
  if (!api) return;
  VertexAttrib* slot = AttribSlot(api, location);
  if (slot == nullptr) return;
  if (!IsVertexType(type)) return api.Fail(QV_INVALID_ENUM);
  if (size < 1 || size > 4 || stride < 0 || offset < 0) return api.Fail(QV_INVALID_VALUE);
  if (api->boundArrayBuffer == 0) return api.Fail(QV_INVALID_OPERATION);
  // The slot stores the id of the buffer bound now, so a later change of the array buffer binding
  // does not affect it. The index fields are left alone, which lets the index buffer be set before
  // or after this call.
  slot->isConstant = false;
  slot->buffer = api->boundArrayBuffer;
  slot->size = size;
  slot->type = type;
  slot->normalized = normalized != 0;
  slot->stride = stride;
  slot->offset = offset;
}

void qvVertexAttribIndicesBuffer(QVint location, QVenum type, QVsizei stride, QVintptr offset) {
  Api api;
  if (!api) return;
  VertexAttrib* slot = AttribSlot(api, location);
  if (slot == nullptr) return;
  if (type != QV_UNSIGNED_INT && type != QV_UNSIGNED_SHORT) return api.Fail(QV_INVALID_ENUM);
  if (stride < 0 || offset < 0) return api.Fail(QV_INVALID_VALUE);
  if (api->boundElementBuffer == 0) return api.Fail(QV_INVALID_OPERATION);
  // As with the values, the binding is read once, here. Only the index fields change, so the slot
  // keeps its value buffer and layout.
  slot->indexBuffer = api->boundElementBuffer;
  slot->indexType = type;
  slot->indexStride = stride;
  slot->indexOffset = offset;
}

void qvVertexAttrib3f(QVint location, QVfloat x, QVfloat y, QVfloat z) {
  Api api;
  if (!api) return;
  VertexAttrib* slot = AttribSlot(api, location);
  if (slot == nullptr) return;
  *slot = VertexAttrib();
  // The slot was just reset to its defaults, which drops value and index buffers set earlier; a
  // return to buffers needs both set again.
  slot->isConstant = true;
  slot->constant[0] = x;
  slot->constant[1] = y;
  slot->constant[2] = z;
}

void qvDrawVertexAttribIndices(QVenum mode, QVsizei count) {
  Api api;
  if (!api) return;
  if (mode != QV_TRIANGLES) return api.Fail(QV_INVALID_ENUM);
  if (count < 0) return api.Fail(QV_INVALID_VALUE);
  Primitive* primitive = BoundGeometry(api, QV_PRIMITIVE);
  if (primitive == nullptr) return;
  // Nothing is drawn here: the mode and count are kept on the primitive for later frames. A count
  // of 0 is accepted, and a second call replaces the first.
  primitive->drawMode = mode;
  primitive->drawCount = count;
}

}  // extern "C"
