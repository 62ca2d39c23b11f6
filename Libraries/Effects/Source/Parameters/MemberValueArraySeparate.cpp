/*
 * Turns an array-valued class member into shader code and tracks its length. Init takes the length
 * from the declaration and makes the shader names unique through a manager key. CollectShader then
 * emits the declaration and an int uniform for the length, CollectConstructor the element
 * assignments, and VisitTransformations the rewrites of class code. The access object does the
 * element part of this work and must exist first. SetLength changes an open length at run time,
 * and ApplyLength writes the current one to the uniform.
 */
#include <Orvex/Effects/MemberValueArraySeparate.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/Effects/AccessSubscriptSeparate.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterValueExpression.h>
#include <Orvex/Effects/ReferenceMemberValueArraySeparate.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/MemberDeclaration.h"

namespace Orvex {
namespace Effects {

namespace {
const char kMemberValueArraySeparateSource[] = "MemberValueArraySeparate";
}  // namespace

// Shutdown leaves the length listeners registered, so they survive a second Init; only destruction
// clears them here.
MemberValueArraySeparate::~MemberValueArraySeparate() {
  Shutdown();
  _sListenersLength.Clear();
}

bool MemberValueArraySeparate::Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name,
                                    Result*) {
  if (manager == nullptr || decl == nullptr || decl->GetType() == nullptr) return false;
  // A repeated Init must give back the old key and access object before both are overwritten.
  if (_pMgrEffects != nullptr) Shutdown();
  _pMgrEffects = manager;
  _pDecl = decl;
  _key = manager->CreateKey();
  _sNameMangled = name + _key.ToString();
  _sNameLengthMangled = _sNameMangled + "Length";
  // The length has to be known before the access object is made, because it is passed to its Init.
  if (!_InitLength()) return false;
  auto* access = new AccessSubscriptSeparate();
  if (!access->Init(MemberTypeSpecifier(decl), MemberName(decl), _sNameMangled, _iLength, MemberStorageKind(decl),
                    nullptr)) {
    delete access;
    return false;
  }
  _pAccess = access;
  return true;
}

// Finds the length in three ways. A declared constant such as [3] gives 3 and fixes it. Without
// one, an array constructor with two elements gives 2 and fixes it as well. With neither, the
// length starts at 0 and SetLength may change it. Any other initializer makes Init fail.
bool MemberValueArraySeparate::_InitLength() {
  _iLength = 0;
  _bResizable = true;
  if (const Expression* declared = _pDecl->GetType()->GetLength()) {
    // A length the member cannot read is not replaced by one of its own.
    ORVEX_ASSERT_AT(declared->GetClass() == kClass_IntConstant, "kClass_IntConstant == pExpressionLength->GetClass()",
                    kMemberValueArraySeparateSource, __LINE__, nullptr);
    if (declared->GetClass() != kClass_IntConstant) return false;
    _iLength = static_cast<const IntConstant*>(declared)->GetValue();
    _bResizable = false;
    return true;
  }
  const Expression* initializer = _pDecl->GetInitializer();
  if (initializer == nullptr) return true;
  if (!ParameterValueExpression::IsArrayConstructor(initializer)) return false;
  _iLength = ParameterValueExpression::GetInitializerElementCount(initializer);
  _bResizable = false;
  return true;
}

void MemberValueArraySeparate::Shutdown() {
  delete _pAccess;
  _pAccess = nullptr;
  _iLength = 0;
  // The key goes back through the manager, so this must come before the manager pointer is
  // cleared. The null test also lets Shutdown run twice.
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
  }
  _pMgrEffects = nullptr;
  _pDecl = nullptr;
}

bool MemberValueArraySeparate::AddListenerChangeLength(Listener& listener) {
  _sListenersLength.Add(listener);
  return true;
}

bool MemberValueArraySeparate::RemoveListenerChangeLength(Listener& listener) {
  _sListenersLength.Remove(listener);
  return true;
}

IReferenceMember* MemberValueArraySeparate::CreateReference(IGraph* graph) {
  return NewMemberRecord<ReferenceMemberValueArraySeparate>(graph, this);
}

