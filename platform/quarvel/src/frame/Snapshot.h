// What one frame needs from the object model, taken under the context lock
// when the frame starts. The frame then runs without the lock: later changes
// to the context show in the next frame. Buffer stores are shared with their
// buffers (a write while a frame holds one goes to a copy); the
// attachments' memory is referenced (the host's client memory is read and
// written live, a texture's own storage is kept alive by the snapshot).
#pragma once

#include "frame/BufferStore.h"
#include "frame/TextureImage.h"
#include "quarvel/quarvel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace quarvel {
namespace compiler {
struct LinkedProgram;
}
struct Context;

inline constexpr int kAttachmentPoints = 17;

struct AttachmentSnapshot {
  float* pixels = nullptr;  // RGBA floats, rows one after the other; null for an empty point
  int width = 0;
  int height = 0;
  QVenum blendMode = QV_BLEND_REPLACE;
  bool filter = false;
  std::shared_ptr<void> keepAlive;  // the texture's own storage, when it is not client memory
};

using BlockBytes = std::shared_ptr<const BufferStore>;

// One vertex attribute binding of a primitive as frames read it.
struct VertexAttribSnapshot {
  int location = 0;
  bool constant = false;
  float value[3] = {0, 0, 0};
  // The buffer's contents for its version (null when the buffer is gone).
  std::shared_ptr<const BufferStore> data;
  uint64_t dataVersion = 0;
  int size = 0;
  QVenum type = 0;
  bool normalized = false;
  int64_t stride = 0;
  int64_t offset = 0;
  bool indexed = false;  // has an index stream of its own
  std::shared_ptr<const BufferStore> indices;
  uint64_t indicesVersion = 0;
  QVenum indexType = 0;
  int64_t indexStride = 0;
  int64_t indexOffset = 0;
};

struct PrimitiveSnapshot {
  uint32_t id = 0;  // the API handle; 0 for the null primitive
  uint64_t version = 0;  // the object model's version of the primitive's program state
  std::string name;
  bool visible = true;
  bool occluder = false;
  QVenum frontFace = QV_CCW;
  QVint animationHint = 0;
  std::array<float, 12> transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  uint32_t programId = 0;  // 0: no linked program
  std::string programName;
  std::shared_ptr<const compiler::LinkedProgram> program;
  // The values set on the primitive for its program, by location, as stored
  // (primitives and samplers as API handles): shared with the primitive
  // while they stay the same; null when none are set.
  std::shared_ptr<const std::map<int, std::vector<uint8_t>>> uniformValues;
  // The buffers bound to the program's uniform blocks, by block name (null
  // when none is bound): one shared copy per version of the contents.
  std::vector<std::pair<std::string, BlockBytes>> blocks;
  // Frame-local index (position in Snapshot::primitives; 0 is the null primitive).
  uint32_t local = 0;
  // The drawn geometry: attribute bindings, the corners drawn as triangles,
  // and the program's attribute locations by name.
  std::vector<VertexAttribSnapshot> vertexAttribs;
  int64_t drawCount = 0;
  std::shared_ptr<const std::map<std::string, int>> attribLocations;  // null: none
};

struct Snapshot {
  uint32_t contextId = 0;
  int64_t frameNumber = 0;  // frames started on the context before this one
  uint64_t objectsVersion = 0;  // the context's: handles resolve alike while it stays
  int threadLimit = 0;      // workers this context may use (0: all)
  QVint viewport[4] = {0, 0, 0, 0};
  QVint rayDepth = 0;
  bool rayCones = true;  // false when the context was made without differentials
  bool quickFirstCode = false;  // programs without native code start with quick code
  float filterRadius = 1.0f;
  QVint filterSize = 1;
  std::vector<float> filterTable;
  bool hasFramebuffer = false;
  std::array<AttachmentSnapshot, kAttachmentPoints> attachments;
  // The null primitive first (it holds the frame program), then the others grouped by program.
  std::vector<PrimitiveSnapshot> primitives;
  // The live textures with an image, as samplers read them (shared with work that outlives a step of the frame).
  std::shared_ptr<const TextureTable> textures = std::make_shared<TextureTable>();
  std::unordered_map<uint32_t, uint32_t> localIndices;  // handle to position in primitives

  // The frame-local index of a primitive handle; 0 (none) for 0 and dead handles.
  uint32_t LocalIndex(uint32_t handle) const;

  const PrimitiveSnapshot& FramePrimitive() const { return primitives.front(); }
  // Whether the frame has anything to run: a frame program and a non-empty viewport.
  bool HasWork() const;
};

// Takes the snapshot; the caller holds the context lock.
Snapshot TakeSnapshot(Context& ctx, int64_t frameNumber);

}  // namespace quarvel
