/*
 * Orders, copies and compares declarations, types and parameters. The OrderKeyOf overloads turn a
 * node into a tuple that compares field by field from the left, and the operator< methods build
 * two such keys and compare them. Clone builds a deep copy through the target Module's factories,
 * sets what the factories do not take and copies the source range; the caller still has to list
 * the copy in the target. Equals first checks the kind and then the parts, and is often stricter
 * than the order: nodes that tie under operator< need not be equal.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/Types.h>

#include <cstdint>
#include <string_view>
#include <tuple>

#include <Orvex/Effects/KeyNames.h>

#include "Operations/DeclarationOrder.h"
#include "Operations/OperationHelpers.h"

namespace Orvex {
namespace Effects {

namespace {

// A missing type and a void type give the same specifier here; the leading flag of TypeDetailKeyOf
// tells them apart later in the key.
TypeSpecifier SpecifierOf(const Type* type) { return type != nullptr ? type->GetTypeSpecifier() : kType_Void; }

// The first number is the group and decides before the rest: no length gives {0, 0}, [4] gives {1,
// 4}, [16] gives {1, 16}, [N] gives {2, 0, "N"}. So 4 sorts before 16 by value, not as text, and
// both come before N.
LengthKey LengthKeyOf(const Expression* length, const NameOrder& names) {
  if (length == nullptr) return {0, 0, std::string_view()};
  if (length->GetClass() == kClass_IntConstant)
    return {1, static_cast<const IntConstant*>(length)->GetValue(), std::string_view()};
  if (length->GetClass() == kClass_Variable)
    return {2, 0, names.TextOf(static_cast<const Variable*>(length)->GetIdentifier())};
  // Only the kind goes in, so two lengths such as N + 1 and N * 2, both binary operators, tie.
  return {3, length->GetClass(), std::string_view()};
}

// An absent type sorts before a present one, as false is less than true; the filler values after
// that flag never decide, because two absent types have identical keys. The class is checked
// before the cast, as only a UserType has a name to read.
TypeDetailKey TypeDetailKeyOf(const Type* type, const NameOrder& names) {
  if (type == nullptr) return {false, PrecisionQualifier(), false, LengthKeyOf(nullptr, names), std::string_view()};
  const std::string_view userName = type->GetClass() == kClass_UserType
                                        ? names.TextOf(static_cast<const UserType*>(type)->GetName())
                                        : std::string_view();
  return {true, type->GetPrecisionQualifier(), type->IsArray(), LengthKeyOf(type->GetLength(), names), userName};
}

}  // namespace

// Takes a pointer because a parameter may be absent; an absent one sorts first.
ParameterKey OrderKeyOf(const FunctionParameter* parameter, const NameOrder& names) {
  if (parameter == nullptr)
    return {false, kType_Void, ParameterQualifier(), std::string_view(), TypeDetailKeyOf(nullptr, names)};
  return {true, SpecifierOf(parameter->GetType()), parameter->GetParameterQualifier(),
          names.TextOf(parameter->GetName()), TypeDetailKeyOf(parameter->GetType(), names)};
}

// Type and initializer take no part: float a and int a = 1 with the same storage qualifier tie,
// though Equals tells them apart.
VariableKey OrderKeyOf(const VariableDeclaration& node, const NameOrder& names) {
  return {node.GetClass(), node.GetStorageQualifier(), names.TextOf(node.GetIdentifier())};
}

// The parameter count stands before the parameters, so a shorter list comes first whatever its
// types. If type P sorts before Q, f(Q) still precedes f(P, P), since 1 < 2 is decided first;
// comparing the vectors alone would reverse them.
PrototypeKey OrderKeyOf(const FunctionPrototype& node, const NameOrder& names) {
  std::vector<ParameterKey> parameters;
  parameters.reserve(node.GetParameters().size());
  for (const FunctionParameter* parameter : node.GetParameters()) parameters.push_back(OrderKeyOf(parameter, names));
  return {node.GetClass(),
          node.GetQualifier(),
          names.TextOf(node.GetName()),
          SpecifierOf(node.GetReturnType()),
          node.GetParameters().size(),
          std::move(parameters),
          TypeDetailKeyOf(node.GetReturnType(), names)};
}

// The body is left out, so two definitions with matching prototypes tie even when their code
// differs.
DefinitionKey OrderKeyOf(const FunctionDefinition& node, const NameOrder& names) {
  const FunctionPrototype* prototype = node.GetFunctionPrototype();
  return {prototype != nullptr, prototype != nullptr ? OrderKeyOf(*prototype, names) : PrototypeKey()};
}

StructKey OrderKeyOf(const StructDefinition& node, const NameOrder& names) {
  return {node.GetClass(), names.TextOf(node.GetName())};
}

// The copy belongs to target, so a cloned tree does not depend on the strings of the source
// Module.
String* String::Clone(Module* target) const { return target->CreateString(_sText.c_str()); }

ORVEX_ACCEPT(Type)
ORVEX_ACCEPT(UserType)
ORVEX_ACCEPT(FunctionParameter)
ORVEX_ACCEPT(VariableDeclaration)
ORVEX_ACCEPT(FunctionPrototype)
ORVEX_ACCEPT(FunctionDefinition)
ORVEX_ACCEPT(StructDefinition)
ORVEX_ACCEPT(InterfaceDefinition)
ORVEX_ACCEPT(ClassDefinition)

Type* Type::Clone(Module* target) const {
  Type* clone = target->CreateType(_eTypeSpecifier);
  clone->_ePrecision = _ePrecision;
  clone->_bArray = _bArray;
  // A length is carried over for arrays only, and an array without a given length stays that way.
  if (_bArray) clone->SetLength(CloneOrNull(_pLength, target));
  return WithRangeOf(clone, this);
}
// Reads other without a test, so it must not be null; the callers here go through
// BothAbsentOrEqual, which deals with missing types first.
bool Type::Equals(const Type* other) const {
  return _eTypeSpecifier == other->_eTypeSpecifier && _ePrecision == other->_ePrecision &&
         _bArray == other->_bArray && BothAbsentOrEqual(_pLength, other->_pLength);
}

UserType* UserType::Clone(Module* target) const {
  UserType* clone = target->CreateUserType(CloneOrNull(_pName, target));
  clone->SetPrecisionQualifier(GetPrecisionQualifier());
  clone->SetArray(IsArray());
  if (IsArray()) clone->SetLength(CloneOrNull(GetLength(), target));
  return WithRangeOf(clone, this);
}
// Holds even for a clone or for the node itself. Code that has to match user types must compare
// their names, as TypeDetailKeyOf does.
bool UserType::Equals(const Type*) const { return false; }

FunctionParameter* FunctionParameter::Clone(Module* target) const {
  FunctionParameter* clone = target->CreateFunctionParameter(CloneOrNull(_pType, target));
  clone->SetName(CloneOrNull(_pName, target));
  clone->_eQualifier = _eQualifier;
  return WithRangeOf(clone, this);
}
// The name counts here, so float a and float b differ; FunctionPrototype::Equivalent is the
// comparison that ignores it.
bool FunctionParameter::Equals(const FunctionParameter* other) const {
  return BothAbsentOrEqual(_pType, other->_pType) && BothAbsentOrEqual(_pName, other->_pName) &&
         _eQualifier == other->_eQualifier;
}
bool FunctionParameter::operator<(const FunctionParameter& other) const {
  // The keys hold views that may point into the temporary NameOrder objects. These live until the
  // end of the full expression, so the comparison has to stay in one statement; storing a key in a
  // variable first could leave it viewing freed text.
  return OrderKeyOf(this, NameOrder()) < OrderKeyOf(&other, NameOrder());
}

VariableDeclaration* VariableDeclaration::Clone(Module* target) const {
  VariableDeclaration* clone = target->CreateVariableDeclaration(
      CloneOrNull(_pType, target), CloneOrNull(_pIdentifier, target), CloneOrNull(_pInitializer, target));
  // The factory does not take these four fields. Equals compares each of them, so a field left out
  // here would make the copy differ from its source.
  clone->_bStatic = _bStatic;
  clone->_bConst = _bConst;
  clone->_eStorage = _eStorage;
  clone->_eTransformation = _eTransformation;
  return WithRangeOf(clone, this);
}
bool VariableDeclaration::Equals(const Declaration* other) const {
  const VariableDeclaration* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pInitializer, o->_pInitializer) && BothAbsentOrEqual(_pType, o->_pType) &&
         BothAbsentOrEqual(_pIdentifier, o->_pIdentifier) && _bStatic == o->_bStatic && _bConst == o->_bConst &&
         _eStorage == o->_eStorage && _eTransformation == o->_eTransformation;
}
bool VariableDeclaration::operator<(const VariableDeclaration& other) const {
  return OrderKeyOf(*this, NameOrder()) < OrderKeyOf(other, NameOrder());
}

FunctionPrototype* FunctionPrototype::Clone(Module* target) const {
  FunctionPrototype* clone =
      target->CreateFunctionPrototype(_eQualifier, CloneOrNull(_pReturnType, target), CloneOrNull(_pName, target));
  for (const FunctionParameter* parameter : _vParameters) clone->AddParameter(CloneOrNull(parameter, target));
  return WithRangeOf(clone, this);
}
bool FunctionPrototype::Equals(const Declaration* other) const {
  const FunctionPrototype* o = SameKind(this, other);
  return o != nullptr && _eQualifier == o->_eQualifier && BothAbsentOrEqual(_pReturnType, o->_pReturnType) &&
         BothAbsentOrEqual(_pName, o->_pName) && PairwiseEqual(_vParameters, o->_vParameters);
}
// Like Equals, but blind to parameter names: void f(float a) and void f(float b) are equivalent
// without being equal. Qualifiers and types still have to match position by position, so an in and
// an out parameter keep two prototypes apart.
bool FunctionPrototype::Equivalent(const Declaration* other) const {
  const FunctionPrototype* o = SameKind(this, other);
  if (o == nullptr || _eQualifier != o->_eQualifier || !BothAbsentOrEqual(_pReturnType, o->_pReturnType) ||
      !BothAbsentOrEqual(_pName, o->_pName) || _vParameters.size() != o->_vParameters.size())
    return false;
  // The sizes were found equal above, so one index serves both lists. Both entries are read
  // directly and must not be null.
  for (size_t i = 0; i < _vParameters.size(); ++i) {
    const FunctionParameter* mine = _vParameters[i];
    const FunctionParameter* theirs = o->_vParameters[i];
    if (mine->GetParameterQualifier() != theirs->GetParameterQualifier() ||
        !BothAbsentOrEqual(mine->GetType(), theirs->GetType()))
      return false;
  }
  return true;
}
bool FunctionPrototype::operator<(const FunctionPrototype& other) const {
  return OrderKeyOf(*this, NameOrder()) < OrderKeyOf(other, NameOrder());
}

FunctionDefinition* FunctionDefinition::Clone(Module* target) const {
  // The mark goes back to keep: the analysis runs again on the copy.
  return WithRangeOf(
      target->CreateFunctionDefinition(CloneOrNull(_pPrototype, target), CloneOrNull(_pBody, target)), this);
}
bool FunctionDefinition::Equals(const Declaration* other) const {
  const FunctionDefinition* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pPrototype, o->_pPrototype) && BothAbsentOrEqual(_pBody, o->_pBody);
}
// Follows the prototypes alone, so it cannot tell whether two definitions are the same; use Equals
// for that.
bool FunctionDefinition::operator<(const FunctionDefinition& other) const {
  return OrderKeyOf(*this, NameOrder()) < OrderKeyOf(other, NameOrder());
}

StructDefinition* StructDefinition::Clone(Module* target) const {
  StructDefinition* clone = target->CreateStructDefinition();
  clone->SetName(CloneOrNull(_pName, target));
  clone->SetUniform(_bUniform);
  for (const VariableDeclaration* member : _vMembers) clone->AddMemberVariable(CloneOrNull(member, target));
  return WithRangeOf(clone, this);
}
// Members are compared pairwise, so the same members in another order make a different struct. The
// order key looks at kind and name only.
bool StructDefinition::Equals(const Declaration* other) const {
  const StructDefinition* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pName, o->_pName) && _bUniform == o->_bUniform &&
         PairwiseEqual(_vMembers, o->_vMembers);
}
bool StructDefinition::operator<(const StructDefinition& other) const {
  return OrderKeyOf(*this, NameOrder()) < OrderKeyOf(other, NameOrder());
}

// The copy is not registered in target: GetInterfaceDefinition finds it there only after
// AddInterfaceDefinition.
InterfaceDefinition* InterfaceDefinition::Clone(Module* target) const {
  InterfaceDefinition* clone = target->CreateInterfaceDefinition();
  clone->SetName(CloneOrNull(_pName, target));
  for (const FunctionPrototype* method : _vMembers) clone->AddMemberFunction(CloneOrNull(method, target));
  return WithRangeOf(clone, this);
}
bool InterfaceDefinition::Equals(const Declaration* other) const {
  // Interfaces compare by their methods only, not by their names.
  const InterfaceDefinition* o = SameKind(this, other);
  return o != nullptr && PairwiseEqual(_vMembers, o->_vMembers);
}

ClassDefinition* ClassDefinition::Clone(Module* target) const {
  ClassDefinition* clone = target->CreateClassDefinition();
  clone->SetName(CloneOrNull(_pName, target));
  clone->SetInterface(CloneOrNull(_pInterface, target));
  for (const FunctionDefinition* method : _vFunctions) clone->AddMemberFunction(CloneOrNull(method, target));
  for (const VariableDeclaration* member : _vVariables) clone->AddMemberVariable(CloneOrNull(member, target));
  // A clone refused here stays unlinked and dies with target.
  for (const auto& [name, coord] : _mCoords) clone->AddCoord(coord->Clone(target));
  // The map runs from name to type, but AddOutput takes the type first. The name is cloned as
  // well, so the copy's keys are String objects of its own.
  for (const auto& [name, type] : _mOutputs) clone->AddOutput(CloneOrNull(type, target), name->Clone(target));
  return WithRangeOf(clone, this);
}
// Comparing the sizes up front lets the coord loop check one direction only: with equal counts and
// each name of this class found in the other, the other cannot have an extra one.
bool ClassDefinition::Equals(const Declaration* other) const {
  const ClassDefinition* o = SameKind(this, other);
  if (o == nullptr || !BothAbsentOrEqual(_pName, o->_pName) || !BothAbsentOrEqual(_pInterface, o->_pInterface) ||
      !PairwiseEqual(_vFunctions, o->_vFunctions) || !PairwiseEqual(_vVariables, o->_vVariables) ||
      _mCoords.size() != o->_mCoords.size() || _mOutputs.size() != o->_mOutputs.size())
    return false;
  for (const auto& [name, coord] : _mCoords) {
    auto it = o->_mCoords.find(name);
    if (it == o->_mCoords.end() || !BothAbsentOrEqual(coord, it->second)) return false;
  }
  // Outputs match by name text, so that a clone equals its source.
  for (const auto& [name, type] : _mOutputs) {
    // Becomes true only if an output of the same name also has an equal type. The first name match
    // ends the search, so a differing type leaves it false and the classes count as unequal.
    bool found = false;
    for (const auto& [otherName, otherType] : o->_mOutputs) {
      if (name->Equals(otherName)) {
        found = BothAbsentOrEqual(type, otherType);
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace Effects
}  // namespace Orvex
