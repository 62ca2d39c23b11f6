#pragma once
// One effect library after parsing: it owns the parsed Module and the
// prototypes made from its definitions, each made the first time something
// asks for it by name.

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Orvex {

class Result;

namespace Effects {

class ClassDefinition;
class IMgrEffects;
class IPrototypeInterface;
class IShader;
class InterfaceDefinition;
class Module;
class PrototypeShader;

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
  // The prototype of the class of that name, made on first request; null
  // when the library has none or the prototype cannot be made (the reasons
  // go into result). A failed prototype is not kept: the next request builds
  // and reports it again. A class asked for while its own prototype is being
  // built (a class whose inputs name it again) is not found.
  PrototypeShader* GetPrototypeShader(const std::string& name, Result* result);
  // A new instance of the class of that name; null when there is none.
  IShader* CreateShader(const std::string& name, Result* result);
  // Hands the shader to its prototype, which deletes it; null is ignored.
  void DestroyShader(IShader* shader);
  // Shader instances of this library's classes alive now (for leak checks).
  int GetCountShaders() const;
  // Deletes the prototypes (classes in name order, then interfaces) and the
  // Module; the name stays. Harmless twice.
  void Shutdown();

  IMgrEffects* GetMgrEffects() const { return _pMgrEffects; }
  Module* GetModule() const { return _pModule; }
  const std::string& GetName() const { return _sName; }
  // A hash of the text Init parsed and of its first line's number.
  uint64_t GetSourceHash() const { return _uSourceHash; }
  // The names its text writes that read like a key text ("mask_kd"): no key
  // made them, so printed texts leave them as written (KeyNames).
  const std::set<std::string>& GetNamesLikeKeys() const { return _setNamesLikeKeys; }

 private:
  IPrototypeInterface* _CreatePrototypeInterface(InterfaceDefinition* definition);
  PrototypeShader* _CreatePrototypeShader(ClassDefinition* definition, Result* result);

  IMgrEffects* _pMgrEffects = nullptr;
  Module* _pModule = nullptr;
  std::string _sName;
  uint64_t _uSourceHash = 0;
  std::set<std::string> _setNamesLikeKeys;
  std::map<std::string, IPrototypeInterface*> _mapInterfaces;
  std::map<std::string, PrototypeShader*> _mapShaders;
  std::set<std::string> _setBuilding;
};

}  // namespace Effects
}  // namespace Orvex
