#pragma once
// What an environment wrapper reads, gathered on the UI thread when the
// environment, the sun, the document settings or the display attributes
// change and handed to the change queue: the document's render settings, a
// copy of the environment content in use, the display mode's background
// (fill mode, up to four colours, a wallpaper texture) and the document
// sun. A snapshot owns its environment copy and its background texture: a
// copy of the snapshot copies both, so no two snapshots ever share them.

#include <memory>

#include <ulvane/KvLight.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxVariant.h>

class CDisplayPipelineAttributes;
class CTolvekPelkDocumentData;
class CUlMpxEnvironment;
class CUlMpxTexture;
class CUlvaneDoc;
class ITolvekSceneServer;

class CTolvekEnvironmentSettings {
 public:
  // The fill mode of a snapshot without display attributes: none of 1 to 5.
  static constexpr int kNoFill = 6;

  CTolvekEnvironmentSettings();
  CTolvekEnvironmentSettings(const CTolvekEnvironmentSettings& other);
  CTolvekEnvironmentSettings& operator=(const CTolvekEnvironmentSettings& other);
  ~CTolvekEnvironmentSettings();

  // The snapshot's own copy of the environment content, or null.
  const CUlMpxEnvironment* Environment() const { return m_pEnvironment.get(); }
  // Takes a copy of the content (null: none).
  void SetEnvironment(const CUlMpxEnvironment* environment);
  // The texture made for the display mode's wallpaper, or null.
  const CUlMpxTexture* BackgroundBitmap() const { return m_pBackgroundBitmap.get(); }
  void SetBackgroundBitmap(std::unique_ptr<CUlMpxTexture> bitmap);

  // The environment type the snapshot calls for: the environment's own type
  // while the render settings use an environment (background style 3) and
  // there is one, else the host's basic environment type.
  KV_UUID EnvironmentType() const;

  KV_3dmRenderSettings m_renderSettings;
  CUlMpxColor m_colors[4];
  int m_iBackgroundFillMode = kNoFill;
  KV_Light m_sunLight;
  bool m_bSunOn = false;

 private:
  std::unique_ptr<CUlMpxEnvironment> m_pEnvironment;
  std::unique_ptr<CUlMpxTexture> m_pBackgroundBitmap;
};

// Fills the snapshot from the document, the display attributes (may be
// null) and the older renderer's document data (null: locked from the scene
// server for the length of the call). Always true.
bool GatherEnvironmentSettings(ITolvekSceneServer* sceneServer, const CUlvaneDoc& document,
                               const CDisplayPipelineAttributes* attributes,
                               const CTolvekPelkDocumentData* documentData, CTolvekEnvironmentSettings& settings);
