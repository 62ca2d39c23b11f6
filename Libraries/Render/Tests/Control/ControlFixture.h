#pragma once
// A multi-pass render control on the fake renderer, with a recording
// callback and a stand-in context; Error lines of the process console are
// kept.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/Render/RendererControlMultiPass.h>

#include "ControlFakes.h"
#include "../Support/FinishesWithin.h"

namespace Orvex::Render::Testing {

class ErrorRecorder : public IConsole {
 public:
  void Print(int, int level, const char* text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (level == kError) m_lines.push_back(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// Runs work on a thread of its own and answers whether it ended within the
// patience. A call that never ends leaves the process: a hang is a failure.
inline bool FinishesInTime(std::function<void()> work) {
  return FinishesWithin(std::chrono::milliseconds(kPatienceMs), std::move(work));
}

class RendererControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    m_context = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, nullptr);
    ASSERT_NE(m_context, nullptr);
    GetMgrConsole()->AddConsole(&m_errors);
    ASSERT_TRUE(m_control.Init(&m_renderer, m_context, nullptr));
    ASSERT_TRUE(m_control.RegisterNotifyCallback(&m_callback));
  }
  void TearDown() override {
    m_renderer.LetGo();
    m_control.ShutdownRenderThread();
    GetMgrConsole()->RemoveConsole(&m_errors, false);
    if (m_context != nullptr) GetMgrQuarvel()->DestroyContext(m_context);
  }
  // Waits until count frames have ended.
  bool FramesEnded(int count) { return m_journal.WaitForCount("postFrame", count); }
  // The passes that were rendered, in order.
  std::vector<int> RenderedPasses() {
    std::vector<int> passes;
    for (const std::string& entry : m_journal.Entries())
      if (entry.rfind("render ", 0) == 0) passes.push_back(std::stoi(entry.substr(7)));
    return passes;
  }
  // Waits until the state is the one given.
  bool ReachesState(IRendererControl::RenderState state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (m_control.GetState() != state) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  MgrConsole m_consoles;
  IQuarvelContext* m_context = nullptr;
  ErrorRecorder m_errors;
  Journal m_journal;
  FakeRenderer m_renderer{m_journal};
  RecordingCallback m_callback{m_journal};
  RendererControlMultiPass m_control;
};

}  // namespace Orvex::Render::Testing
