/*
 * Sends each line to the installed sink or, without one, to standard error as narrow text. One
 * lock covers both output and replacement of the sink.
 */
#include "Utilities/QFTDebugOutput.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "Utilities/QFTCodePage.h"

namespace {
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(const wchar_t*)>& Sink() {
  static std::function<void(const wchar_t*)> sink;
  return sink;
}
}  // namespace

void QFTDebugOutput(const wchar_t* text) {
  if (!text) return;
  std::lock_guard<std::mutex> guard(SinkLock());
  if (Sink()) {
    // The lock is still held here, so a sink must not call either function of this interface.
    Sink()(text);
    return;
  }
  std::string narrow;
  QFTWideToAnsi(text, std::char_traits<wchar_t>::length(text), narrow);
  std::fputs(narrow.c_str(), stderr);
}

void QFTSetDebugOutputSink(std::function<void(const wchar_t*)> sink) {
  std::lock_guard<std::mutex> guard(SinkLock());
  Sink() = std::move(sink);
}
