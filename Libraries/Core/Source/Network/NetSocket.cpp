/*
 * Carries packets over one TCP connection, with a queue for each direction. QueueSend fills
 * m_outList and HandleOutput drains it as far as the connection accepts data; HandleInput reads
 * into m_receive, cuts complete packets out of it as binary or text, and leaves them in m_inList
 * for PopInPacket. The unread bytes are the m_unread bytes starting at m_readOffset, and the
 * framing methods advance both together. Errors and a closed peer do not close the socket in these
 * handlers; they set kStateRemove in m_state.
 */
#include <Orvex/Network/NetSocket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Network/MgrSocketBase.h>
#include <Orvex/Network/Packets.h>

#include "Network/SocketError.h"

namespace Orvex {
namespace Network {

// The cast keeps the low 32 bits, so the value wraps to 0 about every 49.7 days; the clock is
// steady and ignores changes to the system time.
uint32_t TimeMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

NetSocket::NetSocket() : m_receive(kReceiveBufferSize, 0) {}

NetSocket::NetSocket(SocketHandle handle, uint32_t peerAddress, MgrSocketBase* set, bool binary)
    : m_handle(handle),
      m_set(set),
      m_receive(kReceiveBufferSize, 0),
      m_binary(binary),
      m_peerAddress(peerAddress),
      m_internal(set != nullptr && set->IsInternal(peerAddress)),
      m_creationTime(TimeMilliseconds()) {
  if (m_handle != kInvalidSocket) {
    // An l_onoff of 0 turns lingering off: close returns at once and the system still tries to
    // deliver data already accepted for sending.
    struct linger noLinger = {0, 0};
    setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
  }
}

NetSocket::~NetSocket() {
  CloseConnection();
  for (IPacket* packet : m_outList) delete packet;
  for (IPacket* packet : m_inList) delete packet;
}

// Blocks until the connection is made or refused, because the new socket has not been made
// nonblocking. A delay of 0 turns off Nagle's algorithm, so small packets are not held back. The
// peer fields are updated only on success; a failure leaves m_handle invalid.
bool NetSocket::Connect(uint32_t address, uint16_t port, int delay) {
  CloseConnection();
  m_handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (m_handle == kInvalidSocket) return false;
  if (delay == 0) {
    int on = 1;
    setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  }
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(address);
  if (connect(m_handle, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
    CloseConnection();
    return false;
  }
  m_peerAddress = address;
  m_internal = m_set != nullptr && m_set->IsInternal(address);
  m_creationTime = TimeMilliseconds();
  return true;
}

void NetSocket::SetBlocking(int blocking) {
  if (m_handle == kInvalidSocket) return;
  const int flags = fcntl(m_handle, F_GETFL, 0);
  if (flags < 0) return;
  fcntl(m_handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

void NetSocket::CloseConnection() {
  if (m_handle == kInvalidSocket) return;
  close(m_handle);
  m_handle = kInvalidSocket;
}

void NetSocket::SetTimeOut(int ms) {
  m_deadline = TimeMilliseconds() + static_cast<uint32_t>(ms);
  // The sum can wrap: at clock value 4294967196 a timeout of 100 gives exactly 0, which is moved
  // to 1 so that the deadline stays set.
  if (m_deadline == 0) m_deadline = 1;  // 0 means no deadline
}

void NetSocket::TimeOut() { m_deadline = 0; }

// Takes ownership of packet: HandleOutput deletes it once sent, or the destructor does if it is
// still queued. A null packet queues nothing but can still clear the deadline.
void NetSocket::QueueSend(IPacket* packet, bool clearTimeOut) {
  if (clearTimeOut) m_deadline = 0;
  if (packet != nullptr) m_outList.push_back(packet);
}

void NetSocket::AddBytesSent(int bytes) {
  if (m_set != nullptr) m_set->m_bytesSent += bytes;
}

// Sends directly, without going through m_outList, and does not delete the packet. The result can
// be less than the packet's size: on a nonblocking socket a full send buffer ends the loop without
// marking the connection for removal, while a blocking socket waits here. MSG_NOSIGNAL turns the
// SIGPIPE of a broken connection into an ordinary error.
int NetSocket::SendNow(IPacket* packet) {
  if (packet == nullptr || m_handle == kInvalidSocket) return 0;
  const char* data = packet->GetData();
  const uint32_t size = packet->GetSize();
  uint32_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(m_handle, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && LastSocketError() != kErrorWouldBlock) m_state |= kStateRemove;
      break;
    }
    sent += static_cast<uint32_t>(n);
    AddBytesSent(static_cast<int>(n));
  }
  return static_cast<int>(sent);
}

int NetSocket::HasOutput() { return m_outList.empty() ? 0 : 1; }

void NetSocket::HandleException() { m_state |= kStateRemove; }

// m_outProgress counts the bytes of the front packet already sent, so it must go back to 0
// whenever that packet leaves the list. If 300 of 1000 bytes are taken before the connection would
// block, the packet stays in front and the next pass continues at byte 300.
void NetSocket::HandleOutput() {
  ORVEX_ASSERT_AT(!m_outList.empty(), "!_lOutList.empty()", __FILE__, __LINE__, nullptr);
  while (!m_outList.empty() && m_handle != kInvalidSocket) {
    IPacket* packet = m_outList.front();
    const uint32_t size = packet->GetSize();
    if (m_outProgress < size) {
      // Never blocks: what the connection does not take now waits for a later pass.
      const ssize_t n =
          send(m_handle, packet->GetData() + m_outProgress, size - m_outProgress, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (LastSocketError() != kErrorWouldBlock) m_state |= kStateRemove;
        return;
      }
      m_outProgress += static_cast<uint32_t>(n);
      AddBytesSent(static_cast<int>(n));
      if (n == 0) return;
    }
    if (m_outProgress >= size) {
      delete packet;
      m_outList.pop_front();
      m_outProgress = 0;
    }
  }
}

// Ensures at least one free byte behind the unread data, moving that data to the front only when
// the end of the buffer is reached. False means the unread data fills the whole buffer. Pointers
// into m_receive may refer to other bytes afterwards.
bool NetSocket::MakeRoom() {
  if (m_readOffset + m_unread < kReceiveBufferSize) return true;
  if (m_readOffset == 0) return false;
  std::memmove(m_receive.data(), m_receive.data() + m_readOffset, m_unread);
  m_readOffset = 0;
  return true;
}

void NetSocket::HandleInput() {
  if (m_handle == kInvalidSocket) return;
  if (!MakeRoom()) {
    m_state = kStateRemove;
    return;
  }
  const size_t end = m_readOffset + m_unread;
  const ssize_t got = recv(m_handle, m_receive.data() + end, kReceiveBufferSize - end, MSG_DONTWAIT);
  if (got < 0) {
    const int error = LastSocketError();
    // Neither an empty receive queue nor an interrupted call (10004, from EINTR) says anything
    // about the connection, so it is kept.
    if (error == kErrorWouldBlock || error == 10004) return;
    std::printf("SOCKET error: %s\n", SocketErrorText(error));
    std::fflush(stdout);
    m_state = kStateRemove;
    return;
  }
  if (got == 0) {
    // The peer closed the connection.
    m_state = kStateRemove;
    return;
  }
  // The previous read ended right after a carriage return, so its line feed can only be the first
  // byte of this one. It gets the same replacement as in FrameText, which makes the packets
  // independent of how the stream was split into reads.
  if (m_lineFeedPending && !m_binary && m_unread == 0 && m_receive[end] == '\n') m_receive[end] = 0;
  m_lineFeedPending = false;
  m_unread += static_cast<size_t>(got);
  if (m_set != nullptr) m_set->m_bytesReceived += got;

  int framed = 0;
  if (m_binary) {
    if (!FrameBinary(framed)) m_state |= kStateRemove;
  } else {
    FrameText(framed);
  }
  if (m_unread == kReceiveBufferSize) {
    // A whole buffer without a single frame: the stream cannot go on.
    m_state = kStateRemove;
    return;
  }
  if (framed == 0) return;
  if (m_unread == 0)
    m_readOffset = 0;
  else if (m_readOffset + m_unread + kMaxBinaryPacket > kReceiveBufferSize)
    MakeRoom();
}

// The big-endian prefix counts itself: bytes 00 00 01 02 announce 258 bytes in total, of which 258
// - kPrefixSize are payload. An incomplete packet stays in the buffer for the next read. The lower
// bound keeps the payload subtraction from wrapping; false makes HandleInput mark the connection
// for removal.
bool NetSocket::FrameBinary(int& framed) {
  while (m_unread >= BinaryPacket::kPrefixSize) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(m_receive.data() + m_readOffset);
    const uint32_t total = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
    if (total < BinaryPacket::kPrefixSize || total > kMaxBinaryPacket) return false;
    if (m_unread < total) break;
    BinaryPacket* packet =
        new (std::nothrow) BinaryPacket(reinterpret_cast<const char*>(at) + BinaryPacket::kPrefixSize,
                                        total - BinaryPacket::kPrefixSize);
    ORVEX_ASSERT_AT(packet != nullptr, "pPacket", __FILE__, __LINE__, nullptr);
    if (packet == nullptr) return false;
    m_inList.push_back(packet);
    m_readOffset += total;
    m_unread -= total;
    ++framed;
  }
  return true;
}

// Each packet runs up to and including a carriage return, so "AB\r\nCD\r" yields "AB\r" and then a
// zero byte followed by "CD\r". Text without a carriage return stays unread.
void NetSocket::FrameText(int& framed) {
  while (m_unread > 0) {
    char* begin = m_receive.data() + m_readOffset;
    char* cr = static_cast<char*>(std::memchr(begin, '\r', m_unread));
    if (cr == nullptr) break;
    const size_t length = static_cast<size_t>(cr - begin) + 1;
    TextPacket* packet = new (std::nothrow) TextPacket(begin, static_cast<uint32_t>(length));
    ORVEX_ASSERT_AT(packet != nullptr, "pPacket", __FILE__, __LINE__, nullptr);
    if (packet == nullptr) return;
    m_inList.push_back(packet);
    m_readOffset += length;
    m_unread -= length;
    ++framed;
    // The line feed after the carriage return becomes a 0 byte that begins
    // the next line; any other byte is kept as it is.
    if (m_unread > 0) {
      if (m_receive[m_readOffset] == '\n') m_receive[m_readOffset] = 0;
    } else {
      m_lineFeedPending = true;
    }
  }
}

// Ownership passes to the caller, since the destructor deletes only packets still in the list.
// Null means none is waiting.
IPacket* NetSocket::PopInPacket() {
  if (m_inList.empty()) return nullptr;
  IPacket* packet = m_inList.front();
  m_inList.pop_front();
  return packet;
}

// Copies the bytes received but not yet framed; the explicit length keeps zero bytes inside them.
std::string NetSocket::GetUnreadBytes() const { return std::string(m_receive.data() + m_readOffset, m_unread); }

}  // namespace Network
}  // namespace Orvex
