#include <Orvex/Effects/CompileRun.h>

#include <algorithm>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

bool CompileRun::Close(Result* result) {
  if (m_depth == 0) return true;
  if (--m_depth > 0) return true;
  bool all = true;
  // By index: an update may make another effect go (it is forgotten, its
  // entry nulled) or defer nothing new, the run being closed.
  for (size_t i = 0; i < m_waiting.size(); ++i) {
    IEffect* effect = m_waiting[i];
    if (effect == nullptr) continue;
    m_waiting[i] = nullptr;
    Result local;
    if (effect->Update(&local)) continue;
    all = false;
    PrintResult(local, m_console);
    if (result != nullptr) result->Add(local);
  }
  m_waiting.clear();
  return all;
}

void CompileRun::Defer(IEffect* effect) {
  if (effect == nullptr) return;
  if (std::find(m_waiting.begin(), m_waiting.end(), effect) == m_waiting.end()) m_waiting.push_back(effect);
}

void CompileRun::Forget(IEffect* effect) { std::replace(m_waiting.begin(), m_waiting.end(), effect, static_cast<IEffect*>(nullptr)); }

int CompileRun::GetCountWaiting() const {
  return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(), [](IEffect* e) { return e != nullptr; }));
}

}  // namespace Effects
}  // namespace Orvex
