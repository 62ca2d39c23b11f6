#pragma once
// The fan-out of scene events: every event goes to each registered receiver
// in registration order, while the machine is enabled. A receiver removed
// during a dispatch leaves a null entry that is skipped and dropped when the
// event ends; one added during a dispatch receives that same event. Runs on
// the host's UI thread only and takes no lock. The machine is a receiver
// itself, so that the layers below the shell hand it events through the
// plug-in's interface (Base/ITolvekPlugIn.h).

#include "Base/TolvekEventSink.h"

class CTolvekEventMachine : public CTolvekEventSinkBase {
 public:
  CTolvekEventMachine() = default;
  ~CTolvekEventMachine() override = default;
  CTolvekEventMachine(const CTolvekEventMachine&) = delete;
  CTolvekEventMachine& operator=(const CTolvekEventMachine&) = delete;

  void Enable(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  // Appends the receiver unless it is registered already.
  void AddSink(CTolvekEventSinkBase* sink);
  // Nulls the receiver's entry; it is dropped after the next event.
  void RemoveSink(CTolvekEventSinkBase* sink);
  const CTolvekEventSinkBaseArray& Sinks() const { return m_sinks; }

  void OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) override;
  void OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) override;
  void OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light) override;
  void OnSunChanged(CUlvaneDoc& doc) override;
  void OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) override;
  void OnTextureMappingModified(const KV_TextureMapping& mapping) override;
  void OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                    const KV_InstanceDefinition* oldDefinition) override;
  void OnInstanceDefinitionDeleted(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition) override;
  void OnRestartRequested() override;
  void OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane) override;
  void OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environmentInstance) override;
  void OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object, const CUlvaneObjectAttributes& before) override;
  void OnCommandEnded(const CUlvaneCommand& command) override;
  void OnContentChanged(const CUlMpxContent& content, int changeContext) override;
  void OnEndFrame() override;
  void OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) override;
  void OnUndo(const CUlvaneCommand* command) override;
  void OnPalvio2DocumentChanged() override;
  void OnPalvio2ViewChanged(const KV_Viewport* viewport) override;
  void OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome) override;
  void OnLinearWorkflowChanged(double gamma) override;
  void OnSkylightChanged() override;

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
