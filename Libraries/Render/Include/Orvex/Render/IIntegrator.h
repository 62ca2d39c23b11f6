#pragma once
// An integrator: the sample array of one shading-language class filled from
// the integrator manager's shared sample sequences, warped into one domain.
#include <string>

namespace Orvex::Effects {
class IMgrEffects;
class IShader;
}  // namespace Orvex::Effects

namespace Orvex::Render {

class IImportanceSamplerDirColor;
class IMgrIntegrators;

class IIntegrator {
 public:
  virtual ~IIntegrator() {}
  // Whether users of one type may share this integrator.
  virtual bool IsReusable() const = 0;
  virtual bool Init(IMgrIntegrators* manager, Effects::IMgrEffects* effects) = 0;
  // Asks the manager to regenerate the arrays at its next update.
  virtual bool Invalidate() = 0;
  // Fills the arrays from the manager's sequences, buffer and fill lengths.
  virtual bool Generate() = 0;
  virtual void Shutdown() = 0;
  virtual void DeleteThis() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetName() const = 0;
  virtual Effects::IShader* GetIntegratorShader() const = 0;
};

// Directions with colours, from an importance sampler of an environment.
class IIntegratorDirColor : public IIntegrator {
 public:
  // Not owned; null allowed (the arrays are then zero).
  virtual bool SetImportanceSampler(IImportanceSamplerDirColor* sampler) = 0;
};

}  // namespace Orvex::Render
