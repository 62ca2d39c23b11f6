#pragma once
// What the four value kinds of parameter and member prototypes share: the
// declaration, a key of the effects manager with the mangled name made from
// it, the making of one parameter or member object per shader instance, and
// at most one per-graph record per graph.

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/ParameterTypes.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

class VariableDeclaration;

// Shared code of the value kinds that does not depend on the object made.
class PrototypeValueCommon {
 public:
  virtual ~PrototypeValueCommon() = default;
  const VariableDeclaration* GetDecl() const { return _pDecl; }
  const Key& GetKey() const { return _key; }

 protected:
  PrototypeValueCommon(const char* kind, const char* nameBeforeInit) : _szKind(kind), _sNameMangled(nameBeforeInit) {}
  // Takes a key of the manager; the mangled name is prefix and its text.
  void _Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& prefix);
  // Gives the key back and forgets the manager and the declaration.
  void _Shutdown();
  TypeSpecifier _GetType() const;
  std::string _GetName() const { return _DeclaredName(_pDecl); }
  // The declared name; empty without a declaration.
  static std::string _DeclaredName(const VariableDeclaration* decl);
  // The kind's "Reference Not Found" line at the debug level.
  bool _ReportReferenceNotFound() const;

  const char* _szKind;
  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled;
};

template <class Interface, class Object, class Record>
class PrototypeValue : public Interface, public PrototypeValueCommon {
 public:
  ~PrototypeValue() override {
    Shutdown();
    // The records were destroyed through DestroyReference by their owners.
    _mapReferences.clear();
  }
  PrototypeValue(const PrototypeValue&) = delete;
  PrototypeValue& operator=(const PrototypeValue&) = delete;

  void Shutdown() { _Shutdown(); }

  TypeSpecifier GetType() override { return _GetType(); }
  std::string GetName() const override { return _GetName(); }
  const std::string& GetNameMangled() const override { return _sNameMangled; }

  // The record of the class record's graph, when one was made.
  Record* GetReference(IGraph* graph) const {
    auto found = _mapReferences.find(graph);
    return found != _mapReferences.end() ? found->second : nullptr;
  }
  bool DestroyReference(Record* reference) override {
    auto found = reference != nullptr ? _mapReferences.find(reference->GetGraph()) : _mapReferences.end();
    if (found == _mapReferences.end()) return _ReportReferenceNotFound();
    _mapReferences.erase(found);
    delete reference;
    return true;
  }

 protected:
  using PrototypeValueCommon::PrototypeValueCommon;

  // A new object for one shader instance, or null (the object deleted) when
  // its Init fails; it reports its reasons into result.
  Object* _CreateObject(Result* result) {
    auto* object = new Object();
    if (object->Init(_pMgrEffects, _pDecl, _sNameMangled, result)) return object;
    delete object;
    return nullptr;
  }
  // The record of the class record's graph: the one held, or a new one of
  // kind Made initialised with (self, reference); null (nothing kept) when
  // its Init fails.
  template <class Made, class Self>
  Record* _CreateReference(Self* self, ReferencePrototypeShader* reference) {
    if (reference == nullptr) return nullptr;
    if (Record* held = GetReference(reference->GetGraph())) return held;
    auto* made = new Made();
    if (!made->Init(self, reference)) {
      delete made;
      return nullptr;
    }
    _mapReferences[reference->GetGraph()] = made;
    return made;
  }

 private:
  std::map<IGraph*, Record*> _mapReferences;
};

}  // namespace Effects
}  // namespace Orvex
