#pragma once
// A session over the rendered test scenes' builder on a flat scene: a
// perspective camera that sees nothing but a constant-colour sky (the
// environment), the passes run by the render thread. A client
// callback records the frame and pass notifications and reads the image as
// BGRA bytes after every pass, as a display would.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Vector.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/View.h>

#include "SceneBuilder.h"

namespace Orvex::Render::Testing {

// What the client saw: "frame begins", "pass N", "frame ends", in order,
// and after each pass whether every pixel showed the sky's bytes.
class SkyClient : public IRendererControlNotifyCallback {
 public:
  SkyClient(MgrRender& manager, std::array<int, 3> skyBgr) : m_manager(manager), m_skyBgr(skyBgr) {}

  void OnPreRenderFrame() override { Add("frame begins"); }
  void OnPostRenderFrame() override {
    Add("frame ends");
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_framesEnded;
    m_changed.notify_all();
  }
  bool OnPreRenderPass() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_holdNextPass) {
      // Holds the pass until the client's thread has asked for the abort.
      m_holdNextPass = false;
      m_held = true;
      m_changed.notify_all();
      lock.unlock();
      auto* view = static_cast<View*>(m_manager.GetView());
      while (view->GetRendererControl()->GetState() != IRendererControl::kRenderState_Abort)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }
    if (m_restartAfter != kNever && m_lastPass == m_restartAfter) {
      m_restartAfter = kNever;
      m_events.push_back("restart asked");
      return true;
    }
    return false;
  }
  void OnPostRenderPass(int pass, double, double) override {
    const bool sky = ShowsTheSky();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back("pass " + std::to_string(pass));
    m_lastPass = pass;
    if (!sky) m_passesWithoutSky.push_back(pass);
  }

  // The next OnPreRenderPass that asks for it answers a restart.
  void RestartAfterPass(int pass) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restartAfter = pass;
  }
  // The next pass waits, after its OnPreRenderPass, for the state Abort.
  void HoldNextPass() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdNextPass = true;
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held; });
  }
  void WaitForFramesEnded(int frames) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, frames] { return m_framesEnded >= frames; });
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  std::vector<int> PassesWithoutSky() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passesWithoutSky;
  }

 private:
  static constexpr int kNever = -1000;

  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
  }
  // Every pixel's blue, green and red within one step of the sky's.
  bool ShowsTheSky() {
    IFrameBuffer* frameBuffer = m_manager.GetFrameBuffer();
    const int width = frameBuffer->GetWidth();
    const int height = frameBuffer->GetHeight();
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!frameBuffer->GetDisplayDataServer()->GetBytes(nullptr, 1.0f, bytes.data(),
                                                       IDisplayDataServer::kByteFormat_BGRA, 1))
      return false;
    for (size_t pixel = 0; pixel < bytes.size(); pixel += 4)
      for (size_t channel = 0; channel < 3; ++channel)
        if (std::abs(int(bytes[pixel + channel]) - m_skyBgr[channel]) > 1) return false;
    return true;
  }

  MgrRender& m_manager;
  const std::array<int, 3> m_skyBgr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
  std::vector<int> m_passesWithoutSky;
  int m_framesEnded = 0;
  int m_lastPass = kNever;
  int m_restartAfter = kNever;
  bool m_holdNextPass = false;
  bool m_held = false;
};

class SkySessionTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(scene.SetEnvironmentColor(Vector3f(kSky[0], kSky[1], kSky[2])));
    scene.LookAt(Vector3f(0, -4, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1));
  }
  void TearDown() override {
    if (manager.GetView() != nullptr) {
      manager.ShutdownRenderer();
      manager.UnRegisterNotifyCallback(&client);
    }
    scene.Shutdown();
    QuarvelTestReset();
  }

  // A session with the camera, the sky and the client; the render thread
  // updates the effects before each pass, the sky's primitive is brought
  // up to date here.
  void Open(IView::AFStyle afStyle) {
    ASSERT_TRUE(scene.Open(kWidth, kHeight, afStyle));
    ASSERT_TRUE(manager.AutoAddFrameBufferAttachments());
    ASSERT_TRUE(manager.RegisterNotifyCallback(&client));
    ASSERT_TRUE(scene.EnvironmentPrimitive().Update());
  }
  IRendererControl* Control() { return scene.Session()->GetRendererControl(); }
  // The state once the frame's loop has left Rendering (OnPostRenderFrame
  // comes just before the control stores the frame's end).
  IRendererControl::RenderState SettledState() {
    IRendererControl::RenderState state = Control()->GetState();
    while (state == IRendererControl::kRenderState_Rendering || state == IRendererControl::kRenderState_Restart) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state = Control()->GetState();
    }
    return state;
  }
  std::vector<std::string> Errors() { return scene.Errors(); }
  static std::vector<std::string> Passes(int first, int last) {
    std::vector<std::string> passes;
    for (int pass = first; pass <= last; ++pass) passes.push_back("pass " + std::to_string(pass));
    return passes;
  }

  static constexpr float kSky[3] = {0.25f, 0.5f, 0.75f};
  // The sky's display bytes at gamma 1, blue first.
  static std::array<int, 3> SkyBgr() {
    return {int(kSky[2] * 255.0f + 0.5f), int(kSky[1] * 255.0f + 0.5f), int(kSky[0] * 255.0f + 0.5f)};
  }

  SceneBuilder scene;
  MgrRender& manager = scene.Manager();
  SkyClient client{manager, SkyBgr()};
};

}  // namespace Orvex::Render::Testing
