// Nevrik: listens on 127.0.0.1 for the remote console and prints the messages
// it receives on standard output.
//
//   Nevrik [--port N] [--once]
//
// The port is 7500 unless --port or the NEVRIK_PORT environment variable
// gives another one (0 lets the system choose). The first line printed names
// the address listened on. With --once the viewer ends when its first
// connection closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nevrik/MessageReader.h>

namespace {

const int kDefaultPort = 7500;
const size_t kMaxConnections = 16;

// Sets port only on success, so a failed parse leaves the earlier value. An empty text is refused
// up front, because strtol would give 0 for it and leave end on the terminator.
bool ParsePort(const char* text, int& port) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

// Flushes after each text, so a reader on a pipe sees messages as they come and not when the
// buffer fills.
void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

struct Connection {
  int fd;
  nevrik::MessageReader reader;
  int depth = 0;
};

// Answers the listening socket or -1. With port 0 the system picks the port, so boundPort is read
// back through getsockname.
int Listen(int port, int& boundPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  // Lets a restarted viewer bind its port while old connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(local);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    close(fd);
    return -1;
  }
  boundPort = ntohs(local.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed output pipe then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  int port = kDefaultPort;
  bool once = false;
  // Read before the arguments so that --port overrides it. A malformed value ends the program even
  // when --port is given.
  if (const char* fromEnvironment = std::getenv("NEVRIK_PORT")) {
    if (!ParsePort(fromEnvironment, port)) {
      std::fprintf(stderr, "Nevrik: NEVRIK_PORT is not a port number\n");
      return 2;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && ParsePort(argv[i + 1], port)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: Nevrik [--port N] [--once]\n");
      return 2;
    }
  }

  int boundPort = 0;
  const int listener = Listen(port, boundPort);
  if (listener < 0) {
    std::fprintf(stderr, "Nevrik: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  Write("Nevrik listening on 127.0.0.1:" + std::to_string(boundPort) + "\n");

  std::vector<std::unique_ptr<Connection>> connections;
  for (;;) {
    std::vector<pollfd> fds;
    // At the connection limit the listener is polled for no events, so further clients wait in the
    // listen queue. It stays at index 0, which makes fds[i] belong to connections[i - 1] below.
    fds.push_back({listener, static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0});
    for (const auto& c : connections) fds.push_back({c->fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      // Appended after fds was built, so the loop below does not reach it; it is polled on the
      // next round.
      if (fd >= 0) connections.push_back(std::make_unique<Connection>(Connection{fd, {}, 0}));
    }
    bool closedOne = false;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Connection& c = *connections[i - 1];
      char buffer[4096];
      const ssize_t got = recv(c.fd, buffer, sizeof(buffer), 0);
      std::vector<nevrik::Message> messages;
      // Zero means the peer closed and a negative value an error; neither is fed. Messages
      // completed before a format break are still printed.
      const bool ok = got > 0 && c.reader.Feed(buffer, static_cast<size_t>(got), messages);
      for (const nevrik::Message& m : messages) Write(nevrik::FormatMessage(m, c.depth));
      if (!ok && !(got < 0 && errno == EINTR)) {
        if (got > 0) Write("Nevrik: dropped a connection that broke the message format\n");
        close(c.fd);
        // Only marked here: erasing inside this loop would shift connections against fds.
        c.fd = -1;
        closedOne = true;
      }
    }
    // Goes backwards so that an erase does not move entries still to be visited.
    for (size_t i = connections.size(); i-- > 0;)
      if (connections[i]->fd < 0) connections.erase(connections.begin() + static_cast<long>(i));
    if (once && closedOne) break;
  }
  for (const auto& c : connections) close(c->fd);
  close(listener);
  return 0;
}
