#pragma once
// The state of a single-value input of one shader instance: the manager, the
// class member's declaration, a key of its own, the uniform's mangled name
// (the creator's name followed by the key text), a host-memory storage of
// one element and the change-value listeners. It answers every operation of
// IParameter except the rewrite, the upload and the typed Set/Get, which the
// facade and the accessor layers above it add.

#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/Key.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class IStorage;
class Variable;
class VariableDeclaration;
template <typename T>
class TIParentSyntax;

class ParameterValueSingleStorageSeparate : public ParameterValueSingle {
 public:
  ParameterValueSingleStorageSeparate() = default;
  ~ParameterValueSingleStorageSeparate() override;
  ParameterValueSingleStorageSeparate(const ParameterValueSingleStorageSeparate&) = delete;
  ParameterValueSingleStorageSeparate& operator=(const ParameterValueSingleStorageSeparate&) = delete;

  // Takes a key, names the uniform name + key text, makes the storage of the
  // declared type and evaluates the declaration's initializer into it. A
  // type without storage shuts the parameter down and fails silently; a
  // failed initializer adds "Initializer" and the declared name to result
  // (when given) and fails with the parameter still initialised. Either way
  // the creator deletes the parameter.
  bool Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name, Result* result);
  // Deletes the storage, gives the key back and forgets manager and
  // declaration; the listeners stay. Harmless when repeated.
  void Shutdown();

  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  // A single value never changes its structure: nothing is kept.
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }

  // The per-graph record; null when it cannot bind.
  IReferenceParameter* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceParameter* reference) override;

  bool CollectConstructor(CompoundStatement*) override { return true; }
  // Declares "uniform <type> <mangled name>;" in the module.
  bool CollectShader(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) override;

  bool IsComplete() const override { return true; }
  ParameterClass GetClass() override { return kClass_Value; }
  TypeSpecifier GetTypeSpecifier() override;
  std::string GetType() override;
  std::string GetName() override;
  bool IsArray() const override { return false; }
  int GetLength() const override { return 1; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return false; }
  bool IsDefault(int) const override { return false; }
  bool IsDefault() const override { return false; }
  bool GetAsString(std::string& text, int index) const override;
  bool GetAsString(std::string& text) const override;

  std::string GetNameMangled() const override { return _sNameMangled; }

 protected:
  // Makes the storage for the declared type; false for a type without one.
  bool _InitStorageLocalApplyValue(TypeSpecifier type);
  // The storage's change-value listener: tells the parameter's listeners.
  bool _OnChangeValue();
  // Replaces a reference to the declared name by one to the mangled name.
  bool _ReplaceReference(Variable* variable, TIParentSyntax<Expression>* parent) const;

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled = "uninitialized";
  IStorage* _pStorage = nullptr;
  ListenerSet<Listener> _sListenersValue;
};

}  // namespace Effects
}  // namespace Orvex
