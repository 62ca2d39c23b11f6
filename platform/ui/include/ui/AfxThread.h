#pragma once
// Threads and the application object of the class library.
//
// A CWinThread runs InitInstance, then Run (its message loop: PumpMessage
// until WM_QUIT) and ExitInstance on a thread of its own; when it ends and
// m_bAutoDelete is set (the default), the object deletes itself. Its thread
// number and message queue exist from CreateThread on, so messages posted at
// once, the quit message too, wait for the thread instead of being lost.
// Messages posted to the thread (no window) go through the thread's message
// map (ON_THREAD_MESSAGE).

#include <atomic>
#include <memory>

#include <ui/AfxObject.h>
#include <ui/AfxWnd.h>
#include <ui/Handles.h>
#include <ui/Messages.h>

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  ~CWinThread() override;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Gives the thread its number and queue; with CREATE_SUSPENDED it starts
  // only at ResumeThread. FALSE when the thread was created already.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0);
  // Starts a suspended thread. Answers the previous suspend count (1, or 0
  // when it was running), 0xFFFFFFFF before CreateThread.
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority() const { return m_priority; }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
  // For a thread that does not delete itself: waits at most timeoutMs for
  // it to end (TRUE when it has ended). Delete such an object only after.
  BOOL WaitForThreadEnd(DWORD timeoutMs) const;

  virtual BOOL InitInstance();
  // The message loop; answers ExitInstance's result.
  virtual int Run();
  // Answers the exit code: the quit message's.
  virtual int ExitInstance();
  // Waits for one message and handles it; FALSE for WM_QUIT.
  virtual BOOL PumpMessage();
  virtual BOOL PreTranslateMessage(MSG* msg);

  BOOL m_bAutoDelete = TRUE;
  DWORD m_nThreadID = 0;
  CWnd* m_pMainWnd = nullptr;
  MSG m_msgCur = {};

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  struct EndState;
  void ThreadMain(std::shared_ptr<EndState> end);
  std::shared_ptr<EndState> m_end;
  int m_priority = THREAD_PRIORITY_NORMAL;
  std::atomic<bool> m_started{false};
  bool m_created = false;
};

// Makes an object of the runtime class (it must derive from CWinThread and
// be dynamically creatable) and starts its thread; null on failure.
CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0);
// The CWinThread running the calling thread, or null.
CWinThread* AfxGetThread();

// The application object of a module. Every one constructed registers
// itself; the host runs InitInstance of the new ones after it loads a module
// (AfxInitModuleApps) and ExitInstance of all when it ends
// (AfxTermModuleApps). It is not a thread of its own.
class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  const char* m_pszAppName;

 protected:
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// InitInstance of every application object not yet initialised; FALSE when
// one of them answered FALSE.
BOOL AfxInitModuleApps();
void AfxTermModuleApps();

// Module state: one state for the whole process, so managing it has no
// effect; kept so that code written for several modules reads the same.
struct AFX_MODULE_STATE {};
AFX_MODULE_STATE* AfxGetStaticModuleState();
#define AFX_MANAGE_STATE(state) ((void)(state))

#include <ui/Module.h>
namespace {
// The module that holds the calling code (every module compiles its own
// copy of this function, so the anchor lies in the caller's module).
[[maybe_unused]] HINSTANCE AfxGetInstanceHandle() {
  static const char anchor = 0;
  return GetModuleFromAddress(&anchor);
}
}  // namespace
