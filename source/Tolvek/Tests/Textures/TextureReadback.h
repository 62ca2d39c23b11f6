#pragma once
// Reading back what the translators hand to the ray-tracing API: the texels
// and form of a 2-D texture as the stand-in stores them, and the texture
// bound to a sampler input of a shader.

#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

class CTolvekPalvio;
namespace Orvex {
class IQVTexImage2D;
namespace Effects {
class IShader;
}
}  // namespace Orvex

struct TextureReadback {
  QuarvelTestTextureInfo info{};
  // Every channel of every texel, rows as stored: the float textures'
  // values, and the byte textures' bytes as floats over 255.
  std::vector<float> texels;
  int Channels() const;
  // Channel c of texel (x, y).
  float At(int x, int y, int c) const;
};

// False when the context does not know the texture.
bool ReadTexture(CTolvekPalvio& session, Orvex::IQVTexImage2D& texture, TextureReadback& out);
bool ReadTexture(CTolvekPalvio& session, _QVtexture* texture, TextureReadback& out);

// The API texture bound to the shader's sampler input; null when none is
// or the input is no sampler.
_QVtexture* BoundTexture(Orvex::Effects::IShader* shader, const std::string& input);
