/*
 * Shows one environment texture through three override slots, each with its own optional blur. A
 * visit to a texture input leads to SetSlotTexture, which refreshes the slot and binds its root
 * shader; the getters later answer from the same slots through SlotShader. The camera tracking
 * class differs only in its type id and in UsesCameraTracking, which is asked at each visit.
 */
#include "Textures/TolvekPalvioGIEnvironment.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <vispund/Vispund.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekVispundLink.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Textures/TolvekMaterialHelpers.h"

namespace {

// A render-kit resample texture holding a copy of the texture, blurred as
// the environment asks for one use ("blur-back-", "blur-gi-" or
// "blur-refl-" followed by "amount" and "sampling"), with twice as many
// divisions around as up; null when the host cannot make one.
std::unique_ptr<CUlMpxContent> BlurredCopy(const CUlMpxContent& environment, const std::wstring& prefix,
                                           const CUlMpxTexture& texture) {
  // Both contents are held by smart pointers, so each early return below frees whatever was made.
  std::unique_ptr<CUlMpxContent> resample(UlMpxContentFactories().NewContentFromType(uuidResampleTextureType));
  std::unique_ptr<CUlMpxContent> copy(texture.MakeCopy());
  // The caller casts the result to a texture, so content of another kind is turned down here.
  if (CUlMpxTexture::Cast(resample.get()) == nullptr || copy == nullptr) return nullptr;
  copy->SetChildSlotName(L"texture");
  if (!resample->AddChild(copy.get())) return nullptr;
  // The parent owns the copy once AddChild succeeds; keeping it here too would delete it twice.
  // When AddChild fails, the copy is still freed here.
  copy.release();
  const int sampling = environment.GetParameter((prefix + L"sampling").c_str()).AsInteger();
  // Doubled in 64 bits because 2 * sampling can overflow an int. A sampling of 64 gives 128 around
  // by 64 up, while 1500000000 would give 3000000000 and is held at INT_MAX.
  const int around = static_cast<int>(std::clamp<int64_t>(int64_t{2} * sampling, INT_MIN, INT_MAX));
  constexpr int kRender = 3;
  resample->SetParameter(L"blur-on", true, kRender);
  resample->SetParameter(L"blur-radius", environment.GetParameter((prefix + L"amount").c_str()).AsDouble(), kRender);
  // Around the horizon the image closes on itself, so the blur wraps across the side edges; top
  // and bottom do not meet and must not mix.
  resample->SetParameter(L"blur-u-tiled", true, kRender);
  resample->SetParameter(L"blur-v-tiled", false, kRender);
  resample->SetParameter(L"blur-type", L"gaussian", kRender);
  resample->SetParameter(L"u-division-count", around, kRender);
  resample->SetParameter(L"v-division-count", sampling, kRender);
  return resample;
}

}  // namespace

CTolvekPalvioGIEnvironment::CTolvekPalvioGIEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekEnvironmentWrapper(sceneServer) {
  SetTypeId(TolvekPalvioContentType(L"palvio-gi-environment"));
  // Adds one empty entry for each of the three slots. SetSlotTexture indexes this list directly,
  // so the slot numbers hold only if the base has already added its kBaseSlots entries.
  for (int i = kBackgroundSlot; i <= kGISlot; ++i) OverrideTextures().Append(nullptr);
}

CTolvekVispundGIEnvironment::CTolvekVispundGIEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekPalvioGIEnvironment(sceneServer) {
  // Runs after the parent's constructor and so replaces the type id set there.
  SetTypeId(KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID));
}

int CTolvekPalvioGIEnvironment::GetOverrideSlotIndex(const std::wstring& name) {
  if (name == L"background") return kBackgroundSlot;
  if (name == L"ss_reflect") return kReflectSlot;
  if (name == L"gi") return kGISlot;
  return CTolvekEnvironmentWrapper::GetOverrideSlotIndex(name);
}

CTolvekPalvioGIEnvironment::IShader* CTolvekPalvioGIEnvironment::SlotShader(int slot) const {
  // An empty slot answers black instead of null.
  return OverrideTexture(slot) != nullptr ? OverrideRootShader(slot) : BlackTexture();
}

bool CTolvekPalvioGIEnvironment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  // SetSlotTexture uses the current settings and the input without checking them, so both are
  // checked here.
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  if (name == "m_iRefractionUsesReflectionTexture") return parameter->Set(UsesCameraTracking() ? 1 : 0);
  if (name == "m_rEnvironmentTexture") return SetSlotTexture(L"background", parameter);
  if (name == "m_rGITexture") return SetSlotTexture(L"gi", parameter);
  if (name == "m_rReflectionTexture") return SetSlotTexture(L"ss_reflect", parameter);
  bool result = false;
  // The return value tells whether the name was a common input; result then holds whether setting
  // it worked.
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  PrintError("PalvioGIEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPalvioGIEnvironment::SetSlotTexture(const std::wstring& slot, IParameter* input) {
  // Answered before the slot is touched, so no blurred copy is built for a background that stays
  // black.
  if (UsesCameraTracking() && slot == L"background") return input->Set(BlackTexture());
  // The slot "gi" reads "blur-gi-on", "blur-gi-amount" and "blur-gi-sampling". The last case
  // serves "ss_reflect", the only other name passed in.
  const std::wstring prefix = slot == L"background" ? L"blur-back-" : slot == L"gi" ? L"blur-gi-" : L"blur-refl-";
  const int index = GetOverrideSlotIndex(slot);
  if (index < 0) return false;
  const CUlMpxEnvironment* environment = CurrentSettings()->Environment();
  const CUlMpxTexture* texture =
      environment != nullptr ? CUlMpxTexture::Cast(environment->FindChild(L"texture")) : nullptr;
  if (texture != nullptr) {
    // Declared outside the if because shown may point into it until SetTexture has returned.
    std::unique_ptr<CUlMpxContent> blurred;
    if (environment->GetParameter((prefix + L"on").c_str()).AsBool()) {
      blurred = BlurredCopy(*environment, prefix, *texture);
      // Without the host's resample texture the texture is shown sharp,
      // and the console says so.
      if (blurred == nullptr && Session() != nullptr && Session()->GetConsole() != nullptr)
        Session()->GetConsole()->Warning("%s", "PalvioGIEnvironment: blur is not available, the texture is shown sharp\n");
    }
    const CUlMpxTexture* shown = blurred != nullptr ? CUlMpxTexture::Cast(blurred.get()) : texture;
    // The override form keeps the slot's wrapper for an unchanged texture,
    // also the evaluating one that a blurred (resampled) texture gets.
    if (SetTexture(SceneServer(), nullptr, *shown, false, false, true, 1, &OverrideTextures()[index]))
      return input->Set(OverrideRootShader(index));
  } else {
    // Without this, a texture from earlier settings would stay in the slot and SlotShader would go
    // on answering it.
    DeleteOverrideTexture(index);
  }
  // Serves both a missing texture and a failed SetTexture. The result tells only whether black was
  // set, so a failed texture alone does not make the visit fail.
  return input->Set(BlackTexture());
}
