/*
 * Pairs one API texture with the width, height and format last recorded for it, which the getters
 * answer from members without asking the API. A new object has no texture, size 0 by 0 and format
 * kTF_None, so Init has to run before an image is set.
 */
#pragma once
// The one implementation of IQVTexImage2D.

#include <Orvex/IQVTexImage2D.h>

namespace Orvex {

class IQuarvelContext;

class QVTexImage2D : public IQVTexImage2D {
 public:
  explicit QVTexImage2D(IQuarvelContext* context) : m_context(context) {}
  QVTexImage2D(const QVTexImage2D&) = delete;
  QVTexImage2D& operator=(const QVTexImage2D&) = delete;
  ~QVTexImage2D() override;

  // Creates the API texture.
  bool Init();

  void Shutdown() override;
  bool GenerateMipMaps() override;
  // A format outside the table raises an assertion and is refused.
  bool SetImage(int width, int height, IQVTexImage::TextureFormat format, int wrap, int minFilter,
                int magFilter, void* data, bool clientStorage) override;
  // SetImage gives both directions one wrap mode, so a texture that wraps differently in S and T
  // needs this call after SetImage.
  void SetWrapMode(int wrapS, int wrapT) override;
  void SetMinFilter(int filter) override;
  void SetMagFilter(int filter) override;
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  TextureFormat GetTextureFormat() override { return m_format; }
  _QVtexture* GetQVTexture() override { return m_texture; }

 private:
  void SetParameters(QVenum first, int firstValue, QVenum second, int secondValue);

  IQuarvelContext* m_context;
  int m_width = 0;
  int m_height = 0;
  TextureFormat m_format = kTF_None;
  _QVtexture* m_texture = nullptr;
};

}  // namespace Orvex
