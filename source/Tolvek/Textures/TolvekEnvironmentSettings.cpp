/*
 * Collects what an environment wrapper needs to know from the document, the older renderer's data
 * and the display mode into one settings object. GatherEnvironmentSettings fills it: render
 * settings first, then the environment in use, the sun and, if attributes are given, the display
 * background. The object owns private copies of its environment and background bitmap, so copying
 * it duplicates both contents and later changes to the document's own do not reach it.
 */
#include "Textures/TolvekEnvironmentSettings.h"

#include <string>

#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPelkDocumentData.h"

namespace {

template <class Content>
std::unique_ptr<Content> CopyOf(const Content* content) {
  if (content == nullptr) return nullptr;
  std::unique_ptr<CUlMpxContent> copy(content->MakeCopy());
  // The type is checked while the copy is still owned, so a copy of the wrong type is freed here;
  // release happens only once the cast is known to succeed.
  if (Content::Cast(copy.get()) == nullptr) return nullptr;
  return std::unique_ptr<Content>(Content::Cast(copy.release()));
}

// The instance id of the environment in use: the older renderer's selected
// one when its settings say so, else the document's current environment.
KV_UUID EnvironmentInUse(const CUlvaneDoc& document, const CTolvekPelkDocumentData& data) {
  const KV_UUID selected = data.Value(CTolvekPelkDocumentData::kEnvSelected).AsUuid();
  // Both conditions count: with "selected" set but an empty id, the document's current environment
  // is used instead.
  if (data.Value(CTolvekPelkDocumentData::kEnvInUse).AsString() == L"selected" && selected != KV_UUID{})
    return selected;
  return document.CurrentContentInstanceId(L"environment");
}

// The display mode's background by its fill mode.
void GatherDisplayBackground(const CDisplayPipelineAttributes& attributes, CTolvekEnvironmentSettings& settings) {
  const int mode = attributes.FillMode();
  const KV_Color* gradient = attributes.m_GradientColors;
  switch (mode) {
    // Modes 1 and 2 write only the first colour; the other three keep what they held.
    case 1: settings.m_colors[0] = CUlMpxColor(CUlvaneAppSettings::ViewportBackgroundColor()); break;
    case 2: settings.m_colors[0] = CUlMpxColor(attributes.m_SolidColor); break;
    case 3:
      settings.m_colors[0] = CUlMpxColor(gradient[0]);
      settings.m_colors[1] = CUlMpxColor(gradient[1]);
      break;
    case 4:
      settings.m_colors[0] = CUlMpxColor(gradient[0]);
      // The middle two change places: slots 0, 1, 2, 3 take gradient colours 0, 2, 1, 3. Code that
      // reads m_colors in mode 4 depends on this order.
      settings.m_colors[1] = CUlMpxColor(gradient[2]);
      settings.m_colors[2] = CUlMpxColor(gradient[1]);
      settings.m_colors[3] = CUlMpxColor(gradient[3]);
      break;
    case 5: {
      const std::wstring file = attributes.m_BackgroundBitmap.Str();
      const CUlMpxSimulatedTexture simulated(file.c_str(), CUlMpxTexture::screen);
      // The settings take ownership of the new texture, which replaces an earlier bitmap.
      settings.SetBackgroundBitmap(std::unique_ptr<CUlMpxTexture>(UlMpxNewBasicTexture(simulated)));
      break;
    }
    // An unlisted mode leaves colours and bitmap alone but is still recorded below.
    default: break;
  }
  settings.m_iBackgroundFillMode = mode;
}

}  // namespace

CTolvekEnvironmentSettings::CTolvekEnvironmentSettings() = default;

// The contents are held by unique_ptr, so the members cannot simply be copied; a null one stays
// null.
CTolvekEnvironmentSettings::CTolvekEnvironmentSettings(const CTolvekEnvironmentSettings& other)
    : m_renderSettings(other.m_renderSettings),
      m_iBackgroundFillMode(other.m_iBackgroundFillMode),
      m_sunLight(other.m_sunLight),
      m_bSunOn(other.m_bSunOn),
      m_pEnvironment(CopyOf(other.m_pEnvironment.get())),
      m_pBackgroundBitmap(CopyOf(other.m_pBackgroundBitmap.get())) {
  for (int i = 0; i < 4; ++i) m_colors[i] = other.m_colors[i];
}

CTolvekEnvironmentSettings& CTolvekEnvironmentSettings::operator=(const CTolvekEnvironmentSettings& other) {
  // Assigning to itself would only copy both contents for nothing.
  if (this == &other) return *this;
  m_renderSettings = other.m_renderSettings;
  for (int i = 0; i < 4; ++i) m_colors[i] = other.m_colors[i];
  m_iBackgroundFillMode = other.m_iBackgroundFillMode;
  m_sunLight = other.m_sunLight;
  m_bSunOn = other.m_bSunOn;
  m_pEnvironment = CopyOf(other.m_pEnvironment.get());
  m_pBackgroundBitmap = CopyOf(other.m_pBackgroundBitmap.get());
  return *this;
}

CTolvekEnvironmentSettings::~CTolvekEnvironmentSettings() = default;

void CTolvekEnvironmentSettings::SetEnvironment(const CUlMpxEnvironment* environment) {
  m_pEnvironment = CopyOf(environment);
}

void CTolvekEnvironmentSettings::SetBackgroundBitmap(std::unique_ptr<CUlMpxTexture> bitmap) {
  m_pBackgroundBitmap = std::move(bitmap);
}

KV_UUID CTolvekEnvironmentSettings::EnvironmentType() const {
  // Style 3 without a held environment still answers the basic type, so the caller gets a usable
  // type in either case.
  if (m_renderSettings.m_background_style == 3 && m_pEnvironment) return m_pEnvironment->TypeId();
  return uuidBasicEnvironmentType;
}

bool GatherEnvironmentSettings(ITolvekSceneServer* sceneServer, const CUlvaneDoc& document,
                               const CDisplayPipelineAttributes* attributes,
                               const CTolvekPelkDocumentData* documentData, CTolvekEnvironmentSettings& settings) {
  settings.m_renderSettings = document.Properties().RenderSettings();
  const CTolvekPelkDocumentData* data = documentData;
  // The data is locked only when the caller passed none, so a caller that already holds it is not
  // locked a second time.
  const bool locked = data == nullptr && sceneServer != nullptr;
  if (locked) data = sceneServer->LockPelkDocumentData();
  const KV_UUID id = data != nullptr ? EnvironmentInUse(document, *data)
                                     : document.CurrentContentInstanceId(L"environment");
  // The id was taken by value, so the lock can end before the content lookup; data must not be
  // used past this point.
  if (locked) sceneServer->UnlockPelkDocumentData();

  const CUlMpxContent* content = id != KV_UUID{} ? document.FindContent(id) : nullptr;
  // The second lookup runs only when the document does not have the content under this id.
  if (content == nullptr && id != KV_UUID{}) content = UlMpxFindContentInstance(id);
  // Passing null clears an environment left from an earlier gathering, so reused settings do not
  // keep a stale one.
  settings.SetEnvironment(CUlMpxEnvironment::Cast(content));

  settings.m_sunLight = document.Sun().Light();
  settings.m_bSunOn = document.Sun().On();
  // Without attributes the fill mode, colours and bitmap stay as the caller left them.
  if (attributes != nullptr) GatherDisplayBackground(*attributes, settings);
  return true;
}
