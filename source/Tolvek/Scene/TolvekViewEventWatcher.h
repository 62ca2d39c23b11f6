#pragma once
// The view event watcher of one raytraced view. The host's notices say
// nothing about what the user does interactively: orbiting the camera,
// dragging objects or lights before the drag is committed, moving grips.
// This watcher rides along with the host's drawing (a display conduit on the
// frame-start, bounds, per-object and frame-end channels) and hears the
// host's command ends. While a frame is drawn it notes whether a light or an
// object is being moved; at the frame's end it compares what it sees with
// what it saw last time and reports the differences to its handler. It also
// turns the materials changed since the last frame of its view into
// OnMaterialsChanged, and restarts the end-frame timer after every drawing
// call. UI thread only.

#include <cstdint>

#include <ulvane/KvBasics.h>
#include <ulvane/KvViewport.h>
#include <ulvane/KvXform.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvanePipeline.h>

#include "Utilities/TolvekHashMap.h"

class CUlvaneDoc;
class CUlvaneLight;
class CUlvaneObject;

class CTolvekViewEventWatcher : public CUlvaneDisplayConduit, public CUlvaneEventWatcher {
 public:
  // The receiver of what the watcher finds; the scene server of the view.
  class IViewChangedEventHandler {
   public:
    virtual ~IViewChangedEventHandler() = default;
    // The camera of the watched view changed: the record before, and now.
    virtual void OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) = 0;
    // Objects whose dynamic transform (the one the host applies while they
    // are dragged) is new or different, with that transform.
    virtual void OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) = 0;
    // Lights whose dynamic location is new or different.
    virtual void OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) = 0;
    // Objects whose grips moved to new places, with the grips' new CRC.
    virtual void OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) = 0;
  };

  // The drawing channels the watcher rides on.
  static constexpr unsigned int kChannels = UL_CHANNEL_DRAWOBJECT | UL_CHANNEL_POSTPROCESSFRAMEBUFFER |
                                            UL_CHANNEL_CALCBOUNDINGBOX | UL_CHANNEL_INITFRAMEBUFFER;

  // Registered as conduit and as event watcher (enabled) for its life.
  explicit CTolvekViewEventWatcher(const KV_3dmView& view);
  ~CTolvekViewEventWatcher() override;

  // Not owned; null reports nothing.
  void SetHandler(IViewChangedEventHandler* handler) { m_pHandler = handler; }
  IViewChangedEventHandler* Handler() const { return m_pHandler; }
  const KV_3dmView& WatchedView() const { return m_view; }

  bool ExecConduit(CUlvaneDisplayPipeline& pipeline, unsigned int channel, bool& terminate) override;
  void NotifyConduit(int code, CUlvaneDisplayPipeline& pipeline) override;
  // A finished command ends every drag: the next one is reported from its
  // first frame.
  void OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context, int result) override;

  // Starts at 0x12341234 and chains the CRC-32 of every grip location; the
  // result also goes to the debug output as "Grip CRC = %X\n".
  static uint32_t GripCRC(const CUlvaneObject& object);
  // The object shows selected grips and one of them was dragged.
  static bool GripsMoved(const CUlvaneObject& object);

 private:
  void CheckView();
  void ScanLights(CUlvaneDoc& doc);
  void ScanObjects(CUlvaneDoc& doc);
  void SendChangedMaterials(CUlvaneDoc& doc);
  void NoteDrawnObject(CUlvaneDisplayPipeline& pipeline, bool sameViewport);

  KV_3dmView m_view;
  IViewChangedEventHandler* m_pHandler = nullptr;
  CTolvekHashMap<UUID, KV_Xform> m_dynamicTransforms;
  CTolvekHashMap<UUID, unsigned int> m_dynamicLightCRCs;
  CTolvekHashMap<UUID, unsigned int> m_gripCRCs;
  bool m_bLightMoving = false;
  bool m_bObjectMoving = false;
};
