/*
 * Turns parsed class members back into one-line text. InputTexts and CoordAndOutputTexts walk a
 * class definition and assemble each line from TypeName, NameText and InitializerText, the last
 * calling itself for nested expressions. Missing or unsupported parts become visible markers, so a
 * comparison of texts shows a difference.
 */
#pragma once
// Class members of a parsed library as the text they are written with:
// "static int m_iBudget = 1", "ILight m_rLight = LightNull()",
// "float[] m_aSamples", "coord vec3 m_vCoord", "output vec3 o_color".

#include <string>
#include <vector>

#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/SyntaxTree.h>

namespace Orvex {
namespace Effects {
namespace Testing {

inline std::string NameText(const String* name) { return name != nullptr ? name->GetString() : "<none>"; }

inline std::string TypeName(const Type* type) {
  if (type == nullptr) return "<none>";
  // User types carry their own name; built-in ones are named from their specifier.
  std::string text = type->GetClass() == kClass_UserType ? NameText(static_cast<const UserType*>(type)->GetName())
                                                         : TypeSpecifierToString(type->GetTypeSpecifier());
  if (type->IsArray()) {
    const Expression* length = type->GetLength();
    // Only a literal length is printed, as in "float[4]"; an unsized array and one sized by
    // another expression both give "[]".
    text += length != nullptr && length->GetClass() == kClass_IntConstant
                ? "[" + std::to_string(static_cast<const IntConstant*>(length)->GetValue()) + "]"
                : "[]";
  }
  return text;
}

// Constants, negated constants and constructor calls, as written.
inline std::string InitializerText(const Expression* e) {
  if (e == nullptr) return "<none>";
  switch (e->GetClass()) {
    case kClass_IntConstant:
      return std::to_string(static_cast<const IntConstant*>(e)->GetValue());
    // Uses the stored string, because std::to_string would turn 1.0 into "1.000000".
    case kClass_FloatConstant:
      return NameText(static_cast<const FloatConstant*>(e)->GetString());
    case kClass_BoolConstant:
      return static_cast<const BoolConstant*>(e)->GetValue() ? "true" : "false";
    case kClass_UnaryOperator: {
      auto* unary = static_cast<const UnaryOperator*>(e);
      // A value of -1 is a subtract operator over the constant 1, giving "-" and then "1". Other
      // unary operators show as "?".
      return std::string(unary->GetOperator() == kOperator_Subtract ? "-" : "?") + InitializerText(unary->GetExpression());
    }
    case kClass_FunctionCall: {
      auto* call = static_cast<const FunctionCall*>(e);
      // A call without a name is a constructor and takes its type's name: vec2(1.0, -1.0) is built
      // from "vec2", "(", "1.0", ", -1.0" and ")".
      std::string text = call->GetName() != nullptr ? NameText(call->GetName()) : TypeName(call->GetType());
      text += "(";
      for (size_t i = 0; i < call->GetParameters().size(); ++i)
        text += (i != 0 ? ", " : "") + InitializerText(call->GetParameters()[i]);
      return text + ")";
    }
    default:
      return "<expression>";
  }
}

inline std::string DeclarationText(const VariableDeclaration* declaration) {
  std::string text = declaration->IsStatic() ? "static " : "";
  text += TypeName(declaration->GetType()) + " " + NameText(declaration->GetIdentifier());
  if (declaration->GetInitializer() != nullptr) text += " = " + InitializerText(declaration->GetInitializer());
  return text;
}

// The inputs of a class in declaration order.
inline std::vector<std::string> InputTexts(const ClassDefinition* definition) {
  std::vector<std::string> texts;
  for (const VariableDeclaration* member : definition->GetMemberVariables())
    if (member->GetStorageQualifier() == kStorage_Input) texts.push_back(DeclarationText(member));
  return texts;
}

// Coordinate members and outputs, in name order.
inline std::vector<std::string> CoordAndOutputTexts(const ClassDefinition* definition) {
  // Indexed by the transformation value, 0 to 2, so the order matters; values outside give "?".
  static const char* const kKinds[] = {"coord", "normal", "tangent"};
  std::vector<std::string> texts;
  for (const auto& [name, declaration] : definition->GetCoords()) {
    const int kind = declaration->GetTransformation();
    texts.push_back(std::string(kind >= 0 && kind < 3 ? kKinds[kind] : "?") + " " +
                    TypeName(declaration->GetType()) + " " + name);
  }
  // Outputs come after all coordinate members, so the list is not sorted as a whole.
  for (const auto& [name, type] : definition->GetOutputs()) texts.push_back("output " + TypeName(type) + " " + NameText(name));
  return texts;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
