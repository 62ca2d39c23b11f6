#pragma once
// Thread names for profilers, debuggers and system tools: every thread the
// SDK and the plug-in start names itself first thing, so that a profile or
// /proc/<pid>/task/*/comm shows whose each thread is. A thread another one
// starts inherits its starter's name until it names itself.
//
// Threads: any; each call names or reads the calling thread only.

#include <string>
#include <thread>
#include <utility>

namespace Orvex {

// The system keeps this many characters of a name; the rest is cut off.
inline constexpr size_t kThreadNameLength = 15;

// Gives the calling thread the leading kThreadNameLength characters of name.
void NameThisThread(const char* name);

// The calling thread's name ("" when it cannot be read).
std::string ThisThreadName();

// A thread that names itself, then runs body(); throws std::system_error
// when the system refuses a thread, as std::thread does.
template <class Body>
std::thread StartNamedThread(std::string name, Body&& body) {
  return std::thread([name = std::move(name), body = std::forward<Body>(body)]() mutable {
    NameThisThread(name.c_str());
    body();
  });
}

}  // namespace Orvex
