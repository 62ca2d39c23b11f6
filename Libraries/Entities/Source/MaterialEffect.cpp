/*
 * Wraps a surface effect as a material and keeps one reference effect for each registered pair of
 * instance and partition. Applying such a reference calls back into _OnApply, which finds the pair
 * through the reverse map and has the instance bind its program attributes. The two maps must
 * change together. The effect can also be deleted by its manager; _OnDelete then clears the
 * pointer, and the other methods take a null effect as the sign that the stored references are
 * gone too.
 */
#include <Orvex/Entities/MaterialEffect.h>

#include <set>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Entities/IPrimitiveInstance.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Entities {

using Effects::IEffect;
using Effects::IReferenceEffect;

namespace {

// The effect libraries' shadow-ray class (3) as a bit of a ray-class mask.
constexpr int kShadowClassBit = 1 << 3;

// The shader's value of a parameter, or the fallback when it has no such
// parameter of that type.
template <class T>
T ValueOf(Effects::IShader* shader, const char* name, T fallback) {
  Effects::IParameter* parameter = shader->GetParameter(name);
  // Get writes into a copy, so the fallback is still intact when Get answers false.
  T value = fallback;
  return parameter != nullptr && parameter->Get(value) ? value : fallback;
}

// Whether the shader or any shader connected below it refracts; every
// shader is asked once.
class RefractionSearch {
 public:
  bool Refracts(Effects::IShader* shader) {
    // The shader is marked before its inputs are searched, so a graph with shared shaders or a
    // cycle still ends. A second meeting answers false, which loses nothing because the first one
    // reports what it finds.
    if (shader == nullptr || !_seen.insert(shader).second) return false;
    if (ValueOf(shader, "m_iDoRefract", 0) != 0) return true;
    Effects::IShader::VisitorParameter visit(this, &RefractionSearch::_Connected);
    // The visitor answers false for a refracting input, so false means found.
    return !shader->VisitParameters(visit);
  }

 private:
  bool _Connected(const std::string&, Effects::IParameter* parameter) {
    if (parameter == nullptr || parameter->GetClass() != Effects::IParameter::kClass_Interface) return true;
    // An interface parameter can be an array, so each element is tried until one leads to a
    // refracting shader.
    for (int index = 0; index < parameter->GetLength(); ++index) {
      Effects::IShader* connected = nullptr;
      if (parameter->Get(connected, index) && Refracts(connected)) return false;
    }
    return true;
  }

  std::set<Effects::IShader*> _seen;
};

}  // namespace

// The tests run from general to specific and the first that decides wins. Without a root, or with
// a root that lacks the shadow switch, the answer is true. After that come the ray-class mask, the
// switch itself, the opacity and last the search for refraction, which is the costliest.
bool MaterialEffect::LetsShadowRaysThrough() const {
  Effects::IShader* root = _pRootShader;
  if (root == nullptr) return true;
  // Only the surface root (the class with the shadow switch) is known to
  // stop the shadow rays it does not pass.
  if (root->GetParameter("m_iDoTranspShadows") == nullptr) return true;
  // The bit has the value 8. A missing mask counts as -1, where all bits are set, so the test goes
  // on; a mask of 7 has the bit clear and lets the rays through.
  if ((ValueOf(root, "m_iRayClassVisMask", -1) & kShadowClassBit) == 0) return true;
  // A switch that is off decides here, whatever the opacity or refraction; a missing value counts
  // as on.
  if (ValueOf(root, "m_iDoTranspShadows", 1) == 0) return false;
  if (ValueOf(root, "m_bConsiderOpacity", false)) {
    const Vector3f opacity = ValueOf(root, "m_vObjectOpacity", Vector3f(1.0f, 1.0f, 1.0f));
    // One component below 1 is enough: (1, 1, 0.5) lets rays through, while (1, 1, 1) leaves the
    // decision to the refraction search.
    if (opacity.x < 1.0f || opacity.y < 1.0f || opacity.z < 1.0f) return true;
  }
  return RefractionSearch().Refracts(root);
}

