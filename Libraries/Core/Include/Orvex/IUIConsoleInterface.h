#pragma once
// Sub-interface of the window console (type 0), driven by the console manager.

#include <string>

#include <ui/Handles.h>

#include <Orvex/IConsole.h>

namespace Orvex {

class IUIConsoleInterface : public InterfaceBase {
 public:
  int GetType() override { return kUIConsoleInterface; }
  virtual bool Open(HWND parent, int placement) = 0;
  virtual bool SetPlacement(int placement) = 0;
  virtual bool SetTitle(const std::string& title) = 0;
  virtual bool Close() = 0;
};

}  // namespace Orvex
