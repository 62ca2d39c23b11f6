#pragma once
// The effects manager's implementation. Everything it creates receives the
// exported facade as its IMgrEffects, never this object.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Orvex/ListenerSet.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/CompileRun.h>
#include <Orvex/Effects/EffectPreprocessor.h>
#include <Orvex/Effects/FactoryEffectT.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrKeys.h>
#include <Orvex/Effects/MgrOutputs.h>

namespace Orvex {
namespace Effects {

class Library;

class MgrEffectsImpl : public IMgrEffects, public IPreprocessorHost {
 public:
  using NamedTypes = std::vector<std::pair<TypeSpecifier, std::string>>;

  MgrEffectsImpl();
  ~MgrEffectsImpl() override;
  MgrEffectsImpl(const MgrEffectsImpl&) = delete;
  MgrEffectsImpl& operator=(const MgrEffectsImpl&) = delete;

  bool Init(IMgrEffects* facade, IMgrConsole* console, IQuarvelContext* context, Result* result);

  void Shutdown() override;
  MgrEffectsImpl* GetImplementation() override { return this; }
  bool AddLibrary(const std::string& name, const std::string& source, Result* result) override;
  bool AddLibrary(const std::string& name, Result* result) override;
  // Null for a class no library knows, which is then named in the Result.
  IPrototypeShader* GetPrototypeShader(const std::string& className, Result* result) override;
  // The same without naming an unknown class: for names that need not be
  // classes at all.
  IPrototypeShader* FindPrototypeShader(const std::string& className, Result* result);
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
  IMgrConsole* GetConsole() const override { return _pConsole; }
  IQuarvelContext* GetQuarvelContext() const override { return _pContext; }
  Profiler* GetProfiler() const override { return _pProfiler; }
  CompileRun* GetCompileRun() override { return &_rCompileRun; }

  // The error side channel: code deep below a caller reports into the Result
  // the caller installed. Both writers do nothing while none is installed.
  void SetResult(Result* result) { _pResult = result; }
  Result* GetResult() const { return _pResult; }
  void AddResultMessage(const char* format, ...) ORVEX_PRINTF_FUNCTION(2, 3);
  void AddResult(Result& result);

  // Shader instances alive now over every library, default shaders held by
  // inputs included (for leak checks).
  int GetCountShaders() const;

  // When set, Shutdown dumps the profiler before deleting it.
  void SetProfileDump(bool dump) { _bProfileDump = dump; }
  int GetLineOffset() const { return _iLineOffset; }

  // Runs the preprocessor over one file of a load.
  bool _StreamAndProcessFile(const std::string& fileName, const std::string& text, std::string& output,
                             PreprocessorLoad& load, Result* result);

  // IPreprocessorHost.
  bool ReadSource(const std::string& name, std::string& path, std::string& text) override;
  bool AddLibraryShared(const std::string& name, PreprocessorLoad& load, Result* result) override;
  bool HasDifferentialSupport() override;
  void AddLineOffset(int delta) override { _iLineOffset += delta; }
  IMgrConsole* GetMessageConsole() override { return _pConsole; }

 private:
  bool _AddLibrary(const std::string& name, PreprocessorLoad& load, Result* result);
  bool _OnAddOutput(TypeSpecifier type, const std::string& name);
  bool _OnRemoveOutput(const std::string& name);
  // One effect's update during Update: its messages are kept to be printed
  // once after all visits.
  bool _UpdateEffect(IEffect* effect);

  IMgrEffects* _pFacade = nullptr;
  IMgrConsole* _pConsole = nullptr;
  IQuarvelContext* _pContext = nullptr;
  Profiler* _pProfiler = nullptr;
  bool _bProfileDump = false;
  NamedTypes _vecRayAttributes;
  NamedTypes _vecVariablesGlobal;
  std::map<std::string, std::unique_ptr<Library>> _mapLibraries;
  MgrOutputs _rOutputs;
  ListenerSet<DelegateTypeName> _setListenersAddOutput;
  ListenerSet<DelegateName> _setListenersRemoveOutput;
  ListenerSet<DelegateChange> _setListenersChangeOutputIndices;
  MgrKeys<int> _rKeys;
  Result* _pResult = nullptr;
  int _iLineOffset = 0;
  // Declared before the factories: the effects they delete leave it.
  CompileRun _rCompileRun;
  // The effect factories of the three kinds (surface effects come with the
  // vertex program: none yet).
  std::unique_ptr<IFactoryEffect> _pFactorySurface;
  std::unique_ptr<IFactoryEffect> _pFactoryRenderer;
  std::unique_ptr<IFactoryEffect> _pFactoryPrefix;
  // The messages of the effects whose update failed, during Update.
  std::vector<Result> _vecResultsUpdate;

  DelegateTypeName _dOnAddOutput{this, &MgrEffectsImpl::_OnAddOutput};
  DelegateName _dOnRemoveOutput{this, &MgrEffectsImpl::_OnRemoveOutput};
};

}  // namespace Effects
}  // namespace Orvex
