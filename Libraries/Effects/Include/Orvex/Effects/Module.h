#pragma once
// One parsed or generated unit of shading-language code: the root of a
// syntax tree, the factory of its nodes and the owner of its Strings.
//
// Nodes belong to the Module from creation on: a node linked into a parent
// or a list dies with it; a node never linked (or removed from a list and
// left there) is freed when the Module dies. A Module may also list another
// Module's top-level entries without owning them (Share): a graph's module
// prints the shaders' instance modules without copying them.

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <Orvex/Effects/PointerSet.h>
#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

class Assignment;
class BinaryOperator;
class BoolConstant;
class ClassDefinition;
class CompoundStatement;
class Condition;
class Conditional;
class Declaration;
class DeclarationStatement;
class DoWhileStatement;
class EmptyStatement;
class Expression;
class ExpressionStatement;
class FieldSelection;
class FloatConstant;
class ForStatement;
class FunctionCall;
class FunctionDefinition;
class FunctionParameter;
class FunctionPrototype;
class FunctionSelection;
class IntConstant;
class InterfaceDefinition;
class JumpStatement;
class PostOperator;
class SelectionStatement;
class Statement;
class String;
class StructDefinition;
class Subscript;
class Type;
class UnaryOperator;
class UserType;
class Variable;
class VariableDeclaration;
class WhileStatement;
class NodeRegistry;
class Visitor;

class Module : public Syntax {
 public:
  using InterfaceIndex = std::map<std::string, InterfaceDefinition*>;

  static Class ClassStatic() { return kClass_Module; }
  Class GetClass() const override { return ClassStatic(); }

  // A new, empty Module; the argument is ignored.
  static Module* Create(AllocationDummy* ignored = nullptr);
  ~Module() override;

  // Appends clones of the variable declarations, function declarations and
  // definitions, structs, classes and interfaces to target's lists, gives
  // target this Module's range and returns it.
  virtual Module* Clone(Module* target) const;
  // Appends source's variable declarations, function declarations and
  // definitions, structs, classes and interfaces to this Module's lists as
  // they are, not copied, and takes source's range, as Clone does. They stay
  // source's: this Module never deletes them, so source must outlive it, and
  // whoever works on this Module must leave them unchanged (the dead-function
  // pass marks them in a table of its own, OptimizationMarks). Several
  // Modules may share one source at once on several threads as long as
  // nothing changes it. Null or this Module itself: nothing happens.
  void Share(Module* source);
  virtual bool AcceptVisitor(Visitor* visitor) const;
  virtual bool AcceptVisitor(Visitor* visitor);

  // Strings. Texts are not shared: each call makes a new String.
  String* CreateString(const char* text);
  // Takes the String out of the table without deleting it (the caller owns
  // it then); false when it is not there.
  bool RemoveString(String* string);
  // Deletes a String of the table and nulls the pointer; a String not in the
  // table is left alone, and so is the pointer.
  void DestroyString(String*& string);
  int GetCountStrings() const { return static_cast<int>(_sStrings.Size()); }
  // Every String of the table, in no particular order.
  std::vector<String*> GetStrings() const { return _sStrings.Entries(); }

  // Factories: one node owned by this Module, range cleared, linked nowhere.
  Variable* CreateVariable(String* identifier);
  IntConstant* CreateIntConstant(int32_t value);
  FloatConstant* CreateFloatConstant(String* text, double value);
  // The value is the text read as a decimal number (C locale).
  FloatConstant* CreateFloatConstant(String* text);
  // The text is a new String holding the value written with "%#.16g".
  FloatConstant* CreateFloatConstant(double value);
  BoolConstant* CreateBoolConstant(bool value);
  Subscript* CreateSubscript(Expression* array, Expression* index);
  FieldSelection* CreateFieldSelection(Expression* object, String* field);
  FunctionSelection* CreateFunctionSelection(Expression* object, FunctionCall* method);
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

  // Top-level lists. Adding appends and takes ownership without checking
  // names; removing takes the first entry that is the node out of its list
  // without deleting it (a node not in the list is ignored).
  std::vector<DeclarationStatement*>& GetVariableDeclarations() { return _vVariables; }
  const std::vector<DeclarationStatement*>& GetVariableDeclarations() const { return _vVariables; }
  int GetCountVariableDeclarations() const { return static_cast<int>(_vVariables.size()); }
  void AddVariableDeclaration(DeclarationStatement* declaration);
  void RemoveVariableDeclaration(DeclarationStatement* declaration);

  std::vector<FunctionPrototype*>& GetFunctionDeclarations() { return _vFunctionDeclarations; }
  const std::vector<FunctionPrototype*>& GetFunctionDeclarations() const { return _vFunctionDeclarations; }
  int GetCountFunctionDeclarations() const { return static_cast<int>(_vFunctionDeclarations.size()); }
  void AddFunctionDeclaration(FunctionPrototype* declaration);
  void RemoveFunctionDeclaration(FunctionPrototype* declaration);
  // Deletes every forward declaration (one shared from another Module is
  // only taken out of the list).
  void ClearFunctionDeclarations();
  // The first forward declaration of that name, or null.
  FunctionPrototype* GetFunctionDeclaration(const std::string& name) const;

