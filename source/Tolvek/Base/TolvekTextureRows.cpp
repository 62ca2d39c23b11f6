#include "Base/TolvekTextureRows.h"

#include <algorithm>

#include <Orvex/ThreadName.h>

#ifdef _OPENMP
#include <omp.h>
#endif

std::mutex& TolvekBackgroundRowsLock() {
  static std::mutex lock;
  return lock;
}

int TolvekAllRowThreads() {
#ifdef _OPENMP
  return std::max(1, omp_get_max_threads());
#else
  return 1;
#endif
}

int TolvekBackgroundRowThreads() {
#ifdef _OPENMP
  // The render thread keeps one processor; the host's main thread mostly
  // waits while the renderer starts.
  return std::min(TolvekAllRowThreads(), std::max(1, omp_get_num_procs() - 1));
#else
  return 1;
#endif
}


void TolvekNameRowThread() {
#ifdef _OPENMP
  thread_local bool named = false;
  if (named || omp_get_thread_num() == 0) return;
  named = true;
  Orvex::NameThisThread("Tolvek::Rows");
#endif
}
