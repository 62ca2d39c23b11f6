#pragma once
// The binding of one effect to one primitive: a pending full update or a
// queue of single uploads, and the primitive's local parameters.

#include <map>
#include <vector>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>

namespace Orvex {
namespace Effects {

class IParameter;
class IReferenceShader;

class ReferenceEffect : public IReferenceEffect {
 public:
  // Answers the record of a shader in the effect's graph.
  using LookupShader = fastdelegate::FastDelegate1<IShader*, IReferenceShader*>;

  ReferenceEffect() = default;
  ~ReferenceEffect() override;
  ReferenceEffect(const ReferenceEffect&) = delete;
  ReferenceEffect& operator=(const ReferenceEffect&) = delete;

  // Listens to the effect; a full update is pending.
  bool Init(IQVPrimitive* primitive, IEffect* effect, LookupShader& lookup);
  // Tells the delete listeners, stops listening to the effect and releases
  // the local parameters. Harmless twice.
  void Shutdown();

  bool AddListenerDelete(Listener& listener) override { return _setListenersDelete.Add(listener), true; }
  bool RemoveListenerDelete(Listener& listener) override { return _setListenersDelete.Remove(listener), true; }
  bool Apply(Result* result) override;
  bool AddListenerApply(Listener& listener) override { return _setListenersApply.Add(listener), true; }
  bool RemoveListenerApply(Listener& listener) override { return _setListenersApply.Remove(listener), true; }
  bool Update(Result* result) override;
  void SetStopUpdate(bool stop) override { _bStopUpdate = stop; }
  bool AddListenerUpdate(Listener& listener) override { return _setListenersUpdate.Add(listener), true; }
  bool RemoveListenerUpdate(Listener& listener) override { return _setListenersUpdate.Remove(listener), true; }
  ILocalParameter* AcquireParameterLocal(IShader* shader, const std::string& name) override;
  void ReleaseParameterLocal(ILocalParameter* local) override;
  void ReleaseParameterLocalAll() override;
  IEffect* GetEffect() override { return _pEffect; }
  IQVPrimitive* GetQVPrimitive() override { return _pPrimitive; }

  bool IsFullUpdatePending() const { return _bFullUpdate; }
  size_t GetCountActionsPending() const { return _vecActions.size(); }

 private:
  bool _OnDelete(IEffect* effect);
  bool _OnChangeStructure(IEffect* effect);
  bool _OnCompile(IEffect* effect);
  bool _OnChangeValue(IEffect* effect, ActionUpdate& action);
  bool _OnWithdrawValue(IEffect* effect, ActionUpdate& action);
  bool _OnApply(IEffect* effect);
  bool _OnUpdate(IEffect* effect);
  bool _OnDeleteLocalParameter(ILocalParameter* local);
  // A full update is due: what was queued is covered by it.
  bool _ExpectFullUpdate();
  // Runs the step with a scratch result, printing a failure on the
  // manager's console.
  bool _RunPrinting(bool (ReferenceEffect::*step)(Result*));
  void _ForgetEffect();

  IQVPrimitive* _pPrimitive = nullptr;
  IEffect* _pEffect = nullptr;
  bool _bFullUpdate = true;
  bool _bStopUpdate = false;
  LookupShader _dLookupShader;
  std::map<IParameter*, ILocalParameter*> _mapLocalParameters;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<Listener> _setListenersApply;
  ListenerSet<Listener> _setListenersUpdate;
  std::vector<ActionUpdate> _vecActions;

  IEffect::Listener _dOnDelete{this, &ReferenceEffect::_OnDelete};
  IEffect::Listener _dOnChangeStructure{this, &ReferenceEffect::_OnChangeStructure};
  IEffect::Listener _dOnCompile{this, &ReferenceEffect::_OnCompile};
  IEffect::ListenerChangeValue _dOnChangeValue{this, &ReferenceEffect::_OnChangeValue};
  IEffect::ListenerChangeValue _dOnWithdrawValue{this, &ReferenceEffect::_OnWithdrawValue};
  IEffect::Listener _dOnApply{this, &ReferenceEffect::_OnApply};
  IEffect::Listener _dOnUpdate{this, &ReferenceEffect::_OnUpdate};
  ILocalParameter::Listener _dOnDeleteLocalParameter{this, &ReferenceEffect::_OnDeleteLocalParameter};
};

}  // namespace Effects
}  // namespace Orvex
