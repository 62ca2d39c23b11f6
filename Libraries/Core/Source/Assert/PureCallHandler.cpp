// Pure virtual calls are routed to the active assert handler; the program
// then ends, as it does for every pure virtual call.
#include <cstdlib>

#include <Orvex/IAssertHandler.h>

namespace Orvex {

void HandlePureCall() {
  static bool ignoreAlways = false;
  // Answer 2 (break) just returns here: the program ends right after.
  RaiseAssertion(ignoreAlways, "0", __LINE__, __FILE__, "System Error: pure virtual call detected!");
}

}  // namespace Orvex

// The runtime calls this from the vtable slot of a pure virtual function;
// defined here, it takes the place of the runtime's own for the process.
extern "C" void __cxa_pure_virtual() {
  Orvex::HandlePureCall();
  abort();
}
