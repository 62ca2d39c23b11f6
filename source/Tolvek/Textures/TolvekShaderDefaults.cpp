#include "Textures/TolvekShaderDefaults.h"

#include <string>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

void TolvekReleaseParameterShaders(CTolvekPalvio* session, IParameter* parameter) {
  if (parameter == nullptr) return;
  // The length is asked again after every element.
  for (int i = 0; i < parameter->GetLength(); ++i) {
    IShader* shader = nullptr;
    if (!parameter->Get(shader, i) || shader == nullptr) continue;
    // The input follows the shader's deletion and drops its binding; the
    // element is cleared as well, so nothing is given back twice.
    TolvekReleaseShader(session, shader);
    parameter->Set(static_cast<IShader*>(nullptr), i);
  }
}

namespace {

class DefaultsRelease {
 public:
  explicit DefaultsRelease(CTolvekPalvio* session) : m_session(session) {}
  bool Visit(const std::string&, IParameter* parameter) {
    TolvekReleaseParameterShaders(m_session, parameter);
    return true;
  }

 private:
  CTolvekPalvio* m_session;
};

}  // namespace

void TolvekReleaseDefaultShaders(CTolvekPalvio* session, IShader* shader) {
  if (shader == nullptr) return;
  DefaultsRelease release(session);
  IShader::VisitorParameter visitor(&release, &DefaultsRelease::Visit);
  shader->VisitParameters(visitor);
}
