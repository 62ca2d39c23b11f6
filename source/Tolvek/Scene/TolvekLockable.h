#pragma once
// The lock a scene hands out around its change work. The bare scene has no
// shared state to guard, so its lock does nothing (and counts as held); the
// document scene's change queue brings a real one.

class ILockable {
 public:
  virtual ~ILockable() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Whether the calling thread holds the lock.
  virtual bool IsHeldByCaller() const = 0;
};

class CTolvekLockDummy : public ILockable {
 public:
  void Lock() override {}
  void Unlock() override {}
  bool IsHeldByCaller() const override { return true; }
};

// Holds a lock for the life of a block.
class CTolvekScopedLock {
 public:
  explicit CTolvekScopedLock(ILockable& lock) : m_lock(lock) { m_lock.Lock(); }
  ~CTolvekScopedLock() { m_lock.Unlock(); }
  CTolvekScopedLock(const CTolvekScopedLock&) = delete;
  CTolvekScopedLock& operator=(const CTolvekScopedLock&) = delete;

 private:
  ILockable& m_lock;
};
