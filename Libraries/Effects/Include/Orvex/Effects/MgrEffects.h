/*
 * Splits the effects manager into a stable outer object and a private implementation reached
 * through one pointer. Callers and created objects hold the IMgrEffects address, while the
 * libraries, output table, keys, listeners and factories live as members of MgrEffectsImpl. Init
 * comes first, since it supplies the console and context the other operations work with; Shutdown
 * ends that use.
 */
#pragma once
// The exported effects manager: a facade that forwards every operation to
// its implementation and is the IMgrEffects everything created sees.

#include <Orvex/Effects/IMgrEffects.h>

namespace Orvex {
namespace Effects {

class MgrEffects : public IMgrEffects {
 public:
  MgrEffects();
  ~MgrEffects() override;
  // Not copyable: a copy would share the raw _pImpl, and the implementation was given this
  // object's address as its facade.
  MgrEffects(const MgrEffects&) = delete;
  MgrEffects& operator=(const MgrEffects&) = delete;

  // Not part of IMgrEffects, so only code holding the concrete type can start the manager. The
  // implementation's own Init takes one more argument, the facade pointer to hand on.
  bool Init(IMgrConsole* console, IQuarvelContext* context, Result* result);

  void Shutdown() override;
  // Gives internal code the operations IMgrEffects lacks, such as SetResult, AddResultMessage and
  // FindPrototypeShader.
  MgrEffectsImpl* GetImplementation() override { return _pImpl; }
  bool AddLibrary(const std::string& name, const std::string& source, Result* result) override;
  bool AddLibrary(const std::string& name, Result* result) override;
  IPrototypeShader* GetPrototypeShader(const std::string& className, Result* result) override;
  IPrototypeInterface* GetPrototypeInterface(const std::string& interfaceName) override;
  bool VisitRayAttributes(DelegateTypeName& visitor) override;
  bool VisitVariablesGlobal(DelegateTypeName& visitor) override;
  std::string GetLibrariesFingerprint() override;
  std::set<std::string> GetLibraryNamesLikeKeys() override;
  bool VisitEffectsSurface(DelegateEffect& visitor) override;
  bool VisitEffectsRenderer(DelegateEffect& visitor) override;
  bool VisitEffectsPrefix(DelegateEffect& visitor) override;
  IShader* CreateShader(const std::string& className, Result* result) override;
  IShader* CreateShader(const std::string& className) override;
  void DestroyShader(IShader* shader) override;
  IEffect* CreateEffectSurface() override;
  void DestroyEffectSurface(IEffect* effect) override;
  IEffect* CreateEffectRenderer() override;
  void DestroyEffectRenderer(IEffect* effect) override;
  IEffect* CreateEffectPrefix() override;
  void DestroyEffectPrefix(IEffect* effect) override;
  bool AddListenerAddOutput(DelegateTypeName& listener) override;
  bool RemoveListenerAddOutput(DelegateTypeName& listener) override;
  bool AddListenerRemoveOutput(DelegateName& listener) override;
  bool RemoveListenerRemoveOutput(DelegateName& listener) override;
  bool AcquireOutput(TypeSpecifier type, const std::string& name) override;
  bool ReleaseOutput(const std::string& name) override;
  int GetCountOutputs() override;
  bool HasOutput(const std::string& name) override;
  bool VisitOutputs(DelegateTypeName& visitor) override;
  bool SetOutputAttachmentIndex(const std::string& name, int index) override;
  bool GetOutputAttachmentIndex(int& index, const std::string& name) override;
  bool ClearOutputAttachmentIndex(const std::string& name) override;
  bool AddListenerChangeOutputIndices(DelegateChange& listener) override;
  bool RemoveListenerChangeOutputIndices(DelegateChange& listener) override;
  bool Update() override;
  bool Update(Result* result) override;
  Key CreateKey() override;
  void DestroyKey(Key& key) override;
  IMgrConsole* GetConsole() const override;
  IQuarvelContext* GetQuarvelContext() const override;
  Profiler* GetProfiler() const override;
  // Points at a member of the implementation, so the pointer must not be kept beyond the
  // implementation's life.
  CompileRun* GetCompileRun() override;

 private:
  // Has no default value here, so each constructor must set it.
  MgrEffectsImpl* _pImpl;
};

}  // namespace Effects
}  // namespace Orvex
