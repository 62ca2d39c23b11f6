/*
 * Feeds the tile shader from a content. A visit first offers the input to the row table and the
 * two-colour base, then handles what a row cannot express: vectors gathered from three separate
 * parameters, and a tile type given as text. A name that none of these knows goes to
 * UnknownParameter.
 */
#include "Textures/TolvekMpxTile.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>

#include "Utilities/QFTString.h"

namespace {

// The tile shader shares the checker's remapping input; tile contents have
// no "remap-textures", so it reads off.
const CTolvekMpx2ColorBase::ParameterRow kRows[] = {
    {"m_iRemapToTileSize", CTolvekMpx2ColorBase::ParameterRow::kBool, L"remap-textures"},
};

// Taking the names as a reference to an array of exactly three makes a list of another length a
// compile error. Their order gives x, y and z.
bool SetVector(const CUlMpxContent& content, const wchar_t* const (&names)[3], Orvex::Effects::IParameter* parameter) {
  return parameter->Set(Orvex::Vector3f(content.GetParameter(names[0]).AsFloat(),
                                        content.GetParameter(names[1]).AsFloat(),
                                        content.GetParameter(names[2]).AsFloat()));
}

const wchar_t* const kPhase[3] = {L"phase-x", L"phase-y", L"phase-z"};
const wchar_t* const kWidth[3] = {L"width-x", L"width-y", L"width-z"};

}  // namespace

CTolvekMpxTile::CTolvekMpxTile(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidBasicTileTextureType);
}

bool CTolvekMpxTile::CreateShader(const CUlMpxContent& content) { return CreateRootShader("TextureMpxTile", content); }

bool CTolvekMpxTile::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  // A result that is present ends the visit even when it holds false; only an empty one lets the
  // names below be tried.
  if (const std::optional<bool> result = VisitRowParameter(name, parameter, kRows)) return *result;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_vPhaseShift") return SetVector(content, kPhase, parameter);
  if (name == "m_vJointWidth") return SetVector(content, kWidth, parameter);
  if (name == "m_iTileType") return parameter->Set(TileType(content.GetParameter(L"tile-type").AsString()));
  return UnknownParameter(name);
}

// The index of the match is the shader's number, so "2d-triangular" gives 2 and reordering the
// names would change the tiles drawn.
int CTolvekMpxTile::TileType(const std::wstring& name) {
  const wchar_t* const names[] = {L"3d-rectangular", L"2d-rectangular", L"2d-triangular", L"2d_hexagonal",
                                  L"2d_octagonal"};
  const CQFTString text(name.c_str());
  for (int i = 0; i < 5; ++i)
    if (text == names[i]) return i;
  return 0;
}
