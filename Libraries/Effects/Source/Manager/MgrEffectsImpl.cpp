/*
 * Runs the effects system behind the manager interface: it loads shader libraries, finds and
 * creates shaders in them, owns a factory for each kind of effect and relays changes of outputs.
 * Init builds the factories, the profiler and the tables of ray attributes and global variables;
 * Shutdown takes them down in an order that lets effects and libraries still reach the manager.
 * Loading by name goes from the asset through the preprocessor to AddLibrary, which stores a
 * finished Library in _mapLibraries. Lookups walk that map and take the first hit. Some overloads
 * call through _pFacade when it is set, so the public object sees those calls too.
 */
#include <Orvex/Effects/MgrEffectsImpl.h>

#include <cstdarg>
#include <cstdlib>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/StringFormat.h>

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/Profiler.h>

namespace Orvex {
namespace Effects {

namespace {

// Acquired by Init and released by Shutdown, so the manager itself holds this output in between.
const char* const kOutputColor = "o_color";

constexpr int kMaxPadInts = 64;

// The number of int ray attributes KRM_RAY_ATTRIBUTE_PAD_INTS asks for: its
// leading decimal digits, 0 when unset, empty or not a positive number. More
// than kMaxPadInts is cut to that, with a warning.
int PadIntsFromEnvironment(IMgrConsole* console) {
  const char* value = std::getenv("KRM_RAY_ATTRIBUTE_PAD_INTS");
  if (value == nullptr) return 0;
  // The text "12abc" gives 12, "abc" gives 0 and "-5" is raised to 0 below. A number too large for
  // long comes back as LONG_MAX, so it also ends at kMaxPadInts.
  const long asked = std::strtol(value, nullptr, 10);
  if (asked <= kMaxPadInts) return static_cast<int>(std::max(0L, asked));
  if (console != nullptr)
    console->Warning("Effects Manager: KRM_RAY_ATTRIBUTE_PAD_INTS asks for more than %d int ray attributes; %d used\n",
                     kMaxPadInts, kMaxPadInts);
  return kMaxPadInts;
}

bool VisitNamedTypes(const MgrEffectsImpl::NamedTypes& list, IMgrEffects::DelegateTypeName& visitor) {
  bool all = true;
  // The visitor stands left of && so that it still runs for the later entries after one returned
  // false. An empty list gives true.
  for (const auto& [type, name] : list) all = visitor(type, name) && all;
  return all;
}

}  // namespace

MgrEffectsImpl::MgrEffectsImpl() = default;

MgrEffectsImpl::~MgrEffectsImpl() { Shutdown(); }

bool MgrEffectsImpl::Init(IMgrEffects* facade, IMgrConsole* console, IQuarvelContext* context, Result* result) {
  (void)result;
  // Initialised already (the profiler exists only then): start again from
  // nothing, so nothing of the first Init is kept twice or leaked.
  if (_pProfiler != nullptr) Shutdown();
  // A non-null facade also tells Shutdown that the hold on kOutputColor is still to be released.
  _pFacade = facade;
  auto surface = std::make_unique<FactoryTEffect<EffectSurface>>();
  surface->Init(facade);
  _pFactorySurface = std::move(surface);
  auto renderer = std::make_unique<FactoryTEffect<EffectRenderer>>();
  renderer->Init(facade);
  _pFactoryRenderer = std::move(renderer);
  auto prefix = std::make_unique<FactoryTEffect<EffectPrefix>>();
  prefix->Init(facade);
  _pFactoryPrefix = std::move(prefix);
  _pProfiler = new Profiler();
  _bProfileDump = false;
  _pConsole = console;
  // Must be set before the ray attributes are built, because HasDifferentialSupport asks this
  // context.
  _pContext = context;
  _rCompileRun.SetConsole(console);
  _rOutputs.Init();
  // Acquired before the two delegates below are attached, so the manager's own color output raises
  // no add notice through them. Shutdown mirrors this by detaching them before the release.
  AcquireOutput(kType_Vec3, kOutputColor);
  _rOutputs.AddListenerAddOutput(_dOnAddOutput);
  _rOutputs.AddListenerRemoveOutput(_dOnRemoveOutput);
  _rKeys.Reset();

  _vecRayAttributes = {{kType_Int, "depthInfo"},
                       {kType_Int, "samplingState"},
                       {kType_Int, "auxInfo"},
                       {kType_Vec3, "prefixPrimitiveAuxColor"},
                       {kType_Float, "prefixPrimitiveAuxFloat"},
                       {kType_Vec3, "color"}};
  // A null context counts as no support, so the two floats are added then as well.
  if (!HasDifferentialSupport()) {
    _vecRayAttributes.emplace_back(kType_Float, "dP");
    _vecRayAttributes.emplace_back(kType_Float, "dPdT");
  }
  const int padInts = PadIntsFromEnvironment(console);
  // The pads come last, so the entries before them keep their positions. Without differential
  // support a setting of 3 gives 6 + 2 + 3 = 11 attributes, ending in rayPad0, rayPad1 and
  // rayPad2.
  for (int i = 0; i < padInts; ++i) _vecRayAttributes.emplace_back(kType_Int, FormatString("rayPad%d", i));

  _vecVariablesGlobal = {{kType_Float, "g_rayMinContrib"},
                         {kType_IVec4, "g_rayDepthMax"},
                         {kType_Int, "g_rayDepthMaxTotal"},
                         {kType_Int, "g_rayDepthMaxDummy"}};
  return true;
}

// Runs from Init, from the destructor and from the facade, so it has to bear being repeated:
// pointers are tested before use and set to null afterwards.
void MgrEffectsImpl::Shutdown() {
  // Effects go first: their graphs hold records of the libraries' shaders.
  _pFactorySurface.reset();
  _pFactoryRenderer.reset();
  _pFactoryPrefix.reset();
  // Every library is shut down while all of them are still in the map: what
  // one deletes may reach another through the manager.
  for (auto& [name, library] : _mapLibraries) library->Shutdown();
  _mapLibraries.clear();
  // Goes after the libraries, so that lookups made while they shut down can still be timed and
  // reach the dump.
  if (_pProfiler != nullptr) {
    if (_bProfileDump) _pProfiler->Dump();
    delete _pProfiler;
    // Null has two readers: Init takes it to mean not initialised, and a ProfilerScope made from
    // now on records nothing.
    _pProfiler = nullptr;
  }
  _rKeys.Reset();
  _rOutputs.RemoveListenerAddOutput(_dOnAddOutput);
  _rOutputs.RemoveListenerRemoveOutput(_dOnRemoveOutput);
  // Tied to the facade, which is cleared below, so that a repeated Shutdown does not take away a
  // hold that someone else has on the same output.
  if (_pFacade != nullptr) ReleaseOutput(kOutputColor);
  _rOutputs.Shutdown();
  _pContext = nullptr;
  _pConsole = nullptr;
  _vecRayAttributes.clear();
  _vecVariablesGlobal.clear();
  _pFacade = nullptr;
  _pResult = nullptr;
}

bool MgrEffectsImpl::AddLibrary(const std::string& name, const std::string& source, Result* result) {
  ProfilerScope scope(_pProfiler, "Add Library");
  // The name alone decides. A second call with the same name and other source keeps the first
  // library and still reports success.
  if (_mapLibraries.count(name) != 0) return true;
  auto library = std::make_unique<Library>();
  // The library joins the map only after its Init succeeded. Until then lookups cannot find it,
  // and on failure the unique_ptr deletes it and the map stays as it was.
  if (!library->Init(_pFacade, name, source, result, _iLineOffset)) {
    if (result != nullptr) result->Add("Effects Manager: Failed to initialize Shader Library '%s'\n", name.c_str());
    return false;
  }
  _mapLibraries.emplace(name, std::move(library));
  return true;
}

// Gives one line per library, its name and its source hash: a library "x" with hash 7 adds "x 7"
// and a newline. Adding a library therefore changes the text.
std::string MgrEffectsImpl::GetLibrariesFingerprint() {
  std::string fingerprint;
  for (const auto& [name, library] : _mapLibraries)
    fingerprint += name + " " + std::to_string(library->GetSourceHash()) + "\n";
  return fingerprint;
}

// Merges the names of the libraries; one that several share appears once. Each range is taken from
// two calls of GetNamesLikeKeys, so both must refer to the same container.
std::set<std::string> MgrEffectsImpl::GetLibraryNamesLikeKeys() {
  std::set<std::string> names;
  for (const auto& [name, library] : _mapLibraries)
    names.insert(library->GetNamesLikeKeys().begin(), library->GetNamesLikeKeys().end());
  return names;
}

bool MgrEffectsImpl::AddLibrary(const std::string& name, Result* result) {
  // A fresh load state for this call alone. AddLibraryShared takes the caller's instead, so what
  // the preprocessor keeps in it carries over from one file to the next.
  PreprocessorLoad load;
  return _AddLibrary(name, load, result);
}

bool MgrEffectsImpl::_AddLibrary(const std::string& name, PreprocessorLoad& load, Result* result) {
  // Each file starts with offset 0. The old value is put back at the end, so a load that runs
  // inside another leaves the outer file's offset untouched.
  const int rememberedOffset = _iLineOffset;
  _iLineOffset = 0;
  std::string path, text, output;
  bool added = false;
  // The library is registered under the resolved path, not the name asked for, so two names that
  // resolve to one path share one library. That check comes after reading and preprocessing, which
  // are repeated for the second name.
  if (ReadSource(name, path, text) && _StreamAndProcessFile(path, text, output, load, result))
    added = (_pFacade != nullptr ? _pFacade : this)->AddLibrary(path, output, result);
  // Only now, since AddLibrary has just passed the current offset to the library.
  _iLineOffset = rememberedOffset;
  return added;
}

bool MgrEffectsImpl::_StreamAndProcessFile(const std::string& fileName, const std::string& text, std::string& output,
                                           PreprocessorLoad& load, Result* result) {
  EffectPreprocessor preprocessor(*this);
  return preprocessor.StreamAndProcessFile(fileName, text, output, load, result);
}

// Returns false without an asset manager, without the asset, or when the text is empty. In the
// last case path is already filled in.
bool MgrEffectsImpl::ReadSource(const std::string& name, std::string& path, std::string& text) {
  IMgrAssets* pMgrAssets = GetMgrAssets();
  ORVEX_ASSERT_AT(pMgrAssets != nullptr, "pMgrAssets != NULL", "..\\..\\Source\\MgrEffectsImpl", 639, nullptr);
  // Tested again as plain code, so a null manager is not used if the run goes on after the
  // assertion.
  if (pMgrAssets == nullptr) return false;
  int status = IAsset::kUnknown;
  IAsset* asset = pMgrAssets->AcquireAsset(Path(name), IAsset::kTypeText, &status);
  if (asset == nullptr) {
    if (_pConsole != nullptr)
      _pConsole->Error("Failed to read shader source file '%s' (%s)\n", name.c_str(),
                       IAsset::StatusString(static_cast<IAsset::Status>(status)));
    return false;
  }
  path = asset->GetPath().AsString();
  if (_pConsole != nullptr) _pConsole->Debug("Acquired shader source asset successfully: '%s'\n", path.c_str());
  // A text asset ends in a zero byte; the text stops at the first one.
  const char* data = asset->GetDataPtr();
  text = data != nullptr ? std::string(data) : std::string();
  // Path and text are copies by now. The data pointer belongs to the asset and must not be used
  // after this call.
  pMgrAssets->ReleaseAsset(asset);
  return !text.empty();
}

bool MgrEffectsImpl::AddLibraryShared(const std::string& name, PreprocessorLoad& load, Result* result) {
  return _AddLibrary(name, load, result);
}

bool MgrEffectsImpl::HasDifferentialSupport() { return _pContext != nullptr && _pContext->QueryStateFlag(); }

// A class that a library knows but cannot build has its reasons in the
// Result already; one that no library knows is named.
IPrototypeShader* MgrEffectsImpl::GetPrototypeShader(const std::string& className, Result* result) {
  // The Result may already hold lines from earlier work, so only growth counts. With 2 lines
  // before and 2 after, no library gave a reason and the class is named; with 3 after, the
  // library's own line stands alone.
  const size_t linesBefore = result != nullptr ? result->GetNumLines() : 0;
  IPrototypeShader* prototype = FindPrototypeShader(className, result);
  if (prototype == nullptr && result != nullptr && result->GetNumLines() == linesBefore)
    result->Add("Class \"%s\" is not in any effect library\n", className.c_str());
  return prototype;
}

// The first library in map order that returns a prototype wins. Lines that libraries before it
// added to the result stay there even when a later one succeeds.
IPrototypeShader* MgrEffectsImpl::FindPrototypeShader(const std::string& className, Result* result) {
  ProfilerScope scope(_pProfiler, "GetPrototypeShader");
  for (auto& [name, library] : _mapLibraries)
    if (IPrototypeShader* prototype = library->GetPrototypeShader(className, result)) return prototype;
  return nullptr;
}

IPrototypeInterface* MgrEffectsImpl::GetPrototypeInterface(const std::string& interfaceName) {
  ProfilerScope scope(_pProfiler, "GetPrototypeInterface");
  for (auto& [name, library] : _mapLibraries)
    if (IPrototypeInterface* prototype = library->GetPrototypeInterface(interfaceName)) return prototype;
  return nullptr;
}

bool MgrEffectsImpl::VisitRayAttributes(DelegateTypeName& visitor) { return VisitNamedTypes(_vecRayAttributes, visitor); }

bool MgrEffectsImpl::VisitVariablesGlobal(DelegateTypeName& visitor) {
  return VisitNamedTypes(_vecVariablesGlobal, visitor);
}

namespace {

// The three factories exist only between Init and Shutdown. Outside that time a visit returns
// false, which makes Update return false as well.
bool VisitFactory(const std::unique_ptr<IFactoryEffect>& factory, IMgrEffects::DelegateEffect& visitor) {
  return factory != nullptr && factory->VisitEffects(visitor);
}

IEffect* CreateFrom(const std::unique_ptr<IFactoryEffect>& factory) {
  return factory != nullptr ? factory->CreateEffect() : nullptr;
}

// An effect handed back after Shutdown finds no factory, and the call does nothing.
void DestroyFrom(const std::unique_ptr<IFactoryEffect>& factory, IEffect* effect) {
  if (effect != nullptr && factory != nullptr) factory->DestroyEffect(effect);
}

}  // namespace

bool MgrEffectsImpl::VisitEffectsSurface(DelegateEffect& visitor) { return VisitFactory(_pFactorySurface, visitor); }
bool MgrEffectsImpl::VisitEffectsRenderer(DelegateEffect& visitor) { return VisitFactory(_pFactoryRenderer, visitor); }
bool MgrEffectsImpl::VisitEffectsPrefix(DelegateEffect& visitor) { return VisitFactory(_pFactoryPrefix, visitor); }

IShader* MgrEffectsImpl::CreateShader(const std::string& className, Result* result) {
  ProfilerScope scope(_pProfiler, "CreateShader");
  for (auto& [name, library] : _mapLibraries)
    if (IShader* shader = library->CreateShader(className, result)) return shader;
  // Added after any reasons from the libraries. PrintResult puts the last line first, so the
  // printed message opens with this one and the reasons follow.
  if (result != nullptr) result->Add("Could not create shader named \"%s\"", className.c_str());
  return nullptr;
}

// Calls the other overload and prints its messages on failure. Both open a "CreateShader" scope,
// so one call records two times: the inner one first, then the outer one, which includes the
// printing.
IShader* MgrEffectsImpl::CreateShader(const std::string& className) {
  ProfilerScope scope(_pProfiler, "CreateShader");
  Result local;
  IShader* shader = (_pFacade != nullptr ? _pFacade : this)->CreateShader(className, &local);
  if (shader == nullptr) PrintResult(local, _pConsole);
  return shader;
}

void MgrEffectsImpl::DestroyShader(IShader* shader) {
  if (shader == nullptr) return;
  // The cast is not checked at run time, so the shader's prototype must really be a
  // PrototypeShader. A shader that reports no prototype is left alone.
  if (auto* prototype = static_cast<PrototypeShader*>(shader->GetPrototype())) prototype->DestroyShader(shader);
}

int MgrEffectsImpl::GetCountShaders() const {
  int count = 0;
  for (const auto& [name, library] : _mapLibraries) count += library->GetCountShaders();
  return count;
}

IEffect* MgrEffectsImpl::CreateEffectSurface() { return CreateFrom(_pFactorySurface); }
void MgrEffectsImpl::DestroyEffectSurface(IEffect* effect) { DestroyFrom(_pFactorySurface, effect); }
IEffect* MgrEffectsImpl::CreateEffectRenderer() { return CreateFrom(_pFactoryRenderer); }
void MgrEffectsImpl::DestroyEffectRenderer(IEffect* effect) { DestroyFrom(_pFactoryRenderer, effect); }
IEffect* MgrEffectsImpl::CreateEffectPrefix() { return CreateFrom(_pFactoryPrefix); }
void MgrEffectsImpl::DestroyEffectPrefix(IEffect* effect) { DestroyFrom(_pFactoryPrefix, effect); }

// These listener sets are separate from those inside _rOutputs. Shutdown clears the inner sets but
// not these, so listeners registered here stay through a Shutdown and a new Init.
bool MgrEffectsImpl::AddListenerAddOutput(DelegateTypeName& listener) {
  _setListenersAddOutput.Add(listener);
  return true;
}

bool MgrEffectsImpl::RemoveListenerAddOutput(DelegateTypeName& listener) {
  _setListenersAddOutput.Remove(listener);
  return true;
}

bool MgrEffectsImpl::AddListenerRemoveOutput(DelegateName& listener) {
  _setListenersRemoveOutput.Add(listener);
  return true;
}

bool MgrEffectsImpl::RemoveListenerRemoveOutput(DelegateName& listener) {
  _setListenersRemoveOutput.Remove(listener);
  return true;
}

bool MgrEffectsImpl::AddListenerChangeOutputIndices(DelegateChange& listener) {
  _setListenersChangeOutputIndices.Add(listener);
  return true;
}

bool MgrEffectsImpl::RemoveListenerChangeOutputIndices(DelegateChange& listener) {
  _setListenersChangeOutputIndices.Remove(listener);
  return true;
}

bool MgrEffectsImpl::AcquireOutput(TypeSpecifier type, const std::string& name) {
  return _rOutputs.AcquireOutput(type, name);
}

bool MgrEffectsImpl::ReleaseOutput(const std::string& name) { return _rOutputs.ReleaseOutput(name); }

int MgrEffectsImpl::GetCountOutputs() { return _rOutputs.GetCountOutputs(); }

bool MgrEffectsImpl::HasOutput(const std::string& name) { return _rOutputs.HasOutput(name); }

bool MgrEffectsImpl::VisitOutputs(DelegateTypeName& visitor) { return _rOutputs.VisitOutputs(visitor); }

bool MgrEffectsImpl::SetOutputAttachmentIndex(const std::string& name, int index) {
  if (!_rOutputs.SetOutputAttachmentIndex(name, index)) return false;
  // Sent after every successful set, even when the index is the one already stored. What the
  // listeners return is dropped.
  NotifyListeners(_setListenersChangeOutputIndices);
  return true;
}

bool MgrEffectsImpl::GetOutputAttachmentIndex(int& index, const std::string& name) {
  return _rOutputs.GetOutputAttachmentIndex(index, name);
}

bool MgrEffectsImpl::ClearOutputAttachmentIndex(const std::string& name) {
  // A name with no stored index returns false here, and the listeners hear nothing.
  if (!_rOutputs.ClearOutputAttachmentIndex(name)) return false;
  NotifyListeners(_setListenersChangeOutputIndices);
  return true;
}

bool MgrEffectsImpl::_OnAddOutput(TypeSpecifier type, const std::string& name) {
  return NotifyListeners(_setListenersAddOutput, type, name);
}

bool MgrEffectsImpl::_OnRemoveOutput(const std::string& name) {
  return NotifyListeners(_setListenersRemoveOutput, name);
}

// Every effect of every kind is updated, also after a failure; each failing
// effect's messages are printed once, after the visits, and added to the
// caller's result.
bool MgrEffectsImpl::Update(Result* result) {
  // The delegate passes only an effect, with no room for a Result, so _UpdateEffect leaves its
  // failures in this member. It is emptied first so that old ones are not reported again.
  _vecResultsUpdate.clear();
  DelegateEffect update(this, &MgrEffectsImpl::_UpdateEffect);
  // Three separate calls on purpose: joined by &&, a failed surface visit would skip the prefix
  // and renderer effects.
  const bool surface = VisitEffectsSurface(update);
  const bool prefix = VisitEffectsPrefix(update);
  const bool renderer = VisitEffectsRenderer(update);
  for (const Result& failed : _vecResultsUpdate) {
    PrintResult(failed, _pConsole);
    if (result != nullptr) result->Add(failed);
  }
  _vecResultsUpdate.clear();
  return surface && prefix && renderer;
}

bool MgrEffectsImpl::_UpdateEffect(IEffect* effect) {
  Result local;
  // Messages from an effect that succeeds are dropped with the local Result.
  if (effect->Update(&local)) return true;
  _vecResultsUpdate.push_back(local);
  return false;
}

bool MgrEffectsImpl::Update() {
  // Needs no printing here, unlike CreateShader: the overload it calls has already sent the
  // failures to the console.
  Result local;
  return (_pFacade != nullptr ? _pFacade : this)->Update(&local);
}

Key MgrEffectsImpl::CreateKey() {
  Key key;
  return _rKeys.Create(key, 0);
}

void MgrEffectsImpl::DestroyKey(Key& key) { _rKeys.Destroy(key); }

// Does nothing without a current _pResult; the console is not written to either.
void MgrEffectsImpl::AddResultMessage(const char* format, ...) {
  if (_pResult == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatStringV(format, arguments);
  va_end(arguments);
  // The text is already formatted, so it goes in as an argument. Used as a format, a percent sign
  // in it would be read as a conversion.
  _pResult->Add("%s", text.c_str());
  if (_pConsole != nullptr) _pConsole->Debug("%s", text.c_str());
}

void MgrEffectsImpl::AddResult(Result& result) {
  if (_pResult != nullptr) _pResult->Add(result);
}

}  // namespace Effects
}  // namespace Orvex
