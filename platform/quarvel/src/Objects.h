// The objects a context owns. Every object lives in a table of its context,
// keyed by the id that its handle carries.
#pragma once

#include "Declarations.h"
#include "frame/BufferStore.h"
#include "quarvel/quarvel.h"
#include "quarvel/quarvel_test.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {
struct MipChain;
namespace compiler {
struct Unit;
struct LinkedProgram;
enum class ShaderKind;
}

inline constexpr int kMaxColorAttachments = 17;
inline constexpr int kMaxVertexAttribs = 32;

// A shader's text as qvShaderSource was given it: the strings joined, and
// where each ends. Never changed once made, so compiles and links share it.
struct ShaderText {
  std::string joined;
  std::vector<size_t> ends;  // one a string, ascending

  std::vector<std::string> Strings() const;
};

struct Shader {
  QVenum type = 0;
  std::shared_ptr<const ShaderText> text;  // null before the first qvShaderSource
  // The text the latest finished compile read: the unit's, which links read
  // (the text may have been set again since).
  std::shared_ptr<const ShaderText> compiledText;
  std::string name;
  std::string log;
  bool compiled = false;
  uint64_t compiles = 0;  // compiles started: only the latest one's result is kept
  bool deletePending = false;  // deleted while attached: freed at the last detach
  int attachCount = 0;
  DeclarationSet declarations;
  std::shared_ptr<const compiler::Unit> unit;  // the checked unit of the last successful compile
};

// One linked interface entry with the location it was given.
struct LinkedUniform {
  Declaration declaration;
  ValueType type;
};

struct Program {
  std::vector<uint32_t> shaders;  // attached, in attach order
  std::string name;
  std::string log;
  bool linked = false;
  // Locations handed out so far; a name keeps its location over relinks.
  std::map<std::string, int> uniformLocations;
  std::map<std::string, int> blockIndices;
  std::map<std::string, int> attribLocations;
  // The attribute locations as the last successful link left them, shared
  // with every frame's snapshot instead of copied into each.
  std::shared_ptr<const std::map<std::string, int>> linkedAttribLocations;
  // What the last successful link declared, by location.
  std::map<int, LinkedUniform> uniforms;
  std::map<int, BlockDeclaration> blocks;
  std::map<int, Declaration> attributes;
  // The last successful link; it holds its checked units, so it outlives the shaders.
  std::shared_ptr<const compiler::LinkedProgram> code;
};

// The compiler's kind of a shader type (QV_RAY_SHADER for unknown types).
compiler::ShaderKind ShaderKindOf(QVenum type);

struct VertexAttrib {
  bool isConstant = false;
  float constant[3] = {0, 0, 0};
  uint32_t buffer = 0;
  QVint size = 0;
  QVenum type = 0;
  bool normalized = false;
  QVsizei stride = 0;
  QVintptr offset = 0;
  uint32_t indexBuffer = 0;
  QVenum indexType = 0;
  QVsizei indexStride = 0;
  QVintptr indexOffset = 0;
};

struct Primitive {
  std::string name;
  QVint visible = 1;
  QVint animationHint = QV_ANIMATION_STATIC;
  QVint occluder = 1;
  std::array<float, 12> transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  QVenum frontFace = QV_CCW;
  uint32_t program = 0;
  // Uniform values per program, then per location.
  std::map<uint32_t, std::map<int, std::vector<unsigned char>>> uniforms;
  // Buffers bound to uniform blocks per program, then per block index.
  std::map<uint32_t, std::map<int, uint32_t>> blockBuffers;
  std::map<int, VertexAttrib> attribs;
  QVenum drawMode = 0;
  QVsizei drawCount = 0;
  // Changes with what frames prepare for its program: the program, its
  // uniform values and block bindings, the transform.
  uint64_t version = 0;

  // Its program's uniform values as frames read them: one shared copy per
  // version, so that a frame does not copy every value of every primitive.
  std::shared_ptr<const std::map<int, std::vector<unsigned char>>> FrameUniforms();

 private:
  std::shared_ptr<const std::map<int, std::vector<unsigned char>>> frameUniforms_;
  uint64_t frameUniformsVersion_ = 0;
  uint32_t frameUniformsProgram_ = 0;
};

struct Buffer {
  QVenum usage = QV_STATIC_DRAW;
  bool mapped = false;
  QVenum access = 0;
  uint64_t version = 0;  // changes with the contents: a new store, a mapping that may write
  uint64_t stores = 0;   // stores made (QV_ARRAY_BUFFER_STORES)

  const BufferStore& Bytes() const { return *store_; }
  // A new store of the bytes (a zeroed one of size bytes without them, whose
  // pages are made only as they are written).
  void SetStore(size_t size, const unsigned char* bytes);
  // The store for writing: a copy of its own when a frame still holds it.
  unsigned char* WritableBytes();
  // The contents as frames read them, shared with the buffer: a frame's
  // copy of every store it reads cost the first frame a new page for every
  // page of its samples' tables. A write while a frame (or geometry built
  // from the store) holds it writes a copy (WritableBytes), so what a frame
  // holds never changes. A store mapped for writing is still being
  // written: a frame then gets a copy of its own.
  std::shared_ptr<const BufferStore> FrameCopy();

 private:
  std::shared_ptr<BufferStore> store_ = std::make_shared<BufferStore>();
};

struct Texture {
  QVsizei width = 0;
  QVsizei height = 0;
  QVenum format = 0;
  QVenum type = 0;
  bool clientStorage = false;
  void* clientPixels = nullptr;  // the caller's memory with client storage
  // A copy otherwise, shared so that a running frame keeps the storage it started with.
  std::shared_ptr<std::vector<unsigned char>> owned;
  QVint minFilter = QV_NEAREST_MIPMAP_LINEAR;
  QVint magFilter = QV_LINEAR;
  QVint wrapS = QV_REPEAT;
  QVint wrapT = QV_REPEAT;
  QVint mipmapLevels = 1;
  // Levels below 0 made by qvGenerateMipmap (null without a chain).
  std::shared_ptr<const MipChain> mips;

  unsigned char* Pixels() {
    if (clientStorage) return static_cast<unsigned char*>(clientPixels);
    return owned ? owned->data() : nullptr;
  }
};

struct Attachment {
  uint32_t texture = 0;
  QVint filter = 0;
  QVenum blendMode = QV_BLEND_REPLACE;
};

struct Framebuffer {
  std::array<Attachment, kMaxColorAttachments> attachments;
};

}  // namespace quarvel
