/*
 * Presents an integrator through a named handle. Queries, invalidation and the sampler are passed
 * on to m_integrator, with false, null or "?" as the answer when there is none. Init, Generate and
 * Shutdown assert instead of forwarding, so the integrator's life cycle cannot be driven through a
 * handle.
 */
#include "Orvex/Render/IntegratorInstance.h"

#include <algorithm>

#include <Orvex/IAssertHandler.h>

namespace Orvex::Render {

void IntegratorHandles::Forget(const IntegratorInstance* handle) {
  for (auto* list : {&handedOut, &orphans}) list->erase(std::remove(list->begin(), list->end(), handle), list->end());
}

// The lists hold plain pointers, so the handle must leave both before it dies. If the lists are
// already gone, the lock yields null and nothing is left to do.
IntegratorInstance::~IntegratorInstance() {
  if (std::shared_ptr<IntegratorHandles> handles = m_handles.lock()) handles->Forget(this);
}

bool IntegratorInstance::IsReusable() const { return m_integrator != nullptr && m_integrator->IsReusable(); }

bool IntegratorInstance::Init(IMgrIntegrators*, Effects::IMgrEffects*) {
  ORVEX_ASSERT_FAIL("This should never happen");
  return false;
}

bool IntegratorInstance::Invalidate() { return m_integrator != nullptr && m_integrator->Invalidate(); }

bool IntegratorInstance::Generate() {
  ORVEX_ASSERT_FAIL("This should never happen");
  return false;
}

void IntegratorInstance::Shutdown() { ORVEX_ASSERT_FAIL("This should never happen"); }

std::string IntegratorInstance::GetName() const {
  return m_name + ":" + (m_integrator != nullptr ? m_integrator->GetName() : std::string("?"));
}

Effects::IShader* IntegratorInstance::GetIntegratorShader() const {
  return m_integrator != nullptr ? m_integrator->GetIntegratorShader() : nullptr;
}

bool IntegratorInstance::SetImportanceSampler(IImportanceSamplerDirColor* sampler) {
  // The cast yields null for an integrator without directional colour, and the call then returns
  // false.
  auto* dirColor = dynamic_cast<IIntegratorDirColor*>(m_integrator.get());
  return dirColor != nullptr && dirColor->SetImportanceSampler(sampler);
}

}  // namespace Orvex::Render
