#pragma once
// Turns sample sequences into directions with colour weights; a DirColor
// integrator fills its sample arrays through it.
#include <Orvex/Color.h>
#include <Orvex/Vector.h>

namespace Orvex::Render {

class IImportanceSamplerDirColor {
 public:
  virtual ~IImportanceSamplerDirColor() {}
  // numSequences × fillLength samples in [-1, 1]², in array order; one
  // direction and one colour per sample.
  virtual bool WarpSamples(int numSequences, int fillLength, const Vector2f* samples, Vector3f* directions,
                           Color3f* colours) const = 0;
};

}  // namespace Orvex::Render
