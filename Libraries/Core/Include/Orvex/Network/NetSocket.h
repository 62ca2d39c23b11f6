#pragma once
// One TCP connection of a socket set: an out list of packets waiting to be
// sent, an in list of packets framed from the received bytes, and a fixed
// receive buffer. Incoming bytes are framed either as binary packets or as
// text lines ended by a carriage return.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <Orvex/Network/IPacket.h>
#include <Orvex/Uncopyable.h>

namespace Orvex {
namespace Network {

class MgrSocketBase;

typedef int SocketHandle;
constexpr SocketHandle kInvalidSocket = -1;

// Milliseconds of a free-running 32-bit clock (wraps after about 49 days).
uint32_t TimeMilliseconds();
// True when deadline lies before now, across the wrap of the clock.
inline bool DeadlinePassed(uint32_t deadline, uint32_t now) { return static_cast<int32_t>(now - deadline) > 0; }

class NetSocket : private Uncopyable {
 public:
  // State word: bit 0 asks the set to act on the socket.
  enum State { kStateNormal = 0, kStateRemove = 1, kStateClosed = 2, kStateClose = 3 };
  static const size_t kReceiveBufferSize = 131072;
  // The largest binary packet accepted, prefix included.
  static const uint32_t kMaxBinaryPacket = 256;

  NetSocket();
  // Wraps an accepted connection.
  NetSocket(SocketHandle handle, uint32_t peerAddress, MgrSocketBase* set, bool binary);
  virtual ~NetSocket();

  // Opens a blocking TCP connection; delay 0 switches off the delaying of
  // small writes. False (no handle) on failure.
  bool Connect(uint32_t address, uint16_t port, int delay);
  void SetBlocking(int blocking);
  void CloseConnection();

  void SetTimeOut(int ms);
  // Called by the set once the deadline passed: clears the deadline.
  virtual void TimeOut();

  // Takes the packet over and queues it.
  void QueueSend(IPacket* packet, bool clearTimeOut);
  // Sends the whole packet now (the caller keeps it); answers the bytes sent.
  int SendNow(IPacket* packet);

  virtual int HasOutput();
  virtual void HandleOutput();
  virtual void HandleInput();
  void HandleException();

  int GetID() const { return m_id; }
  void SetMgrSocketBase(MgrSocketBase* set) { m_set = set; }
  MgrSocketBase* GetMgrSocketBase() const { return m_set; }
  SocketHandle GetHandle() const { return m_handle; }
  int GetState() const { return m_state; }
  void SetState(int state) { m_state = state; }
  bool IsBinary() const { return m_binary; }
  void SetBinary(bool binary) { m_binary = binary; }
  uint32_t GetPeerAddress() const { return m_peerAddress; }
  bool IsInternal() const { return m_internal; }
  uint32_t GetCreationTime() const { return m_creationTime; }
  uint32_t GetTimeOutDeadline() const { return m_deadline; }

  // The oldest framed packet, which the caller then owns; null when none.
  IPacket* PopInPacket();
  size_t GetInCount() const { return m_inList.size(); }
  size_t GetOutCount() const { return m_outList.size(); }
  // The received bytes not framed yet.
  std::string GetUnreadBytes() const;

 private:
  friend class MgrSocketBase;
  friend class NetListenSocket;

  // Frames what the receive buffer holds; false when the stream is broken.
  bool FrameBinary(int& framed);
  void FrameText(int& framed);
  // Makes room behind the unread bytes; false when the buffer is full.
  bool MakeRoom();
  void AddBytesSent(int bytes);

  SocketHandle m_handle = kInvalidSocket;
  int m_id = -1;
  int m_state = kStateNormal;
  MgrSocketBase* m_set = nullptr;
  std::list<IPacket*> m_outList;
  std::list<IPacket*> m_inList;
  std::vector<char> m_receive;
  size_t m_unread = 0;
  size_t m_readOffset = 0;
  bool m_binary = true;
  // A text line was framed at the end of the received bytes: a line feed
  // arriving next belongs to it.
  bool m_lineFeedPending = false;
  uint32_t m_outProgress = 0;
  uint32_t m_deadline = 0;
  uint32_t m_peerAddress = 0;
  bool m_internal = false;
  uint32_t m_creationTime = 0;
};

}  // namespace Network
}  // namespace Orvex
