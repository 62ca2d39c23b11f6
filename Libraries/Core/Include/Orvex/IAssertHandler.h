#pragma once
// Assertion handlers and the assertion-site convention.
//
// Every assertion site owns a static "ignore always" flag. When its condition
// fails and the flag is clear, the site asks the active handler: 0 continue,
// 1 continue and never ask again for this site, 2 break into the debugger.

#include <ui/Handles.h>

namespace Orvex {

class IAssertHandler {
 public:
  enum Answer { kContinue = 0, kIgnoreAlways = 1, kBreak = 2 };

  virtual ~IAssertHandler() {}
  // message may be null.
  virtual int Assert(const char* expression, int line, const char* file, const char* message) = 0;
};

class IAssertHandler_Windows : public IAssertHandler {
 public:
  virtual void SetParentWindow(HWND parent) = 0;
};

enum BuiltinAssertHandlerID {
  kAssertHandler_Null = 0,
  kAssertHandler_Stdout = 1,
  kAssertHandler_BasicWin = 2,
  kAssertHandler_AdvancedWin = 3,
};

IAssertHandler* GetActiveAssertHandler();
// The caller keeps the handler alive while it is active. Null is refused.
void SetActiveAssertHandler(IAssertHandler* handler);
// Ids 0 and 1 activate the Null or Stdout handler; ids 2 and 3 first hand the
// parent window to that handler. Any other id answers false.
bool SetActiveAssertHandler(int id, HWND parent);

// Registers a handler for a built-in id that lives in another part of the
// system (the window handlers); until then those ids answer false.
void RegisterBuiltinAssertHandler(int id, IAssertHandler_Windows* handler);

// Runs one failed assertion through the active handler for a site whose flag
// is ignoreAlways. Answers true when the caller must break into the debugger.
bool RaiseAssertion(bool& ignoreAlways, const char* expression, int line, const char* file,
                    const char* message);

// What a pure virtual call runs before the program ends: an assertion through
// the active handler with its own "ignore always" flag.
void HandlePureCall();

}  // namespace Orvex

#if defined(__GNUC__)
#define ORVEX_DEBUG_BREAK() __builtin_trap()
#else
#define ORVEX_DEBUG_BREAK() abort()
#endif

// A site with explicit expression, file and line texts (used where a fixed
// location must be quoted). The condition is tested; on failure the handler
// is asked unless this site was told to ignore always.
#define ORVEX_ASSERT_AT(condition, expressionText, fileText, lineNumber, message)                  \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      static bool orvexIgnoreAlways_ = false;                                                     \
      if (::Orvex::RaiseAssertion(orvexIgnoreAlways_, (expressionText), (lineNumber), (fileText), \
                                  (message)))                                                     \
        ORVEX_DEBUG_BREAK();                                                                      \
    }                                                                                             \
  } while (0)

#define ORVEX_ASSERT_MSG(condition, message) \
  ORVEX_ASSERT_AT(condition, #condition, __FILE__, __LINE__, message)

#define ORVEX_ASSERT(condition) ORVEX_ASSERT_AT(condition, #condition, __FILE__, __LINE__, nullptr)

// An unconditional failure at this site.
#define ORVEX_ASSERT_FAIL(message) ORVEX_ASSERT_AT(false, "false", __FILE__, __LINE__, message)
