/*
 * Keeps one C locale object for the process and parses doubles with it, whatever locale is
 * current.
 */
#include "Text/CLocale.h"

#include <stdlib.h>

namespace Orvex {
namespace Effects {

namespace {

class CLocaleHolder {
 public:
  CLocaleHolder() : _locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {}
  ~CLocaleHolder() {
    // newlocale returns null on failure, and then there is nothing to free.
    if (_locale != static_cast<locale_t>(0)) freelocale(_locale);
  }
  locale_t Get() const { return _locale; }

 private:
  locale_t _locale;
};

}  // namespace

locale_t GetCLocale() {
  static CLocaleHolder holder;
  return holder.Get();
}

double ReadDouble(const char* text) { return strtod_l(text, nullptr, GetCLocale()); }

}  // namespace Effects
}  // namespace Orvex
