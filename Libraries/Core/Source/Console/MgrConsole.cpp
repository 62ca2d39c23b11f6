/*
 * Formats messages from the program and hands the finished text to the registered consoles. The
 * variadic calls go through PrintV, which may first open the UI console, then formats once, fans
 * the text out and finally may assert. Consoles share one list: the first kNumBuiltin slots belong
 * to built-in ids and are filled on request, and added consoles follow. A recursive lock guards
 * the list, so a console can call back into the manager while printing. GetMgrConsole supplies the
 * process-wide instance, or a discarding one after its destruction.
 */
#include <Orvex/MgrConsole.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <Orvex/Console_Null.h>
#include <Orvex/Console_Stdout.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/StringFormat.h>

#include "Console/MgrConsoleDiscarding.h"

namespace Orvex {

namespace {

// Factories of the built-in consoles that live in their own source files
// (window, file, remote). Zero-initialised before any dynamic initialiser runs.
MgrConsole::BuiltinFactory g_builtinFactories[MgrConsole::kNumBuiltin];

const char kErrorAssertPrefix[] = "Console received an Error message: ";

// Set when the process-wide manager has been destroyed at unload. Constant
// initialised, so it is valid before and after every dynamic initialiser.
bool g_consoleDestroyed = false;
// Marks the instance GetMgrConsole serves, so that destroying some other MgrConsole does not set
// g_consoleDestroyed.
MgrConsole* g_processManager = nullptr;

}  // namespace

// May run before any manager exists. A second call for the same id replaces the factory, but a
// console already built stays in its slot.
bool MgrConsole::RegisterBuiltinFactory(int id, BuiltinFactory factory) {
  if (id < 0 || id >= kNumBuiltin) return false;
  g_builtinFactories[id] = factory;
  return true;
}

MgrConsole::MgrConsole() : m_consoles(kNumBuiltin, nullptr) {}

MgrConsole::~MgrConsole() {
  // Consoles go while the flag is still clear, so one that prints from its destructor reaches this
  // manager and finds empty slots.
  ShutdownConsoles(true);
  if (this == g_processManager) {
    g_processManager = nullptr;
    g_consoleDestroyed = true;
  }
}

bool MgrConsole::AddConsole(IConsole* console) {
  if (console == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A duplicate would print each message twice and be deleted twice by ShutdownConsoles.
  if (std::find(m_consoles.begin(), m_consoles.end(), console) != m_consoles.end()) return false;
  m_consoles.push_back(console);
  return true;
}

// Builds the console on first request. An id without a registered factory yields null and leaves
// the slot empty, so a later call tries again.
IConsole* MgrConsole::GetBuiltinConsole(int id) {
  if (id < 0 || id >= kNumBuiltin) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_consoles[id] != nullptr) return m_consoles[id];
  IConsole* console = nullptr;
  switch (id) {
    case kNull:
      console = new Console_Null(this);
      break;
    case kStdout:
      console = new Console_Stdout(this);
      break;
    default:
      if (g_builtinFactories[id] != nullptr) console = g_builtinFactories[id](this);
      break;
  }
  m_consoles[id] = console;
  return console;
}

// A built-in console is deleted whatever destroy says; the flag matters only for added ones. The
// UI pointer is cleared even for a console that is not in the list.
void MgrConsole::RemoveConsole(IConsole* console, bool destroy) {
  if (console == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_uiConsole == console) m_uiConsole = nullptr;
  for (int id = 0; id < kNumBuiltin; ++id) {
    if (m_consoles[id] == console) {
      DestroyBuiltinConsole(id);
      return;
    }
  }
  auto found = std::find(m_consoles.begin() + kNumBuiltin, m_consoles.end(), console);
  if (found == m_consoles.end()) return;
  m_consoles.erase(found);
  if (destroy) delete console;
}

void MgrConsole::DestroyBuiltinConsole(int id) {
  if (id < 0 || id >= kNumBuiltin) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  IConsole* console = m_consoles[id];
  // The slot is emptied before the delete, so a print from the destructor is not routed back to
  // the console being destroyed.
  m_consoles[id] = nullptr;
  if (console == m_uiConsole) m_uiConsole = nullptr;
  delete console;
}

void MgrConsole::ShutdownConsoles(bool destroy) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::vector<IConsole*> consoles;
  // Swapped out first, so a destructor that calls back sees empty slots and cannot disturb the
  // loop. Without destroy the pointers are dropped, built-in ones included, and nothing here
  // deletes them.
  consoles.swap(m_consoles);
  m_consoles.assign(kNumBuiltin, nullptr);
  m_uiConsole = nullptr;
  if (destroy) {
    for (IConsole* console : consoles) delete console;
  }
}

bool MgrConsole::VisitConsoles(fastdelegate::FastDelegate1<IConsole*, bool>& visitor) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Works on a copy, so consoles added by the visitor neither break the loop nor get visited. The
  // first false ends the walk.
  std::vector<IConsole*> consoles = m_consoles;
  for (IConsole* console : consoles) {
    if (console != nullptr && !visitor(console)) return false;
  }
  return true;
}

// Only chooses where UI calls go: the console is not added to the print list, and null makes later
// UI calls return false.
bool MgrConsole::SetUIConsole(IConsole* console) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_uiConsole = console;
  return true;
}

bool MgrConsole::SetBuiltinUIConsole(int id) {
  IConsole* console = GetBuiltinConsole(id);
  if (console == nullptr) return false;
  return SetUIConsole(console);
}

