#pragma once
// Fakes around the render control: a renderer whose passes follow a script,
// a frame buffer with a display data server and a tone map. Everything they
// are asked to do goes, in order, into one journal shared with the recording
// notification callback. No fake waits for ever.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render::Testing {

// The longest any fake or test waits for the render thread. It only ends a
// wait for what never comes, so it leaves room for a machine loaded many
// times over under the sanitizers: a render thread's first pass compiles
// the frame program, which took over ten seconds there.
constexpr int kPatienceMs = 300000;

template <typename... Parts>
std::string Entry(const Parts&... parts) {
  std::ostringstream text;
  const char* separator = "";
  ((text << separator << parts, separator = " "), ...);
  return text.str();
}

class Journal {
 public:
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.push_back(entry);
    m_changed.notify_all();
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries;
  }
  int Count(const std::string& entry) {
    std::lock_guard<std::mutex> hold(m_lock);
    int count = 0;
    for (const std::string& e : m_entries) count += e == entry;
    return count;
  }
  // Waits until the journal holds count entries equal to entry.
  bool WaitForCount(const std::string& entry, int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(kPatienceMs), [&] {
      int seen = 0;
      for (const std::string& e : m_entries) seen += e == entry;
      return seen >= count;
    });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_entries;
};

class RecordingCallback : public IRendererControlNotifyCallback {
 public:
  explicit RecordingCallback(Journal& journal, std::string name = "") : m_journal(journal), m_name(std::move(name)) {}
  void OnPreRenderFrame() override {
    Note("preFrame");
    if (onPreRenderFrame) onPreRenderFrame();
  }
  void OnPostRenderFrame() override { Note("postFrame"); }
  bool OnPreRenderPass() override {
    Note("prePass");
    ++m_prePassCalls;
    return m_restartOnPrePass == m_prePassCalls;
  }
  void OnPostRenderPass(int pass, double, double) override {
    Note(Entry("postPass", pass));
    if (onPostRenderPass) onPostRenderPass();
  }
  // The call of OnPreRenderPass (counted from 1) that asks for a restart.
  void RestartOnPrePass(int call) { m_restartOnPrePass = call; }
  std::function<void()> onPreRenderFrame;
  std::function<void()> onPostRenderPass;

 private:
  void Note(const std::string& entry) { m_journal.Add(m_name.empty() ? entry : m_name + " " + entry); }

  Journal& m_journal;
  std::string m_name;
  int m_prePassCalls = 0;
  int m_restartOnPrePass = 0;
};

class FakeToneMap : public IToneMap {
 public:
  explicit FakeToneMap(Journal& journal) : m_journal(journal) {}
  void InitSession(int, int) override {}
  void InitPass(int pass) override { m_journal.Add(Entry("initPass", pass)); }
  void Shutdown() override {}
  void MapColors(Color4fSSE*, Color4fSSE*) override {}

 private:
  Journal& m_journal;
};

class FakeDisplayDataServer : public IDisplayDataServer {
 public:
  explicit FakeDisplayDataServer(Journal& journal) : m_journal(journal) {}
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  bool GetBytes(IToneMap*, float, void*, ByteFormat, uint64_t) override { return false; }
  bool GetFloats(IToneMap*, float, float*, FloatFormat) override { return false; }
  Color4fSSE* GetFloatBuffer() override { return nullptr; }
  bool NormalizeByAlpha() override {
    m_journal.Add("alpha");
    return true;
  }
  bool ScaleColors(float factor) override {
    m_journal.Add(Entry("scale", factor));
    return true;
  }
  Mutex* GetLock() override { return &m_lock; }

 private:
  Journal& m_journal;
  Mutex m_lock;
};

class FakeFrameBuffer : public IFrameBuffer {
 public:
  explicit FakeFrameBuffer(Journal& journal) : m_journal(journal), m_server(journal) {}
  void DeleteThis() override {}
  bool Init(IMgrConsole*, IQuarvelContext*, int, int) override { return true; }
  void Shutdown() override {}
  bool Resize(int, int) override { return true; }
  bool SetFilter(IQVFrameBufferFilter*) override { return true; }
  int GetWidth() override { return 0; }
  int GetHeight() override { return 0; }
  void Clear() override {}
  void ClearAttachment(int) override {}
  void SetPassInfo(int, int) override {}
  void GetPassInfo(int& pass, int& maxPasses) override { pass = maxPasses = 0; }
  bool CopyAttachmentNormalized(const std::string&, Color4fSSE*, IToneMap*) override { return false; }
  bool CopyAttachmentNormalized(int, Color4fSSE*, IToneMap*) override { return false; }
  IDisplayDataServer* GetDisplayDataServer() override { return &m_server; }
  IQVFrameBuffer* GetQVFrameBuffer() override { return nullptr; }
  bool AddAttachment(const std::string&, IQVFrameBufferAttachment::eFormat, IQVFrameBufferAttachment::eDataType, bool,
                     IQVFrameBufferAttachment::eBlendMode, const Color4f&) override {
    return false;
  }
  bool RemoveAttachment(int) override { return false; }
  int GetNumAttachments() override { return 0; }
  IQVFrameBufferAttachment* GetAttachment(int) override { return nullptr; }
  int GetAttachmentIndex(const std::string&) override { return -1; }
  const std::string& GetAttachmentName(int) override { return m_noName; }
  int GetAttachmentFormat(int) override { return 0; }
  int GetAttachmentDataType(int) override { return 0; }
  int SetDisplayAttachment(const std::string&) override { return -1; }
  void SetDisplayAttachment(int) override {}
  void NotifyPassCompleted() override { m_journal.Add("completed"); }

