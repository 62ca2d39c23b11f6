/*
 * Watches one view and reports to a handler when its camera changes or when lights and objects are
 * being dragged. NotifyConduit checks the camera at frame set-up. ExecConduit only raises flags
 * while objects are drawn, and runs the costlier scans of the document after the frame, when a
 * flag asks for them. The scans compare CRCs and transforms with those kept from the scan before,
 * so that an unchanged item is not reported again. The same post-process step also passes on the
 * material changes that the plug-in has collected.
 */
#include "Scene/TolvekViewEventWatcher.h"

#include <cwchar>
#include <vector>

#include <ui/System.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneView.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekEventMachine.h"
#include "Base/TolvekUuid.h"
#include "Base/TolvekViewCompare.h"
#include "Scene/TolvekCommandNames.h"
#include "Scene/TolvekEndFrameTimer.h"
#include "Utilities/QFTHostCRC.h"
#include "Utilities/QFTServices.h"

namespace {

// Compares with a tolerance, so that rounding noise in a transform does not count as movement.
bool SameXform(const KV_Xform& a, const KV_Xform& b) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (!QFTIsFuzzyEqual(a[row][column], b[row][column])) return false;
  return true;
}

// The light as drawn at its dynamic location, with its CRC; false when it
// is not being dragged.
bool DynamicLightCRC(const CUlvaneLight& light, uint32_t& crc) {
  KV_Light moved;
  if (!light.GetDynamicLightLocation(moved)) return false;
  crc = QFTLightCRC(moved, true, false);
  return true;
}

bool PrintingCapturingOrSaving() {
  const CUlvaneCommand* command = UlvaneApp().ActiveCommand();
  return command != nullptr &&
         (TolvekIsPrintCommand(*command) || TolvekIsViewCaptureCommand(*command) || TolvekIsSaveCommand(*command));
}

}  // namespace

CTolvekViewEventWatcher::CTolvekViewEventWatcher(const KV_3dmView& view) : CUlvaneDisplayConduit(kChannels, false), m_view(view) {
  CUlvaneDisplayPipeline::RegisterConduit(*this);
  CUlvaneEventWatcher::Register();
  CUlvaneEventWatcher::Enable(true);
}

CTolvekViewEventWatcher::~CTolvekViewEventWatcher() {
  // Both registrations refer to this object, so they have to end before it is gone.
  CUlvaneDisplayPipeline::UnregisterConduit(*this);
  CUlvaneEventWatcher::Enable(false);
  CUlvaneEventWatcher::UnRegister();
}

uint32_t CTolvekViewEventWatcher::GripCRC(const CUlvaneObject& object) {
  // The start value only has to be the same in each call, because ScanObjects compares one result
  // with another.
  uint32_t crc = 0x12341234;
  for (const CUlvaneGripObject& grip : object.Grips()) {
    const KV_3dPoint at = grip.GripLocation();
    // A plain array makes the CRC cover exactly three doubles, 24 bytes, for each grip.
    const double xyz[3] = {at.x, at.y, at.z};
    crc = KV_CRC32(crc, sizeof xyz, xyz);
  }
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], L"Grip CRC = %X\n", crc);
  OutputDebugStringW(text);
  return crc;
}

bool CTolvekViewEventWatcher::GripsMoved(const CUlvaneObject& object) {
  if (object.GripsOn() <= 0 || !object.GripsSelected()) return false;
  for (const CUlvaneGripObject& grip : object.Grips())
    if (grip.IsMoved()) return true;
  return false;
}

// The view check

void CTolvekViewEventWatcher::NotifyConduit(int code, CUlvaneDisplayPipeline& pipeline) {
  // While such a command is active, frame set-ups are ignored and no view change is reported from
  // here.
  if (PrintingCapturingOrSaving() || code != UL_NOTIFY_FRAME_SETUP) return;
  const KV_UUID& watched = m_view.m_vp.m_viewport_id;
  // A nested view is matched by the viewport that the pipeline is drawing; failing that, the main
  // viewport of m_pView must be the watched one.
  if (m_view.m_view_type == KV_3dmView::nested_view_type && pipeline.GetViewport() != nullptr &&
      pipeline.GetViewport()->ViewportId() == watched) {
    CheckView();
    return;
  }
  if (m_pView != nullptr && m_pView->MainViewport().ViewportId() == watched) CheckView();
}

