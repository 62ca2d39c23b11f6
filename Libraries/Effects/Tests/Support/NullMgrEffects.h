/*
 * Gives fixed answers to the whole manager interface and keeps no state. Creation and lookup
 * return null or false, while visits, listener registration and updates report success without
 * calling anything back.
 */
#pragma once
// An effects manager for tests that has nothing: no libraries, shaders,
// effects or outputs. Tests derive from it and override what they need.

#include <Orvex/Effects/IMgrEffects.h>

namespace Orvex {
namespace Effects {
namespace Testing {

class NullMgrEffects : public IMgrEffects {
 public:
  void Shutdown() override {}
  MgrEffectsImpl* GetImplementation() override { return nullptr; }
  // Fails without writing to the result object, so a caller finds no message there.
  bool AddLibrary(const std::string&, const std::string&, Result*) override { return false; }
  bool AddLibrary(const std::string&, Result*) override { return false; }
  IPrototypeShader* GetPrototypeShader(const std::string&, Result*) override { return nullptr; }
  IPrototypeInterface* GetPrototypeInterface(const std::string&) override { return nullptr; }
  // The visits succeed without calling the delegate, as for an empty collection.
  bool VisitRayAttributes(DelegateTypeName&) override { return true; }
  bool VisitVariablesGlobal(DelegateTypeName&) override { return true; }
  bool VisitEffectsSurface(DelegateEffect&) override { return true; }
  bool VisitEffectsRenderer(DelegateEffect&) override { return true; }
  bool VisitEffectsPrefix(DelegateEffect&) override { return true; }
  IShader* CreateShader(const std::string&, Result*) override { return nullptr; }
  IShader* CreateShader(const std::string&) override { return nullptr; }
  // There is nothing to free, since the create calls return null. A derived class that creates
  // shaders must override this as well.
  void DestroyShader(IShader*) override {}
  IEffect* CreateEffectSurface() override { return nullptr; }
  void DestroyEffectSurface(IEffect*) override {}
  IEffect* CreateEffectRenderer() override { return nullptr; }
  void DestroyEffectRenderer(IEffect*) override {}
  IEffect* CreateEffectPrefix() override { return nullptr; }
  void DestroyEffectPrefix(IEffect*) override {}
  bool AddListenerAddOutput(DelegateTypeName&) override { return true; }
  bool RemoveListenerAddOutput(DelegateTypeName&) override { return true; }
  bool AddListenerRemoveOutput(DelegateName&) override { return true; }
  bool RemoveListenerRemoveOutput(DelegateName&) override { return true; }
  // Acquiring an output fails, yet releasing one succeeds, so cleanup code can run without a
  // matching acquire.
  bool AcquireOutput(TypeSpecifier, const std::string&) override { return false; }
  bool ReleaseOutput(const std::string&) override { return true; }
  int GetCountOutputs() override { return 0; }
  bool HasOutput(const std::string&) override { return false; }
  bool VisitOutputs(DelegateTypeName&) override { return true; }
  bool SetOutputAttachmentIndex(const std::string&, int) override { return true; }
  // Gives 15 for any name and reports success, even though HasOutput denies that the output
  // exists. Code under test therefore always receives a defined index.
  bool GetOutputAttachmentIndex(int& index, const std::string&) override {
    index = 15;
    return true;
  }
  bool ClearOutputAttachmentIndex(const std::string&) override { return false; }
  bool AddListenerChangeOutputIndices(DelegateChange&) override { return true; }
  bool RemoveListenerChangeOutputIndices(DelegateChange&) override { return true; }
  bool Update() override { return true; }
  bool Update(Result*) override { return true; }
  // Each call gives the same null key, so a test that needs distinct keys must override this.
  Key CreateKey() override { return Key::Null(); }
  void DestroyKey(Key&) override {}
  // The console, context and profiler are null, so code that uses them needs an override.
  IMgrConsole* GetConsole() const override { return nullptr; }
  IQuarvelContext* GetQuarvelContext() const override { return nullptr; }
  Profiler* GetProfiler() const override { return nullptr; }
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
