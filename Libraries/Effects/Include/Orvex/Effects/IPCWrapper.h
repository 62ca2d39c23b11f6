#pragma once
// A byte-stream endpoint, and its TCP form used by the statistics server.

#include <atomic>
#include <cstdint>
#include <string>

class IPCWrapper {
 public:
  virtual ~IPCWrapper() = default;
  // Releases a Listen blocked in its wait, or a transfer in progress.
  virtual void Stop() = 0;
  // Waits for one peer; true when one connected.
  virtual bool Listen() = 0;
  // Connects without blocking: true once connected, false while pending or
  // after a failure.
  virtual bool Connect() = 0;
  virtual int BytesAvailable() = 0;
  // True while the connection stands (and nothing signals its end).
  virtual bool Poll() = 0;
  virtual void Close() = 0;
  // Receives exactly count bytes: count, the bytes before the peer closed, or
  // -1 on error or when it closed before the first byte.
  virtual int Receive(char* buffer, int count) = 0;
  // Sends all count bytes: count, the bytes sent before the connection
  // stopped taking data, or -1 on error.
  virtual int Send(const char* buffer, int count) = 0;
};

// TCP over IPv4. Listen tries the ports from the first to the last and binds
// the first free one at the endpoint's address (loopback unless the owner
// gives another address); port 0 lets the system choose.
class IPCWrapperTCPIP : public IPCWrapper {
 public:
  IPCWrapperTCPIP(int firstPort, int lastPort, const std::string& address = "127.0.0.1");
  ~IPCWrapperTCPIP() override;
  IPCWrapperTCPIP(const IPCWrapperTCPIP&) = delete;
  IPCWrapperTCPIP& operator=(const IPCWrapperTCPIP&) = delete;

  void Stop() override;
  bool Listen() override;
  bool Connect() override;
  int BytesAvailable() override;
  bool Poll() override;
  void Close() override;
  int Receive(char* buffer, int count) override;
  int Send(const char* buffer, int count) override;

  // The endpoint's one operation of its own, behind IPCWrapper's.
  virtual int GetSocket() const { return _iSocket.load(); }
  // The port Listen bound: 0 before Listen, -1 after a failure.
  int GetBoundPort() const { return _iBoundPort.load(); }
  bool IsConnected() const { return _bConnected; }
  // True while Listen waits for a peer at the bound port.
  bool IsListening() const { return _iListenSocket.load() >= 0 && _iBoundPort.load() > 0; }

 private:
  void _WakeListener();

  std::atomic<int> _iSocket{-1};
  std::atomic<int> _iListenSocket{-1};
  bool _bConnected = false;
  uint32_t _uAddress;  // network byte order
  std::atomic<int> _iBoundPort{0};
  int _iFirstPort;
  int _iLastPort;
  std::atomic<int> _iStop{0};
};
