#pragma once
// Binary packets (a 4-byte big-endian total length that counts itself, then
// the payload) and text packets (bytes without a prefix).

#include <cstddef>
#include <cstdint>
#include <memory>

#include <Orvex/Network/IPacket.h>
#include <Orvex/Uncopyable.h>

namespace Orvex {
namespace Network {

class BinaryPacket : public IPacket, private Uncopyable {
 public:
  static const uint32_t kPrefixSize = 4;

  BinaryPacket();
  // A packet with room for payloadLength bytes, to be filled with MemCopy.
  explicit BinaryPacket(uint32_t payloadLength);
  BinaryPacket(const char* payload, uint32_t payloadLength);
  ~BinaryPacket() override;

  // Copies length bytes into the payload at offset; refuses (false) a range
  // outside the payload.
  bool MemCopy(const char* source, size_t length, int offset);

  const char* GetType() override;
  const char* GetData() override;
  // The total length written in the prefix (0 without a buffer).
  uint32_t GetSize() override;

  static const char* GetBinaryPacketType();

  // The payload behind the prefix and its length.
  const char* GetPayload() const;
  uint32_t GetPayloadSize() const;

 protected:
  std::unique_ptr<char[]> m_data;
  uint32_t m_bufferSize = 0;

  bool Allocate(uint32_t size);
};

class TextPacket : public BinaryPacket {
 public:
  TextPacket(const char* text, uint32_t length);

  const char* GetType() override;
  const char* GetData() override;
  uint32_t GetSize() override;

  static const char* GetTextPacketType();
};

}  // namespace Network
}  // namespace Orvex
