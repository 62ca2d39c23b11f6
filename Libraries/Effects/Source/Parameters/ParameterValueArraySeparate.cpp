/*
 * Implements an array parameter that pairs a storage object, which holds the values, with an
 * access object, which declares the array in the shader and rewrites its uses. Init derives the
 * length from the declaration and _InitStorage builds the pair: buffer based for a length of zero
 * or more, local storage with subscript access for a negative one. SetLength resizes the storage
 * or rebuilds the pair and then notifies listeners, while value changes flow from the storage to
 * the parameter's value listeners. At draw time ApplyStorage sends the values and ApplyLength
 * sends the element count as a separate int uniform.
 */
#include <Orvex/Effects/ParameterValueArraySeparate.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/AccessBuffer.h>
#include <Orvex/Effects/AccessSubscriptSeparate.h>
#include <Orvex/Effects/AccessTexture.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterStorageBuffer.h>
#include <Orvex/Effects/ParameterStorageTexture.h>
#include <Orvex/Effects/ParameterValueExpression.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/ReferenceParameterValueArraySeparate.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/SingleValueStorage.h"
#include "Parameters/ValueTypeSwitch.h"

namespace Orvex {
namespace Effects {

namespace {

const char kParameterValueArraySeparateSource[] = "Source/ParameterValueArraySeparate";

// Folds a failed Init into a null result, so the code that builds storage has a single case to
// test and a half-initialised object does not leak.
template <class Storage>
IStorage* InitOrDelete(Storage* storage, IMgrEffects* manager, ParameterValueArray* owner, int length,
                       bool resizable) {
  if (storage->Init(manager, owner, length, resizable)) return storage;
  delete storage;
  return nullptr;
}

IStorage* NewBufferStorage(IMgrEffects* manager, ParameterValueArray* owner, TypeSpecifier type, int length,
                           bool resizable) {
  // Turns the run-time type into a template argument: WithValueType calls the lambda with a tag,
  // and the tag's Type becomes the element type of the storage.
  return WithValueType(StorageTypeOfSingleValue(type), [&](auto tag) -> IStorage* {
    using T = typename decltype(tag)::Type;
    return InitOrDelete(new ParameterStorageApplyBuffer<ParameterStorageBuffer<ParameterValueArray, T>>(), manager,
                        owner, length, resizable);
  });
}

template <class T>
IStorage* NewTextureStorage(IMgrEffects* manager, ParameterValueArray* owner, int length, bool resizable) {
  return InitOrDelete(new ParameterStorageApplyTexture<ParameterStorageTexture<ParameterValueArray, T>>(), manager,
                      owner, length, resizable);
}

// Registers the access's length update with the storage.
template <class Access>
void FollowLength(IStorage* storage, Access* access) {
  // The storage now holds a delegate to the access, so the storage has to be deleted before the
  // access or be kept from changing length in between.
  IStorage::ListenerLength listener = fastdelegate::MakeDelegate(access, &Access::_OnChangeLength);
  storage->AddListenerChangeLength(listener);
}

}  // namespace

ParameterValueArraySeparate::~ParameterValueArraySeparate() { Shutdown(); }

// Sets the declaration, key, length and mangled names before _InitStorage, because the type, the
// name and the access objects are derived from them.
bool ParameterValueArraySeparate::Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name,
                                       Result* result) {
  ORVEX_ASSERT_AT(manager != nullptr, "pMgrEffects != NULL", kParameterValueArraySeparateSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(decl != nullptr && decl->GetType() != nullptr, "pDecl != NULL", kParameterValueArraySeparateSource, __LINE__,
      nullptr);
  if (manager == nullptr || decl == nullptr || decl->GetType() == nullptr) return false;
  if (_pStorage != nullptr || _pDecl != nullptr) Shutdown();
  if (!ParameterValueArray::Init(manager)) return false;
  _pDecl = decl;
  _key = manager->CreateKey();
  _iLength = 0;
  const Expression* size = decl->GetType()->GetLength();
  // An array without a written size is resizable. "float w[4]" gives length 4 and a fixed size;
  // "float w[] = ..." is resizable and takes its length from the element count of the initializer.
  _bResizable = size == nullptr;
  if (size != nullptr) {
    ORVEX_ASSERT_AT(size->GetClass() == kClass_IntConstant,
                    "kClass_IntConstant == _pDecl->GetType()->GetLength()->GetClass()", kParameterValueArraySeparateSource, 71, nullptr);
    // The size has to be an integer constant by now; any other expression is refused, as its value
    // is not evaluated here.
    if (size->GetClass() != kClass_IntConstant) return false;
    _iLength = static_cast<const IntConstant*>(size)->GetValue();
  } else {
    _iLength = ParameterValueExpression::GetInitializerElementCount(decl->GetInitializer());
  }
  // The key is appended so that parameters with the same declared name get distinct shader names.
  // With name "w" and a key that prints as 7, the array is "w7" and its length uniform "w7Length".
  _sNameMangled = name + _key.ToString();
  _sNameLengthMangled = _sNameMangled + "Length";
  return _InitStorage(GetTypeSpecifier(), _iLength, result);
}

void ParameterValueArraySeparate::Shutdown() {
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
  }
  _ShutdownStorage();
  _pDecl = nullptr;
}

// Storage goes first because a resizable one may hold a length listener that points into the
// access.
void ParameterValueArraySeparate::_ShutdownStorage() {
  delete _pStorage;
  _pStorage = nullptr;
  delete _pAccess;
  _pAccess = nullptr;
}

// Creates storage, then access, then fills in the initial values. A failure can leave part of the
// pair in the members, so SetLength calls _ShutdownStorage before it puts the old pair back.
bool ParameterValueArraySeparate::_InitStorage(TypeSpecifier type, int length, Result* result) {
  const bool block = length >= 0;
  if (block) {
    // The order matters: _InitAccessBuffer fails when _pStorage is not yet set.
    if (!_InitStorageBuffer(_pMgrEffects, type, length, _bResizable) || !_InitAccessBuffer(type, length, _bResizable))
      return false;
  } else if (!_InitStorageLocal(_pMgrEffects, type, length, _bResizable) ||
             !_InitAccessSubscriptSeparate(type, _bResizable, _pStorage)) {
    return false;
  }
  // Remembers which kind of pair is in place; _FireChangeLength uses it to decide whether a new
  // length also counts as a structure change.
  _bUniformBlock = block;
  const Expression* initializer = _pDecl != nullptr ? _pDecl->GetInitializer() : nullptr;
  if (initializer != nullptr) {
    if (!ParameterValueExpression::_InitializeValueArray(result, _pStorage, type, initializer)) {
      if (result != nullptr) result->Add("%s", GetName().c_str());
      return false;
    }
    // The storage has the last word on the length after initialisation, so the member is read back
    // from it.
    _iLength = _pStorage->GetLength();
  }
  return true;
}

// Takes ownership of the storage and routes its value changes to _OnChangeValue. It does not free
// an earlier storage, so _pStorage must be empty or saved elsewhere by then.
void ParameterValueArraySeparate::_KeepStorage(IStorage* storage) {
  IStorage::ListenerValue listener = fastdelegate::MakeDelegate(this, &ParameterValueArraySeparate::_OnChangeValue);
  storage->AddListenerChangeValue(listener);
  _pStorage = storage;
}

bool ParameterValueArraySeparate::_InitStorageLocal(IMgrEffects* manager, TypeSpecifier type, int length,
                                                    bool resizable) {
  IStorage* storage = CreateSingleValueStorage(manager, StorageTypeOfSingleValue(type), length, resizable);
  if (storage == nullptr) return false;
  _KeepStorage(storage);
  return true;
}

bool ParameterValueArraySeparate::_InitStorageBuffer(IMgrEffects* manager, TypeSpecifier type, int length,
                                                     bool resizable) {
  IStorage* storage = NewBufferStorage(manager, this, type, length, resizable);
  if (storage == nullptr) return false;
  _KeepStorage(storage);
  return true;
}

// Only the float scalar and the float vectors have a texture form; other types leave storage null
// and return false.
bool ParameterValueArraySeparate::_InitStorageTexture(IMgrEffects* manager, TypeSpecifier type, int length,
                                                      bool resizable) {
  IStorage* storage = nullptr;
  switch (type) {
    case kType_Float: storage = NewTextureStorage<float>(manager, this, length, resizable); break;
    case kType_Vec2: storage = NewTextureStorage<Vector2f>(manager, this, length, resizable); break;
    case kType_Vec3: storage = NewTextureStorage<Vector3f>(manager, this, length, resizable); break;
    case kType_Vec4: storage = NewTextureStorage<Vector4f>(manager, this, length, resizable); break;
    default: break;
  }
  if (storage == nullptr) return false;
  _KeepStorage(storage);
  return true;
}

bool ParameterValueArraySeparate::_InitAccessSubscriptSeparate(TypeSpecifier type, bool resizable, IStorage* storage) {
  auto* access = new AccessSubscriptSeparate();
  // Deleting a null or failed access here keeps _pAccess unchanged, so the member only ever
  // receives an access whose Init succeeded.
  if (storage == nullptr || !access->Init(type, GetName(), _sNameMangled, _iLength, 1, nullptr)) {
    delete access;
    return false;
  }
  // Only a resizable array can change length later, so a fixed one needs no listener.
  if (resizable) FollowLength(storage, access);
  _pAccess = access;
  return true;
}

bool ParameterValueArraySeparate::_InitAccessBuffer(TypeSpecifier type, int length, bool resizable) {
  auto* access = new AccessBuffer();
  if (_pStorage == nullptr || !access->Init(type, GetName(), _sNameMangled, length)) {
    delete access;
    return false;
  }
  if (resizable) FollowLength(_pStorage, access);
  _pAccess = access;
  return true;
}

bool ParameterValueArraySeparate::_InitAccessTexture(TypeSpecifier type, int length, bool resizable) {
  auto* access = new AccessTexture();
  if (_pStorage == nullptr || !access->Init(type, GetName(), _sNameMangled, length)) {
    delete access;
    return false;
  }
  // The texture access reads its size from uniforms: no length to follow.
  _pAccess = access;
  return true;
}

// Refuses fixed arrays and negative lengths, and treats an unchanged length as success without
// notifying anyone. The other cases either resize the existing storage or replace the storage and
// access pair, with the old state restored if that fails.
bool ParameterValueArraySeparate::SetLength(int length) {
  if (!_bResizable) {
    GetMgrConsole()->Debug("ParameterValueArraySeparate::SetLength Not Resizable\n");
    return false;
  }
  if (length < 0) {
    GetMgrConsole()->Debug("ParameterValueArraySeparate::SetLength Negative Length\n");
    return false;
  }
  if (length == _iLength) return true;
  if (!_HasStorage("_pStorage != NULL")) return false;
  const TypeSpecifier type = GetTypeSpecifier();
  const int previous = _iLength;
  // The requested length is not negative at this point, so this is true exactly when the current
  // storage is of the buffer kind too. Going from 4 to 6 elements resizes in place; going from a
  // negative length to 6 rebuilds.
  const bool sameKind = (_pStorage->GetLength() >= 0) == (length >= 0);
  if (sameKind) {
    Result scratch;
    if (!_pStorage->SetLength(length)) return false;
    // Growing from 4 to 6 initialises only elements 4 and 5, so values already set in 0 to 3 are
    // not overwritten by the initializer.
    if (!_InitializeValueArrayPartial(type, previous, length, &scratch)) {
      // New elements that cannot be filled are not kept: storage and
      // parameter keep agreeing on the old length.
      _pStorage->SetLength(previous);
      return false;
    }
  } else {
    IStorage* storage = _pStorage;
    IAccess* access = _pAccess;
    const bool block = _bUniformBlock;
    // The old pair is set aside, not deleted, so that it can come back. Clearing the members also
    // makes sure that _ShutdownStorage on the failure path deletes only what the new attempt
    // created.
    _pStorage = nullptr;
    _pAccess = nullptr;
    Result scratch;
    if (!_InitStorage(type, length, &scratch)) {
      PrintResult(scratch, _pMgrEffects != nullptr ? _pMgrEffects->GetConsole() : nullptr);
      _ShutdownStorage();
      _pStorage = storage;
      _pAccess = access;
      _bUniformBlock = block;
      _iLength = previous;
      return false;
    }
    // Deleted only once the new pair is complete, and again storage before access because of the
    // length listener.
    delete storage;
    delete access;
  }
  _iLength = length;
  // Notification comes after _iLength and the pair are final, so listeners that query the
  // parameter see the new state.
  return _FireChangeLength(length, !sameKind);
}

// Fills the elements from "from" up to but not including "to" with the declaration's initializer.
// Shrinking, having no initializer, or an initializer that is an array constructor leaves nothing
// to do and counts as success.
bool ParameterValueArraySeparate::_InitializeValueArrayPartial(TypeSpecifier type, int from, int to, Result* result) {
  const Expression* initializer = _pDecl != nullptr ? _pDecl->GetInitializer() : nullptr;
  if (from >= to || initializer == nullptr || ParameterValueExpression::IsArrayConstructor(initializer)) return true;
  for (int index = from; index < to; ++index) {
    Result discarded;
    if (!ParameterValueExpression::_InitializeValue(&discarded, _pStorage, index, type, initializer)) return false;
  }
  return true;
}

// Tells the length listeners and, unless a uniform block was merely resized, the structure
// listeners as well. Outside a block a new length is treated as a change of structure.
bool ParameterValueArraySeparate::_FireChangeLength(int length, bool structureChanged) {
  const bool lengthHeard = NotifyListeners(_sListenersLength, static_cast<IParameter*>(this));
  if (_bUniformBlock && !structureChanged) return lengthHeard;
  // Kept in its own variable so that the structure listeners are told even when a length listener
  // returned false.
  const bool structureHeard = NotifyListeners(_sListenersStructure, static_cast<IParameter*>(this));
  return lengthHeard && structureHeard;
}

bool ParameterValueArraySeparate::_OnChangeValue() {
  return NotifyListeners(_sListenersValue, static_cast<IParameter*>(this));
}

// Asserts with the caller's expression text and also returns the verdict, so callers still back
// out if the assert handler continues.
bool ParameterValueArraySeparate::_HasStorage(const char* expression) const {
  ORVEX_ASSERT_AT(_pStorage != nullptr, expression, kParameterValueArraySeparateSource, __LINE__, nullptr);
  return _pStorage != nullptr;
}

IReferenceParameter* ParameterValueArraySeparate::CreateReference(IGraph* graph) {
  auto* record = new ReferenceParameterValueArraySeparate();
  if (!record->Init(graph, this)) {
    delete record;
    return nullptr;
  }
  return record;
}

bool ParameterValueArraySeparate::DestroyReference(IReferenceParameter* reference) {
  delete reference;
  return true;
}

// Lets the access declare the array first and then adds the length uniform. Both the pair and a
// module are required, and a failed array declaration leaves the length undeclared.
bool ParameterValueArraySeparate::CollectShader(Module* module) {
  if (!_HasStorage("_pStorage != NULL")) return false;
  ORVEX_ASSERT_AT(_pAccess != nullptr, "_pAccess", kParameterValueArraySeparateSource, __LINE__, nullptr);
  if (_pAccess == nullptr || module == nullptr || !_pAccess->CollectDeclaration(module)) return false;
  return _CreateDeclarationLength(module);
}

bool ParameterValueArraySeparate::_CreateDeclarationLength(Module* module) {
  // Must use the same name as _VisitTransformationsLength and _ApplyLength: the first refers to
  // this uniform in the shader code and the second looks it up to set it.
  AddGlobalVariable(module, module->CreateType(kType_Int), _sNameLengthMangled, kStorage_Uniform);
  return true;
}

// The access handles uses of the array itself before the length selections are visited; if it
// fails, the length step is skipped.
bool ParameterValueArraySeparate::VisitTransformations(ApplyVisitorDelegate& apply) {
  if (!_HasStorage("_pStorage != NULL")) return false;
  ORVEX_ASSERT_AT(_pAccess != nullptr, "_pAccess", kParameterValueArraySeparateSource, __LINE__, nullptr);
  if (_pAccess == nullptr || !_pAccess->VisitTransformations(apply)) return false;
  return _VisitTransformationsLength(apply);
}

bool ParameterValueArraySeparate::_VisitTransformationsLength(ApplyVisitorDelegate& apply) {
  return VisitLengthSelections(apply, GetName(), _sNameLengthMangled);
}

TypeSpecifier ParameterValueArraySeparate::GetTypeSpecifier() {
  return _pDecl != nullptr && _pDecl->GetType() != nullptr ? _pDecl->GetType()->GetTypeSpecifier() : kType_Void;
}

std::string ParameterValueArraySeparate::GetType() { return TypeSpecifierToString(GetTypeSpecifier()); }

std::string ParameterValueArraySeparate::GetName() {
  return _pDecl != nullptr && _pDecl->GetIdentifier() != nullptr ? _pDecl->GetIdentifier()->GetString() : std::string();
}

// The index is checked against the storage length, so a missing storage, a negative index or one
// past the end gives false without asking the value object.
bool ParameterValueArraySeparate::GetAsString(std::string& text, int index) const {
  IValue* value = _pStorage != nullptr ? _pStorage->GetValue() : nullptr;
  return value != nullptr && index >= 0 && index < _pStorage->GetLength() && value->GetValueAsString(text, index);
}

// Yields element 0 only, which means an empty array returns false.
bool ParameterValueArraySeparate::GetAsString(std::string& text) const { return GetAsString(text, 0); }

bool ParameterValueArraySeparate::ApplyStorage(IQVPrimitive* primitive, IQVProgram* program, int location) {
  if (!_HasStorage("_pStorage")) return false;
  return _pStorage->Apply(primitive, program, _sNameMangled, location);
}

// Ignores the location passed in, since _ApplyLength finds the length uniform by name. The count
// is read from the storage, so it matches the data that ApplyStorage sends.
bool ParameterValueArraySeparate::ApplyLength(IQVPrimitive* primitive, IQVProgram* program, int) {
  if (!_HasStorage("_pStorage")) return false;
  return _ApplyLength(primitive, program, _pStorage->GetLength());
}

bool ParameterValueArraySeparate::_ApplyLength(IQVPrimitive* primitive, IQVProgram* program, int length) {
  // A null program is mapped to -1 and so shares the failure path with a name the program does not
  // know.
  const int location = program != nullptr ? program->GetUniformLocation(_sNameLengthMangled.c_str()) : -1;
  if (primitive == nullptr || location < 0 || !primitive->SetUniform(_sNameLengthMangled, location, length)) {
    GetMgrConsole()->Debug("ParameterValueArraySeparate::_ApplyLength Set Uniform\n");
    return false;
  }
  return true;
}

// Generates the Set and Get overloads for one element type T, with P as the type for passing a
// single value. Get checks the index against the storage length before it reads, while both Set
// forms leave range and count checks to the storage and return its verdict.
#define ORVEX_EFFECTS_ARRAY_FORWARD(T, P)                                                 \
  bool ParameterValueArraySeparate::Set(const T* values, int count) {                     \
    return _HasStorage("_pStorage != NULL") && _pStorage->Set(values, count);             \
  }                                                                                       \
  bool ParameterValueArraySeparate::Set(P value, int index) {                             \
    return _HasStorage("_pStorage != NULL") && _pStorage->Set(value, index);              \
  }                                                                                       \
  bool ParameterValueArraySeparate::Get(T& out, int index) {                              \
    return _HasStorage("_pStorage != NULL") && index >= 0 && index < _pStorage->GetLength() && \
           _pStorage->Get(out, index);                                                    \
  }
// Expands the macro once per entry of the shared type list, so a type added to that list gets its
// overloads here without further edits.
ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_ARRAY_FORWARD)
#undef ORVEX_EFFECTS_ARRAY_FORWARD

}  // namespace Effects
}  // namespace Orvex
