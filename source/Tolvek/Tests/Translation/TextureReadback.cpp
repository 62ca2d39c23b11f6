/*
 * Lets tests look at texture contents and bindings: one function copies a texture's description
 * and float texels out of the session's context, the other finds the texture set on a shader
 * input.
 */
#include "TextureReadback.h"

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Shell/TolvekPalvio.h"

// True means that the description was read, not that there are texels: for other formats,
// non-float data or absent pixels, out.texels stays empty. A 2 by 3 QV_RGBA float texture gives 2
// * 3 * 4 = 24 values.
bool ReadTexture(CTolvekPalvio& session, Orvex::IQVTexImage2D& texture, TextureReadback& out) {
  auto* context = dynamic_cast<Orvex::QuarvelContextImp*>(session.GetQuarvelContext());
  if (context == nullptr || !QuarvelTestGetTextureInfo(context->GetApiContext(), texture.GetQVTexture(), &out.info))
    return false;
  out.texels.clear();
  const size_t channels = out.info.format == QV_LUMINANCE ? 1 : out.info.format == QV_RGBA ? 4 : 0;
  if (out.info.type == QV_FLOAT && channels != 0 && out.info.pixels != nullptr) {
    const auto* first = static_cast<const float*>(out.info.pixels);
    out.texels.assign(first, first + static_cast<size_t>(out.info.width) * static_cast<size_t>(out.info.height) * channels);
  }
  return true;
}

_QVtexture* BoundTexture(Orvex::Effects::IShader* shader, const std::string& input) {
  Orvex::Effects::IParameter* parameter = shader != nullptr ? shader->GetParameter(input) : nullptr;
  Orvex::Effects::QVtexture texture = nullptr;
  if (parameter == nullptr || !parameter->Get(texture)) return nullptr;
  return texture;
}
