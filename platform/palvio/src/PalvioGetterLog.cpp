// The getter-call log: off at load; tests turn it on to see which keys were
// asked for and in which order. The getters may be called from any thread.

#include "PalvioGetterLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <palvio/PalvioTestControl.h>

namespace {
constexpr size_t kMaxCalls = 4096;

struct GetterLog {
  std::mutex lock;
  bool on = false;
  std::vector<std::pair<int, std::wstring>> calls;
};

GetterLog& Log() {
  static GetterLog log;
  return log;
}
}  // namespace

void palvio::NoteGetterCall(Getter getter, const wchar_t* key) {
  GetterLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  if (!log.on || log.calls.size() >= kMaxCalls) return;
  log.calls.emplace_back(static_cast<int>(getter), key ? key : L"");
}

extern "C" {
void PalvioTestLogGetterCalls(bool on) {
  GetterLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  log.on = on;
  log.calls.clear();
}

int PalvioTestGetterCallCount() {
  GetterLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  return static_cast<int>(log.calls.size());
}

bool PalvioTestGetterCall(int index, int& getter, std::wstring& key) {
  GetterLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  if (index < 0 || static_cast<size_t>(index) >= log.calls.size()) return false;
  getter = log.calls[static_cast<size_t>(index)].first;
  key = log.calls[static_cast<size_t>(index)].second;
  return true;
}
}
