/*
 * Ties one API primitive to an effect whose root is a shader. Init makes the primitive,
 * ApplyShader makes the effect and its reference to that primitive and sets the root, Update
 * passes changed values on, and Shutdown releases everything. The Kind argument picks the
 * manager's create and destroy calls, the name prefix and whether a compiled effect is applied at
 * once.
 */
#include <Orvex/Entities/EffectPrimitive.h>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Entities {

using Effects::IEffect;
using Effects::IMgrEffects;

struct EffectKindSurface {
  static constexpr const char* kNamePrefix = "DefaultPrimitive::";
  static constexpr bool kApplyWhenCompiled = true;
  static IEffect* Create(IMgrEffects* manager) { return manager->CreateEffectSurface(); }
  static void Destroy(IMgrEffects* manager, IEffect* effect) { manager->DestroyEffectSurface(effect); }
};

struct EffectKindPrefix {
  static constexpr const char* kNamePrefix = "PrefixPrimitive::";
  // With false, ApplyShader ends successfully right after SetRoot and does not call Apply.
  static constexpr bool kApplyWhenCompiled = false;
  static IEffect* Create(IMgrEffects* manager) { return manager->CreateEffectPrefix(); }
  static void Destroy(IMgrEffects* manager, IEffect* effect) { manager->DestroyEffectPrefix(effect); }
};

template <class Kind>
EffectPrimitive<Kind>::~EffectPrimitive() {
  Shutdown();
}

template <class Kind>
bool EffectPrimitive<Kind>::Init(IQuarvelContext* context, IMgrEffects* manager, const std::string& name) {
  _pContext = context;
  _pMgrEffects = manager;
  _sName = name;
  if (context == nullptr) return false;
  // A repeated Init keeps the primitive it already has.
  if (_pPrimitive == nullptr) _pPrimitive = context->CreatePrimitive();
  return _pPrimitive != nullptr;
}

template <class Kind>
void EffectPrimitive<Kind>::_ReleaseEffectAndShader() {
  // The reference goes first because the effect must still exist to destroy it; the effect goes
  // before the shader that is its root.
  if (_pReferenceEffect != nullptr && _pEffect != nullptr) _pEffect->DestroyReference(_pReferenceEffect);
  _pReferenceEffect = nullptr;
  if (_pMgrEffects != nullptr) {
    if (_pEffect != nullptr) Kind::Destroy(_pMgrEffects, _pEffect);
    if (_pShader != nullptr) _pMgrEffects->DestroyShader(_pShader);
  }
  _pEffect = nullptr;
  _pShader = nullptr;
}

template <class Kind>
bool EffectPrimitive<Kind>::ApplyShader(Effects::IShader* shader) {
  if (_pMgrEffects == nullptr || _pContext == nullptr) return false;
  // Stored before the steps that can fail, so the shader belongs to this object even when the call
  // answers false, and _ReleaseEffectAndShader destroys it.
  _pShader = shader;
  if (_pEffect == nullptr) {
    _pEffect = Kind::Create(_pMgrEffects);
    if (_pEffect == nullptr) return false;
    // The name is set once per effect: for the surface kind, "Floor" becomes
    // "DefaultPrimitive::Floor".
    _pEffect->SetName(Kind::kNamePrefix + _sName);
  }
  // A reference effect that could not be made earlier is tried again.
  if (_pReferenceEffect == nullptr) _pReferenceEffect = _pEffect->CreateReference(_pPrimitive);
  if (_pReferenceEffect == nullptr) return false;
  if (!_pEffect->SetRoot(shader)) return false;
  // True here means that the root was set, not that the effect was applied: a surface effect not
  // yet compiled also ends here.
  if (!Kind::kApplyWhenCompiled || !_pEffect->IsCompiled()) return true;
  Result result;
  bool applied = false;
  {
    AutoBindQVPrimitive bind(_pPrimitive);
    applied = _pEffect->Apply(_pPrimitive, &result);
  }
  if (!applied) Effects::PrintResult(result, _pContext->GetConsole());
  return applied;
}

template <class Kind>
bool EffectPrimitive<Kind>::ApplyShader(const std::string& shaderClassName) {
  if (_pMgrEffects == nullptr || _pContext == nullptr) return false;
  // The old effect and shader go before the new shader is made, so an unknown class name leaves
  // the primitive with neither.
  _ReleaseEffectAndShader();
  Result result;
  Effects::IShader* shader = _pMgrEffects->CreateShader(shaderClassName, &result);
  if (shader != nullptr) return ApplyShader(shader);
  Effects::PrintResult(result, GetMgrConsole());
  return false;
}

template <class Kind>
bool EffectPrimitive<Kind>::Update() {
  if (_pEffect == nullptr) return false;
  Result result;
  if (_pEffect->Update(&result)) return true;
  Effects::PrintResult(result, GetMgrConsole());
  return false;
}

template <class Kind>
void EffectPrimitive<Kind>::Shutdown() {
  // Needs the manager, and must run before the primitive its reference effect was made for is
  // destroyed.
  _ReleaseEffectAndShader();
  _pMgrEffects = nullptr;
  if (_pContext != nullptr && _pPrimitive != nullptr) _pContext->DestroyPrimitive(_pPrimitive);
  _pPrimitive = nullptr;
}

template <class Kind>
QVprimitive EffectPrimitive<Kind>::GetPrimitiveHandle() const {
  return _pPrimitive != nullptr ? _pPrimitive->GetHandle() : 0;
}

// The template bodies live in this source, so other sources can link against these two kinds only;
// a new kind needs its own line here.
template class EffectPrimitive<EffectKindSurface>;
template class EffectPrimitive<EffectKindPrefix>;

}  // namespace Entities
}  // namespace Orvex
