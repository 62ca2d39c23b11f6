#pragma once
// A texture translator for bench tests of what every translator shares: it
// translates a content of any given type into a shader of any given class
// that has a coordinate-generator input. Its coordinate generator is chosen
// and filled by the base; every other input is left as the class made it.
// Inputs named in FailOn fail the update (to test the failure paths).

#include <set>
#include <string>

#include "Textures/TolvekTexture.h"

class CTolvekBenchTexture : public CTolvekTexture {
 public:
  CTolvekBenchTexture(ITolvekSceneServer* sceneServer, const KV_UUID& type, std::string shaderClass)
      : CTolvekTexture(sceneServer, nullptr), m_shaderClass(std::move(shaderClass)) {
    SetTypeId(type);
  }

  bool CreateShader(const CUlMpxContent& content) override { return CreateRootShader(m_shaderClass.c_str(), content); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override {
    if (!CanVisit(parameter)) return false;
    if (name == "m_rCoordGen") return SetCoordGen(*CurrentContent(), parameter);
    return m_failOn.count(name) == 0;
  }

  void FailOn(const std::string& input) { m_failOn.insert(input); }
  bool HasCurrentContent() const { return CurrentContent() != nullptr; }

 private:
  std::string m_shaderClass;
  std::set<std::string> m_failOn;
};
