#pragma once
// The sun's spectral radiance at the ground, 350 to 800 nm in 5 nm steps,
// after Rayleigh, aerosol, ozone, mixed-gas and water-vapour attenuation.
#include <Orvex/Spectrum.h>

namespace Orvex::Render {

// thetaS: the sun's zenith angle (radians); all zero at or below the horizon.
SpectrumUniform ComputeSolarSpectrum(float thetaS, float turbidity);

}  // namespace Orvex::Render
