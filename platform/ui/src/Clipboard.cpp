// The process clipboard.
#include <map>

#include <ui/Clipboard.h>
#include <ui/Errors.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Keeps one clipboard in process memory as a map from format to bytes, guarded by the recursive
// StateLock. A thread opens it, may empty it or store data, and closes it; those steps are refused
// to a thread that did not open it, while reading needs no opening. ConsumeFailure can make
// opening, emptying or storing fail before any clipboard state changes.
struct Clipboard {
  bool open = false;
  DWORD thread = 0;
  HWND owner = nullptr;
  std::map<UINT, std::string> data;
};

Clipboard& TheClipboard() {
  static auto& clipboard = *new Clipboard();
  return clipboard;
}

// Caller holds StateLock().
bool OpenedByCaller() {
  return TheClipboard().open && TheClipboard().thread == GetCurrentThreadId();
}

}  // namespace

void ResetClipboard() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  TheClipboard() = Clipboard();
}

}  // namespace ui::detail

using namespace ui::detail;

BOOL OpenClipboard(HWND owner) {
  if (ConsumeFailure(ui::test::Operation::kOpenClipboard)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Clipboard& clipboard = TheClipboard();
  // The thread that has it open may open it again, which replaces the owner. No count is kept, so
  // one CloseClipboard ends it.
  if (clipboard.open && clipboard.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  clipboard.open = true;
  clipboard.thread = GetCurrentThreadId();
  clipboard.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (!OpenedByCaller()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // Only the open state is cleared; the stored formats stay readable.
  TheClipboard().open = false;
  TheClipboard().thread = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (ConsumeFailure(ui::test::Operation::kEmptyClipboard)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (!OpenedByCaller()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  TheClipboard().data.clear();
  return TRUE;
}

BOOL SetClipboardData(UINT format, const void* data, size_t size) {
  if (ConsumeFailure(ui::test::Operation::kSetClipboardData)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (!OpenedByCaller()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  if (data == nullptr && size != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Copied by length, so zero bytes inside the data survive, and an earlier value of the format is
  // replaced.
  TheClipboard().data[format] = std::string(static_cast<const char*>(data), size);
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return TheClipboard().data.count(format) != 0;
}

std::string GetClipboardBytes(UINT format) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // A missing format and an empty one both give an empty string; IsClipboardFormatAvailable tells
  // them apart.
  auto found = TheClipboard().data.find(format);
  return found == TheClipboard().data.end() ? std::string() : found->second;
}
