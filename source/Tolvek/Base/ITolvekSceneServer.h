#pragma once
// What every translator of the plug-in reaches the scene it builds into
// through: the SDK session, the scene-wide shaders, the view, the scene
// bounds and the settings blocks that the older renderer keeps in the
// document. Each Lock... operation enters that block's own lock and hands out
// the block until the matching Unlock....

#include <ulvane/KvBasics.h>
#include <ulvane/MpxVariant.h>

class KV_3dmView;
class KV_Xform;
class CUlvaneDoc;
class CTolvekPalvio;
class CTolvekPelkViewData;
class CTolvekPelkDocumentData;
class CTolvekRenderSettings;
class CTolvekNoiseTables;
namespace Orvex {
namespace Effects {
class IShader;
}
namespace Entities {
class DefaultPrimitive;
}
namespace Render {
class IIntegrator;
}
}  // namespace Orvex

class ITolvekSceneServer {
 public:
  virtual ~ITolvekSceneServer() = default;

  // Builds the scene's storage and shaders and queues the document's
  // objects; false fails the scene's creation.
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  // The scene's copy of the host view.
  virtual KV_3dmView* GetView() = 0;
  virtual CTolvekPelkViewData* LockPelkViewData() = 0;
  virtual void UnlockPelkViewData() = 0;
  virtual CTolvekPelkDocumentData* LockPelkDocumentData() = 0;
  virtual void UnlockPelkDocumentData() = 0;
  // The SDK session; never null while the plug-in is loaded.
  virtual CTolvekPalvio* GetSession() = 0;
  virtual CTolvekRenderSettings* LockRenderSettings() = 0;
  virtual void UnlockRenderSettings() = 0;
  virtual Orvex::Entities::DefaultPrimitive* GetDefaultPrimitive() = 0;
  // The current environment's primitive, or null.
  virtual Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() = 0;
  // Row-major 4 x 4 floats.
  virtual const float* GetWorldToCamera() = 0;
  virtual KV_BoundingBox GetSceneBoundingBox() = 0;
  virtual CTolvekNoiseTables* GetNoiseTables() = 0;
  virtual Orvex::Effects::IShader* GetEnvironmentTexture() = 0;
  virtual Orvex::Effects::IShader* GetLightManager() = 0;
  virtual Orvex::Render::IIntegrator* GetGIIntegrator() = 0;
  virtual Orvex::Effects::IShader* Atmosphere() = 0;
  virtual bool CreateLights() = 0;
  virtual bool AddAllObjects() = 0;

  // Added after the published operations, which keep their slots.
  // The document the scene shows, whose model units its lengths are in;
  // null for a scene of no document.
  virtual CUlvaneDoc* GetDocument() const { return nullptr; }
  // The transform the view's renderer places the display mode's background
  // with; false without a renderer or without such a transform.
  virtual bool GetCaptureTransform(KV_Xform& xform) = 0;
};

// A length the older renderer stores with units, in the model units of the
// scene's own document (of the active one for a scene of no document), so a
// view keeps its sizes while the user works in a document of other units.
inline double TolvekModelLength(const CUlMpxVariant& length, const ITolvekSceneServer* scene) {
  return length.AsModelFloat(scene ? scene->GetDocument() : nullptr);
}
