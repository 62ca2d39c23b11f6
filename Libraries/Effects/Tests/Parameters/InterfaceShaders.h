#pragma once
// Shader instances with chosen class, interface and key names, and an
// effects manager that makes them by class name, destroys them, knows the
// interfaces' methods and collects what parameters report into the Result a
// test installs.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/MgrEffectsImpl.h>

#include "EffectsFixture.h"
#include "Support/FakeShader.h"

// A shader of class className implementing interfaceName whose methods are
// mangled as className + "_" + method + keyText.
class NamedShader : public Orvex::Effects::Testing::FakeShader {
 public:
  NamedShader(std::string className, std::string interfaceName, std::string keyText,
              std::set<std::string> methods = {})
      : FakeShader(nullptr, std::move(methods)),
        className(std::move(className)),
        interfaceName(std::move(interfaceName)),
        keyText(std::move(keyText)) {}

  std::string className;
  std::string interfaceName;
  std::string keyText;
  bool complete = true;

  std::string GetInterfaceName() override { return interfaceName; }
  std::string GetClassName() override { return className; }
  std::string GetKeyString() override { return keyText; }
  std::string GetMethodMangled(const std::string& method) override {
    return HasMethod(method) ? className + "_" + method + keyText : "MethodNotFound";
  }
  std::string GetConstructor() override { return "__ctor_" + keyText; }
  bool IsComplete() override { return complete; }

  // What a dying shader does first: tells its delete listeners.
  void FireDelete() { deleteListeners.Fire(static_cast<Orvex::Effects::IShader*>(this)); }
  // Whether anybody listens to its deletion and structure changes.
  bool Watched() const { return !deleteListeners.Empty() && !structureListeners.Empty(); }
  bool Unwatched() const { return deleteListeners.Empty() && structureListeners.Empty(); }
};

// An interface prototype that knows only which methods it has.
class MethodsInterface : public Orvex::Effects::IPrototypeInterface {
 public:
  explicit MethodsInterface(std::set<std::string> methods) : methods(std::move(methods)) {}
  std::set<std::string> methods;
  Orvex::Effects::ReferencePrototypeInterface* GetReference(Orvex::Effects::IGraph*) override { return nullptr; }
  const Orvex::Effects::InterfaceDefinition* GetDefinition() const override { return nullptr; }
  std::string GetMethodNameMangled(const std::string& method) override { return "_I__" + method; }
  bool HasMethod(const std::string& method) const override { return methods.count(method) != 0; }
  Orvex::Effects::IMgrEffects* GetMgrEffects() const override { return nullptr; }
};

class ShaderMgrEffects : public TestMgrEffects {
 public:
  // Class name -> interface name of the classes CreateShader knows.
  std::map<std::string, std::string> classes = {
      {"SurfaceFoo", "ISurface"}, {"SurfaceBar", "ISurface"}, {"LightA", "ILight"}, {"LightB", "ILight"},
      {"Other", "IOther"}};
  std::map<std::string, std::unique_ptr<MethodsInterface>> interfaces;
  std::set<std::string> methods = {"m", "s"};
  // Every shader made, in order, and every one destroyed.
  std::vector<NamedShader*> made;
  std::vector<Orvex::Effects::IShader*> destroyed;
  Orvex::Effects::MgrEffectsImpl implementation;

  ~ShaderMgrEffects() override {
    for (NamedShader* shader : made)
      if (!WasDestroyed(shader)) delete shader;
  }
  ShaderMgrEffects() = default;
  ShaderMgrEffects(const ShaderMgrEffects&) = delete;
  ShaderMgrEffects& operator=(const ShaderMgrEffects&) = delete;

  Orvex::Effects::MgrEffectsImpl* GetImplementation() override { return &implementation; }
  Orvex::Effects::IShader* CreateShader(const std::string& className, Orvex::Result*) override {
    auto found = classes.find(className);
    if (found == classes.end()) return nullptr;
    made.push_back(new NamedShader(className, found->second, "_k" + std::to_string(40 + made.size()), methods));
    return made.back();
  }
  // Deletes the shaders it made; any other is only recorded. A new shader
  // may get the address of one deleted before, so it is deleted once.
  void DestroyShader(Orvex::Effects::IShader* shader) override {
    destroyed.push_back(shader);
    for (NamedShader* own : made) {
      if (own == shader) {
        delete own;
        break;
      }
    }
  }
  Orvex::Effects::IPrototypeInterface* GetPrototypeInterface(const std::string& name) override {
    auto found = interfaces.find(name);
    return found != interfaces.end() ? found->second.get() : nullptr;
  }
  bool WasDestroyed(const Orvex::Effects::IShader* shader) const {
    for (const Orvex::Effects::IShader* gone : destroyed)
      if (gone == shader) return true;
    return false;
  }
};

// Installs a Result as the manager's current one while it is alive.
class InstalledResult {
 public:
  explicit InstalledResult(ShaderMgrEffects& manager) : _manager(manager) {
    _manager.implementation.SetResult(&result);
  }
  ~InstalledResult() { _manager.implementation.SetResult(nullptr); }
  InstalledResult(const InstalledResult&) = delete;
  InstalledResult& operator=(const InstalledResult&) = delete;

  const std::vector<std::string>& Lines() const { return result.GetLines(); }

  Orvex::Result result;

 private:
  ShaderMgrEffects& _manager;
};

// Counts the structure events of a parameter or a record.
template <class Subject>
struct StructureCounter {
  int count = 0;
  bool On(Subject*) { return ++count, true; }
  fastdelegate::FastDelegate1<Subject*, bool> delegate{this, &StructureCounter::On};
};
