#pragma once
// A receiver of scene events that writes each event it hears as one short
// line ("modified:box", "light-deleted:lamp:object", "materials:2,5"), and a
// fixture with a plug-in object of the test's kind whose event machine it
// listens to, a fresh host with one document, and small host objects named
// for the log. The base's plug-in object (BasePlugIn.h) serves the layers
// below the shell; the shell's tests use the plug-in object itself
// (Shell/Support/RecordingSink.h).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ui/TestControl.h>
#include <ulvane/KvMesh.h>
#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekEventMachine.h"

using EventLog = std::vector<std::string>;

inline std::string NameOf(const CUlvaneObject& object) { return KV_Narrow(object.Attributes().m_name.Str()); }

// A unit square in the xy plane.
inline KV_Mesh UnitQuad() {
  KV_Mesh m;
  m.SetVertex(0, KV_3dPoint(0, 0, 0));
  m.SetVertex(1, KV_3dPoint(1, 0, 0));
  m.SetVertex(2, KV_3dPoint(1, 1, 0));
  m.SetVertex(3, KV_3dPoint(0, 1, 0));
  m.SetQuad(0, 0, 1, 2, 3);
  return m;
}

class RecordingSink : public CTolvekEventSinkBase {
 public:
  explicit RecordingSink(EventLog& log) : m_log(log) {}

  void OnObjectAdded(CUlvaneDoc&, CUlvaneObject& o) override { Add("added:" + NameOf(o)); }
  void OnObjectDeleted(CUlvaneDoc&, CUlvaneObject& o) override { Add("deleted:" + NameOf(o)); }
  void OnObjectModified(CUlvaneDoc&, CUlvaneObject& o) override { Add("modified:" + NameOf(o)); }
  void OnLightAdded(CUlvaneDoc&, const CUlvaneLight& l, bool fromObject) override {
    Add("light-added:" + NameOf(l) + (fromObject ? ":object" : ":table"));
  }
  void OnLightDeleted(CUlvaneDoc&, const CUlvaneLight& l, bool fromObject) override {
    Add("light-deleted:" + NameOf(l) + (fromObject ? ":object" : ":table"));
  }
  void OnLightModified(CUlvaneDoc&, const CUlvaneLight& l) override { Add("light-modified:" + NameOf(l)); }
  void OnSunChanged(CUlvaneDoc&) override { Add("sun"); }
  void OnSkylightChanged() override { Add("skylight"); }
  void OnMaterialsChanged(CUlvaneDoc&, CTolvekMaterialIndexMap& changed) override {
    std::vector<unsigned int> indices;
    changed.ForEach([&](unsigned int index, unsigned int) { indices.push_back(index); });
    std::sort(indices.begin(), indices.end());
    std::string line = "materials:";
    for (size_t i = 0; i < indices.size(); ++i) line += (i ? "," : "") + std::to_string(indices[i]);
    Add(line);
  }
  void OnTextureMappingModified(const KV_TextureMapping&) override { Add("mapping"); }
  void OnGroundPlaneChanged(CUlvaneDoc&, const CUlMpxGroundPlane&) override { Add("ground-plane"); }
  void OnEnvironmentChanged(CUlvaneDoc&, const KV_UUID&) override { Add("environment"); }
  void OnObjectAttributesChanged(CUlvaneDoc&, CUlvaneObject& o, const CUlvaneObjectAttributes&) override {
    Add("attributes:" + NameOf(o));
  }
  void OnInstanceDefinitionModified(CUlvaneDoc&, const CUlvaneInstanceDefinition*, const KV_InstanceDefinition*) override {
    Add("definition-modified");
  }
  void OnInstanceDefinitionDeleted(CUlvaneDoc&, const CUlvaneInstanceDefinition*) override { Add("definition-deleted"); }
  void OnRestartRequested() override { Add("restart"); }
  void OnEndFrame() override { Add("end-frame"); }
  void OnCommandEnded(const CUlvaneCommand& c) override { Add("command-ended:" + KV_Narrow(c.EnglishCommandName())); }
  void OnContentChanged(const CUlMpxContent&, int context) override { Add("content:" + std::to_string(context)); }
  void OnUndo(const CUlvaneCommand*) override { Add("undo"); }
  void OnLinearWorkflowChanged(double gamma) override { Add("linear-workflow:" + std::to_string(gamma)); }

 private:
  void Add(const std::string& line) { m_log.push_back(line); }
  EventLog& m_log;
};

// A plug-in object (not loaded) whose event machine feeds `log`; the host
// starts empty with one document.
template <class PlugIn>
class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    UlvaneApp().Reset();
    plugIn = std::make_unique<PlugIn>();
    plugIn->EventMachine()->AddSink(&sink);
    doc = UlvaneApp().NewDocument();
  }
  void TearDown() override {
    UlvaneApp().Reset();
    plugIn.reset();
    ui::test::Reset();
  }

  // A unit quad on the layer, named for the log.
  CUlvaneObject* AddQuad(const char* name, int layer = 0) {
    CUlvaneObjectAttributes a;
    a.m_name = KV_wString(KV_Widen(name).c_str());
    a.m_layer_index = layer;
    return doc->AddMeshObject(UnitQuad(), &a);
  }
  CUlvaneLight* AddLamp(const char* name, int layer = 0) {
    CUlvaneObjectAttributes a;
    a.m_name = KV_wString(KV_Widen(name).c_str());
    a.m_layer_index = layer;
    KV_Light light;
    light.m_light_name = a.m_name;
    return doc->AddLight(light, &a);
  }
  static std::unique_ptr<CUlvaneObject> DefinitionQuad(const char* name, int layer) {
    auto quad = std::make_unique<CUlvaneMeshObject>(UnitQuad());
    quad->AttributesForChange().m_name = KV_wString(KV_Widen(name).c_str());
    quad->AttributesForChange().m_layer_index = layer;
    return quad;
  }

  EventLog log;
  RecordingSink sink{log};
  std::unique_ptr<PlugIn> plugIn;
  CUlvaneDoc* doc = nullptr;
};
