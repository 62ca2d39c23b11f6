/*
 * Flattens a context's object model into one value that a frame reads by position instead of by
 * handle. TakeSnapshot copies the context's settings, then the attachments of the bound
 * framebuffer, the primitives with their geometry and uniform blocks, and last the texture table.
 * A primitive's place in the sorted list becomes its frame-local index, which LocalIndex gives
 * back for a handle. Small parameters are copied, while buffer contents, program code and texels
 * are held through pointers. An object that is gone or not usable raises no error here: its fields
 * keep their defaults or its entry is left out.
 */
#include "frame/Snapshot.h"

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace quarvel {
namespace {

void TakeAttachments(Context& ctx, Snapshot& snapshot) {
  auto it = ctx.framebuffers.find(ctx.boundFramebuffer);
  // Without a framebuffer, hasFramebuffer stays false and every attachment point keeps its null
  // pixels.
  if (it == ctx.framebuffers.end()) return;
  snapshot.hasFramebuffer = true;
  for (int i = 0; i < kAttachmentPoints; ++i) {
    const Attachment& attachment = it->second.attachments[static_cast<size_t>(i)];
    AttachmentSnapshot& out = snapshot.attachments[static_cast<size_t>(i)];
    // Set before the texture is checked, so a point without a usable texture still carries its
    // blend mode and filter beside null pixels.
    out.blendMode = attachment.blendMode;
    out.filter = attachment.filter != 0;
    Texture* texture = ctx.FindTexture(attachment.texture);
    // The texture may have been given another image since it was attached.
    if (texture == nullptr || texture->format != QV_RGBA || texture->type != QV_FLOAT || texture->width <= 0 ||
        texture->height <= 0 || texture->Pixels() == nullptr)
      continue;
    // The cast relies on the format and type checks above: four floats for each texel.
    out.pixels = reinterpret_cast<float*>(texture->Pixels());
    out.width = texture->width;
    out.height = texture->height;
    // Client memory gets no keepAlive, so nothing in the snapshot prolongs its life.
    if (!texture->clientStorage) out.keepAlive = texture->owned;
  }
}

// The caller must have set out.programId, because a primitive keeps its block buffers per program
// and then per block index. Every declared block gets an entry, with null bytes when no buffer is
// bound or the bound one is gone.
void TakeBlocks(Context& ctx, const Primitive& primitive, const Program& program, PrimitiveSnapshot& out) {
  const auto bound = primitive.blockBuffers.find(out.programId);
  out.blocks.reserve(program.blocks.size());
  for (const auto& [index, declaration] : program.blocks) {
    BlockBytes bytes;
    if (bound != primitive.blockBuffers.end()) {
      auto buffer = bound->second.find(index);
      if (buffer != bound->second.end())
        if (Buffer* store = ctx.FindBuffer(buffer->second)) bytes = store->FrameCopy();
    }
    out.blocks.emplace_back(declaration.name, std::move(bytes));
  }
}

// The drawn geometry: each attribute's binding with the buffer contents a
// frame reads (one shared copy per buffer version, so built geometry is kept
// while they stay the same).
void TakeGeometry(Context& ctx, const Primitive& primitive, PrimitiveSnapshot& out) {
  // Any mode other than triangles counts as zero corners.
  out.drawCount = primitive.drawMode == QV_TRIANGLES ? primitive.drawCount : 0;
  for (const auto& [location, attrib] : primitive.attribs) {
    VertexAttribSnapshot& a = out.vertexAttribs.emplace_back();
    a.location = location;
    a.constant = attrib.isConstant;
    std::copy(attrib.constant, attrib.constant + 3, a.value);
    // A constant attribute has no stream, so the buffer and layout fields keep their defaults.
    if (attrib.isConstant) continue;
    if (Buffer* data = ctx.FindBuffer(attrib.buffer)) {
      a.data = data->FrameCopy();
      a.dataVersion = data->version;
    }
    a.size = attrib.size;
    a.type = attrib.type;
    a.normalized = attrib.normalized;
    a.stride = attrib.stride;
    a.offset = attrib.offset;
    // Taken from the handle and not from the lookup below: a binding whose index buffer is gone
    // stays indexed with null indices, which differs from one that never had an index stream.
    a.indexed = attrib.indexBuffer != 0;
    if (Buffer* indices = ctx.FindBuffer(attrib.indexBuffer)) {
      a.indices = indices->FrameCopy();
      a.indicesVersion = indices->version;
    }
    a.indexType = attrib.indexType;
    a.indexStride = attrib.indexStride;
    a.indexOffset = attrib.indexOffset;
  }
}

// Every live texture with an image; the texture's own storage is held, client memory is read live.
std::shared_ptr<const TextureTable> TakeTextures(Context& ctx) {
  auto table = std::make_shared<TextureTable>();
  for (auto& [id, texture] : ctx.textures) {
    const int channels = TexelChannels(texture.format);
    // A texture skipped here has no entry in byId, so looking up its handle finds no image.
    if (texture.width <= 0 || texture.height <= 0 || channels == 0 || texture.Pixels() == nullptr) continue;
    TextureImage& image = table->images.emplace_back();
    image.id = id;
    image.width = texture.width;
    image.height = texture.height;
    image.channels = channels;
    image.floats = texture.type == QV_FLOAT;
    image.minFilter = texture.minFilter;
    image.magFilter = texture.magFilter;
    image.wrapS = texture.wrapS;
    image.wrapT = texture.wrapT;
    image.pixels = texture.Pixels();
    if (!texture.clientStorage) image.keepAlive = texture.owned;
    image.mips = texture.mips;
    // The position of the image just added, so the first one kept gets 0 even if textures before
    // it were skipped.
    table->byId[id] = static_cast<uint32_t>(table->images.size() - 1);
  }
  return table;
}

}  // namespace

// The order of the tests matters: front() may only be called once the list is known not to be
// empty.
bool Snapshot::HasWork() const {
  return !primitives.empty() && primitives.front().program != nullptr && viewport[2] > 0 && viewport[3] > 0;
}

Snapshot TakeSnapshot(Context& ctx, int64_t frameNumber) {
  Snapshot snapshot;
  snapshot.contextId = ctx.id;
  snapshot.frameNumber = frameNumber;
  snapshot.threadLimit = ctx.threadLimit;
  std::copy(ctx.viewport, ctx.viewport + 4, snapshot.viewport);
  snapshot.rayDepth = ctx.rayDepth;
  snapshot.rayCones = ctx.Attribute(QV_CONTEXT_NO_DIFFERENTIALS) == 0;
  snapshot.quickFirstCode = ctx.quickFirstCode;
  snapshot.filterRadius = ctx.filterRadius;
  snapshot.filterSize = ctx.filterSize;
  snapshot.filterTable = ctx.filterTable;
  TakeAttachments(ctx, snapshot);

  // The null primitive first, then the others grouped by program.
  std::vector<std::pair<uint32_t, Primitive*>> order;
  for (auto& [id, primitive] : ctx.primitives) order.emplace_back(id, &primitive);
  // The first entry is left out of the sort, so the null primitive must come first in
  // ctx.primitives. Programs 0, 7, 3, 7 become 0, 3, 7, 7, and the two with program 7 keep their
  // order. The test for an empty list keeps the start of the range from passing its end.
  std::stable_sort(order.begin() + (order.empty() ? 0 : 1), order.end(),
                   [](const auto& a, const auto& b) { return a.second->program < b.second->program; });
  snapshot.objectsVersion = ctx.objectsVersion;
  snapshot.primitives.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    Primitive& primitive = *order[i].second;
    PrimitiveSnapshot& out = snapshot.primitives.emplace_back();
    out.id = order[i].first;
    out.local = static_cast<uint32_t>(i);
    out.version = primitive.version;
    if (out.id != 0) snapshot.localIndices[out.id] = out.local;
    out.name = primitive.name;
    out.visible = primitive.visible != 0;
    out.occluder = primitive.occluder != 0;
    out.frontFace = primitive.frontFace;
    out.animationHint = primitive.animationHint;
    out.transform = primitive.transform;
    if (out.id != 0) TakeGeometry(ctx, primitive, out);
    const Program* program = ctx.FindProgram(primitive.program);
    // The primitive stays in the list with programId 0 and a null program, so positions still
    // match the indices given out. For the null primitive this makes HasWork false.
    if (program == nullptr || !program->linked || !program->code) continue;
    out.attribLocations = program->linkedAttribLocations;
    // Must be set before TakeBlocks, which looks up the buffers by it.
    out.programId = primitive.program;
    out.programName = program->name;
    out.program = program->code;
    out.uniformValues = primitive.FrameUniforms();
    TakeBlocks(ctx, primitive, *program, out);
  }
  snapshot.textures = TakeTextures(ctx);
  return snapshot;
}

// 0 can stand for "none" because that position belongs to the null primitive, which is never
// entered in localIndices.
uint32_t Snapshot::LocalIndex(uint32_t handle) const {
  auto found = localIndices.find(handle);
  return found == localIndices.end() ? 0 : found->second;
}

}  // namespace quarvel
