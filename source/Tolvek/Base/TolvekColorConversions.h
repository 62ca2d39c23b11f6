#pragma once
// Render-kit colours as the SDK's floats or bytes, with the active
// document's linear-workflow gamma applied first when asked for.

#include <cstdint>

class CUlMpxColor;
class CUlMpxVariant;

// With `applyGamma`, the colour itself is changed: raised to the active
// document's linear-workflow gamma when its linear workflow is on.
void TolvekColorToBytes(bool applyGamma, CUlMpxColor& colour, uint8_t out[4]);
void TolvekColorToColor3f(bool applyGamma, CUlMpxColor& colour, float out[3]);
void TolvekColorToColor4f(bool applyGamma, CUlMpxColor& colour, float out[4]);

// The variant read as a colour, then as above; answers `out`.
float* TolvekVariantToColor3f(float out[3], bool linearWorkflow, const CUlMpxVariant& value);
float* TolvekVariantToColor4f(float out[4], bool linearWorkflow, const CUlMpxVariant& value);
