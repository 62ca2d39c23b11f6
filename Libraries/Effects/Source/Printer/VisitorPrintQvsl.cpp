// The printer's module layout, line table, declarations and statements.

#include <Orvex/Effects/VisitorPrintQvsl.h>

#include <algorithm>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/ParentSyntaxLinks.h>
#include <Orvex/Effects/SyntaxTree.h>

#include "Operations/DeclarationOrder.h"
#include "Printer/PrintTexts.h"

namespace Orvex {
namespace Effects {

VisitorPrintQvsl::VisitorPrintQvsl(Result* result, IMgrEffects* mgrEffects, bool lowerAccumulate,
                                   const OptimizationMarks* marks, const KeyNames* names)
    : _pMgrEffects(mgrEffects),
      _pResult(result),
      _pMarks(marks),
      _pNames(names),
      _bLowerAccumulate(lowerAccumulate) {}

Optimization VisitorPrintQvsl::_MarkOf(const FunctionPrototype* node) const { return MarkOf(_pMarks, node); }
Optimization VisitorPrintQvsl::_MarkOf(const FunctionDefinition* node) const { return MarkOf(_pMarks, node); }
Optimization VisitorPrintQvsl::_MarkOf(const FunctionCall* node) const { return MarkOf(_pMarks, node); }

Syntax* VisitorPrintQvsl::GetSyntaxForLine(int line) const {
  if (line >= 1 && static_cast<size_t>(line) < _vLines.size()) return _vLines[line - 1];
  return _pModule;
}

// Writes the indentation and makes the node the owner of the current line; it adds no line break,
// which is EndLine's work. The clamp keeps a negative indent from turning into a huge count, and
// the push gives back() an element when nothing has filled the table yet.
void VisitorPrintQvsl::StartNewLine(Syntax* node) {
  _sText.append(static_cast<size_t>(std::max(_iIndent, 0)), '\t');
  if (_vLines.empty()) _vLines.push_back(node);
  _vLines.back() = node;
}

// Each break written here comes with one new table entry, whose node owns the next line until
// StartNewLine replaces it. Code that appends '\n' by any other way has to push an entry too, or
// all later lines map to the wrong nodes.
void VisitorPrintQvsl::EndLine(Syntax* node) {
  _sText += '\n';
  _vLines.push_back(node);
}

// A null node prints nothing and counts as success, so callers can pass optional parts without
// testing them. The shared null parent stands in for the link to a real parent.
bool VisitorPrintQvsl::Print(Expression* node) {
  return node == nullptr || node->AcceptVisitor(this, TParentSyntaxNull<Expression>::Instance());
}

bool VisitorPrintQvsl::Print(Statement* node) {
  return node == nullptr || node->AcceptVisitor(this, TParentSyntaxNull<Statement>::Instance());
}

// Prints structs, variables, prototypes, function definitions and class definitions in that order,
// with extra line ends between the groups. The first visitor that answers false ends the run and
// leaves the partial text in _sText.
bool VisitorPrintQvsl::Visit(Module* module) {
  _vLines.clear();
  _sText.clear();
  _pModule = module;

  // These four lists are sorted before anything is printed; the class definitions keep the order
  // the module gives them.
  const NameOrder names(_pNames);
  SortByOrderKeys(module->GetStructDefinitions(), names);
  SortByOrderKeys(module->GetVariableDeclarations(), names);
  SortByOrderKeys(module->GetFunctionDeclarations(), names);
  SortByOrderKeys(module->GetFunctionDefinitions(), names);

  _vLines.push_back(module);
  for (StructDefinition* structure : module->GetStructDefinitions()) {
    if (!structure->AcceptVisitor(this)) return false;
    EndLine(module);
  }
  EndLine(module);
  // There is no EndLine in this loop because a declaration statement ends its own line.
  for (DeclarationStatement* declaration : module->GetVariableDeclarations()) {
    if (!Print(declaration)) return false;
  }
  EndLine(module);
  for (FunctionPrototype* prototype : module->GetFunctionDeclarations()) {
    if (!prototype->AcceptVisitor(this)) return false;
    // The prototype visitor leaves out the semicolon because function definitions use it as well,
    // and there the body has to follow.
    _sText += ';';
    EndLine(module);
  }
  EndLine(module);
  for (FunctionDefinition* definition : module->GetFunctionDefinitions()) {
    if (!definition->AcceptVisitor(this)) return false;
    EndLine(module);
  }
  for (ClassDefinition* definition : module->GetClassDefinitions()) {
    if (!definition->AcceptVisitor(this)) return false;
    EndLine(module);
  }

  // Which outputs are used is known only after the function bodies are printed, since
  // LowerAccumulateTarget collects them on the way. The declarations are therefore put in front
  // afterwards, and the line table has to shift by the same amount: two outputs give two
  // declaration lines and one blank line, so three module entries are inserted.
  if (_bLowerAccumulate) {
    std::string declarations;
    for (const std::string& output : _sOutputsUsed) {
      declarations += "uniform int __outputAttachmentIndex_" + output + ";\n";
    }
    _sText.insert(0, declarations + "\n");
    _vLines.insert(_vLines.begin(), _sOutputsUsed.size() + 1, module);
  }
  return true;
}

// Declarations

bool VisitorPrintQvsl::Visit(StructDefinition* node) {
  // No StartNewLine is used here, so the first line keeps the owner that the caller gave it, and
  // members get one literal tab instead of the current indent.
  _sText += node->IsUniform() ? "uniformblock" : "struct";
  if (node->GetName() != nullptr) _sText += " " + node->GetName()->GetString();
  EndLine(node);
  _sText += '{';
  EndLine(node);
  for (VariableDeclaration* member : node->GetMemberVariables()) {
    _sText += '\t';
    if (!member->AcceptVisitor(this)) return false;
    _sText += ';';
    EndLine(node);
  }
  _sText += "};";
  EndLine(node);
  return true;
}

// No class header or braces are written: the members and methods come out one after the other at
// the level of the surrounding text.
bool VisitorPrintQvsl::Visit(ClassDefinition* node) {
  for (VariableDeclaration* member : node->GetMemberVariables()) {
    if (!member->AcceptVisitor(this)) return false;
    _sText += ';';
    EndLine(node);
  }
  for (FunctionDefinition* method : node->GetMemberFunctions()) {
    if (!method->AcceptVisitor(this)) return false;
    EndLine(node);
  }
  return true;
}

// Writes neither semicolon nor line end, so that struct members, declaration statements and
// conditions can share it. A declaration with no type or a user-defined type writes nothing and
// still succeeds; the caller's own punctuation is written all the same.
bool VisitorPrintQvsl::Visit(VariableDeclaration* node) {
  Type* type = node->GetType();
  if (type == nullptr || type->GetTypeSpecifier() == kType_UserDefined) return true;
  if (node->IsStatic()) _sText += "static ";
  if (node->IsConst()) _sText += "const ";
  if (node->GetStorageQualifier() != kStorage_None) {
    _sText += StorageQualifierToString(node->GetStorageQualifier());
    _sText += ' ';
  }
  if (!type->AcceptVisitor(this)) return false;
  _sText += ' ';
  if (node->GetIdentifier() != nullptr) _sText += node->GetIdentifier()->GetString();
  // The length is held by the type but stands after the name: a float type of length 4 with the
  // identifier w becomes "float w[4]".
  if (type->GetLength() != nullptr) {
    _sText += '[';
    if (!Print(type->GetLength())) return false;
    _sText += ']';
  }
  if (node->GetInitializer() != nullptr) {
    _sText += " = ";
    if (!Print(node->GetInitializer())) return false;
  }
  return true;
}

// The prefix brings its own trailing blank, so "highp " and "vec3" join to "highp vec3", and an
// empty prefix leaves no stray blank.
bool VisitorPrintQvsl::Visit(Type* node) {
  _sText += PrecisionPrefix(node->GetPrecisionQualifier());
  _sText += PrintedTypeName(node->GetTypeSpecifier());
  return true;
}

bool VisitorPrintQvsl::Visit(UserType* node) {
  if (node->GetName() != nullptr) _sText += node->GetName()->GetString();
  return true;
}

bool VisitorPrintQvsl::Visit(FunctionParameter* node) {
  _sText += ParameterPrefix(node->GetParameterQualifier());
  Type* type = node->GetType();
  if (type != nullptr && !type->AcceptVisitor(this)) return false;
  if (node->GetName() != nullptr) _sText += " " + node->GetName()->GetString();
  // An array type without a length expression still gets its brackets: Print accepts the null and
  // the result is "[]".
  if (type != nullptr && type->IsArray()) {
    _sText += '[';
    if (!Print(type->GetLength())) return false;
    _sText += ']';
  }
  return true;
}

// Writes the signature only, without semicolon, brace or line end. For a marked function a comment
// takes its place, and the caller ends that line.
bool VisitorPrintQvsl::Visit(FunctionPrototype* node) {
  const std::string name = node->GetName() != nullptr ? node->GetName()->GetString() : std::string();
  if (_MarkOf(node) != kOptimization_Keep) {
    _sText += "// optimizer removed prototype for " + OptimizationMark(_MarkOf(node)) + " function " + name;
    return true;
  }
  StartNewLine(node);
  if (node->GetReturnType() != nullptr && !node->GetReturnType()->AcceptVisitor(this)) return false;
  _sText += " " + name + "(";
  bool first = true;
  for (FunctionParameter* parameter : node->GetParameters()) {
    if (!first) _sText += ", ";
    first = false;
    if (!parameter->AcceptVisitor(this)) return false;
  }
  _sText += ')';
  return true;
}

bool VisitorPrintQvsl::Visit(FunctionDefinition* node) {
  FunctionPrototype* prototype = node->GetFunctionPrototype();
  // The body of a removed definition is not visited, so an output that is accumulated only there
  // does not enter _sOutputsUsed and gets no uniform declaration.
  if (_MarkOf(node) != kOptimization_Keep) {
    const std::string name = prototype != nullptr && prototype->GetName() != nullptr ? prototype->GetName()->GetString() : "";
    _sText += "// optimizer removed definition of " + OptimizationMark(_MarkOf(node)) + " function " + name;
    EndLine(node);
    return true;
  }
  if (prototype != nullptr && !prototype->AcceptVisitor(this)) return false;
  EndLine(node);
  return Print(node->GetCompoundStatement());
}

// Statements

bool VisitorPrintQvsl::Visit(ExpressionStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  if (!Print(node->GetExpression())) return false;
  // When the expression was a removed call, PrintCall has already ended its comment line, so this
  // semicolon lands on a line of code and not inside the comment.
  _sText += ';';
  EndLine(node);
  return true;
}

bool VisitorPrintQvsl::Visit(DeclarationStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  if (node->GetDeclaration() != nullptr && !node->GetDeclaration()->AcceptVisitor(this)) return false;
  _sText += ';';
  EndLine(node);
  return true;
}

// Writes no line end: the next statement continues on the same text line and takes over its table
// entry through StartNewLine.
bool VisitorPrintQvsl::Visit(EmptyStatement*, TIParentSyntax<Statement>*) {
  _sText += ';';
  return true;
}

bool VisitorPrintQvsl::Visit(CompoundStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  _sText += '{';
  EndLine(node);
  ++_iIndent;
  for (Statement* statement : node->GetStatements()) {
    if (!Print(statement)) {
      // The indent is restored on failure too, so that increments and decrements stay paired for
      // whatever is printed next.
      --_iIndent;
      return false;
    }
  }
  --_iIndent;
  StartNewLine(node);
  _sText += '}';
  EndLine(node);
  return true;
}

bool VisitorPrintQvsl::Visit(SelectionStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  _sText += "if (";
  if (!Print(node->GetCondition())) return false;
  _sText += ')';
  EndLine(node->GetCondition() != nullptr ? static_cast<Syntax*>(node->GetCondition()) : node);

  Statement* then = node->GetThen();
  // A compound statement puts its braces at the level of the "if" and indents its contents itself;
  // any other branch gets one more tab here. The level is taken back before the result is tested,
  // so a failure leaves it unchanged.
  const int deeper = then != nullptr && then->GetClass() != kClass_CompoundStatement ? 1 : 0;
  _iIndent += deeper;
  const bool printed = Print(then);
  _iIndent -= deeper;
  if (!printed) return false;

  Statement* otherwise = node->GetElse();
  if (otherwise == nullptr) return true;
  // This is EndLine by hand, with its matching entry for the line table. After a branch that ended
  // its own line it leaves a blank line before "else"; after an empty statement it is what ends
  // the line.
  _sText += '\n';
  _vLines.push_back(then);
  StartNewLine(otherwise);
  _sText += "else";
  EndLine(otherwise);
  StartNewLine(otherwise);
  return Print(otherwise);
}

bool VisitorPrintQvsl::Visit(WhileStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  _sText += "while(";
  if (!Print(node->GetCondition())) return false;
  _sText += ')';
  EndLine(node);
  return Print(node->GetStatement());
}

bool VisitorPrintQvsl::Visit(DoWhileStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  _sText += "do";
  EndLine(node);
  if (!Print(node->GetStatement())) return false;
  // The body has normally ended its own line, so the closing "while" starts afresh at the indent
  // of the "do".
  StartNewLine(node);
  _sText += "while(";
  if (!Print(node->GetExpression())) return false;
  _sText += ");";
  EndLine(node->GetExpression() != nullptr ? static_cast<Syntax*>(node->GetExpression()) : node);
  return true;
}

// The initialization statement writes its own indentation, ";" and line end.
bool VisitorPrintQvsl::Visit(ForStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  _sText += "for(";
  if (node->GetInitialization() == nullptr) {
    _sText += ';';
  } else if (!Print(node->GetInitialization())) {
    return false;
  }
  // The header usually spans two lines, because the initialization ended the first. A loop over i
  // from 0 to 3 gives "for(int i = 0;" and then "(i<4);++i)". Only the second semicolon is written
  // here, since the first came with the initialization or from the null case above.
  StartNewLine(node);
  if (!Print(node->GetCondition())) return false;
  _sText += ';';
  if (!Print(node->GetIteration())) return false;
  _sText += ')';
  EndLine(node);
  return Print(node->GetStatement());
}

bool VisitorPrintQvsl::Visit(JumpStatement* node, TIParentSyntax<Statement>*) {
  StartNewLine(node);
  switch (node->GetType()) {
    case kJump_Continue:
      _sText += "continue";
      break;
    case kJump_Break:
      _sText += "break";
      break;
    case kJump_Return:
      // The blank is part of the text, so a return without expression prints as "return ;".
      _sText += "return ";
      if (!Print(node->GetExpression())) return false;
      break;
    default:
      break;
  }
  _sText += ';';
  EndLine(node);
  return true;
}

// A condition may declare a variable in place of an expression, and the declaration wins when it
// is present. It fits between the parentheses because the declaration visitor adds no semicolon.
bool VisitorPrintQvsl::Visit(Condition* node, TIParentSyntax<Expression>*) {
  if (node->GetDeclaration() != nullptr) return node->GetDeclaration()->AcceptVisitor(this);
  return Print(node->GetExpression());
}

// Messages

void VisitorPrintQvsl::LogError(const std::string& message) {
  if (_pModule != nullptr) _pModule->LogError(message);
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s\n", message.c_str());
}

// The flag affects the console text only; the module gets the message unchanged. The message is
// passed as an argument to "%s", so a percent sign in it is not read as a format. Callers whose
// text already ends in a line feed pass false.
void VisitorPrintQvsl::LogWarning(const std::string& message, bool addLineFeed) {
  if (_pModule != nullptr) _pModule->LogWarning(message);
  if (IMgrConsole* console = GetMgrConsole()) console->Debug(addLineFeed ? "%s\n" : "%s", message.c_str());
}

}  // namespace Effects
}  // namespace Orvex
