#pragma once
// While it lives, the process may open no more files: the limit on open
// files is lowered and every descriptor still free under it is taken, so an
// open fails with "too many open files" (EMFILE), as in a process that
// holds many files. Both are given back when the object goes.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

class OpenFilesExhausted {
 public:
  OpenFilesExhausted() {
    if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0) return;
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    m_lowered = true;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) m_taken.push_back(fd);
  }
  ~OpenFilesExhausted() {
    for (int fd : m_taken) ::close(fd);
    if (m_lowered) ::setrlimit(RLIMIT_NOFILE, &m_saved);
  }
  OpenFilesExhausted(const OpenFilesExhausted&) = delete;
  OpenFilesExhausted& operator=(const OpenFilesExhausted&) = delete;

  // Whether every descriptor is taken (false where the limit cannot be lowered).
  bool Ok() const { return m_lowered && !m_taken.empty(); }

 private:
  rlimit m_saved{};
  bool m_lowered = false;
  std::vector<int> m_taken;
};
