#pragma once
// The plug-in's 25 scene events. Everything that can change the rendered
// scene arrives as one of them: the host's notices through the watchers, the
// plug-in's own settings and the older renderer's change handlers. The event
// machine hands each event to every registered receiver.

#include <ulvane/KvBasics.h>

#include "Utilities/TolvekHashMap.h"

class CUlvaneDoc;
class CUlvaneObject;
class CUlvaneLight;
class CUlvaneObjectAttributes;
class CUlvaneInstanceDefinition;
class CUlvaneCommand;
class CUlMpxContent;
class CUlMpxGroundPlane;
class KV_TextureMapping;
class KV_InstanceDefinition;
class KV_Viewport;
class CTolvekDocument;

// Changed materials by material index (the value is not used).
using CTolvekMaterialIndexMap = CTolvekHashMap<unsigned int, unsigned int>;

// A receiver of scene events; every event does nothing unless overridden.
class CTolvekEventSinkBase {
 public:
  virtual ~CTolvekEventSinkBase() = default;
  virtual void OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  virtual void OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  virtual void OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  // fromObjectEvent: the light object was shown or hidden (not a light-table
  // notice).
  virtual void OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
    (void)doc, (void)light, (void)fromObjectEvent;
  }
  virtual void OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
    (void)doc, (void)light, (void)fromObjectEvent;
  }
  virtual void OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light) { (void)doc, (void)light; }
  virtual void OnSunChanged(CUlvaneDoc& doc) { (void)doc; }
  virtual void OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) { (void)doc, (void)changed; }
  virtual void OnTextureMappingModified(const KV_TextureMapping& mapping) { (void)mapping; }
  virtual void OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane) { (void)doc, (void)groundPlane; }
  virtual void OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environmentInstance) { (void)doc, (void)environmentInstance; }
  virtual void OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object, const CUlvaneObjectAttributes& before) {
    (void)doc, (void)object, (void)before;
  }
  virtual void OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                            const KV_InstanceDefinition* oldDefinition) {
    (void)doc, (void)definition, (void)oldDefinition;
  }
  virtual void OnInstanceDefinitionDeleted(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition) {
    (void)doc, (void)definition;
  }
  virtual void OnRestartRequested() {}
  virtual void OnEndFrame() {}
  virtual void OnCommandEnded(const CUlvaneCommand& command) { (void)command; }
  virtual void OnContentChanged(const CUlMpxContent& content, int changeContext) { (void)content, (void)changeContext; }
  virtual void OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) { (void)before, (void)after; }
  virtual void OnUndo(const CUlvaneCommand* command) { (void)command; }
  virtual void OnPalvio2DocumentChanged() {}
  virtual void OnPalvio2ViewChanged(const KV_Viewport* viewport) { (void)viewport; }
  virtual void OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome) { (void)lightDome; }
  virtual void OnLinearWorkflowChanged(double gamma) { (void)gamma; }
  virtual void OnSkylightChanged() {}
};

// A receiver registered with the plug-in's event machine for its lifetime:
// from the end of this base's constructor to the start of its destructor.
class CTolvekEventSink : public CTolvekEventSinkBase {
 public:
  CTolvekEventSink();
  ~CTolvekEventSink() override;
  CTolvekEventSink(const CTolvekEventSink&) = delete;
  CTolvekEventSink& operator=(const CTolvekEventSink&) = delete;
};

using CTolvekEventSinkBaseArray = KV_SimpleArray<CTolvekEventSinkBase*>;