MaterialEffect::~MaterialEffect() {
  _TellDeleteListeners();
  // The qualified name fixes the call to this class's version, as a destructor cannot reach a
  // derived override anyway. References go before the effect, because the effect is what destroys
  // them.
  MaterialEffect::ClearPrimitiveInstanceReferences();
  _DestroyEffect();
}

bool MaterialEffect::Init(Effects::IMgrEffects* manager, Effects::IShader* root, const std::string& name) {
  _pMgrEffects = manager;
  _pEffect = manager != nullptr ? manager->CreateEffectSurface() : nullptr;
  if (_pEffect == nullptr) {
    GetMgrConsole()->Error("MaterialEffect::Init could not create a surface effect\n");
    return false;
  }
  // Listening from the start: an effect that failed to take its name or
  // root may still be deleted by its manager before this material shuts down.
  IEffect::Listener onDelete(this, &MaterialEffect::_OnDelete);
  _pEffect->AddListenerDelete(onDelete);
  if (!_pEffect->SetName(name)) return false;
  if (!_pEffect->SetRoot(root)) return false;
  // Remembered only once the effect has accepted it. The shader is not owned: nothing here
  // destroys it.
  _pRootShader = root;
  return true;
}

void MaterialEffect::_TellDeleteListeners() {
  _setListenersDelete.Fire(static_cast<IMaterial*>(this));
  // Told once: a listener may end before this material does.
  _setListenersDelete.Clear();
}

void MaterialEffect::_DestroyEffect() {
  if (_pEffect != nullptr && _pMgrEffects != nullptr) _pMgrEffects->DestroyEffectSurface(_pEffect);
  _pEffect = nullptr;
}

void MaterialEffect::Shutdown() {
  // Listeners are told first, while the effect and the references are still in place. A
  // PrimitiveInstance, for example, uses this call to empty the slots that hold the material.
  _TellDeleteListeners();
  ClearPrimitiveInstanceReferences();
  _DestroyEffect();
  _pRootShader = nullptr;
}

bool MaterialEffect::AddListenerDelete(ListenerDelete& listener) {
  _setListenersDelete.Add(listener);
  return true;
}

bool MaterialEffect::RemoveListenerDelete(ListenerDelete& listener) {
  _setListenersDelete.Remove(listener);
  return true;
}

// The effect is going away by other hands, so its pointer is dropped to keep _DestroyEffect from
// destroying it again. The map entries stay until they are removed or cleared, which then skips
// DestroyReference.
bool MaterialEffect::_OnDelete(IEffect*) {
  _pEffect = nullptr;
  _pRootShader = nullptr;
  return true;
}

bool MaterialEffect::_OnApply(IReferenceEffect* reference) {
  auto found = _mapReferencesReverse.find(reference);
  if (found == _mapReferencesReverse.end()) return false;
  return found->second.first->ApplyProgramAttributes(found->second.second);
}

bool MaterialEffect::AddPrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) {
  const Pair pair(instance, partition);
  // Adding the same pair again succeeds without a second reference effect, so one removal is
  // enough however often it was added.
  if (_mapReferences.count(pair) != 0) return true;
  if (_pEffect == nullptr || instance == nullptr) return false;
  IReferenceEffect* reference = _pEffect->CreateReference(instance->GetIQVPrimitive(partition));
  if (reference == nullptr) return false;
  fastdelegate::FastDelegate1<IReferenceEffect*, bool> onApply(this, &MaterialEffect::_OnApply);
  reference->AddListenerApply(onApply);
  _mapReferences.emplace(pair, reference);
  _mapReferencesReverse.emplace(reference, pair);
  return true;
}

