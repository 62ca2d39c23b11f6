/*
 * Turns syntax-tree nodes into strings by recursive descent. ExpressionText and StatementText
 * switch on the node's class, cast to that class and join the text of its children. The helpers in
 * the unnamed namespace call back into the public functions, which works because the header
 * declares those first. A null expression or statement prints as "_", and an unknown class as text
 * starting with "?", so both show up in a string comparison. The only shared state is the constant
 * name tables.
 */
#include "TreeText.h"

namespace Orvex {
namespace Effects {
namespace Testing {

namespace {

// Indexed by the numeric value of Operator, so the order must follow that enum. An entry out of
// place would give wrong text without any error.
const char* const kOperators[] = {"==", "!=", "*", "/",  "%", "+", "-", "<<", ">>", "&", "^", "|",
                                  "++", "--", "!", "~", "&&", "^^", "||", "<", ">", "<=", ">=", ","};
// Indexed by the type specifier's value, under the same ordering rule as kOperators.
const char* const kTypes[] = {"void",  "float", "int",   "bool",  "vec2",  "vec3",      "vec4",
                              "bvec2", "bvec3", "bvec4", "ivec2", "ivec3", "ivec4",     "mat2",
                              "mat3",  "mat4",  "sampler2D", "sampler3D", "samplerCube", "primitive"};

// The table has 24 entries, so values 0 to 23 find a name and anything else gives "?op" instead of
// reading outside it.
std::string Op(Operator op) {
  return op >= 0 && op < static_cast<int>(std::size(kOperators)) ? kOperators[op] : "?op";
}

std::string Text(const String* s) { return s != nullptr ? s->GetString() : "<null>"; }

std::string Call(const FunctionCall* call) {
  // A call without a name is a constructor form such as vec3(a, b), so the type's text stands in
  // for the name.
  std::string text = call->GetName() != nullptr ? Text(call->GetName()) : TypeText(call->GetType());
  text += "(";
  for (size_t i = 0; i < call->GetParameters().size(); ++i) {
    text += (i ? ", " : "") + ExpressionText(call->GetParameters()[i]);
  }
  return text + ")";
}

// Leaves out the semicolon because loop conditions use this text too; StatementText adds it for
// declaration statements.
std::string DeclarationText(const VariableDeclaration* declaration) {
  std::string text = TypeText(declaration->GetType()) + " " + Text(declaration->GetIdentifier());
  if (declaration->GetInitializer() != nullptr) text += " = " + ExpressionText(declaration->GetInitializer());
  return text;
}

// A condition holds either an expression or a declaration. The cast is unchecked and relies on
// that declaration being a variable declaration.
std::string ConditionText(const Condition* condition) {
  if (condition == nullptr) return "_";
  if (condition->GetExpression() != nullptr) return ExpressionText(condition->GetExpression());
  return DeclarationText(static_cast<const VariableDeclaration*>(condition->GetDeclaration()));
}

}  // namespace

std::string TypeText(const Type* type) {
  if (type == nullptr) return "<null>";
  std::string text = type->GetClass() == kClass_UserType ? Text(static_cast<const UserType*>(type)->GetName())
                     : type->GetTypeSpecifier() < static_cast<int>(std::size(kTypes))
                         ? kTypes[type->GetTypeSpecifier()]
                         : "?type";
  // The length belongs to the type, so an array x of three floats prints as "float[3] x". The null
  // test makes an unsized array print "[]" and not "[_]".
  if (type->IsArray()) text += "[" + (type->GetLength() ? ExpressionText(type->GetLength()) : "") + "]";
  return text;
}

std::string ExpressionText(const Expression* e) {
  if (e == nullptr) return "_";
  switch (e->GetClass()) {
    case kClass_Variable:
      return Text(static_cast<const Variable*>(e)->GetIdentifier());
    case kClass_IntConstant:
      return std::to_string(static_cast<const IntConstant*>(e)->GetValue());
    case kClass_FloatConstant:
      // Uses the constant's stored text, since std::to_string would turn 0.5 into "0.500000".
      return Text(static_cast<const FloatConstant*>(e)->GetString());
    case kClass_BoolConstant:
      return static_cast<const BoolConstant*>(e)->GetValue() ? "true" : "false";
    case kClass_Assignment: {
      auto* a = static_cast<const Assignment*>(e);
      // A compound assignment carries only its base operator, so "=" is appended: a += b gives
      // "(+= a b)". Plain assignment is picked out first to print a single "=".
      const std::string op = a->GetOperator() == kOperator_Equal ? "=" : Op(a->GetOperator()) + "=";
      return "(" + op + " " + ExpressionText(a->GetLeft()) + " " + ExpressionText(a->GetRight()) + ")";
    }
    case kClass_UnaryOperator: {
      auto* u = static_cast<const UnaryOperator*>(e);
      return "(" + Op(u->GetOperator()) + " " + ExpressionText(u->GetExpression()) + ")";
    }
    case kClass_PostOperator: {
      auto* u = static_cast<const PostOperator*>(e);
      return "(" + ExpressionText(u->GetExpression()) + " " + Op(u->GetOperator()) + ")";
    }
    // The parentheses make precedence visible: a + b * c gives "(+ a (* b c))".
    case kClass_BinaryOperator: {
      auto* b = static_cast<const BinaryOperator*>(e);
      return "(" + Op(b->GetOperator()) + " " + ExpressionText(b->GetLeft()) + " " + ExpressionText(b->GetRight()) +
             ")";
    }
    case kClass_Conditional: {
      auto* c = static_cast<const Conditional*>(e);
      return "(? " + ExpressionText(c->GetCondition()) + " " + ExpressionText(c->GetTrue()) + " " +
             ExpressionText(c->GetFalse()) + ")";
    }
    case kClass_FieldSelection: {
      auto* f = static_cast<const FieldSelection*>(e);
      return "(. " + ExpressionText(f->GetExpression()) + " " + Text(f->GetField()) + ")";
    }
    // A method call keeps its argument list inside the selection, as in "(. obj f(a, b))".
    case kClass_FunctionSelection: {
      auto* f = static_cast<const FunctionSelection*>(e);
      return "(. " + ExpressionText(f->GetExpression()) + " " + Call(f->GetFunction()) + ")";
    }
    case kClass_Subscript: {
      auto* s = static_cast<const Subscript*>(e);
      return "([] " + ExpressionText(s->GetArray()) + " " + ExpressionText(s->GetIndex()) + ")";
    }
    case kClass_FunctionCall:
      return Call(static_cast<const FunctionCall*>(e));
    default:
      return "?expression";
  }
}

std::string StatementText(const Statement* s) {
  if (s == nullptr) return "_";
  switch (s->GetClass()) {
    case kClass_EmptyStatement:
      return ";";
    case kClass_ExpressionStatement:
      return ExpressionText(static_cast<const ExpressionStatement*>(s)->GetExpression()) + ";";
    case kClass_DeclarationStatement:
      return DeclarationText(static_cast<const DeclarationStatement*>(s)->GetDeclaration()) + ";";
    case kClass_CompoundStatement: {
      // Each inner statement brings its own leading space, so an empty block comes out as "{ }".
      std::string text = "{";
      for (const Statement* inner : static_cast<const CompoundStatement*>(s)->GetStatements()) {
        text += " " + StatementText(inner);
      }
      return text + " }";
    }
    case kClass_SelectionStatement: {
      auto* i = static_cast<const SelectionStatement*>(s);
      std::string text = "(if " + ExpressionText(i->GetCondition()) + " " + StatementText(i->GetThen());
      // A missing else is left out, not printed as "_". The closing parenthesis shows which if
      // owns an else: "(if a (if b x; y;))" differs from "(if a (if b x;) y;)".
      if (i->GetElse() != nullptr) text += " " + StatementText(i->GetElse());
      return text + ")";
    }
    case kClass_WhileStatement: {
      auto* w = static_cast<const WhileStatement*>(s);
      return "(while " + ConditionText(w->GetCondition()) + " " + StatementText(w->GetStatement()) + ")";
    }
    case kClass_DoWhileStatement: {
      auto* d = static_cast<const DoWhileStatement*>(s);
      return "(do " + StatementText(d->GetStatement()) + " " + ExpressionText(d->GetExpression()) + ")";
    }
    // The initialization is a statement and brings its own semicolon, as in "(for int i = 0; (< i
    // 3) (++ i) x;)". A missing condition or iteration prints "_", so the parts keep their places.
    case kClass_ForStatement: {
      auto* f = static_cast<const ForStatement*>(s);
      return "(for " + StatementText(f->GetInitialization()) + " " + ConditionText(f->GetCondition()) + " " +
             ExpressionText(f->GetIteration()) + " " + StatementText(f->GetStatement()) + ")";
    }
    case kClass_JumpStatement: {
      auto* j = static_cast<const JumpStatement*>(s);
      // Indexed by the jump's type, so the order must match that enum.
      static const char* const kJumps[] = {"continue", "break", "return"};
      std::string text = kJumps[j->GetType()];
      if (j->GetExpression() != nullptr) text += " " + ExpressionText(j->GetExpression());
      // Unlike expression statements, jumps end without a semicolon: "return (+ a 1)" or just
      // "break".
      return text;
    }
    default:
      return "?statement";
  }
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
