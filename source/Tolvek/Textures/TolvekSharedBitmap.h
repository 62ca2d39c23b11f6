#pragma once
// One reference on a bitmap texture that the content manager shares between
// translators. Whatever a holder asks the manager for, it keeps exactly one
// reference: a new texture replaces the old one (which goes back first), the
// same texture handed out again gives the extra reference back at once, and
// a failed request leaves the held texture as it is. The reference goes back
// with the holder.
//
// The manager lives in the layer above (Materials/ContentManager.h): it
// implements ITolvekBitmapTextures and registers itself when it is made.

class CUlMpxTexture;
namespace Orvex {
class IQVTexImage2D;
namespace Effects {
class IParameter;
}
}  // namespace Orvex

// The cache the shared bitmaps come from (the content manager's bitmap
// textures), on the thread that applies the scene's changes.
class ITolvekBitmapTextures {
 public:
  // The shared texture of a bitmap content with one more reference, or null.
  virtual Orvex::IQVTexImage2D* GetBitmapTexture(const CUlMpxTexture* content, bool bump) = 0;
  // Gives one reference back.
  virtual void ReleaseBitmapTexture(Orvex::IQVTexImage2D* texture) = 0;

 protected:
  ~ITolvekBitmapTextures() = default;
};

// The registered cache, or null before the content manager is made (no
// manager: no scene server, so no texture either).
ITolvekBitmapTextures* TolvekBitmapTextures();
void TolvekSetBitmapTextures(ITolvekBitmapTextures* textures);

class CTolvekSharedBitmap {
 public:
  CTolvekSharedBitmap() = default;
  ~CTolvekSharedBitmap() { Release(); }
  CTolvekSharedBitmap(const CTolvekSharedBitmap&) = delete;
  CTolvekSharedBitmap& operator=(const CTolvekSharedBitmap&) = delete;

  // Asks the content manager for the texture of the content in a bump use
  // or another; false (the held texture kept) when it has none.
  bool Acquire(const CUlMpxTexture& content, bool bump);
  // Acquire, then binds the held texture's API handle to a sampler input.
  bool Bind(const CUlMpxTexture& content, bool bump, Orvex::Effects::IParameter* parameter);
  // Gives the held reference back; harmless without one.
  void Release();
  Orvex::IQVTexImage2D* Get() const { return m_pTexture; }

 private:
  Orvex::IQVTexImage2D* m_pTexture = nullptr;
};
