// The Embree device of one context: every scene the context's frames trace
// (geometries and the world of instances) is made on it.
#pragma once

#include <embree3/rtcore.h>

#include <atomic>
#include <string>

namespace quarvel::trace {

class Device {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Null when Embree could not make a device (LastError tells why).
  RTCDevice Handle() const { return device_; }
  explicit operator bool() const { return device_ != nullptr; }
  // The name of the last error Embree reported on this device ("" if none).
  std::string LastError() const;
  // Errors reported since the device was made.
  int ErrorCount() const { return errors_.load(); }

 private:
  static void OnError(void* user, RTCError code, const char* text);

  RTCDevice device_ = nullptr;
  std::atomic<int> errors_{0};
  std::atomic<int> lastError_{RTC_ERROR_NONE};
};

}  // namespace quarvel::trace
