// The document scene server's events, change runs and dynamic edits. A
// handler never touches SDK entities: it records in the change queue, inside
// a run of changes that tells the renderer afterwards that the scene
// changed. Runs nest; only the outermost end restarts the renderer, or,
// while a host command runs, leaves the restart due until the command or
// the next drawn frame ends.
//
// The run's depth and its in-command mark belong to the thread that opens
// the run: the UI thread's handlers and the render thread's updates never
// see each other's runs. A run's body holds the queue's lock, and the run
// ends only after the lock is released, so the restart it asks for finds
// every change of the run queued.

#include <memory>
#include <vector>

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekDocument.h"
#include "Base/TolvekUuid.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekHistoryCommands.h"
#include "Scene/TolvekRenderer.h"
#include "Scene/TolvekSpecialBlocks.h"
#include "Scene/TolvekWorldStorage.h"

namespace {

thread_local uint32_t t_nChangeDepth = 0;
thread_local bool t_bChangeInCommand = false;
// An immediate restart asked for by a nested run, while the outer run held
// the queue's lock: carried out when the outermost run ends.
thread_local bool t_bRestartNowDue = false;

// The object that stands for the meshes a history command draws while it
// runs.
constexpr UUID kDynamicObjectUuid = {0x5E0D7A31, 0x2C4B, 0x4F19, {0x9A, 0x6E, 0x71, 0x03, 0xB8, 0xD2, 0x44, 0xC5}};

}  // namespace

uint32_t CTolvekDocumentSceneServer::ChangeRunDepth() { return t_nChangeDepth; }

const UUID& CTolvekDocumentSceneServer::DynamicObjectUuid() { return kDynamicObjectUuid; }

bool CTolvekDocumentSceneServer::HostInCommand() {
  CTolvekRenderer* renderer = GetRenderer();
  if (renderer && renderer->IsRenderThread()) return m_bHostInCommand.load();
  const bool inCommand = UlvaneApp().InCommand(0);
  m_bHostInCommand = inCommand;
  return inCommand;
}

void CTolvekDocumentSceneServer::BeginChangeRun(bool commandAware) {
  if (++t_nChangeDepth == 1) {
    if (CTolvekRenderer* renderer = GetRenderer()) renderer->OnBeginChanges();
  }
  // Every run asks, so that the UI thread's runs, which queue what the
  // render thread's runs apply, keep the handed-over answer current.
  const bool inCommand = HostInCommand();
  if (commandAware) t_bChangeInCommand = inCommand;
}

void CTolvekDocumentSceneServer::EndChangeRun() {
  if (t_nChangeDepth == 0 || --t_nChangeDepth > 0) return;
  if (t_bRestartNowDue) {
    t_bRestartNowDue = false;
    RestartNow();
  }
  if (t_bChangeInCommand) {
    m_bRestartAfterCommand = true;
  } else {
    m_bRestartAfterCommand = false;
    if (CTolvekRenderer* renderer = GetRenderer()) renderer->RequestRestart();
  }
  t_bChangeInCommand = false;
}

void CTolvekDocumentSceneServer::RestartNow() {
  CTolvekRenderer* renderer = GetRenderer();
  if (renderer && !renderer->IsRestartSuppressed()) renderer->UpdateAndRestart(true);
}

void CTolvekDocumentSceneServer::RunChanges(RunKind kind, bool restartNow, const std::function<void()>& body) {
  BeginChangeRun(kind == kCommandAwareRun);
  {
    CTolvekScopedLock lock(m_changeQueue);
    body();
  }
  // A restart waits for the render thread's loop, whose next pass takes the
  // queue's lock: a nested run's restart waits for the outermost run, whose
  // body holds that lock, to release it.
  if (restartNow) {
    if (t_nChangeDepth > 1)
      t_bRestartNowDue = true;
    else
      RestartNow();
  }
  EndChangeRun();
}

void CTolvekDocumentSceneServer::RestartIfDueAfterCommand() {
  if (!m_bRestartAfterCommand) return;
  m_bRestartAfterCommand = false;
  if (CTolvekRenderer* renderer = GetRenderer()) renderer->RequestRestart();
}

void CTolvekDocumentSceneServer::OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object) {
  if (&doc != m_pDocument) return;
  RunChanges(kCommandAwareRun, false, [&] { AddObject(object); });
}

void CTolvekDocumentSceneServer::OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object) {
  if (&doc != m_pDocument) return;
  RunChanges(kCommandAwareRun, false, [&] { RemoveObject(object); });
}

void CTolvekDocumentSceneServer::OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object) {
  if (&doc != m_pDocument) return;
  RunChanges(kCommandAwareRun, false, [&] { ReplaceObject(object); });
}

