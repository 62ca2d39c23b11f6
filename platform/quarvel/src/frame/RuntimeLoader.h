// Finds and loads libQuarvelRuntime.so the first time something needs it.
// It is looked for beside libQuarvel.so, or at the full path that the
// environment variable QUARVEL_RUNTIME_LIBRARY names. It stays loaded until
// the process ends; a library that could not be loaded is not tried again.
#pragma once

#include "frame/RuntimeInterface.h"

#include <string>

namespace quarvel {

// The runtime, loading it on the first call; null when it cannot be loaded,
// with the reason (the loader's own text) in error.
IRuntime* LoadRuntime(std::string& error);
// Starts loading the runtime on a thread of its own and returns at once;
// that thread calls loaded with the runtime (null when it could not be
// loaded) once it is there, unless the process started the load before.
// The calling thread waits for that load when it ends.
void LoadRuntimeInBackground(void (*loaded)(IRuntime* runtime) = nullptr);
// Test control: while held, a background load started meanwhile waits
// before it loads anything (a held load is released before the process
// ends).
void HoldBackgroundLoad(bool hold);
// Makes the calling thread wait, when it ends (also by calling exit), for a
// background load still under way: a process must not tear down its
// statics while the load makes LLVM's.
void AwaitBackgroundLoadAtThreadEnd();
// The runtime when an earlier call loaded it; never loads.
IRuntime* LoadedRuntime();

}  // namespace quarvel