// Callers hold m_lock. Null means there is no UI console or it lacks this interface; asking by
// this id is what justifies the callers' static_cast.
InterfaceBase* MgrConsole::UIInterface() {
  if (m_uiConsole == nullptr) return nullptr;
  return m_uiConsole->GetInterface(InterfaceBase::kUIConsoleInterface);
}

bool MgrConsole::OpenUIConsole(HWND parent, int placement) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto* ui = static_cast<IUIConsoleInterface*>(UIInterface());
  return ui != nullptr && ui->Open(parent, placement);
}

bool MgrConsole::SetUIConsolePlacement(int placement) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto* ui = static_cast<IUIConsoleInterface*>(UIInterface());
  return ui != nullptr && ui->SetPlacement(placement);
}

bool MgrConsole::SetUIConsoleTitle(const std::string& title) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto* ui = static_cast<IUIConsoleInterface*>(UIInterface());
  return ui != nullptr && ui->SetTitle(title);
}

bool MgrConsole::CloseUIConsole() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto* ui = static_cast<IUIConsoleInterface*>(UIInterface());
  return ui != nullptr && ui->Close();
}

void MgrConsole::SetPopupOnMessage(bool onWarning, bool onError, HWND parent, int placement) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_popupOnWarning = onWarning;
  m_popupOnError = onError;
  m_popupParent = parent;
  m_popupPlacement = placement;
}

void MgrConsole::SetVerbosity(int verbosity) { m_verbosity = verbosity; }
int MgrConsole::GetVerbosity() { return m_verbosity; }
void MgrConsole::SetAssertOnError(bool assertOnError) { m_assertOnError = assertOnError; }
bool MgrConsole::GetAssertOnError() { return m_assertOnError; }

void MgrConsole::PopUpIfAsked(int level) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if ((level == IConsole::kWarning && m_popupOnWarning) || (level == IConsole::kError && m_popupOnError))
    OpenUIConsole(m_popupParent, m_popupPlacement);
}

// The lock is held for the whole message, so consoles receive messages from different threads in
// the same order.
void MgrConsole::FanOut(int type, int level, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Index-based: a console may add consoles while it prints.
  for (size_t i = 0; i < m_consoles.size(); ++i) {
    IConsole* console = m_consoles[i];
    if (console != nullptr) console->Print(type, level, text);
  }
}

// The popup comes first because a closed window console drops messages printed on its own thread.
// Verbosity is left to the consoles, so an error they hide can still open the window or assert.
// The assert comes after the fan-out, when the consoles have the text: "disk full" asserts as
// "Console received an Error message: disk full".
void MgrConsole::PrintV(int type, int level, const char* format, va_list args) {
  PopUpIfAsked(level);
  std::string text = FormatStringV(format, args);
  FanOut(type, level, text.c_str());
  if (m_assertOnError && level == IConsole::kError) {
    std::string message = kErrorAssertPrefix + text;
    ORVEX_ASSERT_AT(false, "false", __FILE__, __LINE__, message.c_str());
  }
}

void MgrConsole::PrintV(int type, int level, const wchar_t* format, va_list args) {
  PopUpIfAsked(level);
  // Converted once here, so consoles deal with narrow text only.
  std::string text = WideToNarrow(FormatStringV(format, args));
  FanOut(type, level, text.c_str());
  if (m_assertOnError && level == IConsole::kError) {
    std::string message = kErrorAssertPrefix + text;
    ORVEX_ASSERT_AT(false, "false", __FILE__, __LINE__, message.c_str());
  }
}

// A macro because va_start must sit in the variadic function itself and name its last fixed
// parameter, here format.
#define ORVEX_PRINT_FORWARD(type, level, format) \
  do {                                           \
    va_list args;                                \
    va_start(args, format);                      \
    PrintV(type, level, format, args);           \
    va_end(args);                                \
  } while (0)

void MgrConsole::Print(int type, int level, const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(type, level, format); }
void MgrConsole::Print(int type, int level, const char* format, ...) { ORVEX_PRINT_FORWARD(type, level, format); }
void MgrConsole::Debug(const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kDebug, format); }
void MgrConsole::Debug(const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kDebug, format); }
void MgrConsole::Verbose(const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kVerbose, format); }
void MgrConsole::Verbose(const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kVerbose, format); }
void MgrConsole::Info(const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kInfo, format); }
void MgrConsole::Info(const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kInfo, format); }
void MgrConsole::Warning(const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kWarning, format); }
void MgrConsole::Warning(const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kWarning, format); }
void MgrConsole::Error(const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kError, format); }
void MgrConsole::Error(const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kMessage, IConsole::kError, format); }
void MgrConsole::BlockBegin(int level, const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kBlockBegin, level, format); }
void MgrConsole::BlockBegin(int level, const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kBlockBegin, level, format); }
void MgrConsole::BlockEnd(int level, const wchar_t* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kBlockEnd, level, format); }
void MgrConsole::BlockEnd(int level, const char* format, ...) { ORVEX_PRINT_FORWARD(IConsole::kBlockEnd, level, format); }

#undef ORVEX_PRINT_FORWARD

// The flag is tested before the static is used, because a destroyed static is not constructed
// again and its address would refer to a dead object.
IMgrConsole* GetMgrConsole() {
  if (g_consoleDestroyed) {
    // A print from a later destructor at unload finds a manager that
    // discards it rather than a destroyed one. Never deleted, so that it
    // outlives every such destructor.
    static IMgrConsole* const discarding = new MgrConsoleDiscarding();
    return discarding;
  }
  // Constructed on first use (thread-safe static), destroyed at unload.
  static MgrConsole manager;
  g_processManager = &manager;
  return &manager;
}

}  // namespace Orvex
