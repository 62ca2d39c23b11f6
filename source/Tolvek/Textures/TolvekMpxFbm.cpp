/*
 * Feeds both textures from one table of rows: the turbulence class inherits the parameter visit
 * and differs only in type id and shader class, so a row added here applies to both shaders.
 */
#include "Textures/TolvekMpxFbm.h"

#include <ulvane/MpxTexture.h>

namespace {

using Row = CTolvekMpx2ColorBase::ParameterRow;
const Row kRows[] = {
    {"m_fRoughness", Row::kFloat, L"roughness"},
    {"m_fGain", Row::kFloat, L"gain"},
    {"m_iMaxOctaves", Row::kInt, L"max-octaves"},
    {"m_sPerlinPerm", Row::kLeftAlone, nullptr},  // bound at creation
};

}  // namespace

CTolvekMpxFbm::CTolvekMpxFbm(ITolvekSceneServer* sceneServer, void* parent) : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidBasicFBmTextureType);
}

bool CTolvekMpxFbm::CreateShader(const CUlMpxContent& content) {
  return CreateRootShaderWithPerlinPerm("TextureMpxFBm", content);
}

bool CTolvekMpxFbm::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  return VisitRowsOnly(name, parameter, kRows);
}

CTolvekMpxTurbulence::CTolvekMpxTurbulence(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxFbm(sceneServer, parent) {
  // The base constructor has already set the FBm type by now; this call replaces it.
  SetTypeId(uuidBasicTurbulenceTextureType);
}

bool CTolvekMpxTurbulence::CreateShader(const CUlMpxContent& content) {
  return CreateRootShaderWithPerlinPerm("TextureMpxTurbulence", content);
}
