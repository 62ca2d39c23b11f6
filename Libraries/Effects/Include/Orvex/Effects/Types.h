#pragma once
// Type nodes and function parameters.

#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

class Expression;
class String;
class Visitor;

class Type : public Syntax {
 public:
  static Class ClassStatic() { return kClass_Type; }
  Class GetClass() const override { return ClassStatic(); }
  virtual Type* Clone(Module* target) const;
  virtual bool Equals(const Type* other) const;
  virtual bool AcceptVisitor(Visitor* visitor) const;
  virtual bool AcceptVisitor(Visitor* visitor);

  Type(Module* module, TypeSpecifier specifier);
  ~Type() override;

  Module* GetModule() const { return _pModule; }
  TypeSpecifier GetTypeSpecifier() const { return _eTypeSpecifier; }
  PrecisionQualifier GetPrecisionQualifier() const { return _ePrecision; }
  void SetPrecisionQualifier(PrecisionQualifier precision) { _ePrecision = precision; }
  bool IsArray() const { return _bArray; }
  void SetArray(bool array) { _bArray = array; }
  // The array length, optional.
  Expression* GetLength() { return _pLength; }
  const Expression* GetLength() const { return _pLength; }
  bool SetLength(Expression* length);

 private:
  Module* _pModule;
  TypeSpecifier _eTypeSpecifier;
  PrecisionQualifier _ePrecision;
  bool _bArray;
  Expression* _pLength;
};

// A struct, class or interface named by its name; always kType_UserDefined.
class UserType : public Type {
 public:
  static Class ClassStatic() { return kClass_UserType; }
  Class GetClass() const override { return ClassStatic(); }
  UserType* Clone(Module* target) const override;
  // User types never compare equal.
  bool Equals(const Type* other) const override;
  bool AcceptVisitor(Visitor* visitor) const override;
  bool AcceptVisitor(Visitor* visitor) override;

  UserType(Module* module, String* name);
  ~UserType() override;

  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Releases the name held so far and stores the new one.
  void SetName(String* name);

 private:
  String* _pName;
};

class FunctionParameter : public Syntax {
 public:
  static Class ClassStatic() { return kClass_FunctionParameter; }
  Class GetClass() const override { return ClassStatic(); }
  virtual FunctionParameter* Clone(Module* target) const;
  virtual bool Equals(const FunctionParameter* other) const;
  // By type specifier, qualifier, name, then the rest of the type (precision,
  // array, length): parameters are equivalent exactly when they are Equal
  // (user types, never Equal, order by name).
  virtual bool operator<(const FunctionParameter& other) const;
  virtual bool AcceptVisitor(Visitor* visitor) const;
  virtual bool AcceptVisitor(Visitor* visitor);

  FunctionParameter(Module* module, Type* type);
  ~FunctionParameter() override;

  Module* GetModule() const { return _pModule; }
  Type* GetType() { return _pType; }
  const Type* GetType() const { return _pType; }
  // Null until set.
  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Releases the name held so far and stores the new one.
  void SetName(String* name);
  ParameterQualifier GetParameterQualifier() const { return _eQualifier; }
  void SetParameterQualifier(ParameterQualifier qualifier) { _eQualifier = qualifier; }

 private:
  Module* _pModule;
  Type* _pType;
  String* _pName;
  ParameterQualifier _eQualifier;
};

}  // namespace Effects
}  // namespace Orvex
