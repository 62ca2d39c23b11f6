#pragma once
// The parser front: turns the preprocessed text of one effect library into
// syntax nodes inside a caller's Module. It is the scanner's token sink and
// hands every token on to the grammar engine, which calls back into it for
// every node it builds, every item it registers and every error it reports.
// A parse succeeds when no error line was written.

#include <cstdint>
#include <string>
#include <vector>

#include <Orvex/Effects/IParser.h>
#include <Orvex/Effects/SyntaxEnums.h>
#include <Orvex/Effects/Token.h>

namespace Orvex {
namespace Effects {

class Module;
class String;
class Syntax;
class Expression;
class Statement;
class Declaration;
class Type;
class UserType;
class Variable;
class IntConstant;
class FloatConstant;
class BoolConstant;
class Subscript;
class FieldSelection;
class FunctionSelection;
class FunctionCall;
class PostOperator;
class Conditional;
class Assignment;
class UnaryOperator;
class BinaryOperator;
class FunctionPrototype;
class FunctionParameter;
class FunctionDefinition;
class CompoundStatement;
class DeclarationStatement;
class EmptyStatement;
class ExpressionStatement;
class SelectionStatement;
class VariableDeclaration;
class Condition;
class JumpStatement;
class ForStatement;
class DoWhileStatement;
class WhileStatement;
class StructDefinition;
class ClassDefinition;
class InterfaceDefinition;
struct QvslEngine;

class QvslParser : public IParser {
 public:
  QvslParser();
  virtual ~QvslParser();
  // A parser holds its engine by pointer; a copy would share and free it twice.
  QvslParser(const QvslParser&) = delete;
  QvslParser& operator=(const QvslParser&) = delete;

  // Parses `sourceText` into `module` with a parser of its own. On failure
  // the error lines replace the content of `errors`. Lines are counted from
  // firstLine + 1.
  static bool Parse(Module* module, std::vector<std::string>& errors, const std::string& sourceName,
                    const std::string& sourceText, int firstLine);

  // Parses with this parser's engine (made by Init). Error lines are
  // appended to those of earlier parses; true when this parse wrote none.
  bool Parse(Module* module, const std::string& sourceName, const std::string& sourceText, int firstLine);

  bool Init();
  bool Shutdown();

  // IParser: each token is passed on to the engine at once.
  void ParseConstantBool(const LocationRange& range, bool value) override;
  bool ParseConstantInt(const LocationRange& range, int32_t value) override;
  bool ParseConstantFloat(const LocationRange& range, const char* text, int length) override;
  bool ParseKeyword(const LocationRange& range, int code) override;
  bool ParseIdentifier(const LocationRange& range, const char* text, int length) override;
  bool NewLine() override;

  Token GetCurrentToken() const { return _token; }
  std::vector<std::string>& GetErrors() { return _errors; }
  // Called by the engine when the input has been accepted.
  void Accept() {}
  // No excerpt is offered: always false, `out` untouched.
  static bool GetCodeExcerpt(std::string& out, const std::string* source, int line, int column);

  // Node factories of the grammar actions: each forwards to the Module's
  // operation of the same name.
  Variable* CreateVariable(String* identifier);
  IntConstant* CreateIntConstant(int32_t value);
  FloatConstant* CreateFloatConstant(String* text);
  BoolConstant* CreateBoolConstant(bool value);
  Subscript* CreateSubscript(Expression* array, Expression* index);
  FieldSelection* CreateFieldSelection(Expression* object, String* field);
  FunctionSelection* CreateFunctionSelection(Expression* object, FunctionCall* call);
  PostOperator* CreatePostOperator(Operator op, Expression* operand);
  Conditional* CreateConditional(Expression* condition, Expression* whenTrue, Expression* whenFalse);
  Assignment* CreateAssignment(Operator op, Expression* left, Expression* right);
  UnaryOperator* CreateUnaryOperator(Operator op, Expression* operand);
  BinaryOperator* CreateBinaryOperator(Operator op, Expression* left, Expression* right);
  FunctionCall* CreateFunctionCall(String* name);
  FunctionCall* CreateFunctionCall(Type* type);
  FunctionPrototype* CreateFunctionPrototype(FunctionQualifier qualifier, Type* returnType, String* name);
  FunctionParameter* CreateFunctionParameter(Type* type);
  FunctionDefinition* CreateFunctionDefinition(FunctionPrototype* prototype, CompoundStatement* body);
  Type* CreateType(TypeSpecifier specifier);
  UserType* CreateUserType(String* name);
  DeclarationStatement* CreateDeclarationStatement(VariableDeclaration* declaration);
  CompoundStatement* CreateCompoundStatement();
  CompoundStatement* CreateCompoundStatement(Statement* statement);
  EmptyStatement* CreateEmptyStatement();
  ExpressionStatement* CreateExpressionStatement(Expression* expression);
  SelectionStatement* CreateSelectionStatement();
  VariableDeclaration* CreateVariableDeclaration(Type* type, String* identifier, Expression* initializer);
  Condition* CreateCondition(Expression* expression);
  Condition* CreateCondition(Declaration* declaration);
  JumpStatement* CreateJumpStatement(JumpType type, Expression* expression);
  ForStatement* CreateForStatement(Expression* iteration);
  DoWhileStatement* CreateDoWhileStatement(Statement* body, Expression* condition);
  WhileStatement* CreateWhileStatement(Condition* condition, Statement* body);
  StructDefinition* CreateStructDefinition();
  ClassDefinition* CreateClassDefinition();
  InterfaceDefinition* CreateInterfaceDefinition();

  // Registration of finished top-level items. Struct, class and interface
  // definitions are refused with an error line when the Module already has
  // one of the same kind and name; the refused one stays in the Module.
  void AddFunctionDefinition(FunctionDefinition* definition);
  bool AddStatement(Statement* statement);
  bool AddExpression(Expression* expression);
  void AddStructDefinition(StructDefinition* definition);
  void AddClassDefinition(ClassDefinition* definition);
  void AddInterfaceDefinition(InterfaceDefinition* definition);

  // Writes `message`, the message name of the current token in double
  // quotes after " Near " and, for an identifier, its text, for the line of
  // the current token.
  void Error(const std::string& message);
  // Writes "<source name>(<line>) : <message>\n".
  void Error(const std::string& message, int line);

 private:
  // Makes the token current and feeds it to the engine.
  void PushCurrentToken(const LocationRange& range, Token::Value value, int code);
  // A Module String holding a copy of the token's text.
  String* CreateTokenString(const char* text, int length);
  // Reports a duplicate definition unless none of that kind and name exists.
  bool IsNewDefinition(const char* kind, const String* name, const Syntax* definition, bool exists);

  const std::string* _pSourceName = nullptr;
  const std::string* _pSourceText = nullptr;
  QvslEngine* _pEngine = nullptr;
  Module* _pModule = nullptr;
  int _iTokenCode = 0;
  Token _token;
  int32_t _iLine = 0;
  std::vector<std::string> _errors;
  int32_t _iErrorCount = 0;
};

}  // namespace Effects
}  // namespace Orvex
