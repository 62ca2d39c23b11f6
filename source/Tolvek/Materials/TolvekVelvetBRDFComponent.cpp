/*
 * Adds a diffuse and a sheen lobe in one BRDF shader, each lobe being a component with a shader of
 * its own. Create must come first, as it makes both children; ParameterVisitor then updates them
 * from the current content and puts their shaders into the sum. The channel getters pass through
 * to the sheen.
 */
#include "Materials/TolvekVelvetBRDFComponent.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekHighlightComponent.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekPAMBRDFVelvetComponent::~CTolvekPAMBRDFVelvetComponent() {
  delete m_pDiffuse;
  m_pDiffuse = nullptr;
  delete m_pSheen;
  m_pSheen = nullptr;
}

bool CTolvekPAMBRDFVelvetComponent::Create(const CUlMpxContent& content) {
  if (!UseClass("BRDFAdd")) return false;
  // A child that exists is kept, so calling Create again does not replace its component.
  if (m_pDiffuse == nullptr) {
    m_pDiffuse = new CTolvekPAMBRDFComponent(SceneServer());
    if (!m_pDiffuse->Create(content)) return false;
  }
  if (m_pSheen == nullptr) {
    m_pSheen = new CTolvekVelvetBRDFSheen(SceneServer());
    return m_pSheen->Create(content);
  }
  return true;
}

bool CTolvekPAMBRDFVelvetComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name != "m_aBRDFs") return Unknown("BRDFVelvet", name);
  if (m_pDiffuse == nullptr || m_pSheen == nullptr) return false;
  // Both children are updated before either shader is set, so a failing update leaves the input as
  // it was.
  if (!m_pDiffuse->Update(*content)) return false;
  const bool sheen = m_pSheen->Update(*content);
  if (!sheen) return false;
  parameter->Set(m_pDiffuse->GetShader(), 0);
  return parameter->Set(m_pSheen->GetShader(), 1);
}

IShader* CTolvekPAMBRDFVelvetComponent::GetBackscatterShader() const {
  return m_pSheen != nullptr ? m_pSheen->GetBackscatterShader() : nullptr;
}

IShader* CTolvekPAMBRDFVelvetComponent::GetEdginessShader() const {
  return m_pSheen != nullptr ? m_pSheen->GetEdginessShader() : nullptr;
}

IShader* CTolvekPAMBRDFVelvetComponent::GetRoughnessShader() const {
  return m_pSheen != nullptr ? m_pSheen->GetRoughnessShader() : nullptr;
}
