/*
 * Moves bytes over a single TCP connection, which is either accepted by Listen or opened step by
 * step by Connect. Listen blocks until one peer arrives, while Connect and Poll return at once and
 * are meant to be called repeatedly. Send and Receive then loop over partial transfers. Stop can
 * come from another thread: it raises _iStop and wakes whatever call is blocked, but leaves
 * closing to the thread that owns the socket. The descriptors are atomics in which -1 means no
 * socket.
 */
#include <Orvex/Effects/IPCWrapper.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Fifty attempts 10 ms apart let Stop wait about half a second for a listener to become reachable.
constexpr int kWakeAttempts = 50;
constexpr auto kWakeRetryDelay = std::chrono::milliseconds(10);

// The address must already be in network byte order, as inet_pton and htonl deliver it; only the
// port is converted here.
sockaddr_in MakeAddress(uint32_t address, int port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(static_cast<uint16_t>(port));
  socketAddress.sin_addr.s_addr = address;
  return socketAddress;
}

// The exchange takes the descriptor and leaves -1 in one step, so two callers cannot both close
// the same number, which the system may have reused in between.
void CloseSocket(std::atomic<int>& socket) {
  const int descriptor = socket.exchange(-1);
  if (descriptor >= 0) ::close(descriptor);
}

// Turns off the delay TCP applies to small writes, so short records leave at once.
bool SetNoDelay(int descriptor) {
  int on = 1;
  return ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

}  // namespace

// Loopback is the default and remains in force when the text is not a dotted IPv4 address, since
// inet_pton returns 1 only on success. Host names are not resolved.
IPCWrapperTCPIP::IPCWrapperTCPIP(int firstPort, int lastPort, const std::string& address)
    : _uAddress(htonl(INADDR_LOOPBACK)), _iFirstPort(firstPort), _iLastPort(lastPort) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, address.c_str(), &parsed) == 1) _uAddress = parsed.s_addr;
}

IPCWrapperTCPIP::~IPCWrapperTCPIP() {
  Close();
  CloseSocket(_iListenSocket);
}

bool IPCWrapperTCPIP::Listen() {
  Close();
  int listener = -1;
  // Ports are tried upwards and only a port in use moves the search on: with 8000 to 8002 and 8000
  // taken, 8001 is bound. Any other error ends the search, and an empty range fails without
  // opening a socket.
  for (int port = _iFirstPort; port <= _iLastPort; ++port) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) break;
    const sockaddr_in address = MakeAddress(_uAddress, port);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) break;
    // errno is read before close, which could overwrite it.
    const bool inUse = errno == EADDRINUSE;
    ::close(listener);
    listener = -1;
    if (!inUse) break;
  }
  if (listener < 0) {
    _iBoundPort = -1;
    return false;
  }
  // The listener is published before _iStop is read, while Stop sets _iStop before it reads the
  // listener. Whichever order the threads run in, at least one of them notices the other.
  _iListenSocket = listener;
  if (_iStop.load()) {
    CloseSocket(_iListenSocket);
    return false;
  }
  // Asking the system for the bound address gives the real port even when port 0 was requested and
  // the system chose one.
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  if (::listen(listener, 1) != 0) {
    CloseSocket(_iListenSocket);
    return false;
  }
  // Stored only after listen succeeded, so a positive port tells Stop that a connection to it can
  // be taken.
  _iBoundPort = ntohs(bound.sin_port);
  int accepted = -1;
  do {
    accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR && !_iStop.load());
  // One peer is served per call, so the listener goes as soon as accept returns.
  CloseSocket(_iListenSocket);
  // The throw-away connection from Stop is accepted like a real peer; the second look at _iStop is
  // what tells them apart.
  if (accepted < 0 || _iStop.load() || !SetNoDelay(accepted)) {
    if (accepted >= 0) ::close(accepted);
    return false;
  }
  _iSocket = accepted;
  _bConnected = true;
  return true;
}

