#pragma once
// Loopback connections for the socket tests: a listening socket on a free
// port, raw client sockets and bounded pumping of a socket set.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Network/MgrSocketBase.h>
#include <Orvex/Network/NetListenSocket.h>

// A raw client connection, closed with the object.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(Orvex::Network::kLoopbackAddress);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) Close();
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Ok() const { return m_fd >= 0; }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  bool Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads exactly count bytes unless ms milliseconds pass first.
  std::string Read(size_t count, int ms = 2000) {
    std::string bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd fd = {m_fd, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(m_fd, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

 private:
  int m_fd = -1;
};

// Runs passes of the set until done() holds or ms milliseconds passed.
inline bool Pump(Orvex::Network::MgrSocketBase& set, const std::function<bool()>& done, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    set.DoSelect(0, 10000, 1);
  }
  return true;
}

// A listening socket on a free loopback port.
class Listener {
 public:
  Listener() { EXPECT_TRUE(m_listen.Init(0)); }
  uint16_t Port() const { return m_listen.GetPort(); }
  Orvex::Network::NetListenSocket& Socket() { return m_listen; }

  // Accepts the next connection (waiting at most ms) into the set; null when
  // none came.
  Orvex::Network::NetSocket* Accept(Orvex::Network::MgrSocketBase& set, bool binary, int ms = 2000) {
    pollfd fd = {m_listen.GetHandle(), POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return nullptr;
    uint32_t peer = 0;
    const Orvex::Network::SocketHandle handle = m_listen.AcceptConnection(&peer);
    if (handle == Orvex::Network::kInvalidSocket) return nullptr;
    auto* socket = new Orvex::Network::NetSocket(handle, peer, &set, binary);
    set.AddSocket(socket);
    return socket;
  }

 private:
  Orvex::Network::NetListenSocket m_listen;
};

// The bytes of a framed packet.
inline std::string Bytes(Orvex::Network::IPacket* packet) {
  return packet ? std::string(packet->GetData(), packet->GetSize()) : std::string("<none>");
}

// Every packet framed so far on a socket, as byte strings; the packets are deleted.
inline std::vector<std::string> TakeAll(Orvex::Network::NetSocket* socket) {
  std::vector<std::string> all;
  while (Orvex::Network::IPacket* packet = socket->PopInPacket()) {
    all.push_back(Bytes(packet));
    delete packet;
  }
  return all;
}

// A binary packet's wire bytes: big-endian total length, then the payload.
inline std::string Framed(const std::string& payload) {
  const uint32_t total = static_cast<uint32_t>(payload.size() + 4);
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((total >> shift) & 0xFF);
  return bytes + payload;
}
