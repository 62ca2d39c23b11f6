#pragma once
// Base of classes whose objects own something that must not be duplicated
// (locks, handles, sockets).

namespace Orvex {

class Uncopyable {
 protected:
  Uncopyable() {}
  ~Uncopyable() {}

 private:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};

}  // namespace Orvex
