/*
 * Forwards the public effects manager calls to a MgrEffectsImpl that the object creates in its
 * constructor, owns through _pImpl and deletes in its destructor. Init hands the wrapper itself to
 * the implementation as the facade. The implementation passes that pointer on to its effect
 * factories and libraries and goes back through it for some of its own overloads, so control can
 * run from here into the implementation, out to this object and in again. State such as libraries,
 * outputs and keys lives on the other side of _pImpl.
 */
#include <Orvex/Effects/MgrEffects.h>

#include <Orvex/Effects/MgrEffectsImpl.h>

namespace Orvex {
namespace Effects {

MgrEffects::MgrEffects() : _pImpl(new MgrEffectsImpl()) {}

// The implementation's destructor calls Shutdown once more. That second pass finds no factories,
// libraries, profiler or facade, so nothing is freed or released twice.
MgrEffects::~MgrEffects() {
  _pImpl->Shutdown();
  delete _pImpl;
}

// Passing this makes the wrapper the facade, so the object must stay at its address until Shutdown
// drops the pointer.
bool MgrEffects::Init(IMgrConsole* console, IQuarvelContext* context, Result* result) {
  return _pImpl->Init(this, console, context, result);
}

void MgrEffects::Shutdown() {
  _pImpl->Shutdown();
}

// Does no preprocessing: source goes to the library as it is. A name that is already present
// returns true without a look at source.
bool MgrEffects::AddLibrary(const std::string& name, const std::string& source, Result* result) {
  return _pImpl->AddLibrary(name, source, result);
}

// Here the name is an asset to load. The implementation reads and preprocesses it, then comes back
// to the overload above with the resolved path as the library's name.
bool MgrEffects::AddLibrary(const std::string& name, Result* result) {
  return _pImpl->AddLibrary(name, result);
}

IPrototypeShader* MgrEffects::GetPrototypeShader(const std::string& className, Result* result) {
  return _pImpl->GetPrototypeShader(className, result);
}

IPrototypeInterface* MgrEffects::GetPrototypeInterface(const std::string& interfaceName) {
  return _pImpl->GetPrototypeInterface(interfaceName);
}

bool MgrEffects::VisitRayAttributes(DelegateTypeName& visitor) {
  return _pImpl->VisitRayAttributes(visitor);
}

bool MgrEffects::VisitVariablesGlobal(DelegateTypeName& visitor) {
  return _pImpl->VisitVariablesGlobal(visitor);
}

std::string MgrEffects::GetLibrariesFingerprint() { return _pImpl->GetLibrariesFingerprint(); }

std::set<std::string> MgrEffects::GetLibraryNamesLikeKeys() { return _pImpl->GetLibraryNamesLikeKeys(); }

bool MgrEffects::VisitEffectsSurface(DelegateEffect& visitor) {
  return _pImpl->VisitEffectsSurface(visitor);
}

bool MgrEffects::VisitEffectsRenderer(DelegateEffect& visitor) {
  return _pImpl->VisitEffectsRenderer(visitor);
}

bool MgrEffects::VisitEffectsPrefix(DelegateEffect& visitor) {
  return _pImpl->VisitEffectsPrefix(visitor);
}

IShader* MgrEffects::CreateShader(const std::string& className, Result* result) {
  return _pImpl->CreateShader(className, result);
}

// Failure messages go to the console here, while the overload with a Result leaves them to the
// caller.
IShader* MgrEffects::CreateShader(const std::string& className) {
  return _pImpl->CreateShader(className);
}

void MgrEffects::DestroyShader(IShader* shader) {
  _pImpl->DestroyShader(shader);
}

IEffect* MgrEffects::CreateEffectSurface() {
  return _pImpl->CreateEffectSurface();
}

void MgrEffects::DestroyEffectSurface(IEffect* effect) {
  _pImpl->DestroyEffectSurface(effect);
}

IEffect* MgrEffects::CreateEffectRenderer() {
  return _pImpl->CreateEffectRenderer();
}

void MgrEffects::DestroyEffectRenderer(IEffect* effect) {
  _pImpl->DestroyEffectRenderer(effect);
}

IEffect* MgrEffects::CreateEffectPrefix() {
  return _pImpl->CreateEffectPrefix();
}

void MgrEffects::DestroyEffectPrefix(IEffect* effect) {
  _pImpl->DestroyEffectPrefix(effect);
}

bool MgrEffects::AddListenerAddOutput(DelegateTypeName& listener) {
  return _pImpl->AddListenerAddOutput(listener);
}

bool MgrEffects::RemoveListenerAddOutput(DelegateTypeName& listener) {
  return _pImpl->RemoveListenerAddOutput(listener);
}

bool MgrEffects::AddListenerRemoveOutput(DelegateName& listener) {
  return _pImpl->AddListenerRemoveOutput(listener);
}

bool MgrEffects::RemoveListenerRemoveOutput(DelegateName& listener) {
  return _pImpl->RemoveListenerRemoveOutput(listener);
}

// Holds are counted by name, so each successful acquire needs its own ReleaseOutput. A false
// return took no hold and must not be paired with a release.
bool MgrEffects::AcquireOutput(TypeSpecifier type, const std::string& name) {
  return _pImpl->AcquireOutput(type, name);
}

bool MgrEffects::ReleaseOutput(const std::string& name) {
  return _pImpl->ReleaseOutput(name);
}

int MgrEffects::GetCountOutputs() {
  return _pImpl->GetCountOutputs();
}

bool MgrEffects::HasOutput(const std::string& name) {
  return _pImpl->HasOutput(name);
}

bool MgrEffects::VisitOutputs(DelegateTypeName& visitor) {
  return _pImpl->VisitOutputs(visitor);
}

bool MgrEffects::SetOutputAttachmentIndex(const std::string& name, int index) {
  return _pImpl->SetOutputAttachmentIndex(name, index);
}

bool MgrEffects::GetOutputAttachmentIndex(int& index, const std::string& name) {
  return _pImpl->GetOutputAttachmentIndex(index, name);
}

bool MgrEffects::ClearOutputAttachmentIndex(const std::string& name) {
  return _pImpl->ClearOutputAttachmentIndex(name);
}

bool MgrEffects::AddListenerChangeOutputIndices(DelegateChange& listener) {
  return _pImpl->AddListenerChangeOutputIndices(listener);
}

bool MgrEffects::RemoveListenerChangeOutputIndices(DelegateChange& listener) {
  return _pImpl->RemoveListenerChangeOutputIndices(listener);
}

// Both overloads print the messages of failing effects to the console; this one gives the caller
// only the verdict.
bool MgrEffects::Update() {
  return _pImpl->Update();
}

bool MgrEffects::Update(Result* result) {
  return _pImpl->Update(result);
}

Key MgrEffects::CreateKey() {
  return _pImpl->CreateKey();
}

void MgrEffects::DestroyKey(Key& key) {
  _pImpl->DestroyKey(key);
}

IMgrConsole* MgrEffects::GetConsole() const {
  return _pImpl->GetConsole();
}

IQuarvelContext* MgrEffects::GetQuarvelContext() const {
  return _pImpl->GetQuarvelContext();
}

Profiler* MgrEffects::GetProfiler() const {
  return _pImpl->GetProfiler();
}

CompileRun* MgrEffects::GetCompileRun() { return _pImpl->GetCompileRun(); }

}  // namespace Effects
}  // namespace Orvex
