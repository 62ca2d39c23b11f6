#pragma once
// What the two interface-typed parameter prototypes share: the prototype of
// the declared type (an interface, or a class when no interface of that
// name exists), a key of that prototype's manager and the mangled name made
// from it. They keep no per-graph records: every request makes a new one.

#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/Key.h>

#include <string>

namespace Orvex {
namespace Effects {

class IPrototypeInterface;
class IPrototypeShader;
class VariableDeclaration;

class PrototypeParameterInterface : public IPrototypeParameter {
 public:
  ~PrototypeParameterInterface() override;
  PrototypeParameterInterface(const PrototypeParameterInterface&) = delete;
  PrototypeParameterInterface& operator=(const PrototypeParameterInterface&) = delete;

  // Gives the key back and forgets the manager, declaration and type.
  void Shutdown();

  // Interface-typed inputs have no value type.
  TypeSpecifier GetType() override { return kType_Void; }
  std::string GetName() const override { return _sName; }
  const std::string& GetNameMangled() const override { return _sNameMangled; }
  // Every request makes a new record (CreateReference of the kinds); this
  // deletes it (nothing for null); true.
  bool DestroyReference(IReferencePrototypeParameter* reference) override;

  const VariableDeclaration* GetDecl() const { return _pDecl; }
  const Key& GetKey() const { return _key; }
  bool IsInterface() const { return _bInterface; }
  IPrototypeInterface* GetTypeInterface() const { return _pInterface; }
  IPrototypeShader* GetTypeClass() const { return _pClass; }

 protected:
  explicit PrototypeParameterInterface(bool isInterface) : _bInterface(isInterface) {}
  // Stores the declaration and the type's prototype (one of the two), takes
  // a key of its manager; the mangled name is name and the key text.
  void _Init(const std::string& name, const VariableDeclaration* decl, IPrototypeInterface* interface,
             IPrototypeShader* definition);

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  IPrototypeInterface* _pInterface = nullptr;
  IPrototypeShader* _pClass = nullptr;
  bool _bInterface;
  Key _key;
  std::string _sName;
  std::string _sNameMangled;
};

}  // namespace Effects
}  // namespace Orvex
