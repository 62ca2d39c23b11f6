/*
 * Turns a class member holding a single value into a shader variable. Init builds a unique name
 * from the given name and a manager key, and hands it to an access object. That object emits the
 * declaration in CollectShader and rewrites class code in VisitTransformations, so both fail
 * without a successful Init. CollectConstructor itself writes the initial assignment, using the
 * same mangled name.
 */
#include <Orvex/Effects/MemberValueSingleSeparate.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/AccessVariableSeparate.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/ReferenceMemberValueSingleSeparate.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

#include "Parameters/MemberDeclaration.h"

namespace Orvex {
namespace Effects {

namespace {
const char kMemberValueSingleSeparateSource[] = "MemberValueSingleSeparate";
}  // namespace

// The array member class uses this too. A const declaration gives 2, and a plain or null one gives
// 0; both classes pass the result to their access object's Init.
int MemberStorageKind(const VariableDeclaration* decl) { return decl != nullptr && decl->IsConst() ? 2 : 0; }

MemberValueSingleSeparate::~MemberValueSingleSeparate() { Shutdown(); }

bool MemberValueSingleSeparate::Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name,
                                     Result*) {
  if (manager == nullptr || decl == nullptr || decl->GetType() == nullptr) return false;
  // The old key must be returned before a new one replaces it.
  if (_pMgrEffects != nullptr) Shutdown();
  _pMgrEffects = manager;
  _pDecl = decl;
  _key = manager->CreateKey();
  _sNameMangled = name + _key.ToString();
  auto* access = new AccessVariableSeparate();
  if (!access->Init(decl->GetType()->GetTypeSpecifier(), MemberName(decl), _sNameMangled, MemberStorageKind(decl),
                    nullptr)) {
    delete access;
    return false;
  }
  // Stored only after its Init succeeded, so a non-null _pAccess is always ready for use.
  _pAccess = access;
  return true;
}

void MemberValueSingleSeparate::Shutdown() {
  delete _pAccess;
  _pAccess = nullptr;
  // Needs the manager, which is why that pointer is cleared last. A second call finds it null and
  // destroys no key.
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
  }
  _pDecl = nullptr;
  _sNameMangled = "Shutdown";
  _pMgrEffects = nullptr;
}

IReferenceMember* MemberValueSingleSeparate::CreateReference(IGraph* graph) {
  return NewMemberRecord<ReferenceMemberValueSingleSeparate>(graph, this);
}

bool MemberValueSingleSeparate::DestroyReference(IReferenceMember* reference) {
  delete reference;
  return true;
}

// Adds one assignment of the initializer to the mangled name. The initializer is tested before the
// body, so a member without one succeeds even with a null body. The expression is cloned because
// the declaration keeps its own.
bool MemberValueSingleSeparate::CollectConstructor(CompoundStatement* body) {
  const Expression* initializer = MemberInitializer(_pDecl);
  if (initializer == nullptr) return true;
  if (body == nullptr) return false;
  Module* module = body->GetModule();
  body->AddStatement(module->CreateExpressionStatement(module->CreateAssignment(
      kOperator_Equal, module->CreateVariable(module->CreateString(_sNameMangled.c_str())), initializer->Clone(module))));
  return true;
}

bool MemberValueSingleSeparate::CollectShader(Module* module) {
  return _HasAccess() && _pAccess->CollectDeclaration(module);
}

bool MemberValueSingleSeparate::VisitTransformations(ApplyVisitorDelegate& apply) {
  return _HasAccess() && _pAccess->VisitTransformations(apply);
}

std::string MemberValueSingleSeparate::GetType() { return MemberType(_pDecl); }

std::string MemberValueSingleSeparate::GetName() { return MemberName(_pDecl); }

bool MemberValueSingleSeparate::_HasAccess() const {
  ORVEX_ASSERT_AT(_pAccess != nullptr, "_pAccess != NULL", kMemberValueSingleSeparateSource, __LINE__, nullptr);
  return _pAccess != nullptr;
}

}  // namespace Effects
}  // namespace Orvex
