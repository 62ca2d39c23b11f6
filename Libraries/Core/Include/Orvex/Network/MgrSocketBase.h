#pragma once
// A set of TCP connections: gives each socket an id, owns it, queues
// outgoing packets per socket and drives all of them with one poll pass at a
// time (DoSelect).

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include <Orvex/Network/IPacket.h>
#include <Orvex/Network/NetSocket.h>
#include <Orvex/Uncopyable.h>

namespace Orvex {
namespace Network {

class MgrSocketBase : private Uncopyable {
 public:
  // At most this many handles are watched per kind (read, write, exception)
  // in one pass; further sockets wait for a later pass.
  static const int kMaxHandlesPerSet = 64;

  MgrSocketBase();
  virtual ~MgrSocketBase();

  // Called during DoSelect for each socket whose state asks the set to act.
  virtual void OnSocketFlagged(NetSocket* socket) {}

  bool Init();
  // Takes the socket over and answers its id.
  int AddSocket(NetSocket* socket);
  // Takes the socket out of the set and deletes it.
  void RemoveSocket(NetSocket* socket);
  // Queues the packet on the socket with that id, which takes it over. False
  // when there is no such socket: the packet stays the caller's.
  bool Send(int id, IPacket* packet);
  // One pass over every socket, waiting at most the given time.
  void DoSelect(int seconds, int microseconds, int withInput);
  // Deletes every socket.
  void Shutdown();

  void SetSubnet(uint32_t address, uint32_t mask);
  bool IsInternal(uint32_t address) const;

  // The first IPv4 address of a host name (host byte order), 0 on failure.
  static uint32_t GetHostByName(const std::string& name);
  // The host name of an address, cut to 31 characters, in a buffer of the
  // calling thread that its next call overwrites; null when it has none.
  static const char* GetHostByAddr(uint32_t address);

  NetSocket* FindSocket(int id);
  size_t GetSocketCount();
  int GetMaxSocketCount() const { return m_maxSockets; }
  int64_t GetBytesReceived() const { return m_bytesReceived; }
  int64_t GetBytesSent() const { return m_bytesSent; }

 private:
  friend class NetSocket;

  std::recursive_mutex m_lock;
  std::list<NetSocket*> m_sockets;
  std::map<int, NetSocket*> m_ids;
  int m_nextId = 0;
  int64_t m_bytesReceived = 0;
  int64_t m_bytesSent = 0;
  int m_maxSockets = 0;
  uint32_t m_subnetMask = 0;
  uint32_t m_subnetAddress = 0xFFFFFFFFu;
};

}  // namespace Network
}  // namespace Orvex
