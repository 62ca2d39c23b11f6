/*
 * Holds back the finishing of started effect compiles until the outermost of nested runs closes.
 * Defer queues an effect once and, with m_finishAhead set, first finishes those at the head of the
 * queue that are done. Close finishes the rest and hands over the failures gathered on the way.
 */
#include <Orvex/Effects/CompileRun.h>

#include <algorithm>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

bool CompileRun::Close(Result* result) {
  if (m_depth == 0) return true;
  // An inner Close reports true and leaves the outcome to the outermost one.
  if (--m_depth > 0) return true;
  bool all = m_allFinished;
  if (result != nullptr) result->Add(m_failures);
  // By index: an update may make another effect go (it is forgotten, its
  // entry nulled) or defer nothing new, the run being closed.
  for (size_t i = m_finished; i < m_waiting.size(); ++i) {
    IEffect* effect = m_waiting[i];
    if (effect == nullptr) continue;
    m_waiting[i] = nullptr;
    Result local;
    if (_Finish(effect, local)) continue;
    all = false;
    if (result != nullptr) result->Add(local);
  }
  m_waiting.clear();
  m_finished = 0;
  m_finishAhead = false;
  m_allFinished = true;
  m_failures.Clear();
  return all;
}

void CompileRun::Defer(IEffect* effect) {
  if (effect == nullptr) return;
  if (std::find(m_waiting.begin(), m_waiting.end(), effect) != m_waiting.end()) return;
  if (m_finishAhead) _FinishDone();
  m_waiting.push_back(effect);
}

void CompileRun::_FinishDone() {
  if (m_finishing) return;  // an update finishing one does not finish others
  m_finishing = true;
  while (m_finished < m_waiting.size()) {
    IEffect* effect = m_waiting[m_finished];
    // Stops at the first unfinished compile, so effects are finished in the order they were
    // deferred and the entries below m_finished are null.
    if (effect != nullptr && !effect->IsStartedCompileDone()) break;
    m_waiting[m_finished++] = nullptr;
    if (effect != nullptr && !_Finish(effect, m_failures)) m_allFinished = false;
  }
  m_finishing = false;
}

bool CompileRun::_Finish(IEffect* effect, Result& failures) {
  Result local;
  if (effect->Update(&local)) return true;
  PrintResult(local, m_console);
  failures.Add(local);
  return false;
}

// Nulls the entry instead of erasing it, as m_finished and the loop in Close count positions.
void CompileRun::Forget(IEffect* effect) { std::replace(m_waiting.begin(), m_waiting.end(), effect, static_cast<IEffect*>(nullptr)); }

int CompileRun::GetCountWaiting() const {
  return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(), [](IEffect* e) { return e != nullptr; }));
}

}  // namespace Effects
}  // namespace Orvex
