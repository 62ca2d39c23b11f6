/*
 * Translates a Perlin marble content by handing the base class a shader class name and a table
 * pairing shader inputs with content parameters.
 */
#include "Textures/TolvekMpxPerlinMarble.h"

#include <ulvane/MpxTexture.h>

namespace {

using Row = CTolvekMpx2ColorBase::ParameterRow;
const Row kRows[] = {
    {"m_fSize", Row::kFloat, L"size"},
    {"m_fColor1Saturation", Row::kFloat, L"color-1-saturation"},
    {"m_fColor2Saturation", Row::kFloat, L"color-2-saturation"},
    {"m_iLevels", Row::kInt, L"levels"},
    {"m_fNoise", Row::kFloat, L"noise"},
    {"m_fBlur", Row::kFloat, L"blur"},
    {"m_sPerlinPerm", Row::kLeftAlone, nullptr},  // bound at creation
};

}  // namespace

CTolvekMpxPerlinMarble::CTolvekMpxPerlinMarble(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidPerlinMarbleTextureType);
}

bool CTolvekMpxPerlinMarble::CreateShader(const CUlMpxContent& content) {
  // The permutation has to be bound at this point, since its row in kRows is marked to be left
  // alone and later visits do not supply it.
  return CreateRootShaderWithPerlinPerm("TextureMpxPerlinMarble", content);
}

bool CTolvekMpxPerlinMarble::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  return VisitRowsOnly(name, parameter, kRows);
}