void IPCWrapperTCPIP::Stop() {
  // Set before any wake-up, so that the woken thread finds the flag raised and does not go back to
  // waiting.
  _iStop = 1;
  const int descriptor = _iSocket.load();
  if (descriptor >= 0) {
    // Wakes a transfer blocked on the socket; its owner closes it.
    ::shutdown(descriptor, SHUT_RDWR);
    return;
  }
  // Releases an accept in progress with a throw-away connection, retried
  // while the listener is still being set up.
  const uint32_t target = _uAddress == htonl(INADDR_ANY) ? htonl(INADDR_LOOPBACK) : _uAddress;
  // A negative port or a missing listener means there is no accept to release. Port 0 means the
  // port is not known yet, so the loop sleeps and looks again.
  for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
    const int port = _iBoundPort.load();
    if (port < 0 || _iListenSocket.load() < 0) return;
    if (port > 0) {
      const sockaddr_in address = MakeAddress(target, port);
      const int wake = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (wake < 0) return;
      const bool done = ::connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
      ::close(wake);
      if (done) return;
    }
    std::this_thread::sleep_for(kWakeRetryDelay);
  }
}

// The first call starts a non-blocking attempt and later calls ask how it went. False means either
// still pending or failed; after a failure the socket is closed, so the next call starts afresh.
bool IPCWrapperTCPIP::Connect() {
  if (_iSocket.load() < 0) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    int on = 1;
    SetNoDelay(descriptor);
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    _iSocket = descriptor;
    const sockaddr_in address = MakeAddress(_uAddress, _iFirstPort);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      _bConnected = true;
      return true;
    }
    // The usual answer for a non-blocking connect: the socket is kept for the next call to
    // examine.
    if (errno == EINPROGRESS) return false;
    Close();
    return false;
  }
  if (_bConnected) return true;
  const int descriptor = _iSocket.load();
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(descriptor, &writable);
  FD_SET(descriptor, &failed);
  // A zero timeout makes select report the present state without waiting.
  timeval zero{};
  if (::select(descriptor + 1, nullptr, &writable, &failed, &zero) <= 0) return false;
  // A failed attempt also makes the socket writable, so SO_ERROR decides whether it really
  // connected.
  int error = 0;
  socklen_t length = sizeof(error);
  ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
  if (FD_ISSET(descriptor, &failed) || error != 0) {
    Close();
    return false;
  }
  _bConnected = true;
  return true;
}

// Zero can mean that nothing is waiting or that the query failed, in which case the connection has
// been closed.
int IPCWrapperTCPIP::BytesAvailable() {
  int available = 0;
  if (_iSocket.load() < 0 || ::ioctl(_iSocket.load(), FIONREAD, &available) != 0) {
    Close();
    return 0;
  }
  return available;
}

bool IPCWrapperTCPIP::Poll() {
  const int descriptor = _iSocket.load();
  if (descriptor < 0) return false;
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(descriptor, &readable);
  FD_SET(descriptor, &writable);
  FD_SET(descriptor, &failed);
  timeval zero{};
  const int ready = ::select(descriptor + 1, &readable, &writable, &failed, &zero);
  if (ready < 0 || FD_ISSET(descriptor, &failed)) {
    Close();
    return false;
  }
  if (FD_ISSET(descriptor, &readable)) {
    char byte;
    // A socket whose peer has closed is also readable, and recv then returns 0. Peeking tells the
    // two apart and leaves the byte for Receive.
    if (::recv(descriptor, &byte, 1, MSG_PEEK) <= 0) {
      Close();
      return false;
    }
    return _bConnected;
  }
  return _bConnected || ready > 0;
}

void IPCWrapperTCPIP::Close() {
  CloseSocket(_iSocket);
  _bConnected = false;
}

// Waits for the full count unless the peer closes, an error occurs or Stop intervenes. What
// arrived by then is returned, so a caller must be ready for a short count; -1 means nothing
// arrived.
int IPCWrapperTCPIP::Receive(char* buffer, int count) {
  if (count <= 0) return 0;
  int received = 0;
  while (received < count) {
    const ssize_t got = ::recv(_iSocket.load(), buffer + received, static_cast<size_t>(count - received), 0);
    if (got > 0) {
      received += static_cast<int>(got);
    } else if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (_iStop.load()) break;
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      break;
    }
  }
  return received > 0 ? received : -1;
}

int IPCWrapperTCPIP::Send(const char* buffer, int count) {
  if (count <= 0) return 0;
  int sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the process.
    const ssize_t put = ::send(_iSocket.load(), buffer + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
    if (put > 0) {
      sent += static_cast<int>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  // A partial transfer returns its length: if 6 of 10 bytes went out before an error, the result
  // is 6, not -1.
  if (sent == 0) return -1;
  return sent;
}
