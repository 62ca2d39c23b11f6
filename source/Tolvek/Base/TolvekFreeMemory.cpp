#include "Base/TolvekFreeMemory.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::function<void()>& Giver() {
  static std::function<void()> giver;
  return giver;
}

}  // namespace

void TolvekGiveBackFreeMemory() {
  if (Giver()) {
    Giver()();
    return;
  }
#if defined(__GLIBC__)
  // Every arena's free pages, not only the top of the main heap's.
  malloc_trim(0);
#endif
}

void TolvekSetFreeMemoryGiverForTests(std::function<void()> giver) { Giver() = std::move(giver); }
