/*
 * Sets and reads the calling thread's name through pthreads, cutting names to kThreadNameLength
 * characters.
 */
#include <pthread.h>

#include <algorithm>
#include <cstring>

#include <Orvex/ThreadName.h>

namespace Orvex {

void NameThisThread(const char* name) {
  // Zero-filled with one spare byte, so a cut name stays terminated and null gives an empty one.
  char shortName[kThreadNameLength + 1] = {};
  if (name != nullptr) std::copy_n(name, std::min(std::strlen(name), kThreadNameLength), shortName);
  pthread_setname_np(pthread_self(), shortName);
}

std::string ThisThreadName() {
  char name[kThreadNameLength + 1] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) return std::string();
  return name;
}

}  // namespace Orvex
