/*
 * Converts colours to byte or float arrays, optionally applying the linear-workflow gamma of the
 * active document. Both variant readers work on a local colour and pass it to the float
 * converters, which run ApplyGamma before any channel is read.
 */
#include "Base/TolvekColorConversions.h"

#include <ulvane/MpxVariant.h>

#include "Base/TolvekLinearWorkflow.h"

namespace {

void ApplyGamma(bool apply, CUlMpxColor& colour) {
  if (!apply) return;
  bool on = false;
  double gamma = 1.0;
  TolvekLinearWorkflowInfo(on, gamma);
  if (on) colour.ApplyLinearWorkflowGamma(static_cast<float>(gamma));
}

}  // namespace

// The caller's colour keeps the applied gamma, so converting the same object twice with
// `applyGamma` set applies it twice.
void TolvekColorToBytes(bool applyGamma, CUlMpxColor& colour, uint8_t out[4]) {
  ApplyGamma(applyGamma, colour);
  out[0] = static_cast<uint8_t>(colour.IRed());
  out[1] = static_cast<uint8_t>(colour.IGreen());
  out[2] = static_cast<uint8_t>(colour.IBlue());
  out[3] = static_cast<uint8_t>(colour.IAlpha());
}

void TolvekColorToColor3f(bool applyGamma, CUlMpxColor& colour, float out[3]) {
  ApplyGamma(applyGamma, colour);
  out[0] = colour.FRed();
  out[1] = colour.FGreen();
  out[2] = colour.FBlue();
}

// Gamma runs once, inside the three-channel call; alpha is read from the colour after it.
void TolvekColorToColor4f(bool applyGamma, CUlMpxColor& colour, float out[4]) {
  TolvekColorToColor3f(applyGamma, colour, out);
  out[3] = colour.FAlpha();
}

float* TolvekVariantToColor3f(float out[3], bool linearWorkflow, const CUlMpxVariant& value) {
  CUlMpxColor colour = value.AsColor();
  TolvekColorToColor3f(linearWorkflow, colour, out);
  return out;
}

float* TolvekVariantToColor4f(float out[4], bool linearWorkflow, const CUlMpxVariant& value) {
  CUlMpxColor colour = value.AsColor();
  TolvekColorToColor4f(linearWorkflow, colour, out);
  return out;
}