void MaterialEffect::RemovePrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) {
  auto found = _mapReferences.find(Pair(instance, partition));
  if (found == _mapReferences.end()) return;
  IReferenceEffect* reference = found->second;
  // Without the effect its reference effects are gone already.
  if (_pEffect != nullptr) _pEffect->DestroyReference(reference);
  _mapReferences.erase(found);
  _mapReferencesReverse.erase(reference);
}

void MaterialEffect::ClearPrimitiveInstanceReferences() {
  // Emptied first, so that an _OnApply arriving during the destruction finds no pair and reaches
  // no instance.
  _mapReferencesReverse.clear();
  if (_pEffect != nullptr)
    for (const auto& entry : _mapReferences) _pEffect->DestroyReference(entry.second);
  _mapReferences.clear();
}

// Reads _pEffect unchecked; both callers have tested it for null.
void MaterialEffect::_ReportApplyFailure(const Result& result) {
  Effects::PrintResult(result, GetMgrConsole());
  Effects::IMgrEffects* manager = _pEffect->GetMgrEffects();
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  if (context != nullptr) context->CheckError();
}

bool MaterialEffect::Apply(IPrimitiveInstance* instance, int partition) {
  if (_pEffect == nullptr || instance == nullptr) return false;
  Result result;
  auto found = _mapReferences.find(Pair(instance, partition));
  if (found != _mapReferences.end()) {
    // Success here still depends on the instance binding its attributes; if that fails, the answer
    // is false without a report. A pair without a reference takes the other branch, which applies
    // the effect directly and makes no explicit ApplyProgramAttributes call.
    if (found->second->Apply(&result)) return instance->ApplyProgramAttributes(partition);
  } else if (_pEffect->Apply(instance->GetIQVPrimitive(partition), &result)) {
    return true;
  }
  _ReportApplyFailure(result);
  return false;
}

bool MaterialEffect::Apply() {
  if (_pEffect == nullptr) return false;
  Result result;
  if (_pEffect->Apply(&result)) return true;
  _ReportApplyFailure(result);
  return false;
}

bool MaterialEffect::Update(IPrimitiveInstance* instance, int partition) {
  if (_pEffect == nullptr) return false;
  auto found = _mapReferences.find(Pair(instance, partition));
  // A pair that was never registered has nothing to update and counts as success.
  if (found == _mapReferences.end()) return true;
  Result result;
  if (found->second->Update(&result)) return true;
  Effects::PrintResult(result, GetMgrConsole());
  return false;
}

bool MaterialEffect::Update() {
  if (_pEffect == nullptr) return false;
  Result result;
  if (_pEffect->Update(&result)) return true;
  Effects::PrintResult(result, GetMgrConsole());
  return false;
}

void MaterialEffect::SetStopUpdate(bool stop) {
  // Without the effect the mapped reference effects no longer exist, so the map must not be
  // walked.
  if (_pEffect == nullptr) return;
  for (const auto& entry : _mapReferences) entry.second->SetStopUpdate(stop);
}

// A false answer does not stop the visit: if the second of three pairs answers false, the third is
// still visited and the result is false. The visitor must not remove references, since that would
// erase entries from the map being walked.
bool MaterialEffect::VisitPrimInstanceReferences(VisitorReference& visitor) {
  bool all = true;
  for (const auto& entry : _mapReferences)
    if (entry.first.first != nullptr && !visitor(entry.first.first, entry.first.second)) all = false;
  return all;
}

// The partition is ignored because one effect, and so one program, serves them all.
_QVprogram* MaterialEffect::GetQVprogram(int) {
  if (_pEffect == nullptr) return nullptr;
  IQVProgram* program = _pEffect->GetQVProgram();
  return program != nullptr ? program->GetQVProgram() : nullptr;
}

Effects::IReferenceEffect* MaterialEffect::GetReferenceEffect(IPrimitiveInstance* instance, int partition) const {
  const auto found = _mapReferences.find(Pair(instance, partition));
  return found != _mapReferences.end() ? found->second : nullptr;
}

}  // namespace Entities
}  // namespace Orvex
