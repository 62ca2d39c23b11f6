#pragma once
// One effect library after parsing: it owns the parsed Module and the
// prototypes made from its definitions, each made the first time something
// asks for it by name.

#include <map>
#include <string>

namespace Orvex {

class Result;

namespace Effects {

class IMgrEffects;
class IPrototypeInterface;
class InterfaceDefinition;
class Module;

class Library {
 public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Parses source (its first line numbered line) into a new Module. On
  // failure the parser's error lines go into result, the last first, and
  // the library is shut down.
  bool Init(IMgrEffects* manager, const std::string& name, const std::string& source, Result* result, int line);
  // The prototype of the interface of that name, made on first request; null
  // when the library has none (or no Module).
  IPrototypeInterface* GetPrototypeInterface(const std::string& name);
  // Deletes the prototypes and the Module; the name stays. Harmless twice.
  void Shutdown();

  IMgrEffects* GetMgrEffects() const { return _pMgrEffects; }
  Module* GetModule() const { return _pModule; }
  const std::string& GetName() const { return _sName; }

 private:
  IPrototypeInterface* _CreatePrototypeInterface(InterfaceDefinition* definition);

  IMgrEffects* _pMgrEffects = nullptr;
  Module* _pModule = nullptr;
  std::string _sName;
  std::map<std::string, IPrototypeInterface*> _mapInterfaces;
};

}  // namespace Effects
}  // namespace Orvex
