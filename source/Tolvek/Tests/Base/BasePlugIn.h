#pragma once
// The plug-in object as the layers below the shell see it
// (Base/ITolvekPlugIn.h), without the shell, so that their tests build and
// run over the base: the engine record read from the host when asked, the
// plug-in's id, the event machine and the document settings' record made on
// first use, and a count of the marks that the settings changed (the shell's
// document watcher would save them from then on). While it lives it is the module's plug-in
// interface; the one before it is given back when it goes.

#include <memory>

#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneApp.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekDocumentData.h"
#include "Base/TolvekEventMachine.h"
#include "Base/TolvekPlugInInfo.h"

class BasePlugIn final : public ITolvekPlugIn {
 public:
  BasePlugIn() : m_previous(TolvekPlugInInterface()) { TolvekSetPlugInInterface(this); }
  ~BasePlugIn() { TolvekSetPlugInInterface(m_previous); }
  BasePlugIn(const BasePlugIn&) = delete;
  BasePlugIn& operator=(const BasePlugIn&) = delete;

  // Records the host's current render engine, as the plug-in object does
  // when it reads the engine; the getters answer for the engine as last read.
  void ReadRenderEngine() { m_engine = UlvaneApp().GetDefaultRenderApp(); }

  KV_UUID PlugInID() const override { return TolvekPlugInUuid(); }
  bool RenderEngineIsPalvio2() override { return m_engine == TolvekPalvio2EngineUuid(); }
  // The plug-in object asks the engine's render plug-in for the ground
  // plane, the sun and the sky light alone.
  bool RenderEngineSupportsFeature(const KV_UUID& feature) override {
    if (feature != uuidFeatureGroundPlane && feature != uuidFeatureSun && feature != uuidFeatureSkyLight) return false;
    const CUlMpxRenderPlugIn* renderPlugIn = UlMpxFindRenderPlugIn(m_engine);
    return renderPlugIn != nullptr && renderPlugIn->SupportsFeature(feature);
  }
  CTolvekMaterialIndexMap& ChangedMaterialIndices() override { return m_changedMaterials; }
  CTolvekHashMap<UUID, unsigned int>& ChangedRenderContents() override { return m_changedContents; }
  CTolvekEventMachine* EventMachine() override {
    if (!m_eventMachine) {
      m_eventMachine = std::make_unique<CTolvekEventMachine>();
      m_eventMachine->Enable(true);
    }
    return m_eventMachine.get();
  }
  CTolvekDocumentDataLocation* DocumentDataLocation() override {
    if (!m_location) m_location = std::make_unique<CTolvekDocumentDataLocation>();
    return m_location.get();
  }
  void MarkDocumentDataChanged() override { ++documentDataMarks; }
  // No view shows passes here.
  void SetPassCount(int) override {}

  int documentDataMarks = 0;

 private:
  ITolvekPlugIn* m_previous;
  KV_UUID m_engine = TolvekUnknownEngineUuid();
  CTolvekMaterialIndexMap m_changedMaterials;
  CTolvekHashMap<UUID, unsigned int> m_changedContents;
  std::unique_ptr<CTolvekEventMachine> m_eventMachine;
  std::unique_ptr<CTolvekDocumentDataLocation> m_location;
};
