// What each kind of record's code is made from, for the key of a graph's
// kept text (GraphTextKey). Each writes the inputs its CollectShader,
// CollectConstructor and VisitTransformations read besides the library's
// text (which the key holds as a whole): its kind, its names (with their
// keys), the types and lengths, and what is bound to it. A field left out
// here would let one graph take another's text, so each kind's part sits
// beside the others for review, and the graph tests change each input in
// turn and expect another key.

#include <Orvex/Effects/AccessBuffer.h>
#include <Orvex/Effects/AccessSubscriptSeparate.h>
#include <Orvex/Effects/AccessTexture.h>
#include <Orvex/Effects/AccessVariableSeparate.h>
#include <Orvex/Effects/GraphTextKey.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/ParameterCoord.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/ParameterValueSingleStorageSeparate.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

namespace {

// The declaration, type, names and storage of an access, which is all its
// declaration and rewrites read.
void AddAccess(GraphTextKey& key, const char* kind, TypeSpecifier type, const std::string& name,
               const std::string& mangled, int length, int storageKind, bool initialised) {
  key.Add(kind);
  key.Add(static_cast<long long>(type));
  key.Add(name);
  key.AddName(mangled);
  key.Add(length);
  key.Add(storageKind);
  key.Add(initialised ? 1 : 0);
}

template <class Map>
bool AddEach(GraphTextKey& key, const Map& records) {
  key.Add(static_cast<long long>(records.size()));
  for (const auto& [name, record] : records) {
    key.Add(name);
    if (record == nullptr || !record->AddCodeKey(key)) return false;
  }
  return true;
}

}  // namespace

bool AccessBuffer::AddCodeKey(GraphTextKey& key) const {
  AddAccess(key, "buffer", _eType, _sName, _sNameMangled, _iLength, 0, false);
  return true;
}

bool AccessSubscriptSeparate::AddCodeKey(GraphTextKey& key) const {
  AddAccess(key, "subscript", _eType, _sName, _sNameMangled, _iLength, _iStorageKind, _pInitializer != nullptr);
  return true;
}

bool AccessTexture::AddCodeKey(GraphTextKey& key) const {
  AddAccess(key, "texture", _eType, _sName, _sNameMangled, _iLength, 0, false);
  return true;
}

bool AccessVariableSeparate::AddCodeKey(GraphTextKey& key) const {
  AddAccess(key, "variable", _eType, _sName, _sNameMangled, 0, _iStorageKind, _pInitializer != nullptr);
  return true;
}

bool ParameterValueSingleStorageSeparate::AddCodeKey(GraphTextKey& key) {
  key.Add("value");
  key.Add(static_cast<long long>(GetTypeSpecifier()));
  key.Add(GetName());
  key.AddName(_sNameMangled);
  return true;
}

bool ParameterValueArraySeparate::AddCodeKey(GraphTextKey& key) {
  key.Add("values");
  key.Add(static_cast<long long>(GetTypeSpecifier()));
  key.Add(GetName());
  key.AddName(_sNameMangled);
  key.AddName(_sNameLengthMangled);
  key.Add(_iLength);
  key.Add(_bUniformBlock ? 1 : 0);
  return _pAccess != nullptr && _pAccess->AddCodeKey(key);
}

bool ParameterInterfaceSingle::AddCodeKey(GraphTextKey& key) {
  key.Add("interface");
  key.Add(GetName());
  key.AddName(_sNameMangled);
  key.AddName(_sNameIndexMangled);
  IShader* shader = _GetShader();
  key.AddShader(shader);
  if (shader != nullptr) {
    key.Add(shader->GetClassName());
    key.Add(shader->GetInterfaceName());
  }
  return true;
}

bool ParameterInterfaceArray::AddCodeKey(GraphTextKey& key) {
  key.Add("interfaces");
  key.Add(_sName);
  key.AddName(_sNameMangled);
  key.AddName(_sNameIndexMangled);
  key.AddName(_sNameCount);
  key.Add(_pInterface != nullptr ? "interface" : _pClass != nullptr ? "class" : "none");
  key.Add(GetLength());
  for (int index = 0; index < GetLength(); ++index) {
    IShader* shader = _GetShader(index);
    key.AddShader(shader);
    if (shader != nullptr) key.Add(shader->GetClassName());
  }
  // The methods class code calls through an element decide only whether an
  // empty array fails to compile (and a failing text is never kept); they
  // are learnt as the shader's code is built, so they stay out of the key.
  return true;
}

bool ParameterCoord::AddCodeKey(GraphTextKey& key) {
  key.Add("coord");
  key.Add(static_cast<long long>(_eType));
  key.Add(_sName);
  key.Add(static_cast<long long>(_eTransformation));
  if (_pValue == nullptr || _pValue->GetLength() < 1) return false;
  key.Add(_pValue->Get(0));
  return true;
}

bool MemberValueSingleSeparate::AddCodeKey(GraphTextKey& key) {
  key.Add("member");
  key.Add(GetType());
  key.Add(GetName());
  key.AddName(_sNameMangled);
  return _pAccess != nullptr && _pAccess->AddCodeKey(key);
}

bool MemberValueArraySeparate::AddCodeKey(GraphTextKey& key) {
  key.Add("members");
  key.Add(GetType());
  key.Add(GetName());
  key.AddName(_sNameMangled);
  key.AddName(_sNameLengthMangled);
  key.Add(_iLength);
  return _pAccess != nullptr && _pAccess->AddCodeKey(key);
}

bool Shader::AddCodeKey(GraphTextKey& key) {
  if (_pPrototype == nullptr) return false;
  key.Add("shader");
  key.Add(GetClassName());
  key.AddName(GetKeyString());
  key.AddName(GetConstructor());
  key.Add(static_cast<long long>(_mapMethods.size()));
  for (const auto& [method, mangled] : _mapMethods) {
    key.Add(method);
    key.AddName(mangled);
  }
  return AddEach(key, _mapParameters) && AddEach(key, _mapMembers) && AddEach(key, _mapCoords);
}

bool PrototypeShader::AddCodeKey(GraphTextKey& key) {
  key.Add("class");
  key.Add(GetClassName());
  key.Add(GetInterfaceName());
  key.AddName(GetConstructorStatic());
  key.Add(static_cast<long long>(_mapStaticMethods.size()));
  for (const auto& [method, mangled] : _mapStaticMethods) {
    key.Add(method);
    key.AddName(mangled);
  }
  key.Add(static_cast<long long>(_vecStaticReferenced.size()));
  for (IPrototypeShader* called : _vecStaticReferenced) key.Add(called != nullptr ? called->GetClassName() : "");
  return AddEach(key, _mapParameters) && AddEach(key, _mapMembers);
}

}  // namespace Effects
}  // namespace Orvex