bool MemberValueArraySeparate::DestroyReference(IReferenceMember* reference) {
  delete reference;
  return true;
}

// Writes one assignment per element, so an array constructor with arguments a and b becomes
// name[0] = a; name[1] = b; under the mangled name. No initializer counts as success. An argument
// count that differs from the length fails before anything is added to the body.
bool MemberValueArraySeparate::CollectConstructor(CompoundStatement* body) {
  const Expression* initializer = MemberInitializer(_pDecl);
  if (initializer == nullptr) return true;
  if (body == nullptr || initializer->GetClass() != kClass_FunctionCall) return false;
  const auto* constructor = static_cast<const FunctionCall*>(initializer);
  if (constructor->GetCountParameters() != GetLength()) return false;
  Module* module = body->GetModule();
  for (int i = 0; i < GetLength(); ++i) {
    Subscript* element = module->CreateSubscript(module->CreateVariable(module->CreateString(_sNameMangled.c_str())),
                                                 module->CreateIntConstant(i));
    // The arguments belong to the class declaration's tree, so the new module gets clones and the
    // declaration can be collected again.
    body->AddStatement(module->CreateExpressionStatement(
        module->CreateAssignment(kOperator_Equal, element, constructor->GetParameters()[i]->Clone(module))));
  }
  return true;
}

bool MemberValueArraySeparate::CollectShader(Module* module) {
  if (!_HasAccess() || module == nullptr || !_pAccess->CollectDeclaration(module)) return false;
  AddGlobalVariable(module, module->CreateType(kType_Int), _sNameLengthMangled, kStorage_Uniform);
  return true;
}

// The access object rewrites the uses of the elements first; the length is handled here because it
// lives in a uniform of its own, under the name CollectShader declared.
bool MemberValueArraySeparate::VisitTransformations(ApplyVisitorDelegate& apply) {
  if (!_HasAccess() || !_pAccess->VisitTransformations(apply)) return false;
  return VisitLengthSelections(apply, GetName(), _sNameLengthMangled,
                               "MemberValueArraySeparate::VisitTransformations Field\n");
}

std::string MemberValueArraySeparate::GetType() { return MemberType(_pDecl); }

std::string MemberValueArraySeparate::GetName() { return MemberName(_pDecl); }

TypeSpecifier MemberValueArraySeparate::GetTypeSpecifier() const { return MemberTypeSpecifier(_pDecl); }

bool MemberValueArraySeparate::SetLength(int length) {
  // Asking for the current length succeeds even on a fixed array, and no listener is called.
  if (length == _iLength) return true;
  if (!_bResizable) {
    GetMgrConsole()->Debug("MemberValueArraySeparate::SetLength Not Resizable\n");
    return false;
  }
  if (length < 0) {
    GetMgrConsole()->Debug("MemberValueArraySeparate::SetLength Negative Length\n");
    return false;
  }
  _iLength = length;
  // The access object learns the new length before the listeners run, so a listener that reads the
  // member finds both in agreement.
  if (_pAccess != nullptr) _pAccess->_OnChangeLength(length);
  return NotifyListeners(_sListenersLength, static_cast<IMember*>(this));
}

// Sends the length under the same name that CollectShader declared; the caller supplies the
// uniform location.
bool MemberValueArraySeparate::ApplyLength(IQVPrimitive* primitive, IQVProgram*, int location) {
  if (primitive == nullptr || !primitive->SetUniform(_sNameLengthMangled, location, static_cast<int>(_iLength))) {
    GetMgrConsole()->Debug("MemberValueArraySeparate::ApplyLength Set Uniform\n");
    return false;
  }
  return true;
}

// The test is repeated as the return value, so callers can fail normally where the assert does not
// stop the program.
bool MemberValueArraySeparate::_HasAccess() const {
  ORVEX_ASSERT_AT(_pAccess != nullptr, "_pAccess != NULL", kMemberValueArraySeparateSource, __LINE__, nullptr);
  return _pAccess != nullptr;
}

}  // namespace Effects
}  // namespace Orvex
