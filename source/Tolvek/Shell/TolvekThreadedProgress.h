#pragma once
// A small topmost progress window that runs on a UI thread of its own, so
// that it stays responsive while the host's UI thread waits (a print or a
// view capture waiting for the rendering). The caller only sets a fraction
// and a text; the progress thread copies them into the window every 100 ms,
// each only when it changed.
//
// CThreadedProgress is the caller's handle. Its first SetPos or SetText
// (or Start) starts the thread, which makes the dialog (template 2110) and
// refreshes it until the handle goes: the destructor posts the thread its
// end message and returns at once; the thread then ends and deletes itself
// with its dialog. The thread's queue exists before the thread runs, so an
// end message posted while the dialog is still being made is not lost.
// Since the handle does not wait, the window of a short print may still be
// made after the print ended: LiveThreads tells when every progress thread
// (and so every window) is gone.

#include <ui/AfxDialog.h>
#include <ui/AfxSync.h>
#include <ui/AfxThread.h>
#include <ui/AfxWnd.h>

#include "Utilities/QFTString.h"

// Dialog template and control ids of the progress window.
constexpr int kTolvekProgressTemplate = 2110;
constexpr int kTolvekProgressBar = 2110;
constexpr int kTolvekProgressText = 2111;
// The thread message that ends the progress thread (WM_USER + 1234).
constexpr UINT kTolvekProgressEndMessage = WM_USER + 1234;

// Registers template 2110 once; answers its id.
UINT TolvekRegisterProgressTemplate();

class CThreadedProgressDlg : public CDialog {
  DECLARE_DYNAMIC(CThreadedProgressDlg)
 public:
  CThreadedProgressDlg();
  // The bar's position (0..1000 from the fraction), or pending until the
  // window exists.
  void SetPos(double fraction);
  // The status text, or pending until the window exists.
  void SetText(const CQFTString& text);
  BOOL OnInitDialog() override;

  CProgressCtrl m_progress;
  CButton m_cancel;
  CStatic m_status;
  CQFTString m_pendingText;
  double m_pendingPos = 0.0;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  DECLARE_MESSAGE_MAP()
};

class CThreadedProgressThread : public CWinThread {
  DECLARE_DYNCREATE(CThreadedProgressThread)
 public:
  CThreadedProgressThread();
  ~CThreadedProgressThread() override;

  // Progress threads made and not yet deleted (any thread); a thread is
  // deleted after its window was destroyed.
  static int LiveThreads();

  // Caller's thread: the requested position, clamped to [0, 1].
  void SetPos(double fraction);
  // Caller's thread: the requested text.
  void SetText(const CQFTString& text);

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;

  HWND m_hParent = nullptr;
  bool m_bShowCancel = true;

 protected:
  void OnEndThread(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Copies what changed into the dialog (under the lock).
  void Refresh();
  // Pumps one message of the dialog and one of the thread when waiting;
  // false when the quit message came.
  bool PumpWaiting();

  CCriticalSection m_lock;
  double m_requestedPos = 0.0;
  double m_shownPos = 0.0;
  CQFTString m_requestedText;
  CQFTString m_shownText;
  CThreadedProgressDlg m_dialog;
};

class CThreadedProgress {
 public:
  explicit CThreadedProgress(HWND parent);
  virtual ~CThreadedProgress();
  CThreadedProgress(const CThreadedProgress&) = delete;
  CThreadedProgress& operator=(const CThreadedProgress&) = delete;

  // Takes effect when the thread starts.
  void SetShowCancel(bool show) { m_bShowCancel = show; }
  // Starts the progress thread; false when one was started already (or it
  // cannot start).
  bool Start();
  void SetPos(double fraction);
  void SetText(const CQFTString& text);
  bool IsStarted() const { return m_pThread != nullptr; }

 private:
  CThreadedProgressThread* m_pThread = nullptr;
  HWND m_hParent;
  bool m_bShowCancel = true;
};

// The progress window of the raytraced pipeline's prints and captures.
class CTolvekThreadedProgress : public CThreadedProgress {
 public:
  using CThreadedProgress::CThreadedProgress;
};
