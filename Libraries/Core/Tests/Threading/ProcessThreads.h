#pragma once
// The process's threads as the system lists them (/proc/self/task): each
// thread's id and name, for tests that check which threads run and whose
// they are.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// Thread id -> name (the name's trailing newline dropped).
inline std::map<pid_t, std::string> ProcessThreads() {
  std::map<pid_t, std::string> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name)) continue;  // ended meanwhile
    threads[static_cast<pid_t>(std::stol(task.path().filename().string()))] = name;
  }
  return threads;
}

// The ids of the threads with the given name.
inline std::map<pid_t, std::string> ProcessThreadsNamed(const std::string& name) {
  std::map<pid_t, std::string> named;
  for (const auto& [id, threadName] : ProcessThreads())
    if (threadName == name) named[id] = threadName;
  return named;
}
