// 2-D textures: images (copied, or the caller's memory with client storage),
// parameters and mip-map chains.
#include "ObjectTables.h"
#include "frame/TextureImage.h"

#include <cstring>

namespace quarvel {
namespace {

// Each entry point opens an Api, gives up when it tests false, and checks its arguments before it
// touches any state. Binding stores an id in the context, and the image, parameter and mip-map
// calls then work on whichever texture that id finds, through BoundTexture. An image upload
// discards the mip chain, so mip-maps have to be generated again after it. Both image modes meet
// in the texture's Pixels(), from which the chain is built.
bool ValidParameter(QVenum pname, QVint value) {
  switch (pname) {
    case QV_TEXTURE_MAG_FILTER: return value == QV_NEAREST || value == QV_LINEAR;
    case QV_TEXTURE_MIN_FILTER:
      // The range test takes in everything between the two constants, so it holds only while the
      // mip-map filters are numbered consecutively.
      return value == QV_NEAREST || value == QV_LINEAR || (value >= QV_NEAREST_MIPMAP_NEAREST && value <= QV_LINEAR_MIPMAP_LINEAR);
    case QV_TEXTURE_WRAP_S:
    case QV_TEXTURE_WRAP_T: return value == QV_REPEAT || value == QV_CLAMP_TO_EDGE || value == QV_MIRRORED_REPEAT;
    default: return false;
  }
}

// The texture bound to the 2-D target, or null with the error recorded.
Texture* BoundTexture(const Api& api, QVenum target) {
  if (target != QV_TEXTURE_2D) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  Texture* texture = api->FindTexture(api->boundTexture);
  if (texture == nullptr) api.Fail(QV_INVALID_OPERATION);
  return texture;
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvGenTextures(QVsizei n, _QVtexture** textures) {
  Api api;
  if (api) GenObjects(api, n, textures, api->textures, &TestSettings::failNextTexture);
}

void qvDeleteTextures(QVsizei n, _QVtexture* const* textures) {
  Api api;
  if (!api) return;
  // The callback clears the binding and the attachments of every framebuffer, not just a bound
  // one, so that none of them goes on naming a deleted id.
  DeleteObjects(api, n, textures, api->textures, [&](uint32_t id) {
    if (api->boundTexture == id) api->boundTexture = 0;
    for (auto& [framebufferId, framebuffer] : api->framebuffers)
      for (Attachment& attachment : framebuffer.attachments)
        if (attachment.texture == id) attachment.texture = 0;
  });
}

void qvBindTexture(QVenum target, _QVtexture* texture) {
  Api api;
  if (!api) return;
  if (target != QV_TEXTURE_2D) return api.Fail(QV_INVALID_ENUM);
  const uint32_t id = FromHandle(texture);
  // Id 0 skips the lookup and unbinds; any other handle must name a live texture, or the old
  // binding stays.
  if (id != 0 && api->FindTexture(id) == nullptr) return api.Fail(QV_INVALID_OPERATION);
  api->boundTexture = id;
}

_QVtexture* qvGetTexture(QVenum pname) {
  Api api;
  if (!api) return nullptr;
  if (pname != QV_TEXTURE_BINDING_2D) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  return ToHandle<_QVtexture>(api->boundTexture);
}

void qvTexImage2D(QVenum target, QVint level, QVint internalFormat, QVsizei width, QVsizei height, QVint border,
                  QVenum format, QVenum type, const void* pixels) {
  Api api;
  if (!api) return;
  Texture* texture = BoundTexture(api, target);
  if (texture == nullptr) return;
  if (TexelChannels(format) == 0 || TexelComponentBytes(type) == 0) return api.Fail(QV_INVALID_ENUM);
  // No conversion between formats is done, so both must name the same one.
  if (static_cast<QVenum>(internalFormat) != format) return api.Fail(QV_INVALID_OPERATION);
  if (level != 0 || border != 0 || width < 0 || height < 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return api.Fail(QV_INVALID_VALUE);
  // The negative sizes are already refused, so the casts are sound. A 256 by 256 image with 4
  // channels of 1 byte gives 262144 bytes.
  const size_t bytes = static_cast<size_t>(width) * height * TexelChannels(format) * TexelComponentBytes(type);
  if (bytes > kMaxStoreBytes) return api.Fail(QV_INVALID_VALUE);
  // The mode is fixed at upload: changing the pixel-store setting later leaves existing textures
  // as they are. A null pointer gets a zero-filled copy even with client storage on.
  const bool keepCallerMemory = api->clientStorage && pixels != nullptr;
  Guarded([&] {
    std::shared_ptr<std::vector<unsigned char>> copy;
    if (!keepCallerMemory) {
      // Allocated before any field changes, so a throw here leaves the previous image whole.
      copy = std::make_shared<std::vector<unsigned char>>(bytes, 0);
      if (pixels != nullptr && bytes > 0) std::memcpy(copy->data(), pixels, bytes);
    }
    texture->owned = std::move(copy);
    texture->clientStorage = keepCallerMemory;
    // Only the pointer is kept, so the caller's memory must outlive its use by the texture.
    texture->clientPixels = keepCallerMemory ? const_cast<void*>(pixels) : nullptr;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->type = type;
    texture->mipmapLevels = 1;
    // The old chain was made from the replaced image and would no longer match it.
    texture->mips.reset();
  });
}

void qvPixelStorei(QVenum pname, QVint value) {
  Api api;
  if (!api) return;
  if (pname != QV_CLIENT_STORAGE) return api.Fail(QV_INVALID_ENUM);
  api->clientStorage = value != 0;
}

void qvTexParameteri(QVenum target, QVenum pname, QVint value) {
  Api api;
  if (!api) return;
  Texture* texture = BoundTexture(api, target);
  if (texture == nullptr) return;
  // Unknown names and bad values both stop here, which is why the switch below needs no default.
  if (!ValidParameter(pname, value)) return api.Fail(QV_INVALID_ENUM);
  switch (pname) {
    case QV_TEXTURE_MAG_FILTER: texture->magFilter = value; break;
    case QV_TEXTURE_MIN_FILTER: texture->minFilter = value; break;
    case QV_TEXTURE_WRAP_S: texture->wrapS = value; break;
    case QV_TEXTURE_WRAP_T: texture->wrapT = value; break;
  }
}

void qvGenerateMipmap(QVenum target) {
  Api api;
  if (!api) return;
  Texture* texture = BoundTexture(api, target);
  if (texture == nullptr) return;
  if (texture->width == 0 || texture->height == 0) return api.Fail(QV_INVALID_OPERATION);
  // The chain halves the larger side down to one texel; client memory is read now.
  Guarded([&] {
    texture->mips = BuildMipChain(texture->Pixels(), texture->width, texture->height, texture->format, texture->type);
    // The base image is not among the chain's levels, hence the 1: an 8 by 4 image adds 4x2, 2x1
    // and 1x1, which makes 4.
    texture->mipmapLevels = 1 + static_cast<QVint>(texture->mips->levels.size());
  });
}

}  // extern "C"
