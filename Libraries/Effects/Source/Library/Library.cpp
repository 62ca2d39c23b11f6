/*
 * Parses effect source into a module and builds interface and shader prototypes from its
 * definitions when they are first asked for. Lookups go to the name maps first and then to the
 * module, and a new prototype is filed so that later calls share it. Shaders are created and
 * destroyed through their prototype. The library owns the module and the prototypes, and Shutdown
 * releases them in dependency order.
 */
#include <Orvex/Effects/Library.h>
#include <Orvex/KeptEntries.h>

#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrototypeInterface.h>
#include <Orvex/Effects/PrototypeShader.h>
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
  // The start line takes part in the hash, so the same text placed at another line normally gives
  // another value.
  _uSourceHash = KeptEntries::Hash(source, KeptEntries::Hash(std::to_string(line)));
  _setNamesLikeKeys = KeyNames::NamesLikeKeysIn(source);
  std::vector<std::string> errors;
  // The nodes keep a pointer to the source name: hand the parser our own copy.
  if (QvslParser::Parse(_pModule, errors, _sName, source, line)) return true;
  // Errors reach the result last first, the reverse of the order the parser left them in.
  if (result != nullptr)
    for (auto error = errors.rbegin(); error != errors.rend(); ++error) result->Add("%s", error->c_str());
  // Dropping the module makes later prototype lookups on a failed library return null.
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
  // Init comes before filing because the key, the prototype's name, is read from its definition.
  prototype->Init(this, definition);
  _mapInterfaces[prototype->GetName()] = prototype;
  return prototype;
}

PrototypeShader* Library::GetPrototypeShader(const std::string& name, Result* result) {
  auto found = _mapShaders.find(name);
  if (found != _mapShaders.end() && found->second != nullptr) return found->second;
  // A class still being initialised yields null. If A needs B and B asks for A again, the inner
  // request ends here instead of recursing without end.
  if (_pModule == nullptr || _setBuilding.count(name) != 0) return nullptr;
  ClassDefinition* definition = _pModule->GetClassDefinition(name);
  return definition != nullptr ? _CreatePrototypeShader(definition, result) : nullptr;
}

PrototypeShader* Library::_CreatePrototypeShader(ClassDefinition* definition, Result* result) {
  const std::string name = definition->GetName() != nullptr ? definition->GetName()->GetString() : std::string();
  _setBuilding.insert(name);
  auto* prototype = new PrototypeShader();
  const bool initialised = prototype->Init(this, definition, result);
  // The mark is lifted on success and failure alike. A failed prototype is deleted and not filed,
  // so a later request tries again.
  _setBuilding.erase(name);
  if (!initialised) {
    delete prototype;
    return nullptr;
  }
  _mapShaders[name] = prototype;
  return prototype;
}

IShader* Library::CreateShader(const std::string& name, Result* result) {
  PrototypeShader* prototype = GetPrototypeShader(name, result);
  return prototype != nullptr ? prototype->CreateShader(result) : nullptr;
}

void Library::DestroyShader(IShader* shader) {
  if (shader == nullptr) return;
  // The shader's own prototype destroys it, without a lookup by name. The cast requires that
  // prototype to be a PrototypeShader.
  if (auto* prototype = static_cast<PrototypeShader*>(shader->GetPrototype())) prototype->DestroyShader(shader);
}

int Library::GetCountShaders() const {
  int count = 0;
  for (const auto& [name, prototype] : _mapShaders) count += prototype->GetCountShaders();
  return count;
}

void Library::Shutdown() {
  // A prototype going away may still reach the others (its instances'
  // inputs hold shaders of other classes): each stays in the map until it
  // has been deleted.
  while (!_mapShaders.empty()) {
    auto first = _mapShaders.begin();
    PrototypeShader* prototype = first->second;
    prototype->Shutdown();
    delete prototype;
    _mapShaders.erase(first);
  }
  // Interfaces go after the shader prototypes, and the module goes last because the prototypes
  // were built on definitions it handed out.
  for (auto& [name, prototype] : _mapInterfaces) delete prototype;
  _mapInterfaces.clear();
  delete _pModule;
  _pModule = nullptr;
  _pMgrEffects = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