 private:
  Journal& m_journal;
  FakeDisplayDataServer m_server;
  std::string m_noName;
};

// A renderer whose passes succeed unless the script says otherwise. A pass
// can be held inside RenderPass until the test lets it go or AbortPass stops
// it; a stopped pass fails, as the API's render call does.
class FakeRenderer : public IRenderer, public IRendererInterfaceMultiPass {
 public:
  explicit FakeRenderer(Journal& journal) : m_journal(journal), m_frameBuffer(journal), m_toneMap(journal) {}

  // Script, set before the passes run.
  std::set<int> failUpdateAt;
  std::set<int> failRenderAt;
  // Render times of the first passes after BeginFrame, in order; other
  // passes take 0 ms.
  std::deque<double> firstPassMs;
  void BeginFrame() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_frameBegun = true;
  }
  // Holds the first pass of this index that runs inside RenderPass.
  void HoldPass(int pass) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_holdPass = pass;
    m_holding = m_held = m_stopped = false;
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(kPatienceMs), [&] { return m_held; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_holdPass.reset();
    m_changed.notify_all();
  }
  int AbortPassCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_abortPassCount;
  }

  // IRenderer
  InterfaceBase* GetInterface(int) override { return this; }
  bool Init(IRendererControl*, IQuarvelContext*, IFrameBuffer*, Effects::IMgrEffects*, IMgrIntegrators*) override {
    return true;
  }
  void Shutdown() override {}
  bool SetRenderResolution(int, int, bool) override { return true; }
  int GetRenderWidth() override { return 0; }
  int GetRenderHeight() override { return 0; }
  bool SetRenderRegion(bool, int, int, int, int) override { return true; }
  void SetRenderOrientation(bool, bool) override {}
  bool SetCameraInstance(Entities::ICameraInstance*) override { return true; }
  bool SetEnvironment(const Entities::DefaultPrimitive*) override { return true; }
  void SetAdaptiveFrameSampler(IAdaptiveFrameSampler*) override {}
  void SetFrameBufferDisplay(IFrameBufferDisplay*) override {}
  void SetToneMap(IToneMap*) override {}
  IAdaptiveFrameSampler* GetAdaptiveFrameSampler() override { return nullptr; }
  IFrameBuffer* GetFrameBuffer() override { return &m_frameBuffer; }
  IFrameBufferDisplay* GetFrameBufferDisplay() override { return nullptr; }
  IToneMap* GetToneMap() override { return &m_toneMap; }
  Entities::ICameraInstance* GetCameraInstance() override { return nullptr; }

  // IRendererInterfaceMultiPass
  int GetType() override { return kMultiPass; }
  bool UpdateEffect(int passIndex, int initialPass, int, int) override {
    m_journal.Add(Entry("update", passIndex, initialPass));
    std::lock_guard<std::mutex> hold(m_lock);
    m_pass = passIndex;
    return failUpdateAt.count(passIndex) == 0;
  }
  bool RenderPass(int& passIncrement, double& renderMs, double& passMs) override {
    std::unique_lock<std::mutex> hold(m_lock);
    m_journal.Add(Entry("render", m_pass));
    renderMs = passMs = 0.0;
    if (m_frameBegun && !firstPassMs.empty()) {
      renderMs = passMs = firstPassMs.front();
      firstPassMs.pop_front();
    }
    m_frameBegun = false;
    if (m_holdPass == m_pass && !m_held) {
      m_held = m_holding = true;
      m_changed.notify_all();
      m_changed.wait_for(hold, std::chrono::milliseconds(kPatienceMs), [&] { return !m_holdPass || m_stopped; });
      m_holding = false;
      if (m_stopped) return false;
    }
    if (failRenderAt.count(m_pass) != 0) return false;
    passIncrement = 1;
    return true;
  }
  bool AbortPass() override {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_abortPassCount;
    m_stopped = m_holding;
    m_changed.notify_all();
    return true;
  }

 private:
  Journal& m_journal;
  FakeFrameBuffer m_frameBuffer;
  FakeToneMap m_toneMap;
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_pass = 0;
  bool m_frameBegun = false;
  std::optional<int> m_holdPass;
  bool m_holding = false;
  bool m_held = false;
  bool m_stopped = false;
  int m_abortPassCount = 0;
};

}  // namespace Orvex::Render::Testing
