#pragma once
// The apply delegate that parameters, members and coordinate systems are
// handed to rewrite generated code: it runs each visitor over one module.

#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class ModuleApplier {
 public:
  explicit ModuleApplier(Module* module) : _pModule(module) {}
  ModuleApplier(const ModuleApplier&) = delete;
  ModuleApplier& operator=(const ModuleApplier&) = delete;

  ApplyVisitorDelegate& GetDelegate() { return _delegate; }

 private:
  bool _Run(Class, Visitor* visitor) { return _pModule->AcceptVisitor(visitor); }

  Module* _pModule;
  ApplyVisitorDelegate _delegate{this, &ModuleApplier::_Run};
};

}  // namespace Effects
}  // namespace Orvex
