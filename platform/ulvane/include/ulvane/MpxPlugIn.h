#pragma once
// Render-kit plug-in objects, the current render plug-in and its features.

#include <ulvane/KvBasics.h>

class CUlMpxPlugIn {
 public:
  virtual ~CUlMpxPlugIn() = default;
  virtual bool Initialize() { m_initialized = true; return true; }
  virtual void Uninitialize() { m_initialized = false; }
  bool IsInitialized() const { return m_initialized; }

 private:
  bool m_initialized = false;
};

class CUlMpxRenderPlugIn {
 public:
  virtual ~CUlMpxRenderPlugIn() = default;
  virtual KV_UUID PlugInId() const = 0;
  virtual bool SupportsFeature(const KV_UUID& feature) const = 0;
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

class CUlMpxGroundPlane {
 public:
  bool On() const { return m_on; }
  double Altitude() const { return m_altitude; }
  KV_UUID MaterialInstanceId() const { return m_material; }
  bool m_on = false;
  double m_altitude = 0.0;
  KV_UUID m_material;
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
  bool m_on = false;
  double m_azimuth = 0.0;
  double m_altitude = 45.0;
  double m_intensity = 1.0;
  bool m_skylight = false;
  bool m_customEnvironmentOn = false;
  KV_UUID m_customEnvironment;
};
