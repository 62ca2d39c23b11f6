#pragma once
// The handle AcquireIntegrator hands out: one user's view of a shared
// integrator, with the samples per pass it asks for and its own name. The
// handle holds a reference to the integrator, so the integrator outlives the
// manager's records while a handle exists.
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Render/IIntegrator.h>

namespace Orvex::Render {

class IntegratorInstance;

// The handles a manager knows; a handle leaves both lists when it is
// deleted, however that happens, so no stale address stays behind.
struct IntegratorHandles {
  std::vector<IntegratorInstance*> handedOut;  // in acquisition order
  std::vector<IntegratorInstance*> orphans;    // handed out before a Shutdown
  void Forget(const IntegratorInstance* handle);
};

class IntegratorInstance final : public IIntegratorDirColor {
 public:
  IntegratorInstance(std::shared_ptr<IIntegrator> integrator, std::weak_ptr<IntegratorHandles> handles)
      : m_integrator(std::move(integrator)), m_handles(std::move(handles)) {}
  ~IntegratorInstance() override;

  bool IsReusable() const override;
  // Init, Generate and Shutdown belong to the manager: they assert.
  bool Init(IMgrIntegrators* manager, Effects::IMgrEffects* effects) override;
  bool Invalidate() override;
  bool Generate() override;
  void Shutdown() override;
  void DeleteThis() override { delete this; }
  void SetName(const std::string& name) override { m_name = name; }
  // The handle's name, ":", the integrator's name (":?" without one).
  std::string GetName() const override;
  Effects::IShader* GetIntegratorShader() const override;
  // The integrator's, when it is a DirColor integrator; otherwise false.
  bool SetImportanceSampler(IImportanceSamplerDirColor* sampler) override;

  IIntegrator* GetIntegrator() const { return m_integrator.get(); }
  int GetNumSamplesRequested() const { return m_samplesRequested; }
  void SetNumSamplesRequested(int samples) { m_samplesRequested = samples; }

 private:
  std::shared_ptr<IIntegrator> m_integrator;
  std::weak_ptr<IntegratorHandles> m_handles;
  int m_samplesRequested = 1;
  std::string m_name;
};

}  // namespace Orvex::Render
