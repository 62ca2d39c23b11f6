#pragma once
// The material made of one surface effect. Each (instance, partition) that
// uses it gets its own reference effect over that partition's API primitive;
// after every successful apply of one, the instance binds its vertex
// attributes to the effect's program for that partition.

#include <map>
#include <string>
#include <utility>

#include <Orvex/Entities/IMaterial.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
class Result;

namespace Effects {
class IMgrEffects;
class IReferenceEffect;
class IShader;
}  // namespace Effects

namespace Entities {

class MaterialEffect : public IMaterial {
 public:
  MaterialEffect() = default;
  // Shuts down with this class's own operations; delete listeners that
  // Shutdown already told are not told again.
  ~MaterialEffect() override;

  // Creates the surface effect, names it and makes the root shader its root.
  // An effect whose naming or root failed stays until Shutdown.
  bool Init(Effects::IMgrEffects* manager, Effects::IShader* root, const std::string& name);
  Effects::IShader* GetRootShader() const { return _pRootShader; }

  // Tells the delete listeners once and then forgets them, destroys every
  // reference effect and the effect.
  void Shutdown() override;
  bool AddListenerDelete(ListenerDelete& listener) override;
  bool RemoveListenerDelete(ListenerDelete& listener) override;
  // Reaches only the reference effects that exist now; later ones start with
  // updates allowed.
  void SetStopUpdate(bool stop) override;
  // True for a pair that was never referenced.
  bool Update(IPrimitiveInstance* instance, int partition) override;
  bool Update() override;
  // A referenced pair applies its reference effect and then binds the
  // instance's attributes; another pair applies the effect directly to the
  // partition's primitive.
  bool Apply(IPrimitiveInstance* instance, int partition) override;
  bool Apply() override;
  // The flag as set (true until then), stored for callers: the material
  // itself does nothing with it. An occluder stops every shadow ray without
  // running its program, so an application that gives an instance's
  // partition the flag combines it with LetsShadowRaysThrough itself.
  void SetIsOccluder(bool occluder) override { _bIsOccluder = occluder; }
  bool GetIsOccluder() override { return _bIsOccluder; }
  // From the root shader's current values: true unless the root is the
  // effect libraries' surface root (it has the shadow switch
  // "m_iDoTranspShadows"), which stops every shadow ray it sees but those
  // it passes: all of them when its ray-class mask "m_iRayClassVisMask"
  // leaves out the shadow class, and with the switch on those an opacity
  // below 1 ("m_bConsiderOpacity", "m_vObjectOpacity") or a shader anywhere
  // below it that refracts ("m_iDoRefract" not 0) lets through. The root is
  // not owned: after Shutdown or the effect's deletion the material forgets
  // it and answers true.
  bool LetsShadowRaysThrough() const;
  // A pair already referenced changes nothing and succeeds.
  bool AddPrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) override;
  void RemovePrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) override;
  void ClearPrimitiveInstanceReferences() override;
  bool HasReferences() override { return !_mapReferences.empty(); }
  int GetReferenceCount() override { return static_cast<int>(_mapReferences.size()); }
  // Visits every pair with an instance, also after a false answer; true when
  // every answer was true.
  bool VisitPrimInstanceReferences(VisitorReference& visitor) override;
  Effects::IEffect* GetEffect() override { return _pEffect; }
  // The partition is not used: every pair shares the effect's program.
  _QVprogram* GetQVprogram(int partition) override;
  // The reference effect of a referenced pair, or null.
  Effects::IReferenceEffect* GetReferenceEffect(IPrimitiveInstance* instance, int partition) const;

 protected:
  // The effect is being deleted by its owner.
  bool _OnDelete(Effects::IEffect* effect);
  // A reference effect finished an apply: its instance binds its attributes.
  bool _OnApply(Effects::IReferenceEffect* reference);

 private:
  using Pair = std::pair<IPrimitiveInstance*, int>;

  void _TellDeleteListeners();
  void _DestroyEffect();
  // Prints the result of a failed apply and reports a pending API error.
  void _ReportApplyFailure(const Result& result);

  Effects::IMgrEffects* _pMgrEffects = nullptr;
  Effects::IEffect* _pEffect = nullptr;
  Effects::IShader* _pRootShader = nullptr;
  ListenerSet<ListenerDelete> _setListenersDelete;
  bool _bIsOccluder = true;
  std::map<Pair, Effects::IReferenceEffect*> _mapReferences;
  std::map<Effects::IReferenceEffect*, Pair> _mapReferencesReverse;
};

}  // namespace Entities
}  // namespace Orvex
