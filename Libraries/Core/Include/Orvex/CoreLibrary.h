#pragma once
// Lifetime of the core library's process-wide objects.
//
// At load, in this order: the module handle is stored, the memory-usage log is
// made, then the built-in assert handlers (Stdout active). The console, file
// and asset managers are made by the first call of their getters. At unload
// everything goes in the reverse order of its making, so the managers go
// first (the one made last first), then the assert handlers and the
// memory-usage log. Once the file manager is gone GetMgrFiles answers null, and
// the file console drops late messages.

#include <ui/Handles.h>

namespace Orvex {

// The core library's own module handle (the handle of the loaded shared
// object), stored at load; null only if the library could not find itself.
HMODULE GetCoreModuleHandle();

// The handle of the loaded shared object that holds the address (null when
// none does); other libraries find their own module with it.
HMODULE FindModuleContaining(const void* address);

}  // namespace Orvex
