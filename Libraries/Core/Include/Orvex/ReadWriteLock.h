#pragma once
// Any number of readers together, or one writer alone. The first reader in
// takes the write gate and the last reader out releases it, which may be
// another thread; a thread that holds the write gate may take it again or
// read.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <Orvex/Uncopyable.h>

namespace Orvex {

// A re-entrant gate that any thread may open again (unlike a standard mutex,
// which only its owner may unlock).
class WriteGate : private Uncopyable {
 public:
  void Enter();
  void Leave();

 private:
  std::mutex m_guard;
  std::condition_variable m_freed;
  std::thread::id m_owner;
  int m_depth = 0;
};

class ReadWriteLock : private Uncopyable {
 public:
  void AcquireRead();
  void ReleaseRead();
  void AcquireWrite() { m_writeGate.Enter(); }
  void ReleaseWrite() { m_writeGate.Leave(); }

  int GetReaderCount();

 private:
  int m_readers = 0;
  std::recursive_mutex m_countLock;
  WriteGate m_writeGate;
};

}  // namespace Orvex
