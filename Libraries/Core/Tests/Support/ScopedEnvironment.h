#pragma once
// An environment variable set (or, given null, removed) for a scope: the
// scope's end puts back what the process had, however the scope ends (a
// failed assertion returns from the test), so that no later test of the
// program reads this one's setting. Set changes it again within the scope,
// for a table of cases.

#include <cstdlib>
#include <optional>
#include <string>

#include <stdlib.h>

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* earlier = std::getenv(name)) m_earlier = earlier;
    Set(value);
  }
  ~ScopedEnvironment() { Set(m_earlier ? m_earlier->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const char* value) {
    if (value != nullptr)
      setenv(m_name.c_str(), value, 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::optional<std::string> m_earlier;
};
