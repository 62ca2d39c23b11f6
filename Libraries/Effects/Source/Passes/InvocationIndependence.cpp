/*
 * Decides whether the functions reachable from some root functions avoid values that belong to a
 * single shader invocation. Check walks function bodies from a worklist, and the Visit methods add
 * the defined functions they meet and clear one shared flag at the first dependency. Whatever
 * cannot be inspected counts as dependent.
 */
#include <Orvex/Effects/InvocationIndependence.h>

#include <set>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

namespace {

class InvocationIndependent : public Visitor {
 public:
  explicit InvocationIndependent(const Module* module) : _pModule(module) {
    for (const DeclarationStatement* statement : module->GetVariableDeclarations()) {
      const VariableDeclaration* declaration = statement->GetDeclaration();
      if (declaration == nullptr || declaration->GetIdentifier() == nullptr) continue;
      // Variables are remembered by name alone, so a local of the same name also counts as
      // dependent.
      switch (declaration->GetStorageQualifier()) {
        case kStorage_Attribute:
        case kStorage_Varying:
        case kStorage_TransformedVarying:
        case kStorage_TransformedInvariantVarying:
        case kStorage_RayAttribute: _setPerInvocation.insert(declaration->GetIdentifier()->GetString()); break;
        default: break;
      }
    }
  }

  bool Check(const std::vector<std::string>& roots) {
    std::vector<std::string> pending(roots);
    std::set<std::string> seen(roots.begin(), roots.end());
    while (_bIndependent && !pending.empty()) {
      const FunctionDefinition* definition = _pModule->GetFunctionDefinition(pending.back());
      pending.pop_back();
      // Only a root can lack a definition here, since calls are queued after theirs is found.
      if (definition == nullptr) return false;
      _pPending = &pending;
      _pSeen = &seen;
      definition->AcceptVisitor(this);
    }
    return _bIndependent;
  }

  bool Visit(const Variable* node, TParentSyntaxConst<Expression>*) override {
    if (node->GetIdentifier() == nullptr) return true;
    const std::string& name = node->GetIdentifier()->GetString();
    // Clears the flag but lets the visit go on; Check stops before the next function.
    if (name.rfind("qv_", 0) == 0 || _setPerInvocation.count(name) != 0) _bIndependent = false;
    return true;
  }

  bool Visit(const FunctionCall* node, TParentSyntaxConst<Expression>* parent) override {
    Visitor::Visit(node, parent);
    if (node->GetName() == nullptr) return true;  // a type's constructor
    const std::string& name = node->GetName()->GetString();
    if (_pModule->GetFunctionDefinition(name) != nullptr) {
      // Queues each name once, so recursion ends: if root f calls g and g calls f, g is walked
      // once and f is not queued again.
      if (_pSeen->insert(name).second) _pPending->push_back(name);
      return true;
    }
    // A function declared without a body cannot be inspected, so it counts as dependent. Other
    // undefined names pass unless listed here.
    if (Declared(name) || name.rfind("qv", 0) == 0 || name == "accumulate" || name == "dPdu" || name == "dPdv")
      _bIndependent = false;
    return true;
  }
  using Visitor::Visit;

 private:
  bool Declared(const std::string& name) const {
    for (const FunctionPrototype* prototype : _pModule->GetFunctionDeclarations())
      if (prototype->GetName() != nullptr && prototype->GetName()->GetString() == name) return true;
    return false;
  }

  const Module* _pModule;
  std::set<std::string> _setPerInvocation;
  std::vector<std::string>* _pPending = nullptr;
  std::set<std::string>* _pSeen = nullptr;
  // Never set back to true, so an object serves for one Check.
  bool _bIndependent = true;
};

}  // namespace

bool IndependentOfInvocation(const Module* module, const std::vector<std::string>& roots) {
  // The null test must come first, as the constructor reads the module.
  return module != nullptr && InvocationIndependent(module).Check(roots);
}

}  // namespace Effects
}  // namespace Orvex
