/*
 * Turns one shading-language source text into nodes of a Module. The instance Parse notes the
 * module, source name and first line, then a QvslScanner reads the text; the Parse methods for
 * constants, keywords and identifiers wrap what was read as tokens, which PushCurrentToken hands
 * to the grammar engine one by one. The engine is given this parser with each token, so grammar
 * actions can build nodes through the Create methods and register them through the Add methods. An
 * engine must exist first, made by Init or by the static Parse, and a single counted error fails
 * the whole parse.
 */
#include <Orvex/Effects/QvslParser.h>

#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/QvslScanner.h>
#include <Orvex/Effects/Tokens.h>

#include "Parser/QvslEngine.h"

namespace Orvex {
namespace Effects {

QvslParser::QvslParser() = default;

// Shutdown or the static Parse normally release the engine; a parser that
// dies without either releases it here instead of leaking it.
QvslParser::~QvslParser() { DestroyEngine(_pEngine); }

// Uses a temporary parser with its own engine, so no state carries over between calls. The
// caller's `errors` is overwritten only on failure; after a successful parse it still holds
// whatever it held before.
bool QvslParser::Parse(Module* module, std::vector<std::string>& errors, const std::string& sourceName,
                       const std::string& sourceText, int firstLine) {
  QvslParser parser;
  parser._pEngine = CreateEngine();
  const bool parsed = parser.Parse(module, sourceName, sourceText, firstLine);
  if (!parsed) errors = parser._errors;
  DestroyEngine(parser._pEngine);
  // The local parser's destructor also destroys _pEngine, so the pointer must be cleared here or
  // the same engine would be destroyed twice.
  parser._pEngine = nullptr;
  return parsed;
}

bool QvslParser::Parse(Module* module, const std::string& sourceName, const std::string& sourceText,
                       int firstLine) {
  // These members point at the caller's objects and copy nothing. PushCurrentToken also puts
  // _pSourceName into token ranges, so the name string must live as long as those ranges are read.
  _pSourceText = &sourceText;
  _pModule = module;
  _pSourceName = &sourceName;
  _iLine = firstLine;
  _iErrorCount = 0;

  if (!EngineHasStack(_pEngine)) {
    // Without an engine (not initialised, or out of memory) nothing can be
    // parsed: say so instead of reporting an empty success.
    Error("Parse Failure.", _iLine + 1);
  } else {
    QvslScanner scanner;
    scanner.Init(this, sourceText, firstLine);
    // A failed scan of an empty text is not counted as an error. After a failure the end of input
    // is still pushed below, so the engine can finish with the tokens it already has.
    if (!scanner.Scan() && !sourceText.empty()) {
      // A character that starts no token ended the scan; the text before it
      // is parsed, the rest would be lost without a word.
      Error("Invalid character.", _iLine + 1);
    }
    // The end of input goes with a copy of the last real token, which error
    // messages then name; the current token code stays as it was.
    PushToken(_pEngine, kToken_EndOfInput, _token, this);
  }

  _pSourceText = nullptr;
  // Scan errors, grammar errors and duplicate definitions raise the same counter. On failure the
  // module may already hold nodes built before the error.
  return _iErrorCount == 0;
}

// Returns true even if no engine could be made; that failure only shows in Parse, which checks
// EngineHasStack first.
bool QvslParser::Init() {
  DestroyEngine(_pEngine);  // a second Init starts afresh instead of leaking
  _pEngine = CreateEngine();
  return true;
}

bool QvslParser::Shutdown() {
  DestroyEngine(_pEngine);
  // Cleared so that the destructor, or a later Init, does not destroy the same engine again.
  _pEngine = nullptr;
  return true;
}

// The token and its code are stored before the push because the engine may reduce rules or report
// an error during it, and Error names the stored token. A rule is often reduced only when the
// token after it arrives, so the name in a message can be that of the following token.
void QvslParser::PushCurrentToken(const LocationRange& range, Token::Value value, int code) {
  _token.range = range;
  _token.range.source = _pSourceName;
  _token.value = value;
  _iTokenCode = code;
  PushToken(_pEngine, code, _token, this);
}

// The text is given by pointer and length and need not end in a null, so a temporary std::string
// supplies the terminator CreateString needs. A negative length would turn into a huge size_t.
String* QvslParser::CreateTokenString(const char* text, int length) {
  return _pModule->CreateString(std::string(text, static_cast<size_t>(length)).c_str());
}

void QvslParser::ParseConstantBool(const LocationRange& range, bool value) {
  // The value starts cleared and only the member belonging to the token code is set. Readers must
  // check the code first, as Error does before it uses stringValue.
  Token::Value tokenValue{};
  tokenValue.boolValue = value;
  PushCurrentToken(range, tokenValue, kToken_BoolConstant);
}

bool QvslParser::ParseConstantInt(const LocationRange& range, int32_t value) {
  Token::Value tokenValue{};
  tokenValue.intValue = value;
  PushCurrentToken(range, tokenValue, kToken_IntConstant);
  return true;
}

// Keeps the constant's spelling as a string instead of converting it, so no digits are lost to
// rounding here. CreateFloatConstant takes such a string too.
bool QvslParser::ParseConstantFloat(const LocationRange& range, const char* text, int length) {
  Token::Value tokenValue{};
  tokenValue.stringValue = CreateTokenString(text, length);
  PushCurrentToken(range, tokenValue, kToken_FloatConstant);
  return true;
}

// A keyword has no value of its own; the code and the range say everything about it.
bool QvslParser::ParseKeyword(const LocationRange& range, int code) {
  PushCurrentToken(range, Token::Value{}, code);
  return true;
}

bool QvslParser::ParseIdentifier(const LocationRange& range, const char* text, int length) {
  Token::Value tokenValue{};
  tokenValue.stringValue = CreateTokenString(text, length);
  PushCurrentToken(range, tokenValue, kToken_Identifier);
  return true;
}

bool QvslParser::NewLine() {
  ++_iLine;
  return true;
}

bool QvslParser::GetCodeExcerpt(std::string&, const std::string*, int, int) { return false; }

// Adds the current token's name to the message, and for an identifier its spelling as well, then
// reports it on the current line.
void QvslParser::Error(const std::string& message) {
  std::string text = message + " Near \"" + GetTokenName(_iTokenCode) + "\"";
  if (_iTokenCode == kToken_Identifier && _token.value.stringValue != nullptr) {
    text += " " + _token.value.stringValue->GetString();
  }
  // The line counter starts at firstLine; tokens are on lines from firstLine + 1.
  Error(text, _iLine + 1);
}

void QvslParser::Error(const std::string& message, int line) {
  ++_iErrorCount;
  std::string entry = _pSourceName != nullptr ? *_pSourceName : std::string();
  entry += "(" + std::to_string(line) + ") : " + message + "\n";
  _errors.push_back(std::move(entry));
}

// ---- Registration -------------------------------------------------------

bool QvslParser::IsNewDefinition(const char* kind, const String* name, const Syntax* definition, bool exists) {
  // The caller looks the name up before adding the definition; done afterwards, the lookup would
  // find the new definition itself. A false return has already reported the error at the
  // definition's own line.
  if (!exists) return true;
  std::string message = std::string("Duplicate ") + kind + " definition: \"";
  message += (name != nullptr ? name->GetString() : std::string()) + "\"";
  Error(message, definition->GetRange().firstLine);
  return false;
}

namespace {
std::string NameText(const String* name) { return name != nullptr ? name->GetString() : std::string(); }
}  // namespace

// Functions are passed on without the duplicate check that structs, classes and interfaces get.
void QvslParser::AddFunctionDefinition(FunctionDefinition* definition) { _pModule->AddFunctionDefinition(definition); }

bool QvslParser::AddStatement(Statement* statement) { return _pModule->AddStatement(statement); }

bool QvslParser::AddExpression(Expression* expression) { return _pModule->AddExpression(expression); }

// On a duplicate the earlier definition stays registered and the new one is not added. Only
// structs are searched, so a class of the same name does not count as a duplicate here.
void QvslParser::AddStructDefinition(StructDefinition* definition) {
  const String* name = definition->GetName();
  if (IsNewDefinition("struct", name, definition, _pModule->GetStructDefinition(NameText(name)) != nullptr)) {
    _pModule->AddStructDefinition(definition);
  }
}

void QvslParser::AddClassDefinition(ClassDefinition* definition) {
  const String* name = definition->GetName();
  if (IsNewDefinition("class", name, definition, _pModule->GetClassDefinition(NameText(name)) != nullptr)) {
    _pModule->AddClassDefinition(definition);
  }
}

void QvslParser::AddInterfaceDefinition(InterfaceDefinition* definition) {
  const String* name = definition->GetName();
  if (IsNewDefinition("interface", name, definition,
                      _pModule->GetInterfaceDefinition(NameText(name)) != nullptr)) {
    _pModule->AddInterfaceDefinition(definition);
  }
}

// ---- Factories: each forwards to the Module -----------------------------

Variable* QvslParser::CreateVariable(String* identifier) { return _pModule->CreateVariable(identifier); }
// Like the other factories, this needs the _pModule that the instance Parse sets.
IntConstant* QvslParser::CreateIntConstant(int32_t value) { return _pModule->CreateIntConstant(value); }
FloatConstant* QvslParser::CreateFloatConstant(String* text) { return _pModule->CreateFloatConstant(text); }
BoolConstant* QvslParser::CreateBoolConstant(bool value) { return _pModule->CreateBoolConstant(value); }
Subscript* QvslParser::CreateSubscript(Expression* array, Expression* index) {
  return _pModule->CreateSubscript(array, index);
}
FieldSelection* QvslParser::CreateFieldSelection(Expression* object, String* field) {
  return _pModule->CreateFieldSelection(object, field);
}
FunctionSelection* QvslParser::CreateFunctionSelection(Expression* object, FunctionCall* call) {
  return _pModule->CreateFunctionSelection(object, call);
}
PostOperator* QvslParser::CreatePostOperator(Operator op, Expression* operand) {
  return _pModule->CreatePostOperator(op, operand);
}
Conditional* QvslParser::CreateConditional(Expression* condition, Expression* whenTrue, Expression* whenFalse) {
  return _pModule->CreateConditional(condition, whenTrue, whenFalse);
}
Assignment* QvslParser::CreateAssignment(Operator op, Expression* left, Expression* right) {
  return _pModule->CreateAssignment(op, left, right);
}
UnaryOperator* QvslParser::CreateUnaryOperator(Operator op, Expression* operand) {
  return _pModule->CreateUnaryOperator(op, operand);
}
BinaryOperator* QvslParser::CreateBinaryOperator(Operator op, Expression* left, Expression* right) {
  return _pModule->CreateBinaryOperator(op, left, right);
}
FunctionCall* QvslParser::CreateFunctionCall(String* name) { return _pModule->CreateFunctionCall(name); }
// Makes a call that constructs a value of a type. InvocationIndependent recognises such calls by
// their null name.
FunctionCall* QvslParser::CreateFunctionCall(Type* type) { return _pModule->CreateFunctionCall(type); }
FunctionPrototype* QvslParser::CreateFunctionPrototype(FunctionQualifier qualifier, Type* returnType,
                                                       String* name) {
  return _pModule->CreateFunctionPrototype(qualifier, returnType, name);
}
FunctionParameter* QvslParser::CreateFunctionParameter(Type* type) { return _pModule->CreateFunctionParameter(type); }
FunctionDefinition* QvslParser::CreateFunctionDefinition(FunctionPrototype* prototype, CompoundStatement* body) {
  return _pModule->CreateFunctionDefinition(prototype, body);
}
Type* QvslParser::CreateType(TypeSpecifier specifier) { return _pModule->CreateType(specifier); }
UserType* QvslParser::CreateUserType(String* name) { return _pModule->CreateUserType(name); }
DeclarationStatement* QvslParser::CreateDeclarationStatement(VariableDeclaration* declaration) {
  return _pModule->CreateDeclarationStatement(declaration);
}
CompoundStatement* QvslParser::CreateCompoundStatement() { return _pModule->CreateCompoundStatement(); }
CompoundStatement* QvslParser::CreateCompoundStatement(Statement* statement) {
  return _pModule->CreateCompoundStatement(statement);
}
EmptyStatement* QvslParser::CreateEmptyStatement() { return _pModule->CreateEmptyStatement(); }
ExpressionStatement* QvslParser::CreateExpressionStatement(Expression* expression) {
  return _pModule->CreateExpressionStatement(expression);
}
// Takes no parts, so the caller has to fill in the condition and branches afterwards.
SelectionStatement* QvslParser::CreateSelectionStatement() { return _pModule->CreateSelectionStatement(); }
VariableDeclaration* QvslParser::CreateVariableDeclaration(Type* type, String* identifier, Expression* initializer) {
  return _pModule->CreateVariableDeclaration(type, identifier, initializer);
}
Condition* QvslParser::CreateCondition(Expression* expression) { return _pModule->CreateCondition(expression); }
Condition* QvslParser::CreateCondition(Declaration* declaration) { return _pModule->CreateCondition(declaration); }
JumpStatement* QvslParser::CreateJumpStatement(JumpType type, Expression* expression) {
  return _pModule->CreateJumpStatement(type, expression);
}
// Only the iteration expression is given here; the loop's other parts must be set on the node
// later.
ForStatement* QvslParser::CreateForStatement(Expression* iteration) { return _pModule->CreateForStatement(iteration); }
// Body first, then condition, as in the source text; CreateWhileStatement takes them the other way
// round.
DoWhileStatement* QvslParser::CreateDoWhileStatement(Statement* body, Expression* condition) {
  return _pModule->CreateDoWhileStatement(body, condition);
}
WhileStatement* QvslParser::CreateWhileStatement(Condition* condition, Statement* body) {
  return _pModule->CreateWhileStatement(condition, body);
}
// Starts without a name. The name must be set before AddStructDefinition, which reads it for the
// duplicate check.
StructDefinition* QvslParser::CreateStructDefinition() { return _pModule->CreateStructDefinition(); }
ClassDefinition* QvslParser::CreateClassDefinition() { return _pModule->CreateClassDefinition(); }
InterfaceDefinition* QvslParser::CreateInterfaceDefinition() { return _pModule->CreateInterfaceDefinition(); }

}  // namespace Effects
}  // namespace Orvex
