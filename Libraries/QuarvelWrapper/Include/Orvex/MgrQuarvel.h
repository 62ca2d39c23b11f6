#pragma once
// The context manager: holds only the active context. It takes no lock; it is
// used by the thread that creates contexts and by the render thread.

#include <Orvex/IMgrQuarvel.h>

namespace Orvex {

class MgrQuarvel : public IMgrQuarvel {
 public:
  IQuarvelContext* CreateContext(QVcontext handle, IMgrConsole* console, bool suppressShaderSource,
                                 bool reportLeaks, const int64_t* attributes) override;
  IQuarvelContext* CreateContext(IMgrConsole* console, bool suppressShaderSource, bool reportLeaks,
                                 const int64_t* attributes) override;
  bool DestroyContext(IQuarvelContext* context) override;
  bool SetActiveContext(IQuarvelContext* context) override;
  IQuarvelContext* GetActiveContext() override { return m_active; }

 private:
  IQuarvelContext* m_active = nullptr;
};

}  // namespace Orvex
