#pragma once
// A console that discards every message.

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {

class Console_Null : public IConsole {
 public:
  explicit Console_Null(IMgrConsole* manager) : m_manager(manager) {}
  void Print(int type, int level, const char* text) override {}

 private:
  IMgrConsole* m_manager;
};

}  // namespace Orvex