  std::vector<FunctionDefinition*>& GetFunctionDefinitions() { return _vFunctionDefinitions; }
  const std::vector<FunctionDefinition*>& GetFunctionDefinitions() const { return _vFunctionDefinitions; }
  int GetCountFunctionDefinitions() const { return static_cast<int>(_vFunctionDefinitions.size()); }
  void AddFunctionDefinition(FunctionDefinition* definition);
  void RemoveFunctionDefinition(FunctionDefinition* definition);
  // The first definition whose prototype has that name, or null.
  FunctionDefinition* GetFunctionDefinition(const std::string& name) const;

  std::vector<StructDefinition*>& GetStructDefinitions() { return _vStructs; }
  const std::vector<StructDefinition*>& GetStructDefinitions() const { return _vStructs; }
  int GetCountStructDefinitions() const { return static_cast<int>(_vStructs.size()); }
  void AddStructDefinition(StructDefinition* definition);
  void RemoveStructDefinition(StructDefinition* definition);
  // The first struct of that name in list order, or null.
  StructDefinition* GetStructDefinition(const std::string& name) const;

  std::vector<ClassDefinition*>& GetClassDefinitions() { return _vClasses; }
  const std::vector<ClassDefinition*>& GetClassDefinitions() const { return _vClasses; }
  int GetCountClassDefinitions() const { return static_cast<int>(_vClasses.size()); }
  void AddClassDefinition(ClassDefinition* definition);
  void RemoveClassDefinition(ClassDefinition* definition);
  // The first class of that name in list order, or null.
  ClassDefinition* GetClassDefinition(const std::string& name) const;

  // Interfaces: a list in the order added and an index by name that maps
  // each name to the interface added last under it.
  void AddInterfaceDefinition(InterfaceDefinition* definition);
  void RemoveInterfaceDefinition(InterfaceDefinition* definition);
  InterfaceIndex& GetInterfaceDefinitions() { return _mInterfaceIndex; }
  const InterfaceIndex& GetInterfaceDefinitions() const { return _mInterfaceIndex; }
  int GetCountInterfaceDefinitions() const { return static_cast<int>(_mInterfaceIndex.size()); }
  InterfaceDefinition* GetInterfaceDefinition(const std::string& name) const;
  const std::vector<InterfaceDefinition*>& GetInterfaceDefinitionList() const { return _vInterfaces; }

  // Messages gathered while the Module was built.
  void LogError(const char* text) { _vErrors.emplace_back(text); }
  void LogError(const std::string& text) { _vErrors.push_back(text); }
  void LogWarning(const char* text) { _vWarnings.emplace_back(text); }
  void LogWarning(const std::string& text) { _vWarnings.push_back(text); }
  const std::vector<std::string>& ErrorMessages() const { return _vErrors; }
  const std::vector<std::string>& WarningMessages() const { return _vWarnings; }

  // Loose statements and expressions; always true.
  std::vector<Statement*>& GetStatements() { return _vStatements; }
  int GetCountStatements() const { return static_cast<int>(_vStatements.size()); }
  bool AddStatement(Statement* statement);
  std::vector<Expression*>& GetExpressions() { return _vExpressions; }
  int GetCountExpressions() const { return static_cast<int>(_vExpressions.size()); }
  bool AddExpression(Expression* expression);

 private:
  friend class NodeRegistry;

  Module() = default;

  template <typename Node>
  Node* Made(Node* node);

  // Every live node made with this Module as owner.
  void AdoptNode(Syntax* node) { _sNodes.Insert(node); }
  void ForgetNode(Syntax* node) { _sNodes.Erase(node); }
  // While the Module frees unlinked nodes, a child freed before its parent
  // must not be deleted again.
  bool MayDeleteNode(const Syntax* node) const { return !_bFreeingUnlinked || _sNodes.Contains(node); }

  PointerSet<String> _sStrings;
  std::vector<DeclarationStatement*> _vVariables;
  std::vector<FunctionPrototype*> _vFunctionDeclarations;
  std::vector<FunctionDefinition*> _vFunctionDefinitions;
  std::vector<StructDefinition*> _vStructs;
  std::vector<ClassDefinition*> _vClasses;
  std::vector<InterfaceDefinition*> _vInterfaces;
  InterfaceIndex _mInterfaceIndex;
  std::vector<std::string> _vErrors;
  std::vector<std::string> _vWarnings;
  std::vector<Statement*> _vStatements;
  std::vector<Expression*> _vExpressions;
  PointerSet<Syntax> _sNodes;
  // The top-level entries listed here but owned by another Module (Share).
  std::unordered_set<const Syntax*> _sShared;
  bool _bFreeingUnlinked = false;
};

}  // namespace Effects
}  // namespace Orvex
