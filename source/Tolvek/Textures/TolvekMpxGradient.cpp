/*
 * Sets the gradient's plain inputs from a table and handles the custom curve by hand. The curve
 * texture is made on first need, kept by this object and refreshed during the parameter visit; a
 * ready flag carries the outcome from the switch parameter to the texture parameter.
 */
#include "Textures/TolvekMpxGradient.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>

#include "Base/TolvekPalvio.h"
#include "Textures/TolvekCustomCurveTexture.h"

namespace {

constexpr int kCurveWidth = 512;

const CTolvekMpx2ColorBase::ParameterRow kRows[] = {
    {"m_iGradientType", CTolvekMpx2ColorBase::ParameterRow::kInt, L"gradient-type"},
    {"m_iFlipAlternate", CTolvekMpx2ColorBase::ParameterRow::kBool, L"flip-alternate"},
};

}  // namespace

CTolvekMpxGradient::CTolvekMpxGradient(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidBasicGradientTextureType);
}

// The curve object's own Release comes before the delete, while the object still exists.
CTolvekMpxGradient::~CTolvekMpxGradient() {
  if (m_pCustomCurve != nullptr) m_pCustomCurve->Release();
  delete m_pCustomCurve;
}

bool CTolvekMpxGradient::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureMpxGradient", content);
}

bool CTolvekMpxGradient::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  // An empty result means that the name is not in the table, so the curve parameters are tried
  // next. A row that was found but failed returns its false here.
  if (const std::optional<bool> result = VisitRowParameter(name, parameter, kRows)) return *result;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_iUseCustomCurve") return SetUseCustomCurve(content, parameter);
  if (name == "m_sCustomCurve") return SetCustomCurve(content, parameter);
  return UnknownParameter(name);
}

bool CTolvekMpxGradient::UpdateCustomCurve(const CUlMpxContent& content) {
  const std::wstring text = content.GetParameter(L"custom-curve-data").AsString();
  if (m_pCustomCurve == nullptr) m_pCustomCurve = new CTolvekCustomCurveTexture(SceneServer());
  if (m_pCustomCurve->Update(CQFTString(text.c_str()), kCurveWidth)) return true;
  if (Session() != nullptr && Session()->GetConsole() != nullptr)
    Session()->GetConsole()->Warning("%s", "MPX Gradient: Could not set custom curve\n");
  return false;
}

bool CTolvekMpxGradient::SetUseCustomCurve(const CUlMpxContent& content, IParameter* parameter) {
  // The curve is refreshed even when "custom-curve" is off. SetCustomCurve reads this flag, so the
  // switch has to be visited before the texture for both to reflect the same update.
  m_bCustomCurveReady = UpdateCustomCurve(content);
  const bool on = m_bCustomCurveReady && content.GetParameter(L"custom-curve").AsBool();
  return parameter->Set(on ? 1 : 0);
}

bool CTolvekMpxGradient::SetCustomCurve(const CUlMpxContent&, IParameter* parameter) {
  // With no curve to bind, the parameter is left alone and the visit still succeeds, since
  // SetUseCustomCurve has switched the curve off.
  if (!m_bCustomCurveReady || m_pCustomCurve == nullptr || m_pCustomCurve->GetTexture() == nullptr) return true;
  return parameter->Set(Orvex::Effects::QVtexture(m_pCustomCurve->GetTexture()->GetQVTexture()));
}
