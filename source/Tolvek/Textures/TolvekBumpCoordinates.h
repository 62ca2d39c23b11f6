#pragma once
// The coordinate inputs a bump shader reads when the ray-tracing API gives
// no ray differentials: the mesh's texture coordinates and the tangent and
// bitangent streams derived from them. With differentials the shader takes
// them from the shading context and nothing is bound.

class CTolvekPalvio;
namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

// Binds "m_vCoord", "m_vTangent" and "m_vBiTangent" to "Coord",
// "CoordTangent" and "CoordBiTangent" unless `differentials`; a null shader
// is left alone.
void TolvekBindBumpCoordinates(Orvex::Effects::IShader* shader, bool differentials);
// The same, asking the session's ray-tracing context whether it gives
// differentials (no context counts as none).
void TolvekBindBumpCoordinates(CTolvekPalvio* session, Orvex::Effects::IShader* shader);
