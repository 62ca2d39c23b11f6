#pragma once
// The process-wide manager of ray-tracing contexts: creates them and remembers
// which one is active.

#include <cstdint>

#include <quarvel/quarvel.h>

#include <Orvex/IMgrConsole.h>

namespace Orvex {

class IQuarvelContext;

class IMgrQuarvel {
 public:
  virtual ~IMgrQuarvel() {}

  // Wraps an API context that the caller made and keeps owning. Null when the
  // context cannot be initialised.
  virtual IQuarvelContext* CreateContext(QVcontext handle, IMgrConsole* console,
                                         bool suppressShaderSource, bool reportLeaks,
                                         const int64_t* attributes) = 0;
  // Makes a context that owns its own API context, created from the
  // 0-terminated key/value attribute list (passed on unchanged).
  virtual IQuarvelContext* CreateContext(IMgrConsole* console, bool suppressShaderSource,
                                         bool reportLeaks, const int64_t* attributes) = 0;
  // Deletes the context; clears the active context when it is this one.
  virtual bool DestroyContext(IQuarvelContext* context) = 0;
  // Makes the context current for the calling thread and remembers it. A null
  // or foreign object, or a failure to make it current, leaves the active
  // context as it was and answers false.
  virtual bool SetActiveContext(IQuarvelContext* context) = 0;
  virtual IQuarvelContext* GetActiveContext() = 0;
};

// The one manager of the process, made on the first call.
IMgrQuarvel* GetMgrQuarvel();

}  // namespace Orvex
