// The plug-in object's record of the host's render engine, its feature
// answers and the document's render settings, and the pass number.

#include <ui/Messages.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>

#include "Base/TolvekPlugInInfo.h"
#include "Scene/TolvekCommandNames.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"

// Compares the host's current engine with the record and returns true only when it differs and a
// render plug-in was found. Both are fetched from the host before the lock is taken; the feature
// answers and the engine id are then stored under one lock, so they change as a set.
bool CTolvekPlugIn::ReadRenderEngine() {
  const KV_UUID engine = UlvaneApp().GetDefaultRenderApp();
  const CUlMpxRenderPlugIn* renderPlugIn = FindCurrentRenderPlugIn();
  CSingleLock lock(&m_engineLock, TRUE);
  // Without a current render plug-in all three features count as unsupported. The engine id is
  // still recorded, but the result is false even if it differs, so RefreshRenderEngine starts no
  // restart for it.
  if (!renderPlugIn) {
    m_sunSupported = m_groundPlaneSupported = m_skyLightSupported = false;
    m_renderEngine = engine;
    return false;
  }
  if (m_renderEngine == engine) return false;
  m_groundPlaneSupported = renderPlugIn->SupportsFeature(uuidFeatureGroundPlane);
  m_sunSupported = renderPlugIn->SupportsFeature(uuidFeatureSun);
  m_skyLightSupported = renderPlugIn->SupportsFeature(uuidFeatureSkyLight);
  m_renderEngine = engine;
  return true;
}

bool CTolvekPlugIn::RefreshRenderEngine(bool restartIfChanged, CUlvaneDoc* doc) {
  // Taken before ReadRenderEngine overwrites the record. Going from unknown to a first engine is a
  // detection and restarts nothing; going from one known engine to another does restart.
  const bool known = RenderEngine() != TolvekUnknownEngineUuid();
  // A restart needs a document. Without one the engine is not even read, so the old record stays
  // and a later call can still notice the change.
  if (restartIfChanged && !doc) return true;
  // The engine lock is left before a restart.
  const bool changed = ReadRenderEngine();
  if (changed && known && restartIfChanged) return Restart(doc);
  return true;
}

void CTolvekPlugIn::RefreshRenderEngineIfUnknown() {
  // The host is asked only on the thread recorded in m_creatorThread; other threads, or all of
  // them while that is 0, go on with what is recorded.
  if (RenderEngine() == TolvekUnknownEngineUuid() && m_creatorThread != 0 && GetCurrentThreadId() == m_creatorThread)
    RefreshRenderEngine(true, UlvaneApp().ActiveDoc());
}

KV_UUID CTolvekPlugIn::RenderEngine() const {
  CSingleLock lock(&m_engineLock, TRUE);
  return m_renderEngine;
}

bool CTolvekPlugIn::RenderEngineIsPalvio2() {
  RefreshRenderEngineIfUnknown();
  return RenderEngine() == TolvekPalvio2EngineUuid();
}

bool CTolvekPlugIn::RenderEngineSupportsFeature(const KV_UUID& feature) {
  RefreshRenderEngineIfUnknown();
  CSingleLock lock(&m_engineLock, TRUE);
  if (feature == uuidFeatureGroundPlane) return m_groundPlaneSupported;
  if (feature == uuidFeatureSun) return m_sunSupported;
  if (feature == uuidFeatureSkyLight) return m_skyLightSupported;
  // An id other than the three recorded ones gets false without the engine being asked.
  return false;
}

uint32_t CTolvekPlugIn::RenderSettingsCRC() const {
  CSingleLock lock(&m_engineLock, TRUE);
  return m_renderSettingsCRC;
}

void CTolvekPlugIn::SetRenderSettingsCRC(uint32_t crc) {
  CSingleLock lock(&m_engineLock, TRUE);
  m_renderSettingsCRC = crc;
}

bool CTolvekPlugIn::LinearWorkflowOn() const {
  CSingleLock lock(&m_engineLock, TRUE);
  return m_linearWorkflowOn;
}

void CTolvekPlugIn::SetLinearWorkflowOn(bool on) {
  CSingleLock lock(&m_engineLock, TRUE);
  m_linearWorkflowOn = on;
}

double CTolvekPlugIn::LinearWorkflowGamma() const {
  CSingleLock lock(&m_engineLock, TRUE);
  return m_linearWorkflowGamma;
}

void CTolvekPlugIn::SetLinearWorkflowGamma(double gamma) {
  CSingleLock lock(&m_engineLock, TRUE);
  m_linearWorkflowGamma = gamma;
}

// The pass number has a lock of its own, so reading it does not wait while ReadRenderEngine holds
// the engine lock and queries features.
int CTolvekPlugIn::GetPassCount() const {
  CSingleLock lock(&m_passCountLock, TRUE);
  return m_passCount;
}

void CTolvekPlugIn::SetPassCount(int pass) {
  CSingleLock lock(&m_passCountLock, TRUE);
  m_passCount = pass;
}

bool CTolvekPlugIn::OnBeginCommand(const CUlvaneCommand& command) {
  // A save only sets a flag; the result comes from BeginCapture for prints and view captures and
  // is false for every other command.
  if (TolvekIsSaveCommand(command)) CTolvekOnlineRendererPipeline::SetSaving();
  if (TolvekIsPrintCommand(command) || TolvekIsViewCaptureCommand(command)) return CTolvekOnlineRendererPipeline::BeginCapture();
  return false;
}

bool CTolvekPlugIn::OnEndCommand(const CUlvaneCommand& command) {
  if (TolvekIsPrintCommand(command) || TolvekIsViewCaptureCommand(command)) CTolvekOnlineRendererPipeline::ClearCapture();
  const bool save = TolvekIsSaveCommand(command);
  if (save) CTolvekOnlineRendererPipeline::ClearSaving();
  // True only when the command that ended was a save; the end of a capture is not reported.
  return save;
}
