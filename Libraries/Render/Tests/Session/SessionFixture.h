#pragma once
// A render manager on the stand-in context whose sessions make renderers
// that follow the control tests' pass script and record, in one journal,
// what the View hands them.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/View.h>

#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "Control/ControlFakes.h"
#include "Support/AssertMessages.h"

namespace Orvex::Render::Testing {

// Records the settings the View gives it; refuses an enabled region with a
// negative corner or a corner outside the image, as the renderers do.
class SessionRenderer : public FakeRenderer {
 public:
  SessionRenderer(Journal& journal, int type) : FakeRenderer(journal), m_journal(journal), m_type(type) {}
  ~SessionRenderer() override { m_journal.Add(Entry("delete", m_type)); }

  bool Init(IRendererControl*, IQuarvelContext*, IFrameBuffer*, Effects::IMgrEffects*, IMgrIntegrators*) override {
    m_journal.Add(Entry("init", m_type));
    return true;
  }
  void Shutdown() override { m_journal.Add(Entry("shutdown", m_type)); }
  bool SetRenderResolution(int width, int height, bool) override {
    m_journal.Add(Entry("resolution", width, height));
    m_width = width;
    m_height = height;
    return true;
  }
  bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) override {
    m_journal.Add(Entry("region", enabled, x0, y0, x1, y1));
    return !enabled || (x0 >= 0 && y0 >= 0 && x1 < m_width && y1 < m_height);
  }
  void SetToneMap(IToneMap* toneMap) override { m_journal.Add(Entry("toneMap", toneMap != nullptr)); }
  void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) override {
    m_journal.Add(Entry("sampler", sampler != nullptr));
  }
  bool SetCameraInstance(Entities::ICameraInstance* camera) override {
    m_camera = camera;
    return true;
  }
  Entities::ICameraInstance* GetCameraInstance() override { return m_camera; }

 private:
  Journal& m_journal;
  int m_type;
  int m_width = 0;
  int m_height = 0;
  Entities::ICameraInstance* m_camera = nullptr;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    s_journal = &journal;
    s_refusedTypes.clear();
    ASSERT_TRUE(manager.Init(GetMgrConsole(), true, false, nullptr));
    manager.SetRendererFactory(&MakeRenderer);
    // The control updates the effects at every pass; an empty manager is
    // enough for the fake renderers.
    ASSERT_TRUE(static_cast<Effects::MgrEffects*>(manager.GetMgrEffects())
                    ->Init(GetMgrConsole(), manager.GetQuarvelContext(), nullptr));
  }
  void TearDown() override {
    manager.Shutdown();
    s_journal = nullptr;
  }

  static IRenderer* MakeRenderer(int type) {
    if (s_refusedTypes.count(type) != 0) return nullptr;
    return new SessionRenderer(*s_journal, type);
  }

  bool Open(IView::AFStyle afStyle = IView::kAFStyle_None, int width = 64, int height = 48) {
    return manager.OpenRenderSession(width, height, IView::kRenderStyle_MultiPass, afStyle, &toneMap);
  }
  View* Session() { return static_cast<View*>(manager.GetView()); }
  // The journal's entries from the given one on, without the pass entries.
  std::vector<std::string> EntriesSince(size_t first) {
    std::vector<std::string> entries = journal.Entries();
    return std::vector<std::string>(entries.begin() + static_cast<long>(first), entries.end());
  }

  static inline Journal* s_journal = nullptr;
  static inline std::set<int> s_refusedTypes;

  Journal journal;
  FakeToneMap toneMap{journal};
  ConsoleLines console;
  MgrRender manager;
};

}  // namespace Orvex::Render::Testing
