/*
 * Runs the application: it owns the documents and views, runs commands and scripts, and pumps the
 * message loop. Callers get plain pointers that hold until the document or view is closed. Each
 * turn of the loop handles messages, prints the status lines that threads have queued, and redraws
 * views that ask for it. The status queue has its own lock; the other state has none and belongs
 * to the thread that runs the loop. Watchers are told of documents opening, closing and becoming
 * active, and of commands beginning and ending.
 */
#include <ulvane/UlvaneApp.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include <ui/Messages.h>
#include <ui/Window.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvaneView.h>

namespace {
LRESULT MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

namespace {
// Status lines between posting threads and the UI loop. Never destroyed, so
// that a thread still posting while the process ends finds it alive.
struct StatusLines {
  // Guards all the fields below; hold it for every read or write of them.
  std::mutex lock;
  std::deque<std::wstring> waiting;
  uint64_t dropped = 0;
  bool open = true;
};
StatusLines& TheStatusLines() {
  static auto* lines = new StatusLines();
  return *lines;
}
}  // namespace

// Undoes the closing done by Reset; NewDocument calls it, so posting works again once there is a
// document.
void CUlvaneApp::OpenStatusLines() {
  StatusLines& s = TheStatusLines();
  std::lock_guard<std::mutex> guard(s.lock);
  s.open = true;
}

CUlvaneApp::CUlvaneApp() = default;

void CUlvaneApp::PostStatusLine(const wchar_t* text) {
  StatusLines& s = TheStatusLines();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.open) return;
  // A full queue counts the loss and returns, so a busy thread neither waits for the loop nor
  // grows the queue without end.
  if (s.waiting.size() >= kMaxWaitingStatusLines) {
    ++s.dropped;
    return;
  }
  s.waiting.emplace_back(text ? text : L"");
}

void CUlvaneApp::DeliverStatusLines() {
  std::deque<std::wstring> lines;
  uint64_t dropped = 0;
  {
    StatusLines& s = TheStatusLines();
    std::lock_guard<std::mutex> guard(s.lock);
    // The queue is taken in one swap and the lock released before anything is printed. Otherwise a
    // listener that posts a status line would lock the same mutex twice, and posting threads would
    // wait for the output.
    lines.swap(s.waiting);
    std::swap(dropped, s.dropped);
  }
  // Goes last, because lines are dropped only once the waiting ones have filled the queue.
  if (dropped > 0) lines.push_back(std::to_wstring(dropped) + L" more status line(s) were dropped: too many were waiting");
  for (std::wstring& line : lines) {
    // One line each: a line break inside a status text would make two.
    for (wchar_t& c : line)
      if (c == L'\n' || c == L'\r') c = L' ';
    PrintText(line + L"\n");
    // The listener gets the cleaned line without the line end that is printed.
    if (m_statusListener) m_statusListener(line);
  }
}

CUlvaneApp& CUlvaneApp::Instance() {
  // Never destroyed: documents and views live until the process ends, after
  // the plug-ins that made their pipelines may be gone.
  static CUlvaneApp* app = new CUlvaneApp();
  return *app;
}

HWND CUlvaneApp::MainWnd() {
  static HWND main = nullptr;
  // The window is made on first use and made again if it has been destroyed since.
  if (main && IsWindow(main)) return main;
  WNDCLASS wc{};
  wc.lpfnWndProc = &MainWindowProc;
  wc.lpszClassName = "UlvaneMainWindow";
  RegisterClass(&wc);  // a second registration fails harmlessly
  main = CreateWindowEx(0, "UlvaneMainWindow", "Ulvane", 0, 0, 0, 1280, 800, nullptr, nullptr, nullptr, nullptr);
  return main;
}

CUlvaneDoc* CUlvaneApp::NewDocument() {
  OpenStatusLines();
  m_docs.push_back(std::make_unique<CUlvaneDoc>());
  CUlvaneDoc* doc = m_docs.back().get();
  // Watchers hear of the document while it is already in the list but before it can become active.
  // Only a document opened with none active takes that place.
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnNewDocument(*doc); });
  if (!m_active) SetActiveDoc(doc);
  return doc;
}

