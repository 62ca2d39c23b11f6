// The printer's expressions and calls, with the lowering of accumulate.

#include <Orvex/Effects/VisitorPrintQvsl.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/SyntaxTree.h>

#include "Printer/PrintTexts.h"

namespace Orvex {
namespace Effects {

namespace {

// True when the two characters, written next to each other, would read as
// one longer operator: "- -x" is not "--x", "a + ++b" is not "a+++b".
bool WouldMerge(char before, char after) { return (before == '-' || before == '+') && after == before; }

// A float written without point or exponent ("1f" loses its suffix to "1")
// would read as an int.
bool ReadsAsInteger(const std::string& text) { return text.find_first_of(".eE") == std::string::npos; }

// Conditionals and assignments bind more loosely than every operator that can
// take them as an operand: there they need parentheses of their own.
bool BindsLooserThanAnOperand(const Expression* node) {
  // Binary operators are not listed because their visitor writes its own parentheses in every
  // case.
  return node != nullptr && (node->GetClass() == kClass_Conditional || node->GetClass() == kClass_Assignment);
}

}  // namespace

// Prints an expression that stands directly beside an operator, a dot or a bracket. The
// parenthesised path needs no check for merging, since '(' separates the characters on both sides.
bool VisitorPrintQvsl::PrintOperand(Expression* node) {
  if (BindsLooserThanAnOperand(node)) {
    _sText += '(';
    if (!Print(node)) return false;
    _sText += ')';
    return true;
  }
  const size_t start = _sText.size();
  const bool printed = Print(node);
  // The operand's first character is known only after printing, so the blank is inserted
  // afterwards. For a minus the integer constant -1, the text ends in '-' and the operand writes
  // "-1", which gives "(a- -1)". The two bounds keep the indexing inside the text when nothing
  // precedes the operand or it printed nothing.
  if (start > 0 && start < _sText.size() && WouldMerge(_sText[start - 1], _sText[start])) _sText.insert(start, 1, ' ');
  return printed;
}

bool VisitorPrintQvsl::Visit(IntConstant* node, TIParentSyntax<Expression>*) {
  _sText += FormatString("%d", node->GetValue());
  return true;
}

// Source text loses a final "f" (kept changed in the node); a text that
// would then read as an int gets ".0".
bool VisitorPrintQvsl::Visit(FloatConstant* node, TIParentSyntax<Expression>*) {
  String* text = node->GetString();
  if (text == nullptr) {
    // The '#' flag keeps the decimal point even for whole values, so 1 is written as
    // "1.000000000000000" and still reads as a float.
    _sText += FormatString("%#.16g", node->GetValue());
    return true;
  }
  // This is a reference into the node, so the edit lasts: "1f" becomes "1" and then "1.0", while
  // "1.5f" becomes "1.5" and "1e3f" becomes "1e3". Printing the node again finds no suffix and
  // writes the same text.
  std::string& written = text->GetString();
  if (!written.empty() && written.back() == 'f') {
    written.pop_back();
    if (ReadsAsInteger(written)) written += ".0";
  }
  _sText += written;
  return true;
}

bool VisitorPrintQvsl::Visit(BoolConstant* node, TIParentSyntax<Expression>*) {
  _sText += node->GetValue() ? "true" : "false";
  return true;
}

bool VisitorPrintQvsl::Visit(Variable* node, TIParentSyntax<Expression>*) {
  if (node->GetIdentifier() != nullptr) _sText += node->GetIdentifier()->GetString();
  return true;
}

bool VisitorPrintQvsl::Visit(UnaryOperator* node, TIParentSyntax<Expression>*) {
  _sText += OperatorToString(node->GetOperator());
  return PrintOperand(node->GetExpression());
}

bool VisitorPrintQvsl::Visit(PostOperator* node, TIParentSyntax<Expression>*) {
  if (!PrintOperand(node->GetExpression())) return false;
  _sText += OperatorToString(node->GetOperator());
  return true;
}

// The parentheses keep the grouping of the tree without any table of precedences: a times the sum
// of b and c prints as "(a*(b+c))".
bool VisitorPrintQvsl::Visit(BinaryOperator* node, TIParentSyntax<Expression>*) {
  _sText += '(';
  if (!PrintOperand(node->GetLeft())) return false;
  _sText += OperatorToString(node->GetOperator());
  if (!PrintOperand(node->GetRight())) return false;
  _sText += ')';
  return true;
}

bool VisitorPrintQvsl::Visit(Assignment* node, TIParentSyntax<Expression>*) {
  if (!PrintOperand(node->GetLeft())) return false;
  // Compound assignments hold only the arithmetic operator, and the "=" is added here, so plus
  // gives "a+= b".
  if (node->GetOperator() == kOperator_Equal) {
    _sText += " = ";
  } else {
    _sText += OperatorToString(node->GetOperator());
    _sText += "= ";
  }
  // Plain Print is enough on the right: assignments group from the right, so "a = b = c" keeps its
  // meaning without parentheses, and the blank before it prevents merged operators.
  return Print(node->GetRight());
}

// Each of the three parts is enclosed, but not the whole; where the conditional is itself an
// operand, PrintOperand adds the outer pair.
bool VisitorPrintQvsl::Visit(Conditional* node, TIParentSyntax<Expression>*) {
  _sText += '(';
  if (!Print(node->GetCondition())) return false;
  _sText += ") ? (";
  if (!Print(node->GetTrue())) return false;
  _sText += ") : (";
  if (!Print(node->GetFalse())) return false;
  _sText += ')';
  return true;
}

bool VisitorPrintQvsl::Visit(FieldSelection* node, TIParentSyntax<Expression>*) {
  if (!PrintOperand(node->GetExpression())) return false;
  _sText += '.';
  if (node->GetField() != nullptr) _sText += node->GetField()->GetString();
  return true;
}

bool VisitorPrintQvsl::Visit(Subscript* node, TIParentSyntax<Expression>*) {
  if (!PrintOperand(node->GetArray())) return false;
  _sText += '[';
  // The brackets already delimit the index, so it needs none of PrintOperand's protection.
  if (!Print(node->GetIndex())) return false;
  _sText += ']';
  return true;
}

// Method selections must have been rewritten into plain calls before printing.
bool VisitorPrintQvsl::Visit(FunctionSelection* node, TIParentSyntax<Expression>*) {
  // The answer is false whether or not there is a result to take the message. An object that is a
  // plain variable is named in the text; any other expression gets the general wording.
  if (_pResult != nullptr) {
    const std::string location = LocationRangeToString(node->GetRange());
    const Expression* object = node->GetExpression();
    if (object != nullptr && object->GetClass() == kClass_Variable) {
      const String* name = static_cast<const Variable*>(object)->GetIdentifier();
      _pResult->Add("%s: Class \"%s\" cannot be found.", location.c_str(),
                    name != nullptr ? name->GetString().c_str() : "");
    } else {
      _pResult->Add("%s: Class for function selection cannot be resolved.", location.c_str());
    }
  }
  return false;
}

bool VisitorPrintQvsl::Visit(FunctionCall* node, TIParentSyntax<Expression>*) { return PrintCall(node); }

bool VisitorPrintQvsl::PrintCall(FunctionCall* call) {
  std::string name;
  if (call->GetName() != nullptr) {
    name = call->GetName()->GetString();
  } else if (call->GetType() != nullptr) {
    const TypeSpecifier type = call->GetType()->GetTypeSpecifier();
    // A call without a name is a type constructor and takes the type's own text, such as "vec3".
    // The range test relies on the enumerators from float to mat4 being contiguous; outside it the
    // name stays empty.
    if (type >= kType_Float && type <= kType_Mat4) name = PrintedTypeName(type);
  }
  // Only named calls can be replaced by a comment; type constructors go on to be printed.
  if (call->GetName() != nullptr && _MarkOf(call) != kOptimization_Keep) return PrintRemovedCall(call, name);

  std::string target;
  // The target is settled before any text is appended, so an omitted call leaves nothing behind
  // and its statement shrinks to a lone semicolon.
  if (name == "accumulate") {
    bool omit = false;
    if (!LowerAccumulateTarget(call, target, omit)) return false;
    if (omit) return true;
  }

  _sText += name + "(";
  bool first = true;
  for (Expression* argument : call->GetParameters()) {
    if (!first) _sText += ", ";
    // Only the first argument is replaced: accumulate(color, v) with a known output color prints
    // as "accumulate(__outputAttachmentIndex_color, v)".
    if (first && !target.empty()) {
      _sText += target;
    } else {
      Print(argument);
    }
    first = false;
  }
  _sText += ')';
  return true;
}

// The call is left out; its arguments stay as statements of their own, in
// case they have effects.
bool VisitorPrintQvsl::PrintRemovedCall(FunctionCall* call, const std::string& name) {
  _sText += "// optimizer removed call to " + OptimizationMark(_MarkOf(call)) + " function " + name;
  // The comment has to end here, or whatever the caller writes next would become part of it.
  EndLine(call);
  if (call->GetCountParameters() == 0) return true;
  StartNewLine(call);
  _sText += "// emitting parameters of removed call as standalone expressions:";
  EndLine(call);
  StartNewLine(call);
  _sText += '{';
  EndLine(call);
  ++_iIndent;
  for (Expression* argument : call->GetParameters()) {
    // Expression visitors write no indentation of their own, so each argument's line is started
    // here.
    StartNewLine(call);
    Print(argument);
    _sText += ';';
    EndLine(call);
  }
  --_iIndent;
  StartNewLine(call);
  // The line is left open after the brace, because the enclosing expression statement adds its
  // semicolon and ends it.
  _sText += '}';
  return true;
}

// There are three outcomes: false for a call that cannot be printed, true with omit set for one to
// leave out, and true with target filled for the text that replaces the first argument. An integer
// constant such as 2 becomes "2" whether or not lowering is switched on.
bool VisitorPrintQvsl::LowerAccumulateTarget(FunctionCall* call, std::string& target, bool& omit) {
  if (call->GetCountParameters() != 2) {
    LogError("Malformed accumulate() call found during code generation - must be of the form accumulate(output, value)");
    return false;
  }
  // The count test above guarantees that this element exists.
  const Expression* first = call->GetParameters()[0];
  if (first->GetClass() == kClass_IntConstant) {
    target = FormatString("%d", static_cast<const IntConstant*>(first)->GetValue());
    return true;
  }
  if (first->GetClass() != kClass_Variable) {
    LogError("First parameter of an accumulate() call must be an output variable or int constant");
    return false;
  }
  // A variable needs an index uniform, and Visit(Module) declares those only when this flag is
  // set.
  if (!_bLowerAccumulate) {
    LogWarning("CANNOT GENERATE QVSL WITHOUT OUTPUT ATTACHMENT INDEX ARRAY\n", false);
    return false;
  }
  const String* identifier = static_cast<const Variable*>(first)->GetIdentifier();
  const std::string output = identifier != nullptr ? identifier->GetString() : std::string();
  if (_pMgrEffects == nullptr || !_pMgrEffects->HasOutput(output)) {
    LogWarning("accumulate() call refers to unknown output '" + output + "', call omitted...", true);
    omit = true;
    return true;
  }
  _sOutputsUsed.insert(output);
  // The same prefix is spelled out in Visit(Module) for the declarations; both have to change
  // together, or the printed call would use an undeclared name.
  target = "__outputAttachmentIndex_" + output;
  return true;
}

}  // namespace Effects
}  // namespace Orvex