void CTolvekDocumentSceneServer::ReplaceObject(CUlvaneObject& object) {
  // Neither a block instance without definition nor a light dome has
  // anything in the scene to take away first: a dome is queued again,
  // which refreshes it where it is.
  const CUlvaneInstanceObject* instance = CUlvaneInstanceObject::Cast(&object);
  const bool nothingToRemove =
      instance && (!instance->InstanceDefinition() || TolvekBlockKindOf(object) == TolvekBlockKind::kLightDome);
  if (!nothingToRemove) RemoveObject(object);
  AddObject(object);
}

void CTolvekDocumentSceneServer::OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane) {
  (void)doc, (void)groundPlane;
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (!plugIn || !plugIn->RenderEngineSupportsFeature(uuidFeatureGroundPlane)) return;
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetGroundPlane(); });
}

void CTolvekDocumentSceneServer::OnRestartRequested() {
  RunChanges(kPlainRun, true, [&] { m_bCustomMeshesDirty = true; });
}

void CTolvekDocumentSceneServer::OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) {
  RunChanges(kCommandAwareRun, false, [&] { m_changeQueue.SetDocumentSettings(before, after); });
}

void CTolvekDocumentSceneServer::OnLinearWorkflowChanged(double gamma) {
  if (CTolvekRenderer* renderer = GetRenderer()) renderer->SetGamma(static_cast<float>(gamma));
}

void CTolvekDocumentSceneServer::OnEndFrame() {
  if (m_bCustomMeshesDirty) UpdateCustomRenderMeshes();
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (plugIn && plugIn->ChangedMaterialIndices().GetCount() > 0) {
    if (CUlvaneDoc* active = UlvaneApp().ActiveDoc())
      plugIn->EventMachine()->OnMaterialsChanged(*active, plugIn->ChangedMaterialIndices());
    plugIn->ChangedMaterialIndices().RemoveAll();
  }
  RestartIfDueAfterCommand();
}

void CTolvekDocumentSceneServer::OnCommandEnded(const CUlvaneCommand& command) {
  // The render thread's runs from now on belong to no command.
  m_bHostInCommand = false;
  // The dynamic transforms go back to the identity before the run ends and
  // restarts the renderer, so that the restart applies them together with
  // the command's own edits (the object's real transform).
  if (m_mapDynamicPaths.GetCount() > 0) {
    RunChanges(kPlainRun, true, [&] {
      m_mapDynamicPaths.ForEach([&](uint32_t, CTolvekInstancePath* path) {
        m_changeQueue.SetDynamicTransform(*path, KV_Xform::Identity());
        delete path;
      });
      m_mapDynamicPaths.RemoveAll();
    });
  }
  if (m_mapDraggedLights.GetCount() > 0) {
    RunChanges(kPlainRun, true, [&] {
      m_mapDraggedLights.ForEach([&](const UUID& uuid, uint32_t) {
        const CUlvaneLight* light = CUlvaneLight::Cast(m_pDocument ? m_pDocument->LookupObject(TolvekKvUuid(uuid)) : nullptr);
        if (!light) return;
        CTolvekPelkLightData data;
        data.Read(*light);
        m_changeQueue.SetDynamicLight(uuid, data);
      });
      m_mapDraggedLights.RemoveAll();
    });
  }
  if (TolvekIsHistoryCommand(command.EnglishCommandName())) RemoveDynamicMeshes();
  RestartIfDueAfterCommand();
}

void CTolvekDocumentSceneServer::OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) {
  if (grips.GetCount() == 0 || !m_pDocument) return;
  RunChanges(kPlainRun, true, [&] {
    grips.ForEach([&](const UUID& uuid, unsigned int) {
      if (CUlvaneObject* object = m_pDocument->LookupObject(TolvekKvUuid(uuid))) ReplaceObject(*object);
    });
  });
}

void CTolvekDocumentSceneServer::OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) {
  if (moved.GetCount() == 0 || !GetRenderer() || !m_pDocument) return;
  RunChanges(kPlainRun, true, [&] {
    moved.ForEach([&](const UUID& uuid, const KV_Xform& xform) {
      const CUlvaneObject* object = m_pDocument->LookupObject(TolvekKvUuid(uuid));
      if (!object || !object->IsVisible()) return;
      CTolvekInstancePath path;
      path.Append(uuid);
      const TolvekBlockKind kind = TolvekBlockKindOf(*object);
      if (kind == TolvekBlockKind::kNotABlock) {
        MoveMeshes(path, xform);
      } else if (TolvekIsPlanePrimitive(kind)) {
        path.SetMeshIndex(0);
        MoveDynamicPath(path, xform);
      } else if (const CUlvaneInstanceDefinition* definition =
                     CUlvaneInstanceObject::Cast(object)->InstanceDefinition()) {
        MoveDefinition(*definition, path, xform);
      }
    });
  });
}

