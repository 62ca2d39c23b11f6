#pragma once
// The integrator manager as its users see it: the shared sample sequences,
// integrators by type with use counts, the per-pass sample budget and the
// regeneration of out-of-date sample arrays before a pass.
#include <Orvex/Vector.h>

namespace Orvex {
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
}
}  // namespace Orvex

namespace Orvex::Render {

class IIntegrator;

class IMgrIntegrators {
 public:
  enum IntegratorType : int {
    kIntegrator_Linear = 0,
    kIntegrator_Rect = 1,
    kIntegrator_Disc = 2,
    kIntegrator_Sphere = 3,
    kIntegrator_Hemisphere = 4,
    kIntegrator_CosineLobe = 5,
    kIntegrator_VariableAngle = 6,
    kIntegrator_DirColor = 7,
  };

  virtual ~IMgrIntegrators() {}
  virtual bool Init(IQuarvelContext* context, Effects::IMgrEffects* effects) = 0;
  virtual void Shutdown() = 0;
  virtual IQuarvelContext* GetQuarvelContext() const = 0;
  // A new handle over a shared or new integrator of the type; null for an
  // unknown type or when the integrator cannot be made.
  virtual IIntegrator* AcquireIntegrator(IntegratorType type) = 0;
  virtual bool ReleaseIntegrator(IIntegrator* integrator) = 0;
  virtual void RequestNumSamplesPerPass(IIntegrator* integrator, int samples) = 0;
  virtual int GetTotalSampleBudget() = 0;
  virtual int GetNumSequences() const = 0;
  virtual int GetSequenceBufferLength() const = 0;
  virtual int GetSequenceFillLength() const = 0;
  // Sample i of sequence s at index i x N + s; null before a successful Init.
  virtual const Vector2f* GetSamplingSequence2D() const = 0;
  virtual bool IntegratorInvalidated(IIntegrator* integrator) = 0;
  virtual bool Update(int passIndex, int maxNumPasses, int samplesPerPass) = 0;
};

}  // namespace Orvex::Render
