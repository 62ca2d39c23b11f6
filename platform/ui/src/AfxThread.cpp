// Threads and application objects of the class library.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <ui/AfxThread.h>

#include "Internal.h"

// Runs a thread object on a detached std::thread and keeps a registry of application objects.
// CreateThread reserves the thread id, ResumeThread starts the thread, and ThreadMain calls
// InitInstance and then Run or ExitInstance on it. Because the object may delete itself at the
// end, completion is signalled through a shared EndState that outlives it. Application objects
// enter the registry in their constructor; AfxInitModuleApps and AfxTermModuleApps then switch a
// flag on each entry and call the matching method.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

struct CWinThread::EndState {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
};

namespace {

// Set only while ThreadMain is running the object, so AfxGetThread gives null on threads not
// started here.
thread_local CWinThread* t_thread = nullptr;

}  // namespace

CWinThread::CWinThread() : m_end(std::make_shared<EndState>()) {}
CWinThread::~CWinThread() = default;

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWinThread::CreateThread(DWORD createFlags, UINT) {
  if (m_created) return FALSE;
  m_created = true;
  // Reserved before the thread starts, so PostThreadMessage has a target id even while the thread
  // is suspended.
  m_nThreadID = ui::detail::ReserveThreadId();
  if (!(createFlags & CREATE_SUSPENDED) && ResumeThread() == 0xFFFFFFFF) return FALSE;
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  if (!m_created) return 0xFFFFFFFF;
  // The exchange lets just one of several callers start the thread; the others get 0.
  if (m_started.exchange(true)) return 0;
  try {
    // The lambda holds its own reference to the EndState, since the object may be deleted before
    // the end is signalled.
    std::thread([this, end = m_end] { ThreadMain(end); }).detach();
  } catch (const std::system_error&) {
    m_started = false;
    return 0xFFFFFFFF;
  }
  return 1;
}

void CWinThread::ThreadMain(std::shared_ptr<EndState> end) {
  ui::detail::AdoptThreadId(m_nThreadID);
  t_thread = this;
  if (InitInstance())
    Run();
  else
    ExitInstance();
  // Copied now, because the members are gone after delete this.
  const DWORD id = m_nThreadID;
  const bool autoDelete = m_bAutoDelete;
  t_thread = nullptr;
  if (autoDelete) delete this;
  ui::detail::ForgetThreadQueue(id);
  // Signalled last, so a successful wait means that an auto-deleting object is already destroyed
  // and its queue forgotten.
  std::lock_guard<std::mutex> guard(end->lock);
  end->done = true;
  end->ended.notify_all();
}

BOOL CWinThread::WaitForThreadEnd(DWORD timeoutMs) const {
  // Keeps the mutex and condition alive if the thread deletes this object during the wait.
  std::shared_ptr<EndState> end = m_end;
  std::unique_lock<std::mutex> guard(end->lock);
  return end->ended.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return end->done; });
}

BOOL CWinThread::SetThreadPriority(int priority) {
  if (priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) return FALSE;
  m_priority = priority;
  return TRUE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  if (!m_created) return FALSE;
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

// A class that does not override this never pumps messages: ThreadMain goes straight to
// ExitInstance.
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

// After Run, m_msgCur is the WM_QUIT message, so its wParam becomes the exit code.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PumpMessage() {
  MSG msg;
  while (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::WaitMessage(100);
  m_msgCur = msg;
  if (msg.message == WM_QUIT) return FALSE;
  // A WM_TIMER without a window skips the thread's message map and goes on to DispatchMessage.
  if (msg.hwnd == nullptr && msg.message != WM_TIMER) {
    // A message for the thread itself.
    if (const AfxMessageMapEntry* entry = FindMessageEntry(msg.message, 0, 0))
      entry->handler(this, msg.wParam, msg.lParam);
    return TRUE;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  return msg->message != WM_TIMER && ui::detail::AfxPreTranslateMessage(msg);
}

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags) {
  if (threadClass == nullptr || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  CWinThread* thread = static_cast<CWinThread*>(threadClass->CreateObject());
  if (thread == nullptr) return nullptr;
  thread->SetThreadPriority(priority);
  // Created suspended whatever the caller asked, so the start is a separate step below and a
  // failure there can still delete the object.
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize)) {
    delete thread;
    return nullptr;
  }
  if (!(createFlags & CREATE_SUSPENDED) && thread->ResumeThread() == 0xFFFFFFFF) {
    delete thread;
    return nullptr;
  }
  return thread;
}

CWinThread* AfxGetThread() { return t_thread; }

namespace {

struct AppEntry {
  CWinApp* app;
  bool initialised;
};

std::mutex& AppLock() {
  static std::mutex lock;
  return lock;
}

std::vector<AppEntry>& Apps() {
  // Never destroyed: application objects of modules outlive static destruction.
  static auto* apps = new std::vector<AppEntry>();
  return *apps;
}

}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
  // Keeps ThreadMain from deleting an application object.
  m_bAutoDelete = FALSE;
  std::lock_guard<std::mutex> guard(AppLock());
  Apps().push_back({this, false});
}

CWinApp::~CWinApp() {
  std::lock_guard<std::mutex> guard(AppLock());
  auto& apps = Apps();
  apps.erase(std::remove_if(apps.begin(), apps.end(), [this](const AppEntry& e) { return e.app == this; }),
             apps.end());
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() {
  std::lock_guard<std::mutex> guard(AppLock());
  return Apps().empty() ? nullptr : Apps().front().app;
}

namespace {

// The next application object whose initialised flag differs from `want`,
// with the flag switched; null when none.
CWinApp* TakeApp(bool want) {
  // Held only for the search and the switch. InitInstance and ExitInstance run unlocked, so they
  // may call AfxGetApp, which takes the same non-recursive mutex.
  std::lock_guard<std::mutex> guard(AppLock());
  for (AppEntry& entry : Apps())
    if (entry.initialised != want) {
      entry.initialised = want;
      return entry.app;
    }
  return nullptr;
}

}  // namespace

BOOL AfxInitModuleApps() {
  // One failure does not stop the rest, and the failed object keeps its flag, so AfxTermModuleApps
  // calls its ExitInstance too.
  BOOL all = TRUE;
  while (CWinApp* app = TakeApp(true))
    if (!app->InitInstance()) all = FALSE;
  return all;
}

void AfxTermModuleApps() {
  while (CWinApp* app = TakeApp(false)) app->ExitInstance();
}

AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}
