/*
 * Cuts the name to 15 characters plus a terminator, since pthread_setname_np refuses longer names
 * rather than shortening them.
 */
#include "ThreadName.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace Orvex::Render {

void NameThreadForDebuggers(std::thread& thread, const char* name) {
  char shortName[16] = {};
  std::copy_n(name, std::min(std::strlen(name), sizeof(shortName) - 1), shortName);
  pthread_setname_np(thread.native_handle(), shortName);
}

}  // namespace Orvex::Render
