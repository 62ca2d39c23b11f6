/*
 * Walks a shader's parameters and passes each one, except null ones and four skipped by name, to
 * the release of parameter shaders.
 */
#include "Materials/ITolvekMaterialComponent.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Textures/TolvekShaderDefaults.h"

bool CTolvekReleaseComponentDefaults::ReleaseComponentDefaultsVisitor(const std::string& name,
                                                                      Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr) return true;
  // Whole names are compared, case included: "m_rIntegrator" is skipped, "m_rIntegrator2" would be
  // released.
  if (name == "m_rAccumNormal" || name == "m_rAccumPosition" || name == "m_rGlossyIntegrator" ||
      name == "m_rIntegrator")
    return true;
  TolvekReleaseParameterShaders(m_pSession, parameter);
  return true;
}

bool CTolvekReleaseComponentDefaults::ReleaseComponentDefaults(Orvex::Effects::IShader* shader) {
  // No shader counts as success; otherwise the visit's own result is returned.
  if (shader == nullptr) return true;
  Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekReleaseComponentDefaults::ReleaseComponentDefaultsVisitor);
  return shader->VisitParameters(visitor);
}
