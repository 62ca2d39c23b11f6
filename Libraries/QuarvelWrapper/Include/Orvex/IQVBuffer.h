#pragma once
// One API buffer of a byte size and usage, resizable with or without keeping
// its contents. Created and deleted through the context only. Every byte
// that Init or Resize does not keep is zero.

#include <cstddef>

#include <quarvel/quarvel.h>

namespace Orvex {

class IQVBuffer {
 public:
  enum Usage : int {
    kUsage_StaticDraw = 0,
    kUsage_DynamicDraw = 1,
    kUsage_StreamDraw = 2,
    kUsage_StaticRead = 3,
    kUsage_DynamicRead = 4,
    kUsage_StreamRead = 5,
    kUsage_StaticCopy = 6,
    kUsage_DynamicCopy = 7,
    kUsage_StreamCopy = 8,
  };

  virtual bool Init(Usage usage, size_t size) = 0;
  virtual void Shutdown() = 0;
  virtual bool Resize(Usage usage, size_t size, bool keep) = 0;
  virtual size_t GetSize() = 0;
  virtual _QVbuffer* const& GetQVBuffer() const = 0;
  virtual _QVbuffer*& GetQVBuffer() = 0;

 protected:
  // Deleted by the context as its implementation, never through this interface.
  ~IQVBuffer() {}
};

}  // namespace Orvex