void CTolvekViewEventWatcher::CheckView() {
  const KV_UUID& watched = m_view.m_vp.m_viewport_id;
  CUlvaneView* view = nullptr;
  if (m_view.m_view_type == KV_3dmView::model_view_type) {
    view = UlvaneApp().LookupView(watched);
  } else if (m_pDoc != nullptr) {
    // A view that is not a model view is found through the detail object whose id is the watched
    // viewport id; the loop ends at the first hit.
    CUlvaneObjectIterator it(*m_pDoc, 7, 3);
    for (CUlvaneObject* object = it.First(); object != nullptr && view == nullptr; object = it.Next())
      if (const CUlvaneDetailViewObject* detail = CUlvaneDetailViewObject::Cast(object); detail && detail->Id() == watched)
        view = detail->ParentView();
  }
  if (view == nullptr) return;
  const KV_3dmView& now = view->ActiveViewport().View();
  // The view found may have another viewport active. Without the id test, m_view would take over
  // the camera of that other viewport.
  if (now.m_view_type != m_view.m_view_type || TolvekSameView(m_view, now) || now.m_vp.m_viewport_id != watched) return;
  // The handler needs the old and the new view, so m_view is replaced only afterwards. It is then
  // the base for the next comparison, and one change is reported once.
  if (m_pHandler != nullptr) m_pHandler->OnViewChanged(m_view, now);
  m_view = now;
}

// The drawing channels

bool CTolvekViewEventWatcher::ExecConduit(CUlvaneDisplayPipeline& pipeline, unsigned int channel, bool& terminate) {
  (void)terminate;
  if (m_pView == nullptr) return true;
  const bool sameViewport = m_pView->ActiveViewport().ViewportId() == m_view.m_vp.m_viewport_id;
  switch (channel) {
    case UL_CHANNEL_INITFRAMEBUFFER:
      // The flags start afresh with each frame, so they speak only of what this frame draws.
      m_bLightMoving = false;
      m_bObjectMoving = false;
      break;
    case UL_CHANNEL_DRAWOBJECT:
      NoteDrawnObject(pipeline, sameViewport);
      break;
    case UL_CHANNEL_POSTPROCESSFRAMEBUFFER: {
      CUlvaneDoc* doc = m_pDoc != nullptr ? m_pDoc : UlvaneApp().ActiveDoc();
      if (doc == nullptr) break;
      // A dragged light is scanned for whichever viewport is active, a dragged object only when
      // the watched one is.
      if (m_bLightMoving) {
        ScanLights(*doc);
        m_bLightMoving = false;
      }
      if (m_bObjectMoving && sameViewport) {
        ScanObjects(*doc);
        m_bObjectMoving = false;
      }
      if (sameViewport) SendChangedMaterials(*doc);
      break;
    }
    default:
      break;
  }
  // Channels without a case of their own get here too, so the timer restarts at each call made
  // while there is a view.
  TolvekEndFrameTimer().Restart();
  return true;
}

void CTolvekViewEventWatcher::NoteDrawnObject(CUlvaneDisplayPipeline& pipeline, bool sameViewport) {
  const CUlvaneObject* object = m_pChannelAttrs != nullptr ? m_pChannelAttrs->m_pObject : nullptr;
  if (object == nullptr) return;
  if (object->ObjectType() == UL_light_object) {
    KV_3dPoint location;
    // The location itself is not used; the call only tells whether the light is being dragged.
    if (const CUlvaneLight* light = CUlvaneLight::Cast(object); light && light->GetDynamicLightLocation(location))
      m_bLightMoving = true;
    return;
  }
  if (!sameViewport) return;
  if (object->IsInstanceDefinitionGeometry()) {
    // Geometry inside a block is judged by the object that owns it, as the dynamic transform is
    // looked for on the owner.
    const CUlvaneObject* owner = pipeline.GetObjectOwner(m_pChannelAttrs->m_nObjectOwnerIndex);
    if (owner != nullptr && owner->HasDynamicTransform()) m_bObjectMoving = true;
  } else if (object->HasDynamicTransform() || GripsMoved(*object)) {
    m_bObjectMoving = true;
  }
}