bool CUlvaneApp::CloseDocument(CUlvaneDoc* doc) {
  auto it = std::find_if(m_docs.begin(), m_docs.end(), [&](const auto& d) { return d.get() == doc; });
  if (it == m_docs.end()) return false;
  // ViewsOf returns a list of its own, so CloseView can erase from m_views during the loop. The
  // views go first because each was made with a pointer to the document.
  for (CUlvaneView* v : ViewsOf(doc)) CloseView(v);
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnCloseDocument(*doc); });
  // The active pointer is cleared before the erase destroys the document, so no watcher of the
  // change is left with a dead active document.
  if (m_active == doc) SetActiveDoc(nullptr);
  m_docs.erase(it);
  // Falls back to the oldest document still open.
  if (!m_active && !m_docs.empty()) SetActiveDoc(m_docs.front().get());
  return true;
}

void CUlvaneApp::SetActiveDoc(CUlvaneDoc* doc) {
  if (m_active == doc) return;
  // Set before the watchers are called, so they already find the new document active; setting the
  // same one again tells them nothing.
  m_active = doc;
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnSetActiveDocument(doc); });
}

std::vector<CUlvaneDoc*> CUlvaneApp::Documents() const {
  std::vector<CUlvaneDoc*> out;
  for (const auto& d : m_docs) out.push_back(d.get());
  return out;
}

CUlvaneView* CUlvaneApp::NewView(CUlvaneDoc& doc, const KV_3dmView& view, int width, int height) {
  m_views.push_back(std::make_unique<CUlvaneView>(&doc, view, width, height));
  return m_views.back().get();
}

bool CUlvaneApp::CloseView(CUlvaneView* view) {
  auto it = std::find_if(m_views.begin(), m_views.end(), [&](const auto& v) { return v.get() == view; });
  if (it == m_views.end()) return false;
  m_views.erase(it);
  return true;
}

CUlvaneView* CUlvaneApp::LookupView(const KV_UUID& viewportId) const {
  for (const auto& v : m_views)
    if (v->MainViewport().ViewportId() == viewportId) return v.get();
  return nullptr;
}

// The first view made for the active document wins; if it has none, the first view of any document
// is given, and null only when there are no views.
CUlvaneView* CUlvaneApp::ActiveView() const {
  for (const auto& v : m_views)
    if (v->Document() == m_active) return v.get();
  return m_views.empty() ? nullptr : m_views.front().get();
}

std::vector<CUlvaneView*> CUlvaneApp::Views() const {
  std::vector<CUlvaneView*> out;
  for (const auto& v : m_views) out.push_back(v.get());
  return out;
}

std::vector<CUlvaneView*> CUlvaneApp::ViewsOf(const CUlvaneDoc* doc) const {
  std::vector<CUlvaneView*> out;
  for (const auto& v : m_views)
    if (v->Document() == doc) out.push_back(v.get());
  return out;
}

void CUlvaneApp::Print(const wchar_t* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  // vswprintf does not say how much room it needs, only that it failed, so the buffer grows
  // fourfold from 1024 up to 262144 characters before the text is given up.
  std::vector<wchar_t> buf(1024);
  for (;;) {
    va_list copy;
    // Printing uses up an argument list, so each attempt needs a fresh copy.
    va_copy(copy, args);
    const int n = std::vswprintf(buf.data(), buf.size(), format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) break;
    if (buf.size() >= (1u << 18)) {  // a format that cannot be printed: print nothing
      buf[0] = 0;
      break;
    }
    buf.resize(buf.size() * 4);
  }
  va_end(args);
  PrintText(buf.data());
}

void CUlvaneApp::PrintText(const std::wstring& text) {
  m_commandLine += text;
  // Past 1048576 characters the history is cut to its last 524288. Cutting to half, not just to
  // the limit, saves moving the text on every later print.
  if (m_commandLine.size() > (1u << 20)) m_commandLine.erase(0, m_commandLine.size() - (1u << 19));
  if (m_echo) {
    std::fputs(KV_Narrow(text).c_str(), stdout);
    std::fflush(stdout);
  }
}

