#pragma once
// The parameter of an input declared as an array of an interface or class
// type: one bound shader per element. It checks each shader's type, follows
// the bound shaders' deletion and structure changes, creates default shaders
// from the declaration's initializer, resizes when the declaration leaves the
// length open and contributes the bound shaders' constructor calls. Its
// per-graph record applies the element count. Not copyable.
//
// Bindings are counted per shader: the parameter listens to a shader from
// its first binding to its last, so a shader bound at several indices stays
// watched while any of them holds it. A shader the parameter made from the
// initializer stays its own wherever it is bound and is destroyed when the
// last element lets go of it.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class ClassDefinition;
class Expression;
class FieldSelection;
class ForStatement;
class FunctionCall;
class FunctionDefinition;
class FunctionPrototype;
class FunctionSelection;
class InterfaceDefinition;
class Statement;
class Subscript;
class VariableDeclaration;
template <typename T>
class TIParentSyntax;

class ParameterInterfaceArray : public IParameter {
 public:
  ParameterInterfaceArray() = default;
  ~ParameterInterfaceArray() override;
  ParameterInterfaceArray(const ParameterInterfaceArray&) = delete;
  ParameterInterfaceArray& operator=(const ParameterInterfaceArray&) = delete;

  // length is the declared element count, 0 when the declaration gives none
  // (one resizable element then). The owner's key text is not used. When
  // the declaration has an initializer, its shaders are made as defaults.
  // On failure the parameter is shut down.
  bool Init(IMgrEffects* manager, const VariableDeclaration* declaration, const InterfaceDefinition* interface,
            const std::string& name, const std::string& ownerKey, int length, Result* result);
  bool Init(IMgrEffects* manager, const VariableDeclaration* declaration, const ClassDefinition* definition,
            const std::string& name, const std::string& ownerKey, int length, Result* result);
  // Unbinds every element (destroying the parameter's own shaders), forgets
  // the listeners and gives the key back.
  void Shutdown();

  // "ParameterInterfaceArray" followed by the key text.
  std::string GetInterfaceNameMangled() const { return _sNameMangled; }
  // The mangled name followed by "_Index".
  std::string GetIndexNameMangled() const { return _sNameIndexMangled; }
  // The mangled name followed by "_Count": the int uniform of the count.
  std::string GetCountNameMangled() const { return _sNameCount; }
  // The input's name as class code spells it.
  const std::string& GetInputName() const { return _sName; }
  // The element interface, or null for a class-typed array.
  const InterfaceDefinition* GetInterfaceDefinition() const { return _pInterface; }
  // The element class, or null for an interface-typed array.
  const ClassDefinition* GetClassDefinition() const { return _pClass; }

  // Change-value listeners are accepted and never kept.
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;

