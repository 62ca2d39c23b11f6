#pragma once
// The storage of a float or float-vector array parameter whose elements are
// shown to generated code as a 2-D float texture, one texel per element in
// row order, plus an int uniform with the texture's width. The texels live in
// a host Value that the texture uses as its client storage; the texture is
// specified again only when its size changes.
//
// Size for n elements, P(k) the smallest power of two >= k (1 for k <= 1):
// width = min(P(n), 512), height = P(ceil(n / width)).

#include <string>

#include <Orvex/Effects/StorageOfValue.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
class IQVTexImage2D;

namespace Effects {

// Width and height of the texture for n elements.
void TextureSizeForLength(int length, int& width, int& height);

// The texel that stores one element: a Vector2f element takes an RGB texel
// with blue 0.
template <class T>
struct TextureTexel {
  using Type = T;
};
template <>
struct TextureTexel<Vector2f> {
  using Type = Vector3f;
};

template <class Owner, class T>
class ParameterStorageTexture : public StorageListeners {
 public:
  using Texel = typename TextureTexel<T>::Type;

  ParameterStorageTexture() = default;
  ~ParameterStorageTexture() override { Shutdown(); }
  ParameterStorageTexture(const ParameterStorageTexture&) = delete;
  ParameterStorageTexture& operator=(const ParameterStorageTexture&) = delete;

  bool SetLength(int length) override;
  int GetLength() override { return _iLength; }
  IValue* GetValue() override { return _pValue; }

  using IStorage::Get;
  using IStorage::Set;
  // Any texel below the capacity (width * height) may be written and read;
  // Get answers false (out untouched) outside it.
  bool Set(const T* values, int count) override;
  bool Set(const T& value, int index) override;
  bool Get(T& out, int index) override;

  // Creates the host texels and the texture; false (shut down) on failure.
  bool Init(IMgrEffects* manager, Owner* parameter, int length, bool resizable);
  bool Shutdown();

  int GetWidth() const { return _iWidth; }
  int GetHeight() const { return _iHeight; }
  IQVTexImage2D* GetTexture() const { return _pTexture; }

 protected:
  bool _SpecifyImage();

  IMgrEffects* _pMgrEffects = nullptr;
  Owner* _pParameter = nullptr;
  Value<Texel>* _pValue = nullptr;
  IQVTexImage2D* _pTexture = nullptr;
  int32_t _iLength = 0;
  int32_t _iWidth = 0;
  int32_t _iHeight = 0;
};

// Binds the texture to the sampler named by the owner's mangled name and sets
// the width and height uniforms (that name followed by "Width" and "Height").
template <class Storage>
class ParameterStorageApplyTexture : public Storage {
 public:
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
             int location) override;
};

}  // namespace Effects
}  // namespace Orvex

#include <Orvex/Effects/ParameterStorageTextureImpl.h>
