#pragma once
// Writes messages that pass the manager's verbosity to standard output, with
// a level tag and four blanks of indentation per open block.

#include <cstdio>
#include <mutex>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {

class Console_Stdout : public IConsole {
 public:
  explicit Console_Stdout(IMgrConsole* manager, FILE* out = stdout) : m_manager(manager), m_out(out) {}
  void Print(int type, int level, const char* text) override;
  int GetBlockDepth() const { return m_depth; }

 private:
  IMgrConsole* m_manager;
  FILE* m_out;
  std::mutex m_lock;  // keeps lines and the block depth whole across threads
  int m_depth = 0;
};

}  // namespace Orvex
