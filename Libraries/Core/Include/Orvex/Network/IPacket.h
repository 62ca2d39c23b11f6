#pragma once
// A unit of bytes sent over, or framed from, a TCP connection. Packets are
// handed around by pointer; whoever holds one deletes it.

#include <cstdint>

namespace Orvex {
namespace Network {

class IPacket {
 public:
  virtual ~IPacket() {}
  virtual const char* GetType() = 0;
  // The bytes to send.
  virtual const char* GetData() = 0;
  virtual uint32_t GetSize() = 0;
};

}  // namespace Network
}  // namespace Orvex
