/*
 * Presents one slot of an array parameter as a parameter of its own, at the index of the light
 * shader that owns it. When that index changes, SetSubIndex re-aims the cell and can carry the
 * value along.
 */
#include <Orvex/Effects/Parameter_WrapperArrayCell.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/Shader_LightShader.h>

namespace Orvex {
namespace Effects {

// Without an owner the index is -1, which stands for no slot.
Parameter_WrapperArrayCell::Parameter_WrapperArrayCell(Shader_LightShader* owner, IParameter* wrapped)
    : IParameterWrapper_ArrayCell(wrapped), _pOwner(owner), _iSubIndex(owner != nullptr ? owner->GetIndex() : -1) {}

template <class T>
bool Parameter_WrapperArrayCell::_Copy(int index) {
  // T has to match the array's element type. The old slot keeps its value.
  T value{};
  if (!_pParameter->Get(value, _iSubIndex)) return false;
  return _pParameter->Set(value, index);
}

bool Parameter_WrapperArrayCell::SetSubIndex(int index, bool move) {
  if (index == _iSubIndex) return true;
  // Without a move the cell simply reads and writes another slot from now on.
  if (!move) {
    _iSubIndex = index;
    return true;
  }
  if (_pParameter == nullptr) {
    _iSubIndex = index;
    return false;
  }
  bool copied = false;
  switch (GetTypeSpecifier()) {
    case kType_Float: copied = _Copy<float>(index); break;
    case kType_Int: copied = _Copy<int>(index); break;
    case kType_Bool: copied = _Copy<bool>(index); break;
    case kType_Vec2: copied = _Copy<Vector2f>(index); break;
    case kType_Vec3: copied = _Copy<Vector3f>(index); break;
    case kType_Vec4: copied = _Copy<Vector4f>(index); break;
    case kType_IVec2: copied = _Copy<Vector2i>(index); break;
    case kType_IVec3: copied = _Copy<Vector3i>(index); break;
    case kType_IVec4: copied = _Copy<Vector4i>(index); break;
    case kType_Mat3: copied = _Copy<Matrix33f>(index); break;
    case kType_Mat4: copied = _Copy<Matrix44f>(index); break;
    default:
      ORVEX_ASSERT_AT(false, "false", "Source/Parameter_WrapperValueArrayCell", 83, "don't know what to do");
      return false;
  }
  // The cell takes the new index even when the copy failed, and the result tells the caller that
  // the value did not follow.
  _iSubIndex = index;
  return copied;
}

}  // namespace Effects
}  // namespace Orvex
