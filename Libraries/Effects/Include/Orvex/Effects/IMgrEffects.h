#pragma once
// The effects manager as its callers and everything it creates see it: effect
// libraries, prototypes, shaders, the three effect kinds, the ray attributes
// and global variables of generated ray shaders, named outputs with their
// attachment indices, keys, the per-pass update, and the console, context
// and profiler.

#include <set>
#include <string>

#include <Orvex/FastDelegate.h>

#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {

class IMgrConsole;
class IQuarvelContext;
class Profiler;
class Result;

namespace Effects {

class CompileRun;
class IEffect;
class IPrototypeInterface;
class IPrototypeShader;
class IShader;
class MgrEffectsImpl;

class IMgrEffects {
 public:
  using DelegateTypeName = fastdelegate::FastDelegate2<TypeSpecifier, const std::string&, bool>;
  using DelegateName = fastdelegate::FastDelegate1<const std::string&, bool>;
  using DelegateEffect = fastdelegate::FastDelegate1<IEffect*, bool>;
  using DelegateChange = fastdelegate::FastDelegate0<bool>;
  using DelegateStopCompile = fastdelegate::FastDelegate2<const Key&, const std::string&, bool>;

  virtual ~IMgrEffects() = default;

  virtual void Shutdown() = 0;
  virtual MgrEffectsImpl* GetImplementation() = 0;

  // Parses source as a library called name; true also when one of that name
  // is present already.
  virtual bool AddLibrary(const std::string& name, const std::string& source, Result* result) = 0;
  // Reads the effect source named name through the asset manager,
  // preprocesses it and adds it under its resolved path.
  virtual bool AddLibrary(const std::string& name, Result* result) = 0;

  virtual IPrototypeShader* GetPrototypeShader(const std::string& className, Result* result) = 0;
  virtual IPrototypeInterface* GetPrototypeInterface(const std::string& interfaceName) = 0;

  // Visits call the delegate for every entry and answer true only when every
  // call answered true.
  virtual bool VisitRayAttributes(DelegateTypeName& visitor) = 0;
  virtual bool VisitVariablesGlobal(DelegateTypeName& visitor) = 0;
  virtual bool VisitEffectsSurface(DelegateEffect& visitor) = 0;
  virtual bool VisitEffectsRenderer(DelegateEffect& visitor) = 0;
  virtual bool VisitEffectsPrefix(DelegateEffect& visitor) = 0;

  // A new shader instance of the named class; null, with messages in result,
  // when no library can create it.
  virtual IShader* CreateShader(const std::string& className, Result* result) = 0;
  // The same, printing the messages to the console when it fails.
  virtual IShader* CreateShader(const std::string& className) = 0;
  virtual void DestroyShader(IShader* shader) = 0;

  virtual IEffect* CreateEffectSurface() = 0;
  virtual void DestroyEffectSurface(IEffect* effect) = 0;
  virtual IEffect* CreateEffectRenderer() = 0;
  virtual void DestroyEffectRenderer(IEffect* effect) = 0;
  virtual IEffect* CreateEffectPrefix() = 0;
  virtual void DestroyEffectPrefix(IEffect* effect) = 0;

  virtual bool AddListenerAddOutput(DelegateTypeName& listener) = 0;
  virtual bool RemoveListenerAddOutput(DelegateTypeName& listener) = 0;
  virtual bool AddListenerRemoveOutput(DelegateName& listener) = 0;
  virtual bool RemoveListenerRemoveOutput(DelegateName& listener) = 0;
  virtual bool AcquireOutput(TypeSpecifier type, const std::string& name) = 0;
  virtual bool ReleaseOutput(const std::string& name) = 0;
  virtual int GetCountOutputs() = 0;
  // Whether the output registry has an output of that name; no side effect.
  virtual bool HasOutput(const std::string& name) = 0;
  virtual bool VisitOutputs(DelegateTypeName& visitor) = 0;
  virtual bool SetOutputAttachmentIndex(const std::string& name, int index) = 0;
  // The recorded index, or 15 when none is recorded; always true.
  virtual bool GetOutputAttachmentIndex(int& index, const std::string& name) = 0;
  virtual bool ClearOutputAttachmentIndex(const std::string& name) = 0;
  virtual bool AddListenerChangeOutputIndices(DelegateChange& listener) = 0;
  virtual bool RemoveListenerChangeOutputIndices(DelegateChange& listener) = 0;

  // The manager keeps no stop-compile requests; effects and graphs do.
  virtual bool AddListenerCreateStopCompile(DelegateStopCompile&) { return true; }
  virtual bool RemoveListenerCreateStopCompile(DelegateStopCompile&) { return true; }
  virtual Key CreateStopCompile(const std::string&) { return Key::Null(); }
  virtual bool AddListenerDestroyStopCompile(DelegateStopCompile&) { return true; }
  virtual bool RemoveListenerDestroyStopCompile(DelegateStopCompile&) { return true; }
  virtual bool DestroyStopCompile(Key&) { return true; }
  virtual int GetCountStopsCompile() { return 0; }
  virtual bool VisitStopsCompile(DelegateStopCompile&) { return true; }

  virtual bool Update() = 0;
  virtual bool Update(Result* result) = 0;

  virtual Key CreateKey() = 0;
  virtual void DestroyKey(Key& key) = 0;

  virtual IMgrConsole* GetConsole() const = 0;
  virtual IQuarvelContext* GetQuarvelContext() const = 0;
  virtual Profiler* GetProfiler() const = 0;

  // Added after the published operations, which keep their slots.
  // The libraries' names and texts as one short text (GraphTextKey): any
  // change of a library's text gives another. Empty when the manager cannot
  // tell, and graphs then keep no texts.
  virtual std::string GetLibrariesFingerprint() { return std::string(); }
  // The run in which effects' compiles wait to be finished together
  // (CompileRun.h); null where the manager keeps none.
  virtual CompileRun* GetCompileRun() { return nullptr; }
  // The names the libraries' texts write that read like key texts
  // (Library::GetNamesLikeKeys); empty where the manager cannot tell.
  virtual std::set<std::string> GetLibraryNamesLikeKeys() { return {}; }
};

}  // namespace Effects
}  // namespace Orvex
