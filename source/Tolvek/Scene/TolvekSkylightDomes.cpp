/*
 * Fills light-dome data for a sky light from one of two sources, the document's sun or the older
 * renderer's settings. Both functions write the dome id and the on state first and stop there when
 * the light is off. Otherwise they choose a texture, a colour and a projection, and SetSky turns
 * these into a textured dome or a plain coloured one.
 */
#include "Scene/TolvekSkylightDomes.h"

#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPelkDocumentData.h"
#include "Scene/TolvekPelkLightDomeData.h"

using Row = CTolvekPelkLightDomeData::Row;
using DocRow = CTolvekPelkDocumentData::Row;

namespace {

constexpr int kSkyResolution = 512;
constexpr int kSkyMinSamples = 8;
constexpr float kSkyShadowBias = 0.01f;
// Parameter changes made while rendering.
constexpr int kRenderContext = 3;

const KV_UUID kDocumentSunSkylight = KV_UuidFromString(L"9C3E5F21-4B7A-4D0E-8F16-2A9B7C1D3E51");
const KV_UUID kPelkSkylight = KV_UuidFromString(L"9C3E5F21-4B7A-4D0E-8F16-2A9B7C1D3E52");

// Null for a nil id, which is never looked up, and for content that is not an environment.
const CUlMpxEnvironment* FindEnvironment(const KV_UUID& id) {
  return KV_UuidIsNil(id) ? nullptr : CUlMpxEnvironment::Cast(UlMpxFindContentInstance(id));
}

const CUlMpxEnvironment* CurrentEnvironment(const CUlvaneDoc* document) {
  return document ? FindEnvironment(document->CurrentContentInstanceId(L"environment")) : nullptr;
}

void SetShadows(CTolvekPelkLightDomeData& dome, bool transparent) {
  dome.Value(Row::kShadowsOn).SetValue(true);
  dome.Value(Row::kShadowsTransparency).SetValue(transparent);
  dome.Value(Row::kShadowsBias).SetValue(kSkyShadowBias);
  dome.Value(Row::kMinSamples).SetValue(kSkyMinSamples);
}

// A white dome over a copy of the texture that does not filter, or the
// constant colour without one.
void SetSky(CTolvekPelkLightDomeData& dome, const CUlMpxTexture* texture, const CUlMpxColor& colour, int projection) {
  std::unique_ptr<CUlMpxTexture> copy;
  if (texture != nullptr) {
    // The copy has one owner at a time: if the cast fails, content frees it; if it succeeds,
    // release keeps content from deleting what copy now owns.
    std::unique_ptr<CUlMpxContent> content(texture->MakeCopy());
    copy.reset(CUlMpxTexture::Cast(content.get()));
    if (copy) content.release();
  }
  // Tests the copy and not the source, so a texture that could not be copied falls back to the
  // colour.
  dome.Value(Row::kTextureOn).SetValue(copy != nullptr);
  if (!copy) {
    dome.Value(Row::kColor).SetValue(colour);
    dome.SetTexture(nullptr);
    return;
  }
  // Set on the copy, so the document's own texture keeps its filter setting.
  copy->SetParameter(L"filter", CUlMpxVariant(false), kRenderContext);
  dome.Value(Row::kColor).SetValue(CUlMpxColor(1, 1, 1, 1));
  dome.Value(Row::kResolution).SetValue(kSkyResolution);
  dome.m_iProjection = projection;
  // The move empties copy, so this has to follow the parameter change.
  dome.SetTexture(std::move(copy));
}

}  // namespace

const KV_UUID& TolvekDocumentSunSkylightDomeId() { return kDocumentSunSkylight; }
const KV_UUID& TolvekPelkSkylightDomeId() { return kPelkSkylight; }

void TolvekSkylightDomeFromDocumentSun(const CUlvaneDoc* document, CTolvekPelkLightDomeData& dome) {
  const CUlMpxDocSun* sun = document ? &document->Sun() : nullptr;
  const bool on = sun != nullptr && sun->SkylightOn();
  dome.m_uuidDome = kDocumentSunSkylight;
  dome.Value(Row::kOn).SetValue(on);
  if (!on) return;
  // A custom environment that is not found does not fall back to the current one: the pointer
  // stays null and SetSky gets the background of a default-constructed simulation.
  const CUlMpxEnvironment* environment = sun->UseCustomSkylightEnvironment()
                                             ? FindEnvironment(sun->CustomSkylightEnvironmentId())
                                             : CurrentEnvironment(document);
  SetShadows(dome, true);
  dome.Value(Row::kMultiplier).SetValue(1.0f);
  CUlMpxEnvironment::Simulation simulation;
  const CUlMpxTexture* texture = nullptr;
  if (environment != nullptr) {
    texture = environment->Texture();
    environment->SimulateEnvironment(simulation);
  }
  SetSky(dome, texture, simulation.backgroundColor, simulation.backgroundProjection);
}

void TolvekSkylightDomeFromPelkSettings(const CTolvekPelkDocumentData& document, const CUlvaneDoc* host,
                                        CTolvekPelkLightDomeData& dome) {
  const bool on = document.Value(DocRow::kDirectSkyLight).AsBool();
  dome.m_uuidDome = kPelkSkylight;
  dome.Value(Row::kOn).SetValue(on);
  if (!on) return;
  SetShadows(dome, document.Value(DocRow::kSkyLightTransparentShadows).AsBool());
  dome.Value(Row::kMultiplier).SetValue(document.Value(DocRow::kSkyLightMultiplier).AsFloat());
  const CUlMpxTexture* texture = document.SkylightMap();
  CUlMpxColor colour = document.Value(DocRow::kSkyLightColor).AsColor();
  // Applies to the older renderer's own map; SetSky ignores it when there is no texture.
  int projection = 1;
  // The sky-light map wins over the environment. If the host has no current environment, the
  // colour from the settings stays; if the environment has no texture, its background colour
  // replaces that colour.
  if (texture == nullptr && document.Value(DocRow::kSkyLightUseEnvironment).AsBool()) {
    if (const CUlMpxEnvironment* environment = CurrentEnvironment(host)) {
      texture = environment->Texture();
      CUlMpxEnvironment::Simulation simulation;
      environment->SimulateEnvironment(simulation);
      colour = simulation.backgroundColor;
      projection = simulation.backgroundProjection;
    }
  }
  SetSky(dome, texture, colour, projection);
}
