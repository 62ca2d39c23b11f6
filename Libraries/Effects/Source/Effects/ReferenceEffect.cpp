/*
 * Keeps one primitive supplied with the values of one effect. The effect's events either mark a
 * full update as due or queue single uploads; Update then runs the queue or, with the full update
 * due, hands over to Apply, where the effect writes everything. Both states belong together:
 * marking a full update empties the queue, and so does a successful Apply. Beside this it keeps a
 * map of local parameters, made on request for this primitive and given back at Shutdown.
 */
#include <Orvex/Effects/ReferenceEffect.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IReferenceParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>

namespace Orvex {
namespace Effects {

namespace {
const char* const kReferenceEffectSource = "ReferenceEffect";
}  // namespace

ReferenceEffect::~ReferenceEffect() { Shutdown(); }

// A null effect is refused before any member changes. The handlers registered here stay with the
// effect until _ForgetEffect takes them back, and the flag set at the end sends the first Update
// through Apply.
bool ReferenceEffect::Init(IQVPrimitive* primitive, IEffect* effect, LookupShader& lookup) {
  if (effect == nullptr) return false;
  _pPrimitive = primitive;
  _pEffect = effect;
  _dLookupShader = lookup;
  effect->AddListenerDelete(_dOnDelete);
  effect->AddListenerChangeStructure(_dOnChangeStructure);
  effect->AddListenerCompile(_dOnCompile);
  effect->AddListenerChangeValue(_dOnChangeValue);
  effect->AddListenerWithdrawValue(_dOnWithdrawValue);
  effect->AddListenerApply(_dOnApply);
  effect->AddListenerUpdate(_dOnUpdate);
  _bFullUpdate = true;
  return true;
}

// The delete listeners fire first, while the local parameters still exist. A call after an earlier
// Shutdown finds no effect and no locals left, which lets the destructor call it unconditionally.
void ReferenceEffect::Shutdown() {
  _setListenersDelete.Fire(static_cast<IReferenceEffect*>(this));
  _setListenersDelete.Clear();
  _ForgetEffect();
  ReleaseParameterLocalAll();
  _pPrimitive = nullptr;
  _vecActions.clear();
  _bFullUpdate = true;
}

// Takes back each handler Init registered, so the effect can no longer call into this object. The
// null test lets _OnDelete call this and then run Shutdown, which calls it again.
void ReferenceEffect::_ForgetEffect() {
  if (_pEffect == nullptr) return;
  _pEffect->RemoveListenerApply(_dOnApply);
  _pEffect->RemoveListenerUpdate(_dOnUpdate);
  _pEffect->RemoveListenerChangeValue(_dOnChangeValue);
  _pEffect->RemoveListenerWithdrawValue(_dOnWithdrawValue);
  _pEffect->RemoveListenerCompile(_dOnCompile);
  _pEffect->RemoveListenerChangeStructure(_dOnChangeStructure);
  _pEffect->RemoveListenerDelete(_dOnDelete);
  _pEffect = nullptr;
}

// With _bStopUpdate set this reports success and leaves queue and flag as they are, so the work is
// still due later.
bool ReferenceEffect::Update(Result* result) {
  if (_bStopUpdate) return true;
  if (_bFullUpdate) return Apply(result);
  // Index and size are read afresh on each pass, so an upload appended while another executes is
  // still reached.
  for (size_t i = 0; i < _vecActions.size(); ++i) {
    // A copy: the upload may not rely on the queue staying where it is.
    ActionUpdate action = _vecActions[i];
    // If uploads 0 and 1 of five succeed and 2 fails, the first two are erased and 2, 3 and 4
    // remain; the next Update starts again at the failed one.
    if (!action.Execute(_pPrimitive)) {
      // What ran is done; the failed upload and those after it are kept.
      _vecActions.erase(_vecActions.begin(), _vecActions.begin() + static_cast<std::ptrdiff_t>(i));
      if (result != nullptr) result->Add("ReferenceEffect::Update Action Failed");
      return false;
    }
  }
  _vecActions.clear();
  _setListenersUpdate.Fire(static_cast<IReferenceEffect*>(this));
  return true;
}

// A failure leaves the flag and the queue untouched, so a full update that was due stays due.
bool ReferenceEffect::Apply(Result* result) {
  if (_pEffect == nullptr || !_pEffect->Apply(_pPrimitive, result)) return false;
  _setListenersApply.Fire(static_cast<IReferenceEffect*>(this));
  // Every value is on the primitive: nothing queued is still due.
  _vecActions.clear();
  _bFullUpdate = false;
  return true;
}

// Queued uploads are dropped because the coming Apply writes every value anyway.
bool ReferenceEffect::_ExpectFullUpdate() {
  _bFullUpdate = true;
  _vecActions.clear();
  return true;
}

bool ReferenceEffect::_OnChangeStructure(IEffect*) { return _ExpectFullUpdate(); }

bool ReferenceEffect::_OnCompile(IEffect*) { return _ExpectFullUpdate(); }

bool ReferenceEffect::_OnChangeValue(IEffect*, ActionUpdate& action) {
  // An empty upload is the graph dropping everything it handed out.
  if (!action.GetDelegate()) {
    _vecActions.clear();
    return true;
  }
  // Apply will write the current value, so there is no need to queue this one.
  if (_bFullUpdate) return true;
  ORVEX_ASSERT_AT(_pEffect != nullptr, "_pEffect != NULL", kReferenceEffectSource, __LINE__, nullptr);
  _vecActions.push_back(action);
  return true;
}

// Rebuilds the queue without the entries whose delegate equals the withdrawn one, keeping the
// order of the rest: A, B, A without A leaves B. An empty delegate keeps nothing, matching its
// meaning in _OnChangeValue.
bool ReferenceEffect::_OnWithdrawValue(IEffect*, ActionUpdate& action) {
  const ActionUpdate::DelegateApply& withdrawn = action.GetDelegate();
  std::vector<ActionUpdate> kept;
  for (const ActionUpdate& queued : _vecActions)
    if (withdrawn && !(queued.GetDelegate() == withdrawn)) kept.push_back(queued);
  _vecActions.swap(kept);
  return true;
}

// The effect is going: this reference effect lets go of it (its delete
// listeners see no effect any more); the effect deletes it afterwards.
bool ReferenceEffect::_OnDelete(IEffect*) {
  _ForgetEffect();
  Shutdown();
  return true;
}

bool ReferenceEffect::_RunPrinting(bool (ReferenceEffect::*step)(Result*)) {
  // Read before the step runs, since the step fires listeners and _pEffect may be cleared by the
  // time the messages are printed.
  IEffect* effect = _pEffect;
  Result scratch;
  if ((this->*step)(&scratch)) return true;
  IMgrEffects* manager = effect != nullptr ? effect->GetMgrEffects() : nullptr;
  PrintResult(scratch, manager != nullptr ? manager->GetConsole() : nullptr);
  return false;
}

bool ReferenceEffect::_OnApply(IEffect*) { return _RunPrinting(&ReferenceEffect::Apply); }

bool ReferenceEffect::_OnUpdate(IEffect*) { return _RunPrinting(&ReferenceEffect::Update); }

// Locals are found by parameter pointer, so asking twice for the same parameter returns the same
// local. This class keeps no count of the requests: one ReleaseParameterLocal ends the entry for
// all who asked.
ILocalParameter* ReferenceEffect::AcquireParameterLocal(IShader* shader, const std::string& name) {
  if (shader == nullptr) return nullptr;
  IParameter* parameter = shader->GetParameter(name);
  if (parameter == nullptr) return nullptr;
  auto found = _mapLocalParameters.find(parameter);
  if (found != _mapLocalParameters.end()) return found->second;
  // The way leads from the shader to its record, to the parameter's reference, to the local. A
  // null at any point returns nullptr with nothing stored.
  IReferenceShader* record = _dLookupShader ? _dLookupShader(shader) : nullptr;
  IReferenceParameter* reference = record != nullptr ? record->GetParameter(name) : nullptr;
  ILocalParameter* local = reference != nullptr ? reference->AcquireLocal(_pPrimitive) : nullptr;
  if (local == nullptr) return nullptr;
  local->AddListenerDelete(_dOnDeleteLocalParameter);
  _mapLocalParameters[parameter] = local;
  return local;
}

void ReferenceEffect::ReleaseParameterLocal(ILocalParameter* local) {
  if (local == nullptr) return;
  IReferenceParameter* reference = local->GetReferenceParameter();
  if (reference != nullptr) {
    auto found = _mapLocalParameters.find(reference->GetParameter());
    if (found != _mapLocalParameters.end() && found->second == local) _mapLocalParameters.erase(found);
  }
  // Removed before ReleaseLocal, so a local deleted there does not call back into
  // _OnDeleteLocalParameter.
  local->RemoveListenerDelete(_dOnDeleteLocalParameter);
  if (reference != nullptr) reference->ReleaseLocal(local);
}

void ReferenceEffect::ReleaseParameterLocalAll() {
  std::map<IParameter*, ILocalParameter*> locals;
  // The member map is emptied before anything is released, so code called during the loop cannot
  // disturb the iteration.
  locals.swap(_mapLocalParameters);
  for (auto& [parameter, local] : locals) {
    local->RemoveListenerDelete(_dOnDeleteLocalParameter);
    if (IReferenceParameter* reference = local->GetReferenceParameter()) reference->ReleaseLocal(local);
  }
}

// The map is keyed by parameter, so the local has to be searched for by value. The loop must stop
// after the erase, which invalidates the iterator.
bool ReferenceEffect::_OnDeleteLocalParameter(ILocalParameter* local) {
  for (auto entry = _mapLocalParameters.begin(); entry != _mapLocalParameters.end(); ++entry) {
    if (entry->second == local) {
      _mapLocalParameters.erase(entry);
      break;
    }
  }
  return true;
}

}  // namespace Effects
}  // namespace Orvex