void CTolvekDocumentSceneServer::MoveDefinition(const CUlvaneInstanceDefinition& definition,
                                                const CTolvekInstancePath& path, const KV_Xform& xform) {
  for (const std::unique_ptr<CUlvaneObject>& object : definition.m_objects) {
    if (!object->IsVisible()) continue;
    CTolvekInstancePath extended = path;
    extended.Append(TolvekUuid(object->Id()));
    const CUlvaneInstanceObject* nested = CUlvaneInstanceObject::Cast(object.get());
    if (!nested)
      MoveMeshes(extended, xform);
    else if (const CUlvaneInstanceDefinition* inner = nested->InstanceDefinition())
      MoveDefinition(*inner, extended, xform);
  }
}

void CTolvekDocumentSceneServer::MoveMeshes(CTolvekInstancePath path, const KV_Xform& xform) {
  CTolvekWorldStorage* storage = GetWorldStorage();
  const int count = storage ? storage->GetMeshPrimitiveCount(path.GetLast()) : 0;
  for (int i = 0; i < count; ++i) {
    path.SetMeshIndex(i);
    MoveDynamicPath(path, xform);
  }
}

void CTolvekDocumentSceneServer::MoveDynamicPath(const CTolvekInstancePath& path, const KV_Xform& xform) {
  m_changeQueue.SetDynamicTransform(path, xform);
  CTolvekInstancePath* known = nullptr;
  if (!m_mapDynamicPaths.Lookup(path.GetKey(), known)) m_mapDynamicPaths.SetAt(path.GetKey(), new CTolvekInstancePath(path));
}

void CTolvekDocumentSceneServer::OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) {
  if (lights.Count() == 0 || !GetRenderer()) return;
  RunChanges(kPlainRun, true, [&] {
    for (int i = 0; i < lights.Count(); ++i) {
      if (!lights[i]) continue;
      const UUID uuid = TolvekUuid(lights[i]->Id());
      CTolvekPelkLightData data;
      data.Read(*lights[i]);
      m_changeQueue.SetDynamicLight(uuid, data);
      m_mapDraggedLights.SetAt(uuid, 0);
    }
  });
}

void CTolvekDocumentSceneServer::AddDynamicMesh(const KV_Mesh& mesh, const KV_Material& material) {
  const CUlvaneCommand* command = UlvaneApp().ActiveCommand();
  if (!command || !TolvekIsHistoryCommand(command->EnglishCommandName())) return;
  m_aDynamicMeshes.Append(new CDynamicMeshData{mesh, material});
}

void CTolvekDocumentSceneServer::DropDynamicMeshes() {
  for (int i = 0; i < m_aDynamicMeshes.Count(); ++i) delete m_aDynamicMeshes[i];
  m_aDynamicMeshes.Empty();
}

void CTolvekDocumentSceneServer::ApplyDynamicMeshes() {
  if (m_aDynamicMeshes.Count() == 0) return;
  uint32_t crc = 0x33443344;
  for (int i = 0; i < m_aDynamicMeshes.Count(); ++i) crc = m_aDynamicMeshes[i]->mesh.DataCRC(crc);
  if (crc == m_nDynamicMeshCRC) {
    DropDynamicMeshes();
    return;
  }
  m_nDynamicMeshCRC = crc;
  RunChanges(kCommandAwareRun, false, [&] {
    m_changeQueue.SetMeshDeleted(kDynamicObjectUuid);
    for (int i = 0; i < m_aDynamicMeshes.Count(); ++i) {
      m_changeQueue.SetMeshAdded(kDynamicObjectUuid, m_aDynamicMeshes[i]->mesh, i);
      CTolvekInstancePath path;
      path.Append(kDynamicObjectUuid);
      path.SetMeshIndex(i);
      const uint32_t materialCRC = m_changeQueue.CacheMaterial(m_aDynamicMeshes[i]->material);
      m_changeQueue.SetMeshInstanceAdded(path, materialCRC, KV_Xform::Identity(), true, true, true, true, true, true);
    }
  });
  DropDynamicMeshes();
}

void CTolvekDocumentSceneServer::RemoveDynamicMeshes() {
  // The next command's meshes are new, even when they equal the last ones.
  m_nDynamicMeshCRC = 0;
  RunChanges(kPlainRun, true, [&] { m_changeQueue.SetMeshDeleted(kDynamicObjectUuid); });
}
