#pragma once
// A 2-D API texture with its image, wrap mode, filters and mip maps. Created
// and deleted through the context only.

#include <quarvel/quarvel.h>

namespace Orvex {

class IQVTexImage {
 public:
  enum TextureFormat : int {
    kTF_None = 0,
    kTF_Luminance8 = 1,
    kTF_RGB8 = 2,
    kTF_RGBA8 = 3,
    kTF_RGBFloat = 4,
    kTF_RGBAFloat = 5,
    kTF_LuminanceFloat = 6,
    kTF_Count = 7,
  };

  virtual void Shutdown() = 0;
  virtual bool GenerateMipMaps() = 0;
  virtual ~IQVTexImage() {}
};

class IQVTexImage2D : public IQVTexImage {
 public:
  // With clientStorage set the texture keeps data as its storage; otherwise
  // the pixels are copied. The wrap mode applies in both directions.
  virtual bool SetImage(int width, int height, IQVTexImage::TextureFormat format, int wrap,
                        int minFilter, int magFilter, void* data, bool clientStorage) = 0;
  virtual void SetWrapMode(int wrapS, int wrapT) = 0;
  virtual void SetMinFilter(int filter) = 0;
  virtual void SetMagFilter(int filter) = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual TextureFormat GetTextureFormat() = 0;
  virtual _QVtexture* GetQVTexture() = 0;
};

}  // namespace Orvex
