#pragma once
// The parameter of an input whose type is an interface or a class: it holds
// one bound shader instance, checks its type, follows its deletion and
// structure changes, may create a default shader from the declaration's
// initializer, turns method calls through the input into direct calls of the
// bound shader's methods and contributes the bound shader's constructor
// call. Not copyable.

#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class FunctionSelection;
class VariableDeclaration;
template <typename T>
class TIParentSyntax;

class ParameterInterfaceSingle : public IParameter {
 public:
  ParameterInterfaceSingle() = default;
  ~ParameterInterfaceSingle() override;
  ParameterInterfaceSingle(const ParameterInterfaceSingle&) = delete;
  ParameterInterfaceSingle& operator=(const ParameterInterfaceSingle&) = delete;

  // Takes a key of the manager and, when the declaration has an initializer
  // (a constructor call of a class), binds a new shader of that class as the
  // default. The name is not used: the input's name is the declaration's.
  // On failure the parameter is shut down.
  bool Init(IMgrEffects* manager, const VariableDeclaration* declaration, const std::string& name, Result* result);
  // Unbinds (destroying a default shader), forgets the listeners and gives
  // the key back.
  void Shutdown();

  // "ParameterInterfaceSingle" followed by the key text.
  std::string GetInterfaceNameMangled() const { return _sNameMangled; }
  // The mangled name followed by "_Index".
  std::string GetIndexNameMangled() const { return _sNameIndexMangled; }

  // Change-value listeners are accepted and never kept.
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;

  IReferenceParameter* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceParameter* reference) override;

  // Appends the bound shader's constructor call; always true.
  bool CollectConstructor(CompoundStatement* body) override;
  // Nothing to declare.
  bool CollectShader(Module*) override { return true; }
  bool AddCodeKey(GraphTextKey& key) override;
  // Rewrites input.m(args) into the bound shader's mangled method m(args).
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  // The rewrite's refusals of input.m(args): no bound shader, a method the
  // bound class's interface or the class itself does not have.
  bool CheckCall(const InputCall& call) override;

  bool IsComplete() const override;
  ParameterClass GetClass() override { return kClass_Interface; }
  TypeSpecifier GetTypeSpecifier() override;
  std::string GetType() override;
  std::string GetName() override;
  bool IsArray() const override { return false; }
  int GetLength() const override { return 1; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return false; }
  bool IsDefault(int index) const override { return index == 0 && IsDefault(); }
  bool IsDefault() const override { return _bDefault; }
  bool GetAsString(std::string& text, int index) const override;
  bool GetAsString(std::string& text) const override;

  using IParameter::Get;
  using IParameter::Set;
  // Binds the shader after the type check (class name, then interface
  // name); null unbinds. Fires the structure listeners when the binding
  // changed.
  bool Set(IShader* shader) override;
  bool Set(IShader* shader, int index) override;
  bool Get(IShader*& out) override;
  bool Get(IShader*& out, int index) override;

 private:
  bool _InitInitializer(Result* result);
  bool _ConnectShader(IShader* shader);
  bool _DisconnectShader(IShader* shader);
  bool _OnChangeStructureShader(IShader* shader);
  bool _OnDeleteShader(IShader* shader);
  bool _FireChangeStructure();
  bool _ReplaceReference(FunctionSelection* selection, TIParentSyntax<Expression>* parent);
  // Whether the selection calls through this input (through) and, if so,
  // whether the bound shader takes the call; a refusal is reported.
  bool _Admit(const FunctionSelection* selection, bool& through);
  IShader* _GetShader() const { return _pValue != nullptr ? _pValue->Get(0) : nullptr; }

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled;
  std::string _sNameIndexMangled;
  Value<IShader*>* _pValue = nullptr;
  bool _bDefault = false;
  ListenerSet<Listener> _sListenersStructure;
};

}  // namespace Effects
}  // namespace Orvex
