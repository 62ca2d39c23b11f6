/*
 * Makes one Embree device, releases it on destruction and keeps the errors Embree reports through
 * a callback. The count and the latest code are atomics, since Embree can report from several
 * threads.
 */
#include "trace/Device.h"

namespace quarvel::trace {
namespace {

const char* ErrorName(int code) {
  switch (code) {
    case RTC_ERROR_NONE: return "";
    case RTC_ERROR_INVALID_ARGUMENT: return "invalid argument";
    case RTC_ERROR_INVALID_OPERATION: return "invalid operation";
    case RTC_ERROR_OUT_OF_MEMORY: return "out of memory";
    case RTC_ERROR_UNSUPPORTED_CPU: return "unsupported processor";
    case RTC_ERROR_CANCELLED: return "cancelled";
    default: return "unknown error";
  }
}

}  // namespace

Device::Device() {
  device_ = rtcNewDevice(nullptr);
  if (device_ != nullptr) rtcSetDeviceErrorFunction(device_, &Device::OnError, this);
}

Device::~Device() {
  if (device_ != nullptr) rtcReleaseDevice(device_);
}

void Device::OnError(void* user, RTCError code, const char* text) {
  auto* self = static_cast<Device*>(user);
  self->errors_.fetch_add(1);
  self->lastError_.store(code);
  (void)text;
}

std::string Device::LastError() const {
  // Without a device no callback was registered, so the reason creation failed is asked from
  // Embree itself.
  if (device_ == nullptr) return ErrorName(rtcGetDeviceError(nullptr));
  return ErrorName(lastError_.load());
}

}  // namespace quarvel::trace