void CTolvekViewEventWatcher::ScanLights(CUlvaneDoc& doc) {
  std::vector<const CUlvaneLight*> changed, unchanged;
  CUlvaneLightTable& table = doc.LightTable();
  for (int i = 0; i < table.LightCount(); ++i) {
    const CUlvaneLight* light = table.Light(i);
    uint32_t crc = 0, known = 0;
    if (light == nullptr || !DynamicLightCRC(*light, crc)) continue;
    // A light is unchanged only if it was in the last scan with the same CRC; one that has just
    // started to move is not in the map and counts as changed.
    const bool same = m_dynamicLightCRCs.Lookup(TolvekUuid(light->Id()), known) && known == crc;
    (same ? unchanged : changed).push_back(light);
  }
  // The map is rebuilt from both lists, so a light that is no longer dragged drops out and counts
  // as changed when it is next dragged.
  m_dynamicLightCRCs.RemoveAll();
  KV_SimpleArray<const CUlvaneLight*> report;
  for (const std::vector<const CUlvaneLight*>* list : {&changed, &unchanged})
    for (const CUlvaneLight* light : *list) {
      uint32_t crc = 0;
      DynamicLightCRC(*light, crc);
      m_dynamicLightCRCs.SetAt(TolvekUuid(light->Id()), crc);
      // The list's address tells which of the two is being walked; unchanged lights are remembered
      // but not reported.
      if (list == &changed) report.Append(light);
    }
  if (report.Count() > 0 && m_pHandler != nullptr) m_pHandler->OnDynamicLightChanged(report);
}

void CTolvekViewEventWatcher::ScanObjects(CUlvaneDoc& doc) {
  std::vector<const CUlvaneObject*> moving, gripped;
  CTolvekHashMap<UUID, KV_Xform> moved;
  CTolvekHashMap<UUID, unsigned int> gripChanges;
  CUlvaneObjectIterator it(doc, 3, 3);
  for (const CUlvaneObject* object = it.First(); object != nullptr; object = it.Next()) {
    const UUID id = TolvekUuid(object->Id());
    KV_Xform now;
    // A dynamic transform takes precedence, so the grips are looked at only for objects without
    // one.
    if (object->GetDynamicTransform(now)) {
      KV_Xform before;
      // An object shifted by 5 units in the last scan and still by 5 now is left out; at 6, or
      // when seen for the first time, it is reported.
      if (!m_dynamicTransforms.Lookup(id, before) || !SameXform(before, now)) moved.SetAt(id, now);
      moving.push_back(object);
    } else if (GripsMoved(*object)) {
      const uint32_t crc = GripCRC(*object);
      unsigned int before = 0;
      if (!m_gripCRCs.Lookup(id, before) || before != crc) gripChanges.SetAt(id, crc);
      gripped.push_back(object);
    }
  }
  // Objects that stopped moving drop out of both maps.
  m_dynamicTransforms.RemoveAll();
  for (const CUlvaneObject* object : moving) {
    KV_Xform now;
    object->GetDynamicTransform(now);
    m_dynamicTransforms.SetAt(TolvekUuid(object->Id()), now);
  }
  m_gripCRCs.RemoveAll();
  for (const CUlvaneObject* object : gripped) m_gripCRCs.SetAt(TolvekUuid(object->Id()), GripCRC(*object));
  // The maps are already up to date here, so a handler set later does not get old positions as
  // changes.
  if (m_pHandler == nullptr) return;
  // OnObjectsChanged receives the new transforms by object id, OnObjectsMoved the new grip CRCs.
  if (moved.GetCount() > 0) m_pHandler->OnObjectsChanged(moved);
  if (gripChanges.GetCount() > 0) m_pHandler->OnObjectsMoved(gripChanges);
}

void CTolvekViewEventWatcher::SendChangedMaterials(CUlvaneDoc& doc) {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  if (plugIn == nullptr) return;
  // These are references to the plug-in's own maps, so emptying them below clears its pending
  // changes.
  CTolvekHashMap<unsigned int, unsigned int>& materials = plugIn->ChangedMaterialIndices();
  CTolvekHashMap<UUID, unsigned int>& contents = plugIn->ChangedRenderContents();
  if (materials.GetCount() == 0 && contents.GetCount() == 0) return;
  for (int i = 0; i < doc.MaterialCount(); ++i) {
    unsigned int unused = 0;
    // Turns a changed render content into the index of each material that uses it: if material 4
    // has that content's id, key 4 is added. If no material matches, the map can still be empty
    // when it is sent.
    if (contents.Lookup(TolvekUuid(UlMpxMaterialInstanceId(doc, i)), unused)) materials.SetAt(static_cast<unsigned int>(i), 0);
  }
  plugIn->EventMachine()->OnMaterialsChanged(doc, materials);
  // Without this, the same changes would be sent again after the next frame.
  materials.RemoveAll();
  contents.RemoveAll();
}

void CTolvekViewEventWatcher::OnEndCommand(const CUlvaneCommand&, const CUlvaneCommandContext&, int) {
  // With no known transforms or light CRCs left, the first scan of the next drag reports what it
  // finds as changed, even at the same position as before.
  m_dynamicTransforms.RemoveAll();
  m_dynamicLightCRCs.RemoveAll();
}
