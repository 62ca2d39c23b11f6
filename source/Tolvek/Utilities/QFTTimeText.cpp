/*
 * Converts between a count of seconds and a fixed 19-character local time text. The validity check
 * and the parser both go through ReadFields, so they accept the same texts. The formatter writes
 * that same layout, zero-padded, which keeps the fields at the offsets the reader expects.
 */
#include "Utilities/QFTTimeText.h"

#include <ctime>
#include <cwchar>

namespace {

struct Fields {
  long year, month, day, hour, minute, second;
};

bool ReadFields(const CQFTString& text, Fields& f) {
  // Checked first so that the fixed offsets below stay inside the text.
  if (text.Length() != 19) return false;
  const wchar_t* t = text;
  if (t[4] != L'.' || t[7] != L'.' || t[10] != L'_' || t[13] != L':' || t[16] != L':') return false;
  f.year = std::wcstol(t + 0, nullptr, 10);
  f.month = std::wcstol(t + 5, nullptr, 10);
  f.day = std::wcstol(t + 8, nullptr, 10);
  f.hour = std::wcstol(t + 11, nullptr, 10);
  f.minute = std::wcstol(t + 14, nullptr, 10);
  f.second = std::wcstol(t + 17, nullptr, 10);
  return f.year >= 1900 && f.year <= 2500 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 &&
         f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

}  // namespace

void QFTTimeToText(int64_t time, CQFTString& out) {
  const auto t = static_cast<std::time_t>(time);
  std::tm local{};
  if (!localtime_r(&t, &local)) {
    out.Empty();
    return;
  }
  out.Format(L"%04u.%02u.%02u_%02u:%02u:%02u", static_cast<unsigned>(local.tm_year + 1900),
             static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
             static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
             static_cast<unsigned>(local.tm_sec));
}

bool QFTIsValidTimeText(const CQFTString& text) {
  Fields f{};
  return ReadFields(text, f);
}

int64_t QFTTimeFromText(const CQFTString& text) {
  Fields f{};
  if (!ReadFields(text, f)) return 0;
  std::tm local{};
  // The tm structure counts years from 1900 and months from 0, so 2024.03 becomes 124 and 2.
  local.tm_year = static_cast<int>(f.year - 1900);
  local.tm_mon = static_cast<int>(f.month - 1);
  local.tm_mday = static_cast<int>(f.day);
  local.tm_hour = static_cast<int>(f.hour);
  local.tm_min = static_cast<int>(f.minute);
  local.tm_sec = static_cast<int>(f.second);
  // A negative value lets mktime work out whether daylight saving time applies; 0 would treat a
  // summer time as standard time.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}
