#include "Textures/TolvekPalvioGIEnvironment.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>
#include <vispund/Vispund.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekMaterialTypes.h"
#include "Shell/TolvekPalvio.h"
#include "Shell/TolvekVispundLink.h"
#include "Textures/TolvekEnvironmentSettings.h"

CTolvekPalvioGIEnvironment::CTolvekPalvioGIEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekEnvironmentWrapper(sceneServer) {
  SetTypeId(TolvekPalvioContentType(L"palvio-gi-environment"));
  for (int i = kBackgroundSlot; i <= kGISlot; ++i) OverrideTextures().Append(nullptr);
}

CTolvekVispundGIEnvironment::CTolvekVispundGIEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekPalvioGIEnvironment(sceneServer) {
  SetTypeId(KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID));
}

int CTolvekPalvioGIEnvironment::GetOverrideSlotIndex(const std::wstring& name) {
  if (name == L"background") return kBackgroundSlot;
  if (name == L"ss_reflect") return kReflectSlot;
  if (name == L"gi") return kGISlot;
  return CTolvekEnvironmentWrapper::GetOverrideSlotIndex(name);
}

CTolvekPalvioGIEnvironment::IShader* CTolvekPalvioGIEnvironment::SlotShader(int slot) const {
  return OverrideTexture(slot) != nullptr ? OverrideRootShader(slot) : BlackTexture();
}

bool CTolvekPalvioGIEnvironment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  if (name == "m_iRefractionUsesReflectionTexture") return parameter->Set(UsesCameraTracking() ? 1 : 0);
  if (name == "m_rEnvironmentTexture") return SetSlotTexture(L"background", parameter);
  if (name == "m_rGITexture") return SetSlotTexture(L"gi", parameter);
  if (name == "m_rReflectionTexture") return SetSlotTexture(L"ss_reflect", parameter);
  bool result = false;
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  PrintError("PalvioGIEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPalvioGIEnvironment::SetSlotTexture(const std::wstring& slot, IParameter* input) {
  if (UsesCameraTracking() && slot == L"background") return input->Set(BlackTexture());
  const std::wstring prefix = slot == L"background" ? L"blur-back-" : slot == L"gi" ? L"blur-gi-" : L"blur-refl-";
  const int index = GetOverrideSlotIndex(slot);
  if (index < 0) return false;
  const CUlMpxEnvironment* environment = CurrentSettings()->Environment();
  const CUlMpxTexture* texture =
      environment != nullptr ? CUlMpxTexture::Cast(environment->FindChild(L"texture")) : nullptr;
  if (texture != nullptr) {
    // The host offers no resample texture to blur through: the texture is
    // shown sharp, and the console says so.
    if (environment->GetParameter((prefix + L"on").c_str()).AsBool() && Session() != nullptr &&
        Session()->GetConsole() != nullptr)
      Session()->GetConsole()->Warning("%s", "PalvioGIEnvironment: blur is not available, the texture is shown sharp\n");
    if (SetOverrideTexture(index, *texture, 1)) return input->Set(OverrideRootShader(index));
  } else {
    DeleteOverrideTexture(index);
  }
  return input->Set(BlackTexture());
}
