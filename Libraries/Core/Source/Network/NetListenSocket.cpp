/*
 * Opens a nonblocking IPv4 TCP listening socket and hands out the connections that arrive on it.
 * Init has to succeed first, since it fills the m_handle that AcceptConnection accepts from.
 * Callers pass and receive addresses in host byte order; they are converted only for the socket
 * calls.
 */
#include <Orvex/Network/NetListenSocket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Orvex/IAssertHandler.h>

namespace Orvex {
namespace Network {

NetListenSocket::NetListenSocket() {}

NetListenSocket::NetListenSocket(uint16_t port) { Init(port); }

bool NetListenSocket::Init(uint16_t port, uint32_t address) {
  CloseConnection();
  m_port = 0;
  const SocketHandle handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle == kInvalidSocket) {
    ORVEX_ASSERT_FAIL("Failed to create network socket");
    return false;
  }
  // Until Init succeeds the socket is held only in the local handle, so a failing step must close
  // it here or the descriptor leaks.
  auto fail = [&](const char* message) {
    close(handle);
    ORVEX_ASSERT_FAIL(message);
    return false;
  };
  int on = 1;
  // Must come before bind: it lets the port be bound again while old connections on it are still
  // in TIME_WAIT.
  if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return fail("Failed to set socket option");
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(address);
  if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return fail("Failed to bind socket to port");
  const int flags = fcntl(handle, F_GETFL, 0);
  if (flags >= 0) fcntl(handle, F_SETFL, flags | O_NONBLOCK);
  if (listen(handle, 256) != 0) return fail("Socket error when attemping to listen to the socket");
  socklen_t length = sizeof(local);
  // For port 0 the system picks a free port, so the real number is read back for m_port.
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) == 0) port = ntohs(local.sin_port);
  m_handle = handle;
  m_port = port;
  return true;
}

SocketHandle NetListenSocket::AcceptConnection(uint32_t* peerAddress) {
  if (m_handle == kInvalidSocket) return kInvalidSocket;
  sockaddr_in peer = {};
  socklen_t length = sizeof(peer);
  // SOCK_NONBLOCK is not passed, so on Linux the accepted socket starts out blocking even though
  // the listener is not.
  const SocketHandle accepted = accept4(m_handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (accepted == kInvalidSocket) return kInvalidSocket;
  if (length < sizeof(peer) || peer.sin_family != AF_INET) {
    close(accepted);
    return kInvalidSocket;
  }
  if (peerAddress != nullptr) *peerAddress = ntohl(peer.sin_addr.s_addr);
  return accepted;
}

}  // namespace Network
}  // namespace Orvex
