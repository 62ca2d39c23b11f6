/*
 * Shows a progress window on a thread of its own, so that it keeps drawing while the caller is
 * busy. The caller's handle starts the thread at the first position or text and passes later ones
 * on. They are only stored under a lock; the thread's loop compares them with what is shown and
 * updates the dialog itself, so the caller never touches a window. Destroying the handle posts an
 * end message, which makes the loop quit and the thread clean up.
 */
#include "Shell/TolvekThreadedProgress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <ui/Controls.h>
#include <ui/Dialog.h>
#include <ui/WindowOrder.h>

namespace {

// The pause between two rounds of the thread's loop: new values and messages can wait about this
// long.
constexpr auto kRefreshPeriod = std::chrono::milliseconds(100);

std::atomic<int> g_liveThreads{0};

// The bar runs from 0 to 1000, rounded to the nearest step: 0.25 gives 250 and 0.3337 gives 334.
int BarPosition(double fraction) { return static_cast<int>(fraction * 1000.0 + 0.5); }

bool Exists(const CWnd& window) { return window.m_hWnd != nullptr && ::IsWindow(window.m_hWnd); }

}  // namespace

UINT TolvekRegisterProgressTemplate() {
  // The static's initializer runs once, even with several threads calling, so the template is
  // registered a single time.
  static const BOOL registered = [] {
    DialogTemplate dialog{kTolvekProgressTemplate, "Progress", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0,
                          "MS Shell Dlg", 8, 0, 0, 248, 72, {}};
    dialog.controls = {
        {kTolvekProgressText, ControlKind::kStatic, "Static", 7, 7, 234, 8, WS_CHILD | WS_VISIBLE},
        {kTolvekProgressBar, ControlKind::kProgress, "", 7, 23, 234, 9, WS_CHILD | WS_VISIBLE | WS_BORDER},
        {IDCANCEL, ControlKind::kButton, "Cancel", 191, 51, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    };
    return RegisterDialogTemplate(dialog);
  }();
  (void)registered;
  return kTolvekProgressTemplate;
}

// ---- the dialog ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CThreadedProgressDlg, CDialog)

BEGIN_MESSAGE_MAP(CThreadedProgressDlg, CDialog)
END_MESSAGE_MAP()

CThreadedProgressDlg::CThreadedProgressDlg() : CDialog(TolvekRegisterProgressTemplate()) {}

void CThreadedProgressDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kTolvekProgressBar, m_progress);
  DDX_Control(exchange, IDCANCEL, m_cancel);
  DDX_Control(exchange, kTolvekProgressText, m_status);
}

// Before the controls are attached the value is kept as pending, and OnInitDialog shows it.
void CThreadedProgressDlg::SetPos(double fraction) {
  if (Exists(m_progress))
    m_progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(BarPosition(fraction)), 0);
  else
    m_pendingPos = fraction;
}

void CThreadedProgressDlg::SetText(const CQFTString& text) {
  if (Exists(m_status))
    m_status.SetWindowText(text.AsMBCSString());
  else
    m_pendingText = text;
}

BOOL CThreadedProgressDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the controls; before it, the pending values
  // could not be shown.
  CDialog::OnInitDialog();
  // Set before the position, because a progress bar starts with a range of 0 to 100 and would cut
  // 250 down to 100.
  if (Exists(m_progress)) m_progress.SendMessage(PBM_SETRANGE32, 0, 1000);
  SetPos(m_pendingPos);
  SetText(m_pendingText);
  // FALSE keeps the dialog manager from setting the default focus.
  return FALSE;
}

// ---- the thread ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CThreadedProgressThread, CWinThread)

BEGIN_MESSAGE_MAP(CThreadedProgressThread, CWinThread)
ON_THREAD_MESSAGE(kTolvekProgressEndMessage, OnEndThread)
END_MESSAGE_MAP()

CThreadedProgressThread::CThreadedProgressThread() { ++g_liveThreads; }

CThreadedProgressThread::~CThreadedProgressThread() {
  if (Exists(m_dialog)) m_dialog.DestroyWindow();
  --g_liveThreads;
}

int CThreadedProgressThread::LiveThreads() { return g_liveThreads.load(); }

