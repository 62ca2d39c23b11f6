/*
 * Presents an array as a 2D texture whose elements are laid out row by row. CollectDeclaration
 * declares the sampler and two int uniforms for its size, and _Replace turns each matching
 * subscript into a texture2D call that computes the element's coordinates from its index. The
 * suffixes "Width" and "Height" must stay the same in both methods.
 */
#include <Orvex/Effects/AccessTexture.h>

#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

namespace {

Expression* NewVariable(Module* module, const std::string& name) {
  return module->CreateVariable(module->CreateString(name.c_str()));
}

// The callee is a type instead of a name, which yields calls such as float(x) or vec2(x, y); a
// null second argument is left out.
Expression* Constructor(Module* module, TypeSpecifier type, Expression* first, Expression* second = nullptr) {
  FunctionCall* call = module->CreateFunctionCall(module->CreateType(type));
  call->AddParameter(first);
  if (second != nullptr) call->AddParameter(second);
  return call;
}

// (float(i <op> W) + 0.5) / float(D): the texel centre along one axis.
Expression* TexelCentre(Module* module, const Expression* index, Operator op, const std::string& width,
                        const std::string& extent) {
  // The operator works on integers here. For index 7 in a texture 4 wide and 2 high, the column is
  // 7 % 4 = 3, giving 3.5 / 4 = 0.875, and the row is 7 / 4 = 1, giving 1.5 / 2 = 0.75. The index
  // is cloned because it is used once per axis.
  Expression* cell = module->CreateBinaryOperator(op, index->Clone(module), NewVariable(module, width));
  // Without the half, the coordinate would fall on the edge between two texels and could pick up
  // the neighbour.
  Expression* centre = module->CreateBinaryOperator(kOperator_Add, Constructor(module, kType_Float, cell),
                                                    module->CreateFloatConstant(0.5));
  return module->CreateBinaryOperator(kOperator_Divide, centre,
                                      Constructor(module, kType_Float, NewVariable(module, extent)));
}

// Null for any other count means that no field is selected; for four channels the whole fetched
// vector is the value.
const char* Channels(int count) {
  switch (count) {
    case 1: return "x";
    case 2: return "xy";
    case 3: return "xyz";
    default: return nullptr;
  }
}

}  // namespace

bool AccessTexture::Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int length) {
  _eType = type;
  _sName = name;
  _sNameMangled = mangledName;
  _iLength = length;
  return true;
}

bool AccessTexture::CollectDeclaration(Module* module) {
  if (module == nullptr) return false;
  // The sizes are ints so that the modulo and division by the width stay integer operations.
  AddGlobalVariable(module, module->CreateType(kType_Int), _sNameMangled + "Width", kStorage_Uniform);
  AddGlobalVariable(module, module->CreateType(kType_Int), _sNameMangled + "Height", kStorage_Uniform);
  AddGlobalVariable(module, module->CreateType(kType_Sampler2D), _sNameMangled, kStorage_Uniform);
  return true;
}

bool AccessTexture::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<Subscript, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &AccessTexture::_Replace));
  return apply(kClass_Subscript, &visitor);
}

bool AccessTexture::_Replace(Subscript* subscript, TIParentSyntax<Expression>* parent) {
  const Expression* index = subscript->GetIndex();
  if (SubscriptedVariable(subscript, _sName) == nullptr || index == nullptr) return true;
  // Checked only after the name has matched, so an unsupported type fails the visit just for
  // subscripts of this array.
  const int channels = TypeSpecifierToCountChannels(_eType);
  if (channels < 1 || channels > 4) return false;
  Module* module = subscript->GetModule();
  const std::string width = _sNameMangled + "Width";
  const std::string height = _sNameMangled + "Height";
  FunctionCall* fetch = module->CreateFunctionCall(module->CreateString("texture2D"));
  fetch->AddParameter(NewVariable(module, _sNameMangled));
  // Both axes divide the index by the width; only the final scaling differs, by the width for x
  // and by the height for y.
  fetch->AddParameter(Constructor(module, kType_Vec2, TexelCentre(module, index, kOperator_Modulo, width, width),
                                  TexelCentre(module, index, kOperator_Divide, width, height)));
  Expression* read = fetch;
  // The fetch yields four components, so a float array reads .x and a vec3 array .xyz.
  if (const char* field = Channels(channels)) read = module->CreateFieldSelection(fetch, module->CreateString(field));
  ReplaceThrough(parent, read);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
