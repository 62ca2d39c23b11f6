#pragma once
// Makes, keeps and destroys the effects of one kind for the manager.

#include <algorithm>
#include <vector>

#include <Orvex/FastDelegate.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {
namespace Effects {

class IEffect;
class IMgrEffects;

class IFactoryEffect {
 public:
  using Visitor = fastdelegate::FastDelegate1<IEffect*, bool>;

  virtual ~IFactoryEffect() = default;
  virtual IEffect* CreateEffect() = 0;
  virtual bool DestroyEffect(IEffect* effect) = 0;
  // Every effect in creation order, without stopping; true when every call
  // answered true.
  virtual bool VisitEffects(Visitor& visitor) = 0;
};

template <class TEffect>
class FactoryTEffect : public IFactoryEffect {
 public:
  FactoryTEffect() = default;
  // Deletes every effect it made (each shuts down).
  ~FactoryTEffect() override {
    while (!_vecEffects.empty()) {
      TEffect* effect = _vecEffects.back();
      _vecEffects.pop_back();
      delete effect;
    }
  }
  FactoryTEffect(const FactoryTEffect&) = delete;
  FactoryTEffect& operator=(const FactoryTEffect&) = delete;

  bool Init(IMgrEffects* manager) {
    _pMgrEffects = manager;
    return true;
  }

  // A new initialised effect; null (nothing kept) when its Init fails.
  IEffect* CreateEffect() override {
    auto* effect = new TEffect();
    if (!effect->Init(_pMgrEffects)) {
      delete effect;
      return nullptr;
    }
    _vecEffects.push_back(effect);
    return effect;
  }

  // False, with a debug line, for an effect this factory did not make.
  bool DestroyEffect(IEffect* effect) override {
    ORVEX_ASSERT_AT(effect != nullptr, "pEffect != NULL", "FactoryEffectT", __LINE__, nullptr);
    auto found = std::find_if(_vecEffects.begin(), _vecEffects.end(),
                              [effect](TEffect* made) { return static_cast<IEffect*>(made) == effect; });
    if (effect == nullptr || found == _vecEffects.end()) {
      if (IMgrConsole* console = GetMgrConsole()) console->Debug("FactoryTEffect::DestroyEffect Effect Not Found\n");
      return false;
    }
    TEffect* made = *found;
    _vecEffects.erase(found);
    delete made;
    return true;
  }

  bool VisitEffects(Visitor& visitor) override {
    bool all = true;
    for (TEffect* effect : std::vector<TEffect*>(_vecEffects)) all = visitor(effect) && all;
    return all;
  }

 private:
  IMgrEffects* _pMgrEffects = nullptr;
  std::vector<TEffect*> _vecEffects;
};

}  // namespace Effects
}  // namespace Orvex
