#pragma once
// The window console (built-in console 2): a top-level window of 640 by 300
// holding a read-only rich-text control with a colour and weight per level,
// a File menu (save, verbosity, close) and an Edit menu (clear, copy, select
// all). The window belongs to the thread that opened it; prints from other
// threads wait in a queue that the window drains when it handles the posted
// message kDrainMessage.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include <ui/Handles.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {

class Console_Windows : public IConsole {
 public:
  // Window class, size and the posted message that drains the queue.
  static constexpr const char* kWindowClass = "ORVEX_DCONSOLE_WND_CLASS";
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 300;
  static constexpr int kTitleLength = 254;
  static constexpr UINT kDrainMessage = 1025;
  static constexpr int kIconResource = 108;

  // Menu command ids.
  enum Command {
    kCmdCloseConsole = 9001,
    kCmdSaveAs = 9003,
    kCmdVerbositySilent = 9005,  // + verbosity, up to 9010 (debug)
    kCmdVerbosityDebug = 9010,
    kCmdCopy = 9013,
    kCmdClear = 9014,
    kCmdSelectAll = 9015,
  };

  explicit Console_Windows(IMgrConsole* manager);
  ~Console_Windows() override;

  InterfaceBase* GetInterface(int type) override;
  void Print(int type, int level, const char* text) override;

  // The window and its rich-text control (null while closed).
  HWND Window() const { return m_window.load(); }
  HWND RichEdit() const { return m_richEdit; }
  bool IsOpen() const { return m_open; }
  int Placement() const { return m_placement; }
  const std::string& Title() const { return m_title; }

  // Top-left corner of the window for a placement mode relative to the
  // parent's window rectangle; without a parent the desktop is the parent
  // and the mode is 0. Negative coordinates are raised to 0.
  static POINT PlacementPosition(HWND parent, int mode);

 private:
  class UIInterface;
  struct Record {
    std::string text;
    int type;
    int level;
  };

  bool Open(HWND parent, int placement);
  bool SetPlacement(int placement);
  bool SetTitle(const std::string& title);
  bool Close();

  bool RegisterWindowClass();
  bool CreateRichEdit();
  void DestroyConsoleWindow();
  void DrainQueue();
  void Show(const Record& record);
  void UpdateVerbosityCheck();
  void SaveAs();
  void ClearText();
  void OnDestroyed();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  IMgrConsole* m_manager;
  UIInterface* m_interface = nullptr;
  std::atomic<HWND> m_window{nullptr};
  HWND m_parent = nullptr;
  HWND m_richEdit = nullptr;
  HFONT m_font = nullptr;
  HMODULE m_richEditLibrary = nullptr;
  bool m_open = false;
  int m_depth = 0;
  int m_placement = 0;
  std::string m_title = "Palvio SDK Console";
  std::mutex m_queueLock;
  std::deque<Record> m_queue;
  std::atomic<DWORD> m_windowThread{0};
};

}  // namespace Orvex
