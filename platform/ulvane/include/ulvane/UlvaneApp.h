#pragma once
// The host application: open documents and their views, the command line
// (printed text is kept), running commands and scripts, the default render
// engine, and the UI loop that delivers messages and timers and redraws the
// views that asked for it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ui/Handles.h>
#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>

class CUlvaneDoc;
class CUlvaneView;
class CUlvaneCommand;
class KV_3dmView;

class CUlvaneApp {
 public:
  static CUlvaneApp& Instance();

  // The host's main window (made on first use).
  static HWND MainWnd();

  // Documents. The first document made or opened becomes active.
  CUlvaneDoc* NewDocument();
  // Opens a document file (README.md describes the format). Null on failure
  // with the reason in `error`. Plug-ins read their data after the objects.
  CUlvaneDoc* OpenDocument(const std::string& path, std::string& error);
  // Write modes as CUlvaneFileWriteOptions numbers them; a template (3) or
  // an autosave (4) leaves the document's own file name as it was.
  bool SaveDocument(CUlvaneDoc& doc, const std::string& path, std::string& error, int writeMode = 1);
  bool CloseDocument(CUlvaneDoc* doc);
  CUlvaneDoc* ActiveDoc() const { return m_active; }
  void SetActiveDoc(CUlvaneDoc* doc);
  std::vector<CUlvaneDoc*> Documents() const;

  // Views of documents.
  CUlvaneView* NewView(CUlvaneDoc& doc, const KV_3dmView& view, int width, int height);
  bool CloseView(CUlvaneView* view);
  CUlvaneView* LookupView(const KV_UUID& viewportId) const;
  CUlvaneView* ActiveView() const;
  std::vector<CUlvaneView*> Views() const;
  std::vector<CUlvaneView*> ViewsOf(const CUlvaneDoc* doc) const;

  // The command line. Print takes a printf-style format (wide: %ls for wide
  // and %s for narrow text); PrintText prints text as it is.
  void Print(const wchar_t* format, ...);
  void PrintText(const std::wstring& text);
  const std::wstring& CommandLineText() const { return m_commandLine; }
  void ClearCommandLine() { m_commandLine.clear(); }
  // Also send printed text to standard output (the driver does).
  void EchoCommandLine(bool on) { m_echo = on; }

  // Status lines: any thread may post one; the UI loop prints them on the
  // command line in the order they were posted, one line each, and hands
  // each to the listener (the driver echoes them). At most
  // kMaxWaitingStatusLines wait; further ones are counted and the count is
  // printed after them. Reset ends the session: waiting lines are dropped
  // and so are lines posted until the next document is made or opened.
  static constexpr size_t kMaxWaitingStatusLines = 10000;
  void PostStatusLine(const wchar_t* text);
  void SetStatusLineListener(std::function<void(const std::wstring&)> listener) { m_statusListener = std::move(listener); }
  // Prints the waiting status lines now (the UI loop does this).
  void DeliverStatusLines();

  // Runs a script: one command name followed by its answers per line; lines
  // are separated by newlines. Answers whether every command ran and
  // succeeded. Unknown commands print "Unknown command: <name>".
  bool RunScript(const wchar_t* script, bool echo = false);
  int RunCommand(const wchar_t* englishName);
  const CUlvaneCommand* ActiveCommand() const { return m_activeCommand; }
  // Whether a command runs; with `ignoreScriptCommands` set, commands that a
  // script runs do not count.
  bool InCommand(int ignoreScriptCommands) const;

  // The render engine of the active document (the application's default
  // when no document is active). Setting it sets the active document's
  // engine too; new documents start with the application's default.
  KV_UUID GetDefaultRenderApp() const;
  void SetDefaultRenderApp(const KV_UUID& id);
  KV_UUID ApplicationRenderApp() const { return m_renderApp; }

  // UI loop: delivers posted messages and due timers of this thread and
  // draws the views that asked for a redraw.
  void PumpOnce();
  void PumpFor(int milliseconds);
  // Pumps until `done` answers true (true) or the time is up (false).
  bool RunUntil(const std::function<bool()>& done, int timeoutMilliseconds);

  // Tests: closes every view and document and forgets the command line.
  void Reset();

 private:
  CUlvaneApp();
  // A new document begins a new session of status lines.
  static void OpenStatusLines();
  std::vector<std::unique_ptr<CUlvaneDoc>> m_docs;
  std::vector<std::unique_ptr<CUlvaneView>> m_views;
  CUlvaneDoc* m_active = nullptr;
  std::wstring m_commandLine;
  bool m_echo = false;
  const CUlvaneCommand* m_activeCommand = nullptr;
  int m_scriptDepth = 0;
  int m_scriptCommandDepth = 0;
  KV_UUID m_renderApp;
  std::function<void(const std::wstring&)> m_statusListener;
};

inline CUlvaneApp& UlvaneApp() { return CUlvaneApp::Instance(); }

// Application settings that renderers read.
class CUlvaneAppSettings {
 public:
  // The colour of viewports with a plain background.
  static KV_Color ViewportBackgroundColor();
  static void SetViewportBackgroundColor(KV_Color color);
  // The light that lights documents without lights of their own.
  static const KV_Light& DefaultLight();
  static void SetDefaultLight(const KV_Light& light);
  // Back to the host's defaults.
  static void Reset();
};
