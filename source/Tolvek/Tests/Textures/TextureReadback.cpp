/*
 * Copies a texture's stored form and texels into plain floats that a test can compare, and finds
 * the texture behind a shader input. The overload for the wrapper object only unwraps it and
 * passes it on.
 */
#include "TextureReadback.h"

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"

bool ReadTexture(CTolvekPalvio& session, Orvex::IQVTexImage2D& texture, TextureReadback& out) {
  return ReadTexture(session, texture.GetQVTexture(), out);
}

bool ReadTexture(CTolvekPalvio& session, _QVtexture* texture, TextureReadback& out) {
  auto* context = dynamic_cast<Orvex::QuarvelContextImp*>(session.GetQuarvelContext());
  // On this path the texels of an earlier read stay in out, as they are cleared only after the
  // lookup succeeds.
  if (context == nullptr || texture == nullptr || !QuarvelTestGetTextureInfo(context->GetApiContext(), texture, &out.info))
    return false;
  out.texels.clear();
  const size_t count = static_cast<size_t>(out.info.width) * static_cast<size_t>(out.info.height) * out.Channels();
  // A texture without pixels, or with a format Channels doesn't list, still counts as read: info
  // is filled and texels stay empty.
  if (out.info.pixels == nullptr || out.Channels() == 0) return true;
  if (out.info.type == QV_FLOAT) {
    const auto* first = static_cast<const float*>(out.info.pixels);
    out.texels.assign(first, first + count);
  } else if (out.info.type == QV_UNSIGNED_BYTE) {
    const auto* first = static_cast<const unsigned char*>(out.info.pixels);
    for (size_t i = 0; i < count; ++i) out.texels.push_back(first[i] / 255.0f);
  }
  return true;
}

int TextureReadback::Channels() const {
  switch (info.format) {
    case QV_LUMINANCE: return 1;
    case QV_RGB: return 3;
    case QV_RGBA: return 4;
    default: return 0;
  }
}

float TextureReadback::At(int x, int y, int c) const {
  // In an RGB texture 4 wide, channel 0 of texel (1, 2) is at (2 * 4 + 1) * 3 = 27. Only an index
  // past the whole vector throws; an x beyond the width lands in a later row.
  return texels.at((static_cast<size_t>(y) * static_cast<size_t>(info.width) + static_cast<size_t>(x)) * Channels() + c);
}

_QVtexture* BoundTexture(Orvex::Effects::IShader* shader, const std::string& input) {
  Orvex::Effects::IParameter* parameter = shader != nullptr ? shader->GetParameter(input) : nullptr;
  Orvex::Effects::QVtexture texture = nullptr;
  if (parameter == nullptr || !parameter->Get(texture)) return nullptr;
  return texture;
}