void CThreadedProgressThread::SetPos(double fraction) {
  CSingleLock lock(&m_lock, TRUE);
  // A pass beyond the recorded one, such as a fraction of 1.5, fills the bar and no more.
  m_requestedPos = std::clamp(fraction, 0.0, 1.0);
}

void CThreadedProgressThread::SetText(const CQFTString& text) {
  CSingleLock lock(&m_lock, TRUE);
  m_requestedText = text;
}

// Runs on the progress thread; the quit message makes PumpMessage return false, which ends Run.
void CThreadedProgressThread::OnEndThread(WPARAM, LPARAM) { PostQuitMessage(0); }

// A dialog that cannot be made leaves the thread running without a window
// until its end message: the caller's handle still points at it.
BOOL CThreadedProgressThread::InitInstance() {
  CWinThread::InitInstance();
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!m_dialog.Create(kTolvekProgressTemplate, nullptr)) return TRUE;
  m_pMainWnd = &m_dialog;
  if (Exists(m_dialog.m_cancel)) m_dialog.m_cancel.ShowWindow(m_bShowCancel ? SW_SHOWNA : SW_HIDE);
  ::SetWindowPos(m_dialog.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  return TRUE;
}

void CThreadedProgressThread::Refresh() {
  CSingleLock lock(&m_lock, TRUE);
  // Only differences reach the dialog, so an unchanged value causes no redrawing in each round.
  if (m_requestedPos != m_shownPos) {
    m_dialog.SetPos(m_requestedPos);
    m_shownPos = m_requestedPos;
  }
  if (m_requestedText != m_shownText) {
    m_dialog.SetText(m_requestedText);
    m_shownText = m_requestedText;
  }
}

bool CThreadedProgressThread::PumpWaiting() {
  MSG msg;
  // PumpMessage blocks on an empty queue, so it is called only after a peek has found a message;
  // otherwise Refresh would stall.
  if (Exists(m_dialog) && ::PeekMessage(&msg, m_dialog.m_hWnd, 0, 0, PM_NOREMOVE) && !PumpMessage()) return false;
  // A null window also finds messages posted to the thread itself, such as the end message, which
  // the peek for the dialog does not match.
  if (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && !PumpMessage()) return false;
  return true;
}

// Replaces the base class's blocking loop: new values arrive without a message, so the thread has
// to look for them at intervals.
int CThreadedProgressThread::Run() {
  for (;;) {
    Refresh();
    if (!PumpWaiting()) break;
    std::this_thread::sleep_for(kRefreshPeriod);
  }
  return ExitInstance();
}

int CThreadedProgressThread::ExitInstance() {
  m_pMainWnd = nullptr;
  // Windows lets only the thread that created a window destroy it, so this happens here, before
  // the thread ends.
  if (Exists(m_dialog)) m_dialog.DestroyWindow();
  return CWinThread::ExitInstance();
}

// ---- the caller's handle ---------------------------------------------------

CThreadedProgress::CThreadedProgress(HWND parent) : m_hParent(parent) {}

// Does not wait: the thread ends on its own after its next pump.
CThreadedProgress::~CThreadedProgress() {
  if (m_pThread) m_pThread->PostThreadMessage(kTolvekProgressEndMessage, 0, 0);
  m_pThread = nullptr;
}

bool CThreadedProgress::Start() {
  // False also means that a thread is already running, not only that starting failed.
  if (m_pThread) return false;
  // Created suspended so that the fields below are set before InitInstance reads them.
  auto* thread = static_cast<CThreadedProgressThread*>(
      AfxBeginThread(RUNTIME_CLASS(CThreadedProgressThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
  if (!thread) return false;
  thread->m_hParent = m_hParent;
  thread->m_bShowCancel = m_bShowCancel;
  thread->m_bAutoDelete = TRUE;
  if (thread->ResumeThread() == 0xFFFFFFFF) {
    delete thread;  // it never ran, so it cannot delete itself
    return false;
  }
  m_pThread = thread;
  return true;
}

void CThreadedProgress::SetPos(double fraction) {
  // If the start fails this value is dropped, and the next call tries to start again.
  if (!m_pThread) Start();
  if (m_pThread) m_pThread->SetPos(fraction);
}

void CThreadedProgress::SetText(const CQFTString& text) {
  if (!m_pThread) Start();
  if (m_pThread) m_pThread->SetText(text);
}
