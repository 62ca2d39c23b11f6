/*
 * Reads type and class names from declarations and constructor calls, reports messages to the
 * effects manager and adds constructor calls to generated bodies. The name lookups answer an empty
 * string when there is nothing to read, so callers need no null checks beforehand.
 */
#include "Parameters/InterfaceBinding.h"

#include <cstdarg>

#include <Orvex/StringFormat.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

namespace Orvex {
namespace Effects {

namespace {

std::string UserTypeName(const Type* type) {
  // The class check is what makes the cast below valid.
  if (type == nullptr || type->GetClass() != kClass_UserType) return std::string();
  const String* name = static_cast<const UserType*>(type)->GetName();
  return name != nullptr ? name->GetString() : std::string();
}

}  // namespace

std::string DeclaredUserTypeName(const VariableDeclaration* declaration) {
  return declaration != nullptr ? UserTypeName(declaration->GetType()) : std::string();
}

// The call's own name wins; its type is consulted only when it has none.
std::string ConstructedClassName(const FunctionCall* call) {
  if (call == nullptr) return std::string();
  if (call->GetName() != nullptr) return call->GetName()->GetString();
  return UserTypeName(call->GetType());
}

void AddResultMessage(IMgrEffects* manager, const char* format, ...) {
  MgrEffectsImpl* implementation = manager != nullptr ? manager->GetImplementation() : nullptr;
  if (implementation == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatStringV(format, arguments);
  va_end(arguments);
  // The finished text goes through "%s", so a percent sign in it, as in "50%", is not read as
  // another format directive.
  implementation->AddResultMessage("%s", text.c_str());
}

void AppendConstructorCall(CompoundStatement* body, IShader* shader) {
  if (body == nullptr || shader == nullptr || !shader->HasConstructor()) return;
  Module* module = body->GetModule();
  FunctionCall* call = module->CreateFunctionCall(module->CreateString(shader->GetConstructor().c_str()));
  // The call goes after the statements already in the body, so constructors run in the order in
  // which they are appended.
  body->AddStatement(module->CreateExpressionStatement(call));
}

}  // namespace Effects
}  // namespace Orvex
