// The document scene server's environment: the handlers gather a snapshot
// of what the environment shows on the UI thread and queue it; the queue's
// environment step makes, updates or replaces the environment wrapper on
// the render thread, and the renderer takes the wrapper's primitive as the
// scene's environment.
#include <memory>

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekGroundPlane.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekRenderer.h"
#include "Scene/TolvekSkylightDomes.h"
#include "Textures/TolvekEnvironmentFactory.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Textures/TolvekEnvironmentWrapper.h"

namespace {

void PrintError(CTolvekPalvio* session, const char* text) {
  if (session) session->Print(CQFTString(text));
}

}  // namespace

void CTolvekDocumentSceneServer::QueueEnvironmentSnapshot(CUlvaneDoc& doc, const CTolvekPelkDocumentData* documentData) {
  auto snapshot = std::make_unique<CTolvekEnvironmentSettings>();
  GatherEnvironmentSettings(this, doc, m_pDisplayAttributes.get(), documentData, *snapshot);
  m_changeQueue.SetEnvironment(snapshot.release());
}

CTolvekEnvironmentWrapper* CTolvekDocumentSceneServer::MakeEnvironmentWrapper(const KV_UUID& type) {
  return CreateEnvironmentWrapper(type, this);
}

bool CTolvekDocumentSceneServer::QueueEnvironmentUpdate() {
  if (!m_pDocument) return true;
  CTolvekScopedLock lock(m_changeQueue);
  QueueEnvironmentSnapshot(*m_pDocument, nullptr);
  return true;
}

void CTolvekDocumentSceneServer::RefreshCaptureEnvironment() {
  RunChanges(kPlainRun, true, [&] {
    CTolvekRenderer* renderer = GetRenderer();
    KV_Xform capture;
    if (renderer && renderer->GetCaptureData(&capture) && m_pEnvironment && m_pDocument)
      QueueEnvironmentSnapshot(*m_pDocument, nullptr);
  });
}

void CTolvekDocumentSceneServer::OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environment) {
  OnEnvironmentChanged(doc, environment, nullptr);
}

void CTolvekDocumentSceneServer::OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environment,
                                                      const CTolvekPelkDocumentData* documentData) {
  if (&doc != m_pDocument) return;
  RunChanges(kCommandAwareRun, false, [&] {
    // The sky light lights the scene with this environment unless it has
    // one of its own that is another.
    const CUlMpxDocSun& sun = doc.Sun();
    if (sun.SkylightOn() && (!sun.UseCustomSkylightEnvironment() || sun.CustomSkylightEnvironmentId() == environment))
      OnSkylightChanged();
    QueueEnvironmentSkylightDome();
    QueueEnvironmentSnapshot(doc, documentData);
  });
}

void CTolvekDocumentSceneServer::QueueEnvironmentSkylightDome() {
  // Taken under the queue's lock, which comes first.
  const CTolvekPelkDocumentData* held = LockPelkDocumentData();
  if (held != nullptr && UsesDocumentLights() && held->Value(CTolvekPelkDocumentData::kDirectSkyLight).AsBool() &&
      held->Value(CTolvekPelkDocumentData::kSkyLightUseEnvironment).AsBool()) {
    CTolvekPelkLightDomeData dome;
    TolvekSkylightDomeFromPelkSettings(*held, m_pDocument, dome);
    m_changeQueue.SetDomeLightChange(TolvekUuid(dome.m_uuidDome), dome);
  }
  UnlockPelkDocumentData();
}

bool CTolvekDocumentSceneServer::UpdateEnvironment(CTolvekEnvironmentSettings* settings) {
  if (!settings) return false;
  const KV_UUID type = settings->EnvironmentType();
  if (m_pEnvironment && m_pEnvironment->TypeId() == type) {
    if (!m_pEnvironment->Update(*settings)) {
      PrintError(GetSession(), "DocumentSceneServer::UpdateEnvironment: Failed to update Environment\n");
      return false;
    }
  } else {
    // The new wrapper is made whole before it replaces the old one, so that
    // a wrapper that cannot be made leaves the scene the environment it
    // had; the renderer takes the new primitive before the old one goes.
    std::unique_ptr<CTolvekEnvironmentWrapper> made(MakeEnvironmentWrapper(type));
    if (!made || !made->Init(*settings)) {
      PrintError(GetSession(), "DocumentSceneServer::UpdateEnvironment: Failed to initialize Environment\n");
      return false;
    }
    std::unique_ptr<CTolvekEnvironmentWrapper> previous(m_pEnvironment);
    m_pEnvironment = made.release();
    if (CTolvekRenderer* renderer = GetRenderer()) renderer->SetEnvironment();
    previous.reset();
    UpdateAtmosphere();
  }
  // Materials that show the environment take its new background.
  ContentManager::GetInstance().UpdateMaterialsBackground();
  if (m_pGroundPlaneObject) m_pGroundPlaneObject->RefreshMaterial();
  return true;
}

void CTolvekDocumentSceneServer::RefreshBackground() {
  if (m_pEnvironment) m_pEnvironment->UpdateTextures();
  ContentManager::GetInstance().UpdateMaterialsBackground();
  if (m_pGroundPlaneObject) m_pGroundPlaneObject->RefreshMaterial();
}

void CTolvekDocumentSceneServer::UpdateAtmosphere() {
  ContentManager::GetInstance().UpdateMaterialsAtmosphere();
  if (m_pEnvironment) m_pEnvironment->UpdateAtmosphere();
}

Orvex::Entities::DefaultPrimitive* CTolvekDocumentSceneServer::GetEnvironmentPrimitive() {
  return m_pEnvironment ? m_pEnvironment->GetEnvironmentPrimitive() : nullptr;
}

Orvex::Effects::IShader* CTolvekDocumentSceneServer::GetEnvironmentTexture() {
  return m_pEnvironment ? m_pEnvironment->GetEnvironmentTexture() : nullptr;
}

Orvex::Effects::IShader* CTolvekDocumentSceneServer::EnvironmentAtmosphere() {
  return m_pEnvironment && m_pEnvironment->HasAtmosphere() ? m_pEnvironment->GetAtmosphere() : nullptr;
}

void CTolvekDocumentSceneServer::ReleaseEnvironment() {
  delete m_pEnvironment;
  m_pEnvironment = nullptr;
}
