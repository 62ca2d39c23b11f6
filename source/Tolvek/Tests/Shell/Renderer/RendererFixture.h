#pragma once
// A renderer of the raytraced view over the plug-in's real SDK session: a
// host document, a scene server that records what the renderer asks of it,
// and helpers that run code on a thread of its own (standing in for the
// render thread) or wait for the render control.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/View.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Scene/TolvekDocumentSceneServer.h"
#include "Shell/TolvekOnlineRenderer.h"

// Counts the scene work the renderer asks for; the view-change answer, the
// environment and a hook run inside ApplyChanges are the test's to set.
class RecordingSceneServer : public CTolvekDocumentSceneServer {
 public:
  RecordingSceneServer(CUlvaneDoc* document, const KV_3dmView& view, CTolvekPalvio* session)
      : CTolvekDocumentSceneServer(document, view, session, nullptr) {}
  void ApplyChanges() override;
  bool HasViewChanged() override { return viewChanged.load(); }
  void UpdateMaterialsView() override { ++materialsViewUpdates; }
  void UpdateDefaultLight() override { ++defaultLightUpdates; }
  Orvex::Entities::DefaultPrimitive* GetEnvironmentPrimitive() override { return environment; }

  std::atomic<int> applied{0};
  std::atomic<int> materialsViewUpdates{0};
  std::atomic<int> defaultLightUpdates{0};
  std::atomic<bool> viewChanged{false};
  Orvex::Entities::DefaultPrimitive* environment = nullptr;
  // Runs inside ApplyChanges (on the render thread) with the count so far.
  std::function<void(int applied)> onApply;
};

// Aborts and deletes the renderer it watches when it goes out of scope:
// declared after a scene that the renderer uses, it makes the renderer go
// first, also when a check ends the test early.
struct ReleaseRendererFirst {
  std::unique_ptr<CTolvekOnlineRenderer>& owned;
  ~ReleaseRendererFirst() {
    if (owned) owned->Abort();
    owned.reset();
  }
};

// A perspective view looking down -Z from (1, 2, 30) at the origin.
KV_3dmView TestView(bool parallel = false);

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A renderer of the size over the scene server's view; not opened.
  CTolvekOnlineRenderer& Make(int width, int height, bool locked = false);
  // The document's maximum passes, written before a renderer opens.
  void SetMaxPasses(int passes);

  Orvex::Render::MgrRender& Manager() const;
  Orvex::Render::View* SessionView() const;
  Orvex::Render::IRendererControl::RenderState ControlState() const;
  // Waits (up to a minute) until the condition holds; answers whether it did.
  static bool WaitFor(const std::function<bool()>& condition);
  // Runs f on a new thread and waits for it.
  static void OnOtherThread(const std::function<void()>& f);

  // The status lines posted since the test began, delivered now.
  std::vector<std::wstring> StatusLines();

  CUlvaneDoc* doc = nullptr;
  std::unique_ptr<RecordingSceneServer> server;
  std::unique_ptr<CTolvekOnlineRenderer> renderer;

 private:
  std::vector<std::wstring> m_lines;
};
