/*
 * Routes a failed assertion to the handler in force and turns its answer into what the asserting
 * code does next. RaiseAssertion asks the active handler, remembers an "ignore always" in the
 * caller's flag and reports whether to break. The active handler is one process-wide atomic
 * pointer, with the console handler standing in until another is chosen. The dialog handlers are
 * not named here: they register themselves in a small table, and choosing one by id fails until
 * they have done so.
 */
#include <Orvex/AssertHandlers.h>

#include "Assert/AssertText.h"

#include <atomic>
#include <cctype>

namespace Orvex {

namespace {

// Null means that no handler has been chosen; GetActiveAssertHandler then gives the console one.
std::atomic<IAssertHandler*> g_activeHandler{nullptr};
// Indexed by id - kAssertHandler_BasicWin, so the two window ids must stay consecutive. An entry
// is null until its handler registers.
std::atomic<IAssertHandler_Windows*> g_windowHandlers[2] = {{nullptr}, {nullptr}};

void PrintField(FILE* out, const char* name, const char* value) {
  fprintf(out, "%10s : %s\n", name, value);
}

}  // namespace

int AssertHandler_Null::Assert(const char*, int, const char*, const char*) { return kContinue; }

// Reads one character a turn, in either case, until an answer or the end of the input. For "xi"
// the x is refused with a message and the i then answers kContinue.
int AssertHandler_Stdout::Assert(const char* expression, int line, const char* file,
                                 const char* message) {
  fprintf(m_out, "\n=================== ASSERT =====================\n");
  if (NotEmpty(message)) PrintField(m_out, "Message", message);
  if (NotEmpty(expression)) PrintField(m_out, "Expression", expression);
  if (NotEmpty(file)) PrintField(m_out, "File", file);
  fprintf(m_out, "%10s : %d\n", "Line", line);
  fprintf(m_out, "------------------------------------------------\n");
  fprintf(m_out, "(I)gnore    (A)lways Ignore    (B)reak\n");

  int answer = kContinue;
  for (;;) {
    fprintf(m_out, "Choose [ I | A | B ]: ");
    // The prompt has no line end, so buffered output could hold it back while the program waits
    // for input.
    fflush(m_out);
    int c;
    // Skipping white space keeps the line end left by an earlier entry from counting as a wrong
    // answer.
    do {
      c = fgetc(m_in);
    } while (c != EOF && isspace(c));
    if (c == EOF) {
      // Nobody can answer: go on rather than ask for ever.
      fprintf(m_out, "\n");
      answer = kContinue;
      break;
    }
    if (c == 'I' || c == 'i') { answer = kContinue; break; }
    if (c == 'A' || c == 'a') { answer = kIgnoreAlways; break; }
    if (c == 'B' || c == 'b') { answer = kBreak; break; }
    fprintf(m_out, "Incorrect input. Try again...\n");
  }
  fprintf(m_out, "================================================\n\n");
  fflush(m_out);
  return answer;
}

AssertHandler_Null& GetBuiltinNullAssertHandler() {
  static AssertHandler_Null handler;
  return handler;
}

AssertHandler_Stdout& GetBuiltinStdoutAssertHandler() {
  static AssertHandler_Stdout handler;
  return handler;
}

IAssertHandler* GetActiveAssertHandler() {
  IAssertHandler* handler = g_activeHandler.load();
  return handler ? handler : &GetBuiltinStdoutAssertHandler();
}

// A null handler is ignored and the current one stays in force.
void SetActiveAssertHandler(IAssertHandler* handler) {
  if (handler != nullptr) g_activeHandler.store(handler);
}

void RegisterBuiltinAssertHandler(int id, IAssertHandler_Windows* handler) {
  if (id == kAssertHandler_BasicWin || id == kAssertHandler_AdvancedWin)
    g_windowHandlers[id - kAssertHandler_BasicWin].store(handler);
}

// When this returns false, the handler in force has not changed.
bool SetActiveAssertHandler(int id, HWND parent) {
  switch (id) {
    case kAssertHandler_Null:
      g_activeHandler.store(&GetBuiltinNullAssertHandler());
      return true;
    case kAssertHandler_Stdout:
      g_activeHandler.store(&GetBuiltinStdoutAssertHandler());
      return true;
    case kAssertHandler_BasicWin:
    case kAssertHandler_AdvancedWin: {
      IAssertHandler_Windows* handler = g_windowHandlers[id - kAssertHandler_BasicWin].load();
      if (handler == nullptr) return false;
      // The parent is set before the handler becomes active, so an assertion on another thread
      // does not find the new handler without it.
      handler->SetParentWindow(parent);
      g_activeHandler.store(handler);
      return true;
    }
    default:
      return false;
  }
}

// True asks the caller to break. The flag belongs to the caller, so "ignore always" silences just
// the assertions that share that flag; an unknown answer counts as continue.
bool RaiseAssertion(bool& ignoreAlways, const char* expression, int line, const char* file,
                    const char* message) {
  if (ignoreAlways) return false;
  switch (GetActiveAssertHandler()->Assert(expression, line, file, message)) {
    case IAssertHandler::kIgnoreAlways:
      ignoreAlways = true;
      return false;
    case IAssertHandler::kBreak:
      return true;
    default:
      return false;
  }
}

}  // namespace Orvex