int CUlvaneApp::RunCommand(const wchar_t* englishName) {
  CUlvaneCommand* command = UlvaneFindCommand(englishName);
  if (!command) {
    PrintText(L"Unknown command: " + std::wstring(englishName ? englishName : L"") + L"\n");
    return CUlvaneCommand::failure;
  }
  CUlvaneCommandContext context;
  context.m_doc = m_active;
  // Kept so that a command run from inside another gives the outer one back when it ends.
  const CUlvaneCommand* outer = m_activeCommand;
  m_activeCommand = command;
  // Read once, so that the count going up below and the count coming down after the command stay
  // paired.
  const bool fromScript = m_scriptDepth > 0;
  if (fromScript) ++m_scriptCommandDepth;
  // The command already counts as active when the watchers hear of its start, and still does when
  // they hear of its end.
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnBeginCommand(*command, context); });
  const int result = command->RunCommand(context);
  UlvaneNotifyWatchers([&](CUlvaneEventWatcher& w) { w.OnEndCommand(*command, context, result); });
  if (fromScript) --m_scriptCommandDepth;
  m_activeCommand = outer;
  return result;
}

bool CUlvaneApp::RunScript(const wchar_t* script, bool echo) {
  if (!script) return false;
  std::wistringstream lines(script);
  std::wstring line;
  bool ok = true;
  while (std::getline(lines, line)) {
    std::wistringstream words(line);
    std::wstring name, word;
    // Blank lines are skipped and leave the result as it was, so an empty script succeeds.
    if (!(words >> name)) continue;
    std::deque<std::wstring>& queue = UlvaneScriptWords();
    // A command may itself run a script, so the words it has not read yet are saved here and put
    // back after the inner line.
    const std::deque<std::wstring> saved = queue;
    queue.clear();
    while (words >> word) queue.push_back(word);
    if (echo) PrintText(L"Command: " + line + L"\n");
    ++m_scriptDepth;
    // RunCommand stands first, so the remaining lines still run after a failure; one failed line
    // makes the whole script return false.
    ok = RunCommand(name.c_str()) == CUlvaneCommand::success && ok;
    --m_scriptDepth;
    queue = saved;
  }
  return ok;
}

bool CUlvaneApp::InCommand(int ignoreScriptCommands) const {
  if (!m_activeCommand) return false;
  // With a nonzero argument, the answer is no while any command started by a script is running,
  // even inside a command started by hand.
  return !ignoreScriptCommands || m_scriptCommandDepth == 0;
}

// The active document's engine comes before the application's own setting, which counts only while
// no document is active.
KV_UUID CUlvaneApp::GetDefaultRenderApp() const { return m_active ? m_active->RenderEngine() : m_renderApp; }

void CUlvaneApp::SetDefaultRenderApp(const KV_UUID& id) {
  m_renderApp = id;
  if (m_active) m_active->SetRenderEngine(id);
}

void CUlvaneApp::PumpOnce() {
  PumpMessages();
  // Comes before the redraw, so status lines are delivered on each turn even when no view needs
  // drawing.
  DeliverStatusLines();
  for (CUlvaneView* v : Views())
    if (v->NeedsRedraw()) v->DrawNow();
}

void CUlvaneApp::PumpFor(int milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

bool CUlvaneApp::RunUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMilliseconds));
  for (;;) {
    // Pumps before testing, so even a timeout of 0, or a negative one treated as 0, gives one full
    // turn.
    PumpOnce();
    if (done && done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    // Waits at most 5 ms at a time, because neither a posted status line nor a change in what done
    // tests need wake the message wait.
    WaitMessage(static_cast<UINT>(std::min<long long>(left, 5)));
  }
}

void CUlvaneApp::Reset() {
  {
    StatusLines& s = TheStatusLines();
    std::lock_guard<std::mutex> guard(s.lock);
    s.waiting.clear();
    s.dropped = 0;
    // Closed before the rest is taken down, so lines from threads still running are discarded and
    // do not show up in the next session.
    s.open = false;
  }
  m_statusListener = nullptr;
  // Views go before the documents they point to; the documents then close one by one, so watchers
  // still hear of each.
  m_views.clear();
  while (!m_docs.empty()) CloseDocument(m_docs.back().get());
  m_active = nullptr;
  m_commandLine.clear();
  m_activeCommand = nullptr;
  m_scriptDepth = m_scriptCommandDepth = 0;
  m_renderApp = KV_UUID();
  CUlvaneAppSettings::Reset();
  UlvaneSetTextureSearchPath({});
}
