#pragma once
// Sub-interface of the file console (type 1): where its HTML log goes and its
// title. Settings take effect when the log is opened, at the first message
// shown; later changes do not reopen or rename an open log.

#include <string>

#include <Orvex/IConsole.h>

namespace Orvex {

class IFileConsoleInterface : public InterfaceBase {
 public:
  int GetType() override { return kFileConsoleInterface; }
  virtual void SetDirectory(const std::string& directory) = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual void SetTitle(const std::string& title) = 0;
};

}  // namespace Orvex
