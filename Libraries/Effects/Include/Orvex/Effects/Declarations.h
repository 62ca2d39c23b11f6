#pragma once
// Declaration nodes: variables, function prototypes and definitions, structs,
// interfaces and classes.

#include <map>
#include <string>
#include <vector>

#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

class CompoundStatement;
class Expression;
class FunctionParameter;
class String;
class Type;
class Visitor;

class Declaration : public Syntax {
 public:
  ~Declaration() override;
  Class GetClass() const override { return kClass_Declaration; }
  Module* GetModule() const { return _pModule; }

  // A deep copy owned by target, linked nowhere.
  virtual Declaration* Clone(Module* target) const = 0;
  // Structural equality; other must not be null.
  virtual bool Equals(const Declaration* other) const = 0;
  virtual bool AcceptVisitor(Visitor* visitor) const = 0;
  virtual bool AcceptVisitor(Visitor* visitor) = 0;

 protected:
  explicit Declaration(Module* module);

 private:
  Module* _pModule;
};

class VariableDeclaration : public Declaration {
 public:
  static Class ClassStatic() { return kClass_VariableDeclaration; }
  Class GetClass() const override { return ClassStatic(); }
  VariableDeclaration* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;
  // By kind, storage qualifier, then identifier.
  virtual bool operator<(const VariableDeclaration& other) const;

  // initializer is optional.
  VariableDeclaration(Module* module, Type* type, String* identifier, Expression* initializer);
  ~VariableDeclaration() override;

  bool IsStatic() const { return _bStatic; }
  void SetStatic(bool isStatic) { _bStatic = isStatic; }
  bool IsConst() const { return _bConst; }
  void SetConst(bool isConst) { _bConst = isConst; }
  StorageQualifier GetStorageQualifier() const { return _eStorage; }
  void SetStorageQualifier(StorageQualifier storage) { _eStorage = storage; }
  TransformationCoord GetTransformation() const { return _eTransformation; }
  void SetTransformation(TransformationCoord transformation) { _eTransformation = transformation; }
  Type* GetType() { return _pType; }
  const Type* GetType() const { return _pType; }
  void SetType(Type* type);
  String* GetIdentifier() { return _pIdentifier; }
  const String* GetIdentifier() const { return _pIdentifier; }
  Expression* GetInitializer() { return _pInitializer; }
  const Expression* GetInitializer() const { return _pInitializer; }
  bool SetInitializer(Expression* initializer);

 private:
  bool _bStatic;
  bool _bConst;
  StorageQualifier _eStorage;
  TransformationCoord _eTransformation;
  Type* _pType;
  String* _pIdentifier;
  Expression* _pInitializer;
};

class FunctionPrototype : public Declaration {
 public:
  static Class ClassStatic() { return kClass_FunctionPrototype; }
  Class GetClass() const override { return ClassStatic(); }
  FunctionPrototype* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;
  // By kind, qualifier, name, return type specifier, parameter count, the
  // parameters in order, then the rest of the return type: a strict weak
  // order under which prototypes are equivalent exactly when they are Equal
  // (user types aside: never Equal, they order by name).
  virtual bool operator<(const FunctionPrototype& other) const;
  // Same kind, qualifier, return type, name and parameter count, and per
  // parameter the same qualifier and type (names are not compared).
  bool Equivalent(const Declaration* other) const;

  FunctionPrototype(Module* module, FunctionQualifier qualifier, Type* returnType, String* name);
  ~FunctionPrototype() override;

  FunctionQualifier GetQualifier() const { return _eQualifier; }
  void SetQualifier(FunctionQualifier qualifier) { _eQualifier = qualifier; }
  Type* GetReturnType() { return _pReturnType; }
  const Type* GetReturnType() const { return _pReturnType; }
  void SetReturnType(Type* returnType);
  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  std::vector<FunctionParameter*>& GetParameters() { return _vParameters; }
  const std::vector<FunctionParameter*>& GetParameters() const { return _vParameters; }
  int GetCountParameters() const { return static_cast<int>(_vParameters.size()); }
  void AddParameter(FunctionParameter* parameter) { _vParameters.push_back(parameter); }
  const Optimization& GetOptimization() const { return _eOptimization; }
  void SetOptimization(Optimization mark) { _eOptimization = mark; }

 private:
  FunctionQualifier _eQualifier;
  Type* _pReturnType;
  String* _pName;
  std::vector<FunctionParameter*> _vParameters;
  Optimization _eOptimization;
};

class FunctionDefinition : public Declaration {
 public:
  static Class ClassStatic() { return kClass_FunctionDefinition; }
  Class GetClass() const override { return ClassStatic(); }
  FunctionDefinition* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;
  // By prototype.
  virtual bool operator<(const FunctionDefinition& other) const;

  FunctionDefinition(Module* module, FunctionPrototype* prototype, CompoundStatement* body);
  ~FunctionDefinition() override;

  FunctionPrototype* GetFunctionPrototype() { return _pPrototype; }
  const FunctionPrototype* GetFunctionPrototype() const { return _pPrototype; }
  CompoundStatement* GetCompoundStatement() { return _pBody; }
  const CompoundStatement* GetCompoundStatement() const { return _pBody; }
  bool SetCompoundStatement(CompoundStatement* body);
  const Optimization& GetOptimization() const { return _eOptimization; }
  void SetOptimization(Optimization mark) { _eOptimization = mark; }

