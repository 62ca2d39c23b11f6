#pragma once
// A socket that listens for TCP connections. It is not added to a socket set:
// its owner accepts connections and adds the sockets that wrap them.

#include <cstdint>

#include <Orvex/Network/NetSocket.h>

namespace Orvex {
namespace Network {

// 127.0.0.1 in host byte order.
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

class NetListenSocket : public NetSocket {
 public:
  NetListenSocket();
  // Listens at port on the loopback address.
  explicit NetListenSocket(uint16_t port);

  // Listens at port (0: a free port chosen by the system) on address (host
  // byte order); only a caller whose peers are on other machines passes
  // another address than loopback. False (no handle) on failure.
  bool Init(uint16_t port, uint32_t address = kLoopbackAddress);
  // The port listened on (the chosen one when Init was given 0).
  uint16_t GetPort() const { return m_port; }

  // Accepts one waiting connection: its handle and the peer's address (host
  // byte order), or kInvalidSocket when none was accepted.
  SocketHandle AcceptConnection(uint32_t* peerAddress);

 private:
  uint16_t m_port = 0;
};

}  // namespace Network
}  // namespace Orvex
