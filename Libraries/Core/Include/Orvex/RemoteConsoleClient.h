#pragma once
// The socket set of the remote console's connection to its viewer.

#include <cstdint>

#include <Orvex/Network/MgrSocketBase.h>

namespace Orvex {

class RemoteConsoleClient : public Network::MgrSocketBase {
 public:
  RemoteConsoleClient(uint32_t address, int port) : m_address(address), m_port(port) {}

  uint32_t GetAddress() const { return m_address; }
  int GetPort() const { return m_port; }

 private:
  uint32_t m_address;  // host byte order
  int m_port;
};

}  // namespace Orvex