 private:
  FunctionPrototype* _pPrototype;
  CompoundStatement* _pBody;
  Optimization _eOptimization;
};

class StructDefinition : public Declaration {
 public:
  static Class ClassStatic() { return kClass_StructDefinition; }
  Class GetClass() const override { return ClassStatic(); }
  StructDefinition* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;
  // By kind, then name.
  virtual bool operator<(const StructDefinition& other) const;

  explicit StructDefinition(Module* module) : Declaration(module), _pName(nullptr), _bUniform(false) {}
  ~StructDefinition() override;

  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Stores the new name; the one replaced stays in the Module's table.
  void SetName(String* name) { _pName = name; }
  // A uniform block rather than a plain struct.
  bool IsUniform() const { return _bUniform; }
  void SetUniform(bool uniform) { _bUniform = uniform; }
  std::vector<VariableDeclaration*>& GetMemberVariables() { return _vMembers; }
  const std::vector<VariableDeclaration*>& GetMemberVariables() const { return _vMembers; }
  int GetCountMemberVariables() const { return static_cast<int>(_vMembers.size()); }
  void AddMemberVariable(VariableDeclaration* member) { _vMembers.push_back(member); }

 private:
  String* _pName;
  bool _bUniform;
  std::vector<VariableDeclaration*> _vMembers;
};

class InterfaceDefinition : public Declaration {
 public:
  static Class ClassStatic() { return kClass_InterfaceDefinition; }
  Class GetClass() const override { return ClassStatic(); }
  InterfaceDefinition* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;

  explicit InterfaceDefinition(Module* module) : Declaration(module), _pName(nullptr) {}
  ~InterfaceDefinition() override;

  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Stores the new name; the one replaced stays in the Module's table.
  void SetName(String* name) { _pName = name; }
  std::vector<FunctionPrototype*>& GetMemberFunctions() { return _vMembers; }
  const std::vector<FunctionPrototype*>& GetMemberFunctions() const { return _vMembers; }
  int GetCountMemberFunctions() const { return static_cast<int>(_vMembers.size()); }
  void AddMemberFunction(FunctionPrototype* method) { _vMembers.push_back(method); }

 private:
  String* _pName;
  std::vector<FunctionPrototype*> _vMembers;
};

class ClassDefinition : public Declaration {
 public:
  static Class ClassStatic() { return kClass_ClassDefinition; }
  Class GetClass() const override { return ClassStatic(); }
  ClassDefinition* Clone(Module* target) const override;
  bool Equals(const Declaration* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;

  // Coord members by identifier text.
  using CoordMap = std::map<std::string, VariableDeclaration*>;
  // Outputs by their name String (keyed by the String object itself).
  using OutputMap = std::map<String*, Type*>;

  explicit ClassDefinition(Module* module) : Declaration(module), _pName(nullptr), _pInterface(nullptr) {}
  ~ClassDefinition() override;

  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Stores the new name; the one replaced stays in the Module's table.
  void SetName(String* name) { _pName = name; }
  // The implemented interface's name, optional.
  String* GetInterface() { return _pInterface; }
  const String* GetInterface() const { return _pInterface; }
  void SetInterface(String* name) { _pInterface = name; }

  std::vector<FunctionDefinition*>& GetMemberFunctions() { return _vFunctions; }
  const std::vector<FunctionDefinition*>& GetMemberFunctions() const { return _vFunctions; }
  int GetCountMemberFunctions() const { return static_cast<int>(_vFunctions.size()); }
  void AddMemberFunction(FunctionDefinition* method) { _vFunctions.push_back(method); }

  std::vector<VariableDeclaration*>& GetMemberVariables() { return _vVariables; }
  const std::vector<VariableDeclaration*>& GetMemberVariables() const { return _vVariables; }
  int GetCountMemberVariables() const { return static_cast<int>(_vVariables.size()); }
  void AddMemberVariable(VariableDeclaration* member) { _vVariables.push_back(member); }

  CoordMap& GetCoords() { return _mCoords; }
  const CoordMap& GetCoords() const { return _mCoords; }
  int GetCountCoords() const { return static_cast<int>(_mCoords.size()); }
  // Takes the declaration under its identifier text; false (and nothing
  // taken) when a coord of that name exists.
  bool AddCoord(VariableDeclaration* coord);

  OutputMap& GetOutputs() { return _mOutputs; }
  const OutputMap& GetOutputs() const { return _mOutputs; }
  int GetCountOutputs() const { return static_cast<int>(_mOutputs.size()); }
  // Takes the name and its type; false (and nothing taken) when an output
  // with the same name text exists.
  bool AddOutput(Type* type, String* name);

 private:
  String* _pName;
  String* _pInterface;
  std::vector<FunctionDefinition*> _vFunctions;
  std::vector<VariableDeclaration*> _vVariables;
  CoordMap _mCoords;
  OutputMap _mOutputs;
};

}  // namespace Effects
}  // namespace Orvex
