#pragma once
// The fan-out of scene events: every event goes to each registered receiver
// in registration order, while the machine is enabled. A receiver removed
// during a dispatch leaves a null entry that is skipped and dropped when the
// event ends; one added during a dispatch receives that same event. Runs on
// the host's UI thread only and takes no lock.

#include "Base/TolvekEventSink.h"

class CTolvekEventMachine {
 public:
  CTolvekEventMachine() = default;
  virtual ~CTolvekEventMachine() = default;
  CTolvekEventMachine(const CTolvekEventMachine&) = delete;
  CTolvekEventMachine& operator=(const CTolvekEventMachine&) = delete;

  void Enable(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  // Appends the receiver unless it is registered already.
  void AddSink(CTolvekEventSinkBase* sink);
  // Nulls the receiver's entry; it is dropped after the next event.
  void RemoveSink(CTolvekEventSinkBase* sink);
  const CTolvekEventSinkBaseArray& Sinks() const { return m_sinks; }

  virtual void OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object);
  virtual void OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object);
  virtual void OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object);
  virtual void OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent);
  virtual void OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent);
  virtual void OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light);
  virtual void OnSunChanged(CUlvaneDoc& doc);
  virtual void OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed);
  virtual void OnTextureMappingModified(const KV_TextureMapping& mapping);
  virtual void OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                            const KV_InstanceDefinition* oldDefinition);
  virtual void OnInstanceDefinitionDeleted(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition);
  virtual void OnRestartRequested();
  virtual void OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane);
  virtual void OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environmentInstance);
  virtual void OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object, const CUlvaneObjectAttributes& before);
  virtual void OnCommandEnded(const CUlvaneCommand& command);
  virtual void OnContentChanged(const CUlMpxContent& content, int changeContext);
  virtual void OnEndFrame();
  virtual void OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after);
  virtual void OnUndo(const CUlvaneCommand* command);
  virtual void OnPalvio2DocumentChanged();
  virtual void OnPalvio2ViewChanged(const KV_Viewport* viewport);
  virtual void OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome);
  virtual void OnLinearWorkflowChanged(double gamma);
  virtual void OnSkylightChanged();

 private:
  // Calls the event on every receiver (when enabled), then drops the null
  // entries (always, but only when no outer dispatch is running).
  template <typename... Params, typename... Args>
  void Dispatch(void (CTolvekEventSinkBase::*event)(Params...), Args&&... args);

  CTolvekEventSinkBaseArray m_sinks;
  bool m_enabled = true;
  // Dispatches running on the (UI) thread, the outermost included.
  int m_nDispatchDepth = 0;
};
