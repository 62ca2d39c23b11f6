/*
 * Keeps the elements of a float or float-vector array in host texels that a 2-D texture reads as
 * its client storage. Init creates the texels and then the texture over them; Set and Get touch
 * the host copy alone, converting between element and texel. SetLength specifies the image again
 * when the size changes, since the texture depends on the address and size of the texels. Apply
 * hands a primitive the texture together with the width and height that generated code needs to
 * find an element.
 */
#pragma once
// Member definitions of ParameterStorageTexture and its apply layer.

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

namespace TextureStorageDetail {

constexpr int kWrapRepeat = 0x2901;
// Nearest filtering makes a lookup return one element unchanged; linear filtering would blend
// neighbouring elements.
constexpr int kFilterNearest = 0x2600;

template <class Texel>
IQVTexImage::TextureFormat Format() {
  if constexpr (std::is_same_v<Texel, float>) return IQVTexImage::kTF_LuminanceFloat;
  if constexpr (std::is_same_v<Texel, Vector3f>) return IQVTexImage::kTF_RGBFloat;
  // Reached by four-component texels; a Vector2f element never gets here as such, because its
  // texel type is already Vector3f.
  return IQVTexImage::kTF_RGBAFloat;
}

template <class T, class Texel>
Texel ToTexel(const T& value) {
  // The else branch must stay: it is discarded for Vector2f, whose value has a different type from
  // its texel.
  if constexpr (std::is_same_v<T, Vector2f>) {
    return Vector3f(value.x, value.y, 0.0f);
  } else {
    return value;
  }
}

template <class T, class Texel>
T FromTexel(const Texel& texel) {
  if constexpr (std::is_same_v<T, Vector2f>) {
    return Vector2f(texel.x, texel.y);
  } else {
    return texel;
  }
}

}  // namespace TextureStorageDetail

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::_SpecifyImage() {
  return _pTexture->SetImage(_iWidth, _iHeight, TextureStorageDetail::Format<Texel>(),
                             TextureStorageDetail::kWrapRepeat, TextureStorageDetail::kFilterNearest,
                             TextureStorageDetail::kFilterNearest, _pValue->GetData(), true);
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::Init(IMgrEffects* manager, Owner* parameter, int length, bool resizable) {
  ORVEX_ASSERT_AT(length >= 0, "nValues >= 0", "Source/ParameterStorageTexture", __LINE__, nullptr);
  if (length < 0) return false;
  _pMgrEffects = manager;
  _pParameter = parameter;
  _iLength = length;
  TextureSizeForLength(length, _iWidth, _iHeight);
  // The value is typed by Texel, not T, and sized by capacity, not length: 600 elements give 512 x
  // 2, so 1024 texels.
  _pValue = static_cast<Value<Texel>*>(
      CreateValue(manager, ValueTraits<Texel>::kTypeSpecifier, _iWidth * _iHeight, resizable));
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  _pTexture = context != nullptr && _pValue != nullptr ? context->CreateTexImage2D() : nullptr;
  // A missing manager, context or value also ends here as a null texture, so Shutdown releases
  // whatever was made.
  if (_pTexture == nullptr || !_SpecifyImage()) {
    Shutdown();
    return false;
  }
  return true;
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::Shutdown() {
  // The texture goes before the texels it uses as client storage. Clearing the pointers lets the
  // destructor call Shutdown again harmlessly.
  if (_pMgrEffects != nullptr && _pTexture != nullptr && _pMgrEffects->GetQuarvelContext() != nullptr)
    _pMgrEffects->GetQuarvelContext()->DestroyTexImage2D(_pTexture);
  _pTexture = nullptr;
  delete _pValue;
  _pValue = nullptr;
  this->_sListenersValue.Clear();
  this->_sListenersLength.Clear();
  _pParameter = nullptr;
  _pMgrEffects = nullptr;
  return true;
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::SetLength(int length) {
  if (length == _iLength) return true;
  if (length < 0 || _pValue == nullptr || _pTexture == nullptr) return false;
  int width = 0;
  int height = 0;
  TextureSizeForLength(length, width, height);
  // Going from 5 to 8 elements keeps 8 x 1, so only the length changes and the listeners are told;
  // 8 to 9 gives 16 x 1 and a new image.
  if (width != _iWidth || height != _iHeight) {
    if (!_pValue->SetLength(width * height)) return false;
    _iWidth = width;
    _iHeight = height;
    if (!_SpecifyImage()) {
      Shutdown();
      return false;
    }
  }
  _iLength = length;
  return NotifyListeners(this->_sListenersLength, length);
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::Set(const T* values, int count) {
  // The limit is the texel capacity, not the length. Texels from count on keep their contents, and
  // the listeners are told once for the whole array.
  if (_pValue == nullptr || count > _pValue->GetLength()) {
    GetMgrConsole()->Debug("Value::SetArray Array Out of Bounds\n");
    return false;
  }
  for (int i = 0; i < count; ++i) _pValue->Set(TextureStorageDetail::ToTexel<T, Texel>(values[i]), i);
  return NotifyListeners(this->_sListenersValue);
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::Set(const T& value, int index) {
  if (_pValue == nullptr || index < 0 || index >= _pValue->GetLength()) {
    GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
    return false;
  }
  _pValue->Set(TextureStorageDetail::ToTexel<T, Texel>(value), index);
  return NotifyListeners(this->_sListenersValue);
}

template <class Owner, class T>
bool ParameterStorageTexture<Owner, T>::Get(T& out, int index) {
  if (_pValue == nullptr || index < 0 || index >= _pValue->GetLength()) return false;
  out = TextureStorageDetail::FromTexel<T, Texel>(_pValue->Get(index));
  return true;
}

template <class Storage>
bool ParameterStorageApplyTexture<Storage>::Apply(IQVPrimitive* primitive, IQVProgram* program,
                                                  const std::string& name, int location) {
  // The passed location belongs to the sampler; the two size uniforms are looked up by name, and a
  // negative location for either fails the call after the sampler is already set.
  if (this->_pTexture == nullptr || this->_pParameter == nullptr) return false;
  const std::string mangled = this->_pParameter->GetNameMangled();
  if (!primitive->SetUniform(mangled, location, this->_pTexture->GetQVTexture())) {
    GetMgrConsole()->Debug("ParameterStorageApplyTexture::Apply Set Uniform\n");
    return false;
  }
  const std::string widthName = mangled + "Width";
  const int widthLocation = program->GetUniformLocation(widthName.c_str());
  if (widthLocation < 0 || !primitive->SetUniform(widthName, widthLocation, this->_pTexture->GetWidth())) return false;
  const std::string heightName = mangled + "Height";
  const int heightLocation = program->GetUniformLocation(heightName.c_str());
  if (heightLocation < 0) return false;
  return primitive->SetUniform(heightName, heightLocation, this->_pTexture->GetHeight());
}

}  // namespace Effects
}  // namespace Orvex
