// The two vectorised wrappers of a receiver's inputs.

#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/Shader_LightShader.h>

#include "LightShaders/VectorInterfaceTargets.h"

namespace Orvex {
namespace Effects {

bool Parameter_WrapperVectorInterfaceIndexed::IsArray() const { return _pIndexer->IsArray(); }
int Parameter_WrapperVectorInterfaceIndexed::GetLength() const { return _pIndexer->GetLength(); }
bool Parameter_WrapperVectorInterfaceIndexed::IsResizable() const { return _pIndexer->IsResizable(); }

bool Parameter_WrapperVectorInterfaceIndexed::SetLength(int length) {
  if (!_pIndexer->SetLength(length)) return false;
  _vShaders.resize(static_cast<size_t>(length), nullptr);
  return true;
}

bool Parameter_WrapperVectorInterfaceIndexed::GetAsString(std::string& text, int index) const {
  IShader* shader = nullptr;
  if (!ShaderAt(_vShaders, index, shader)) return false;
  text = ShaderText(shader);
  return true;
}

bool Parameter_WrapperVectorInterfaceIndexed::Get(IShader*& out, int index) { return ShaderAt(_vShaders, index, out); }

Parameter_WrapperVectorInterfaceMulti::Parameter_WrapperVectorInterfaceMulti(IParameter* input, IParameter* indexer)
    : Parameter_WrapperVectorInterfaceIndexed(input, indexer) {}

bool Parameter_WrapperVectorInterfaceMulti::Set(IShader* shader, int index) {
  if (_pParameter == nullptr || _pIndexer == nullptr || index < 0) return false;
  if (shader == nullptr) return _Disconnect(index);
  if (!ConnectToSlot(_pParameter, _pIndexer, shader, index)) return false;
  StoreShader(_vShaders, index, shader);
  return true;
}

// The slot is judged by the indexer entries, so that no connected shader
// (which may be gone meanwhile) is looked at.
bool Parameter_WrapperVectorInterfaceMulti::_Disconnect(int index) {
  IShader* previous = nullptr;
  Vector2i entry;
  if (ShaderAt(_vShaders, index, previous) && previous != nullptr && _pIndexer->Get(entry, index) && entry.x >= 0) {
    bool shared = false;
    for (size_t i = 0; i < _vShaders.size() && !shared; ++i) {
      Vector2i other;
      shared = static_cast<int>(i) != index && _vShaders[i] != nullptr && _pIndexer->Get(other, static_cast<int>(i)) &&
               other.x == entry.x;
    }
    if (!shared && !_pParameter->Set(static_cast<IShader*>(nullptr), entry.x)) return false;
  }
  if (!_pIndexer->Set(Vector2i(-1, -1), index)) return false;
  StoreShader(_vShaders, index, nullptr);
  return true;
}

Parameter_WrapperVectorInterfaceSingle::Parameter_WrapperVectorInterfaceSingle(IParameter* input, IParameter* indexer)
    : Parameter_WrapperVectorInterfaceIndexed(input, indexer) {}

bool Parameter_WrapperVectorInterfaceSingle::GetAsString(std::string& text) const {
  text = ShaderText(_pShader);
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Get(IShader*& out) {
  out = _pShader;
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Set(IShader* shader, int index) {
  if (_pParameter == nullptr || _pIndexer == nullptr || index < 0) return false;
  if (shader == nullptr) {
    if (!_pParameter->Set(static_cast<IShader*>(nullptr))) return false;
    if (!_pIndexer->Set(0, index)) return false;
    StoreShader(_vShaders, index, nullptr);
    return true;
  }
  IShader* target = nullptr;
  int element = 0;
  ResolveTarget(shader, target, element);
  IShader* bound = nullptr;
  if (!_pParameter->Get(bound)) return false;
  if (bound != nullptr && bound != target) {
    ORVEX_ASSERT_AT(false, "false", "Parameter_WrapperVectorInterfaceSingle", __LINE__,
                    "incoming shader is different from the existing one for the vectorized shader input. Unconnect "
                    "all inputs then connect the new shader.");
    return false;
  }
  if (!_pParameter->Set(target)) return false;
  if (!_pIndexer->Set(element, index)) return false;
  StoreShader(_vShaders, index, shader);
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Set(IShader* shader) {
  if (_pParameter == nullptr || _pIndexer == nullptr) return false;
  if (!_pParameter->Set(shader)) return false;
  _pShader = shader;
  if (shader == nullptr) return _pIndexer->Set(0);
  if (auto* element = dynamic_cast<Shader_LightShader*>(shader)) return _pIndexer->Set(element->GetIndex());
  return true;
}

}  // namespace Effects
}  // namespace Orvex
