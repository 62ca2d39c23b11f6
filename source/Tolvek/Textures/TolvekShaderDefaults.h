#pragma once
// Clearing the default sub-shaders that the effects manager puts into the
// shader-valued inputs of a newly created shader, so that each input stays
// empty until a translator sets it.

class CTolvekPalvio;
namespace Orvex {
namespace Effects {
class IParameter;
class IShader;
}  // namespace Effects
}  // namespace Orvex

// Gives every shader that the input holds (each element of an array) back
// to the session's effects manager and clears the element. Inputs of other
// kinds, and a null input, are left alone.
void TolvekReleaseParameterShaders(CTolvekPalvio* session, Orvex::Effects::IParameter* parameter);
// The same over every input of the shader; a null shader is left alone.
void TolvekReleaseDefaultShaders(CTolvekPalvio* session, Orvex::Effects::IShader* shader);
