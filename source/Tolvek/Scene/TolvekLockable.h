#pragma once
// The lock a scene hands out around its change work. The bare scene has no
// shared state to guard, so its lock does nothing; the document scene's
// change queue brings a real one.

class ILockable {
 public:
  virtual ~ILockable() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class CTolvekLockDummy : public ILockable {
 public:
  void Lock() override {}
  void Unlock() override {}
};
