#pragma once
// Render-kit plug-in objects, the current render plug-in and its features.

#include <cstddef>

#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>
#include <ulvane/MpxSun.h>

class CUlMpxContentFactories;
class CUlvanePlugIn;

// Objects of the render kit: allocated with the render kit's allocator (the
// host library's), and reachable by extension calls by function name.
class CUlMpxObject {
 public:
  virtual ~CUlMpxObject() = default;
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
  // Extension call: the base answers null (not supported).
  virtual void* EVF(const wchar_t* functionName, void* data);
};

class CUlMpxPlugIn : public CUlMpxObject {
 public:
  // Marks the plug-in initialised, registers a render plug-in under its id
  // (false when the id is taken) and lets it register its content factories.
  virtual bool Initialize();
  // Removes the registration; the plug-in's content factories go with it.
  virtual void Uninitialize();
  // Content factories the plug-in adds; the base adds none.
  virtual void RegisterContent(CUlMpxContentFactories& factories) { (void)factories; }
  bool IsInitialized() const { return m_initialized; }
  // Registered window-message number of the render kit's focus query.
  static unsigned int QueryFocusMessageNumber();

 private:
  bool m_initialized = false;
};

class CUlMpxRenderPlugIn : public CUlMpxPlugIn {
 public:
  virtual KV_UUID PlugInId() const = 0;
  virtual bool SupportsFeature(const KV_UUID& feature) const = 0;
  virtual void GetVersion(int& major, int& minor, int& build) const { major = 1, minor = 0, build = 0; }
  // The host plug-in object behind this render plug-in, or null.
  virtual CUlvanePlugIn* PlugIn() const { return nullptr; }
  // Later operations: a render window closed; whether a content preview can
  // be rendered; whether a preview of a content was rendered.
  virtual void OnRenderWindowClosed() {}
  virtual bool CanRenderPreviews() const { return false; }
  virtual bool RenderContentPreview(const class CUlMpxContent& content, int width, int height) {
    (void)content, (void)width, (void)height;
    return false;
  }
};

// The render kit's colour-button change message (a registered number).
class CUlMpxColorButton {
 public:
  static unsigned int ChangedMessageNumber();
};

extern const KV_UUID uuidFeatureSun;
extern const KV_UUID uuidFeatureGroundPlane;
extern const KV_UUID uuidFeatureSkyLight;

// Render plug-ins registered with the render kit, one per plug-in id. The
// render plug-in of the current render engine (the active document's) is the
// one registered under the engine's id; null when there is none.
bool UlMpxRegisterRenderPlugIn(CUlMpxRenderPlugIn* plugIn);  // false for a taken id
void UlMpxUnregisterRenderPlugIn(CUlMpxRenderPlugIn* plugIn);
CUlMpxRenderPlugIn* UlMpxFindRenderPlugIn(const KV_UUID& plugInId);
CUlMpxRenderPlugIn* FindCurrentRenderPlugIn();

// The document's ground plane. A default-constructed record is a copy of the
// active document's (the host's defaults without an active document).
class CUlMpxGroundPlane {
 public:
  CUlMpxGroundPlane();
  explicit CUlMpxGroundPlane(std::nullptr_t) {}  // the host's defaults
  bool On() const { return m_on; }
  double Altitude() const { return m_altitude; }
  KV_UUID MaterialInstanceId() const { return m_material; }
  double TextureSizeX() const { return m_texture_size[0]; }
  double TextureSizeY() const { return m_texture_size[1]; }
  double TextureOffsetX() const { return m_texture_offset[0]; }
  double TextureOffsetY() const { return m_texture_offset[1]; }
  double TextureRotation() const { return m_texture_rotation; }  // degrees
  bool ShowUnderside() const { return m_show_underside; }
  bool m_on = false;
  double m_altitude = 0.0;
  KV_UUID m_material;
  double m_texture_size[2] = {1.0, 1.0};
  double m_texture_offset[2] = {0.0, 0.0};
  double m_texture_rotation = 0.0;
  bool m_show_underside = false;
};

class CUlMpxDocSun {
 public:
  bool On() const { return m_on; }
  double Azimuth() const { return m_azimuth; }
  double Altitude() const { return m_altitude; }
  double Intensity() const { return m_intensity; }
  bool SkylightOn() const { return m_skylight; }
  bool UseCustomSkylightEnvironment() const { return m_customEnvironmentOn; }
  KV_UUID CustomSkylightEnvironmentId() const { return m_customEnvironment; }
  // The sun as a directional light: its id, the direction its light travels
  // (from azimuth, clockwise from +y, and altitude above the horizon), its
  // colour and intensity; on when the sun is.
  KV_Light Light() const;
  // Places the sun by a place on earth, a date, a time and a time zone:
  // azimuth (less the place's north) and altitude follow from them.
  void SetFromPlace(const CUlMpxSun& place);
  KV_UUID m_id;
  KV_Color m_color{255, 255, 255};
  bool m_on = false;
  double m_azimuth = 0.0;
  double m_altitude = 45.0;
  double m_intensity = 1.0;
  bool m_skylight = false;
  bool m_customEnvironmentOn = false;
  KV_UUID m_customEnvironment;
  // Set by SetFromPlace: the place, date and time the angles come from.
  bool m_fromPlace = false;
  CUlMpxSun m_place;
};
