#include <Orvex/Effects/Library.h>

#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/PrototypeInterface.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/String.h>

namespace Orvex {
namespace Effects {

Library::~Library() { Shutdown(); }

bool Library::Init(IMgrEffects* manager, const std::string& name, const std::string& source, Result* result,
                   int line) {
  _pMgrEffects = manager;
  _pModule = Module::Create();
  _sName = name;
  std::vector<std::string> errors;
  if (QvslParser::Parse(_pModule, errors, name, source, line)) return true;
  if (result != nullptr)
    for (auto error = errors.rbegin(); error != errors.rend(); ++error) result->Add("%s", error->c_str());
  Shutdown();
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("Library::Init Parse\n");
  return false;
}

IPrototypeInterface* Library::GetPrototypeInterface(const std::string& name) {
  auto found = _mapInterfaces.find(name);
  if (found != _mapInterfaces.end() && found->second != nullptr) return found->second;
  if (_pModule == nullptr) return nullptr;
  InterfaceDefinition* definition = _pModule->GetInterfaceDefinition(name);
  return definition != nullptr ? _CreatePrototypeInterface(definition) : nullptr;
}

IPrototypeInterface* Library::_CreatePrototypeInterface(InterfaceDefinition* definition) {
  auto* prototype = new PrototypeInterface();
  prototype->Init(this, definition);
  _mapInterfaces[prototype->GetName()] = prototype;
  return prototype;
}

void Library::Shutdown() {
  for (auto& [name, prototype] : _mapInterfaces) delete prototype;
  _mapInterfaces.clear();
  delete _pModule;
  _pModule = nullptr;
  _pMgrEffects = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
