/*
 * Implements the ownership rules of declaration nodes in a module's syntax tree. The base class
 * registers each node with NodeRegistry when it is built and removes it when it is destroyed. In
 * between, a node owns its children: destructors delete them, and setters exchange them through
 * ReplaceChild. Names are String objects and go back through ReleaseString instead of being
 * deleted as nodes.
 */
#include <Orvex/Effects/Declarations.h>

#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>

#include "Syntax/NodeOwnership.h"

namespace Orvex {
namespace Effects {

Declaration::Declaration(Module* module) : _pModule(module) { NodeRegistry::Adopt(module, this); }
// Runs after the derived destructor's body, so the node is still registered while its children are
// being deleted.
Declaration::~Declaration() { NodeRegistry::Forget(_pModule, this); }

VariableDeclaration::VariableDeclaration(Module* module, Type* type, String* identifier, Expression* initializer)
    : Declaration(module),
      _bStatic(false),
      _bConst(false),
      _eStorage(kStorage_None),
      _eTransformation(kTransformation_Coord),
      _pType(type),
      _pIdentifier(identifier),
      _pInitializer(initializer) {}
// The type and initializer are subtrees and go with the declaration; a node that should outlive it
// must be detached first.
VariableDeclaration::~VariableDeclaration() {
  DeleteChild(GetModule(), _pType);
  ReleaseString(GetModule(), _pIdentifier);
  DeleteChild(GetModule(), _pInitializer);
}
void VariableDeclaration::SetType(Type* type) { ReplaceChild(GetModule(), _pType, type); }
bool VariableDeclaration::SetInitializer(Expression* initializer) {
  return ReplaceChild(GetModule(), _pInitializer, initializer);
}

FunctionPrototype::FunctionPrototype(Module* module, FunctionQualifier qualifier, Type* returnType, String* name)
    : Declaration(module),
      _eQualifier(qualifier),
      _pReturnType(returnType),
      _pName(name),
      _eOptimization(kOptimization_Keep) {}
FunctionPrototype::~FunctionPrototype() {
  DeleteChild(GetModule(), _pReturnType);
  ReleaseString(GetModule(), _pName);
  // Parameters go in reverse order, unlike struct, interface and class members, which are deleted
  // from the front.
  DeleteLastToFirst(GetModule(), _vParameters);
}
void FunctionPrototype::SetReturnType(Type* returnType) { ReplaceChild(GetModule(), _pReturnType, returnType); }

FunctionDefinition::FunctionDefinition(Module* module, FunctionPrototype* prototype, CompoundStatement* body)
    : Declaration(module), _pPrototype(prototype), _pBody(body), _eOptimization(kOptimization_Keep) {}
FunctionDefinition::~FunctionDefinition() {
  DeleteChild(GetModule(), _pPrototype);
  DeleteChild(GetModule(), _pBody);
}
bool FunctionDefinition::SetCompoundStatement(CompoundStatement* body) {
  return ReplaceChild(GetModule(), _pBody, body);
}

StructDefinition::~StructDefinition() {
  ReleaseString(GetModule(), _pName);
  DeleteFirstToLast(GetModule(), _vMembers);
}

InterfaceDefinition::~InterfaceDefinition() {
  ReleaseString(GetModule(), _pName);
  DeleteFirstToLast(GetModule(), _vMembers);
}

ClassDefinition::~ClassDefinition() {
  ReleaseString(GetModule(), _pName);
  ReleaseString(GetModule(), _pInterface);
  DeleteFirstToLast(GetModule(), _vFunctions);
  DeleteFirstToLast(GetModule(), _vVariables);
  // The map key is a copy of the coordinate's name, so only the declaration needs deleting; the
  // outputs below have String keys that must be released as well.
  for (auto& [name, coord] : _mCoords) DeleteChild(GetModule(), coord);
  _mCoords.clear();
  for (auto& [name, type] : _mOutputs) {
    ReleaseString(GetModule(), name);
    DeleteChild(GetModule(), type);
  }
  _mOutputs.clear();
}

// A second coordinate with the same name is not stored and returns false, so it stays with the
// caller. The coordinate must have an identifier.
bool ClassDefinition::AddCoord(VariableDeclaration* coord) {
  return _mCoords.emplace(coord->GetIdentifier()->GetString(), coord).second;
}

bool ClassDefinition::AddOutput(Type* type, String* name) {
  // The map is keyed by String pointer, so two objects with equal text would count as different
  // keys. The scan compares the text, and on a duplicate returns false before taking either
  // argument.
  for (const auto& [existing, existingType] : _mOutputs) {
    if (existing->Equals(name)) return false;
  }
  _mOutputs[name] = type;
  return true;
}

}  // namespace Effects
}  // namespace Orvex
