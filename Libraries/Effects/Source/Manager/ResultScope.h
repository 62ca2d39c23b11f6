#pragma once
// Installs a caller's Result as the effects manager's current Result for
// one scope, so that what code below reports through the manager lands in
// it; the Result installed before comes back on every exit.

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>

namespace Orvex {
namespace Effects {

class ResultScope {
 public:
  ResultScope(IMgrEffects* manager, Result* result)
      : _pImpl(manager != nullptr ? manager->GetImplementation() : nullptr) {
    if (_pImpl == nullptr) return;
    _pPrevious = _pImpl->GetResult();
    _pImpl->SetResult(result);
  }
  ~ResultScope() {
    if (_pImpl != nullptr) _pImpl->SetResult(_pPrevious);
  }
  ResultScope(const ResultScope&) = delete;
  ResultScope& operator=(const ResultScope&) = delete;

 private:
  MgrEffectsImpl* _pImpl;
  Result* _pPrevious = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
