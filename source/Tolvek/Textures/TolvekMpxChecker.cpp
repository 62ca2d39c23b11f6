/*
 * Binds the checker shaders: one class does the work and takes its content type and shader class
 * name through a protected constructor, so the 2-D checker is only a second set of constructor
 * arguments.
 */
#include "Textures/TolvekMpxChecker.h"

#include <ulvane/MpxTexture.h>

namespace {

const CTolvekMpx2ColorBase::ParameterRow kRows[] = {
    {"m_iRemapToTileSize", CTolvekMpx2ColorBase::ParameterRow::kBool, L"remap-textures"},
};

}  // namespace

CTolvekMpx3DChecker::CTolvekMpx3DChecker(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx3DChecker(sceneServer, parent, uuidBasicCheckerTextureType, "TextureMpx3DChecker") {}

// The shader class name is kept as a bare pointer, so the text has to outlive the texture; both
// constructors that delegate here pass string literals.
CTolvekMpx3DChecker::CTolvekMpx3DChecker(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type,
                                         const char* shaderClass)
    : CTolvekMpx2ColorBase(sceneServer, parent), m_shaderClass(shaderClass) {
  SetTypeId(type);
}

bool CTolvekMpx3DChecker::CreateShader(const CUlMpxContent& content) { return CreateRootShader(m_shaderClass, content); }

bool CTolvekMpx3DChecker::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  return VisitRowsOnly(name, parameter, kRows);
}

CTolvekMpx2DChecker::CTolvekMpx2DChecker(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx3DChecker(sceneServer, parent, uuid2DCheckerTextureType, "TextureMpx2DChecker") {}