  IReferenceParameter* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceParameter* reference) override;

  // Appends, in index order, the constructor call of every bound shader.
  bool CollectConstructor(CompoundStatement* body) override;
  // Declares the count uniform and, per method of the element interface (or
  // non-static method of the element class), the dispatch function
  // M_m(int iThis, ...) over the bound elements with forward declarations
  // of their methods. False when an element is empty or lacks a method, or
  // when class code calls a method without default return value on an
  // empty array.
  bool CollectShader(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) override;
  // Unrolls the loops over all elements, turns a[e].m(...) into
  // M_m(e, ...) and a.length into the count uniform.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  // The refusals of a call outside for statements: the array called as a
  // single value, a method the declared interface or class does not have.
  // A call in a loop is left to the rewrite, which may unroll the loop.
  bool CheckCall(const InputCall& call) override;

  // True for an empty array; otherwise every element is bound and complete.
  bool IsComplete() const override;
  ParameterClass GetClass() override { return kClass_Interface; }
  TypeSpecifier GetTypeSpecifier() override;
  // The interface's name, or the class's for a class-typed array.
  std::string GetType() override;
  std::string GetName() override { return _sName; }
  bool IsArray() const override { return true; }
  int GetLength() const override { return _pValue != nullptr ? _pValue->GetLength() : 0; }
  // Shrinking unbinds the elements cut off; growing gives the new elements
  // default shaders when the initializer is one constructor call. A
  // fixed-length array and a negative length are refused before anything
  // changes.
  bool SetLength(int length) override;
  bool IsResizable() const override { return _pValue != nullptr && _pValue->IsResizable(); }
  // Whether element index holds a shader the parameter made itself.
  bool IsDefault(int index) const override;
  bool IsDefault() const override { return false; }
  bool GetAsString(std::string& text, int index) const override;
  bool GetAsString(std::string& text) const override;

  using IParameter::Get;
  using IParameter::Set;
  // Binds the first count elements after the type check of every shader;
  // the elements from count on become empty.
  bool Set(IShader** shaders, int count) override;
  bool Set(IShader* shader, int index) override;
  // False for an index outside the elements.
  bool Get(IShader*& out, int index) override;
  bool Get(const IShader*& out, int index) const;

 private:
  bool _Init(IMgrEffects* manager, const VariableDeclaration* declaration, const std::string& name, int length,
             Result* result);
  bool _InitInitializer(Result* result);
  // The initializer's constructor call; isArray tells an array constructor.
  const FunctionCall* _GetInitializerFunction(bool& isArray) const;
  bool _InitInitializer_Single(Result* result, int from, int to, const FunctionCall* call);
  bool _InitInitializer_Multi(Result* result, const FunctionCall* call);
  // Makes a default shader of the class for element index.
  bool _InitDefault(Result* result, int index, const std::string& className);
  // Binds the shader at index (null unbinds) and lets go of the shader held
  // there before.
  bool _Set(IShader* shader, int index);
  bool _FitsType(IShader* shader);
  void _StartListeningShader(IShader* shader);
  // Removes one binding of the shader; at its last binding stops listening
  // and destroys it when it is the parameter's own.
  void _ReleaseShader(IShader* shader);
  bool _OnDeleteShader(IShader* shader);
  bool _OnChangeStructureShader(IShader* shader);
  bool _FireChangeStructure();
  bool _IsComplete() const;
  bool _CreateUniformCount(Module* module) const;
  bool _CreateFunctionsSwitch(Module* module);
  FunctionDefinition* _CreateFunctionSwitch(Module* module, FunctionPrototype* method);
  CompoundStatement* _CreateFunctionSwitchBody(Module* module, const std::string& methodName,
                                               FunctionPrototype* method);
  FunctionCall* _CreateCallFunctionSwitch(Module* module, const std::string& calleeName, FunctionPrototype* method,
                                          IShader* shader) const;
  Statement* _CreateStatementFunctionSwitch(Module* module, TypeSpecifier returnType, FunctionCall* call) const;
  bool _PrependParameterThis(FunctionPrototype* prototype);
  std::string _MangleMethodName(const std::string& method) const;
  // The methods that get dispatch functions, in declaration order.
  std::vector<FunctionPrototype*> _GetMethods() const;
  bool _ReplaceReferenceLoop(ForStatement* loop, TIParentSyntax<Statement>* parent);
  bool _ReplaceReferenceCall(FunctionSelection* selection, TIParentSyntax<Expression>* parent);
  // Whether the selection calls an element of this array (subscript set)
  // and, if so, whether the call is taken; a refusal is reported.
  bool _Admit(const FunctionSelection* selection, const Subscript*& subscript);
  IShader* _GetShader(int index) const { return _pValue != nullptr ? _pValue->Get(index) : nullptr; }

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  const InterfaceDefinition* _pInterface = nullptr;
  const ClassDefinition* _pClass = nullptr;
  Key _key;
  std::string _sName;
  std::string _sNameMangled;
  std::string _sNameIndexMangled;
  std::string _sNameCount;
  Value<IShader*>* _pValue = nullptr;
  ListenerSet<Listener> _sListenersStructure;
  // The number of elements that hold each shader listened to.
  std::map<IShader*, int> _mBindings;
  // The shaders made from the initializer and not yet destroyed.
  std::set<IShader*> _sOwned;
  // The methods class code calls through an element (a[e].m), each with the
  // source location of its first call.
  std::map<std::string, std::string> _mCalledMethods;
};

}  // namespace Effects
}  // namespace Orvex
