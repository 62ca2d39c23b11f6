/*
 * Lets many readers share a lock built on a re-entrant WriteGate: the first reader enters the gate
 * and the last one leaves it.
 */
#include <Orvex/ReadWriteLock.h>

namespace Orvex {

void WriteGate::Enter() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> hold(m_guard);
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return;
  }
  m_freed.wait(hold, [this] { return m_depth == 0; });
  m_owner = self;
  m_depth = 1;
}

void WriteGate::Leave() {
  std::lock_guard<std::mutex> hold(m_guard);
  // The owner is not compared, because the last reader to leave may be another thread than the
  // first to enter.
  if (m_depth == 0) return;
  if (--m_depth == 0) {
    m_owner = std::thread::id();
    m_freed.notify_one();
  }
}

void ReadWriteLock::AcquireRead() {
  std::lock_guard<std::recursive_mutex> hold(m_countLock);
  if (m_readers == 0) m_writeGate.Enter();
  ++m_readers;
}

void ReadWriteLock::ReleaseRead() {
  std::lock_guard<std::recursive_mutex> hold(m_countLock);
  // An unmatched release sees 0 here, leaves the gate alone and has the count put back to 0 below.
  const int before = m_readers--;
  if (before == 1) m_writeGate.Leave();
  if (m_readers < 0) m_readers = 0;
}

int ReadWriteLock::GetReaderCount() {
  std::lock_guard<std::recursive_mutex> hold(m_countLock);
  return m_readers;
}

}  // namespace Orvex
