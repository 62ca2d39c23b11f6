/*
 * Holds the bytes of a packet in one owned buffer, ready to be sent as they are. A binary packet
 * starts with a big-endian prefix giving its total size, prefix included, followed by the payload;
 * a text packet is the bare text. Both get their buffer from Allocate, and after a failed
 * allocation their size is 0.
 */
#include <Orvex/Network/Packets.h>

#include <cstring>
#include <new>

#include <Orvex/IAssertHandler.h>

namespace Orvex {
namespace Network {

namespace {
void WriteBigEndian32(char* out, uint32_t value) {
  // The most significant byte goes first whatever the machine's byte order: 258 is written as 00
  // 00 01 02.
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

uint32_t ReadBigEndian32(const char* in) {
  // Read as unsigned, because a signed char of 0x80 or more would spread its sign into the higher
  // bytes.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(in);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
}  // namespace

BinaryPacket::BinaryPacket() {}

BinaryPacket::BinaryPacket(uint32_t payloadLength) {
  // The first test keeps the sum with the prefix from wrapping round to a tiny buffer.
  if (payloadLength > UINT32_MAX - kPrefixSize || !Allocate(payloadLength + kPrefixSize)) return;
  WriteBigEndian32(m_data.get(), m_bufferSize);
}

BinaryPacket::BinaryPacket(const char* payload, uint32_t payloadLength) : BinaryPacket(payloadLength) {
  if (payload != nullptr) MemCopy(payload, payloadLength, 0);
}

BinaryPacket::~BinaryPacket() {}

bool BinaryPacket::Allocate(uint32_t size) {
  // At least one byte is requested, so an empty packet still has a non-null buffer. The trailing
  // parentheses zero it, which is what a payload never copied in will contain.
  m_data.reset(new (std::nothrow) char[size > 0 ? size : 1]());
  ORVEX_ASSERT_AT(m_data != nullptr, "_pData != NULL", __FILE__, __LINE__, nullptr);
  m_bufferSize = m_data ? size : 0;
  return m_data != nullptr;
}

bool BinaryPacket::MemCopy(const char* source, size_t length, int offset) {
  const uint32_t payload = GetPayloadSize();
  // Compares with the space left instead of adding offset and length, which could overflow. For a
  // payload of 10, offset 8 and length 3 are refused because only 2 bytes remain. The prefix
  // cannot be overwritten from here.
  if (source == nullptr || offset < 0 || static_cast<size_t>(offset) > payload ||
      length > payload - static_cast<size_t>(offset))
    return false;
  if (length > 0) std::memcpy(m_data.get() + kPrefixSize + offset, source, length);
  return true;
}

const char* BinaryPacket::GetType() { return GetBinaryPacketType(); }
const char* BinaryPacket::GetData() { return m_data.get(); }
uint32_t BinaryPacket::GetSize() { return m_bufferSize >= kPrefixSize ? ReadBigEndian32(m_data.get()) : 0; }
const char* BinaryPacket::GetBinaryPacketType() { return "BinaryPacket"; }

const char* BinaryPacket::GetPayload() const { return m_bufferSize >= kPrefixSize ? m_data.get() + kPrefixSize : nullptr; }
uint32_t BinaryPacket::GetPayloadSize() const { return m_bufferSize >= kPrefixSize ? m_bufferSize - kPrefixSize : 0; }

TextPacket::TextPacket(const char* text, uint32_t length) {
  if (!Allocate(length)) return;
  if (text != nullptr && length > 0) std::memcpy(m_data.get(), text, length);
}

const char* TextPacket::GetType() { return GetTextPacketType(); }
const char* TextPacket::GetData() { return m_data.get(); }
uint32_t TextPacket::GetSize() { return m_bufferSize; }
const char* TextPacket::GetTextPacketType() { return "TextPacket"; }

}  // namespace Network
}  // namespace Orvex
