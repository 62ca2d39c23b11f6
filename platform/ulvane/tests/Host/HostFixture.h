#pragma once
// Resets the host's process-wide state around each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
  }
  void TearDown() override { UlvaneApp().Reset(); }
};

// Object attributes with only a name.
CUlvaneObjectAttributes Named(const wchar_t* name);

// A view named "Front" from y = -10 looking along +y at (0.5, 0, 0.5), z up.
KV_3dmView FrontView();

// A unit cube mesh from (x, y, z) with side `size`.
KV_Mesh CubeMesh(double x, double y, double z, double size);

// Records the notices it hears as short texts.
class RecordingWatcher : public CUlvaneEventWatcher {
 public:
  RecordingWatcher() {
    Register();
    Enable(true);
  }
  std::vector<std::string> notices;
  void OnAddObject(CUlvaneDoc&, CUlvaneObject& o) override { notices.push_back("add " + Name(o)); }
  void OnDeleteObject(CUlvaneDoc&, CUlvaneObject& o) override { notices.push_back("delete " + Name(o)); }
  void OnUnDeleteObject(CUlvaneDoc&, CUlvaneObject& o) override { notices.push_back("undelete " + Name(o)); }
  void OnReplaceObject(CUlvaneDoc&, CUlvaneObject& a, CUlvaneObject&) override { notices.push_back("replace " + Name(a)); }
  void OnModifyObjectAttributes(CUlvaneDoc&, CUlvaneObject& o, const CUlvaneObjectAttributes& old) override {
    notices.push_back("attributes " + Name(o) + " was " + KV_Narrow(old.m_name.Str()));
  }
  void LightTableEvent(TableEvent e, CUlvaneDoc&, int index, const KV_Light*) override {
    notices.push_back("light " + std::to_string(e) + " " + std::to_string(index));
  }
  void MaterialTableEvent(TableEvent e, CUlvaneDoc&, int index, const KV_Material*) override {
    notices.push_back("material " + std::to_string(e) + " " + std::to_string(index));
  }
  void UndoEvent(UndoEventKind e, unsigned int, const CUlvaneCommand*) override { notices.push_back("undo-event " + std::to_string(e)); }
  void OnBeginCommand(const CUlvaneCommand& c, const CUlvaneCommandContext&) override;
  void OnEndCommand(const CUlvaneCommand& c, const CUlvaneCommandContext&, int result) override;

 private:
  static std::string Name(const CUlvaneObject& o) { return KV_Narrow(o.Attributes().m_name.Str()); }
};
