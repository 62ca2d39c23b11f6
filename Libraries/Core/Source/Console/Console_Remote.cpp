/*
 * Sends console messages over a socket to a viewer process, which it can also launch. Connect
 * builds a client and a socket and publishes them in m_client and m_socketId; Print does nothing
 * until then. m_lock guards those two members, and Disconnect and SendPacket rely on it rather
 * than lock themselves. A message travels as a "2" packet with type, level and chunk count,
 * followed by that many "3" packets, each with a byte length and the text.
 */
#include <Orvex/Console_Remote.h>

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <Orvex/IAssertHandler.h>
#include <Orvex/LibraryFolder.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/Network/NetSocket.h>
#include <Orvex/Network/Packets.h>

extern char** environ;

namespace Orvex {

const char Console_Remote::kViewerName[] = "Nevrik";
const char Console_Remote::kViewerPortVariable[] = "NEVRIK_PORT";

class Console_Remote::RemoteInterface : public IRemoteConsoleInterface {
 public:
  explicit RemoteInterface(Console_Remote* owner) : m_owner(owner) {}
  bool LaunchViewer() override { return m_owner->LaunchViewer(); }
  bool ConnectLocal() override { return m_owner->ConnectLocal(); }
  bool Connect(const std::string& address) override { return m_owner->Connect(address); }

 private:
  Console_Remote* m_owner;
};

namespace {

// Registers the factory during static initialisation; the constant exists only for that side
// effect.
const bool g_registered = MgrConsole::RegisterBuiltinFactory(
    MgrConsole::kRemote, [](IMgrConsole* manager) -> IConsole* { return new Console_Remote(manager); });

// The port the viewer listens on by its environment variable: kViewerPort
// without it, 0 when its value is not a port the console can connect to.
int ViewerPortFromEnvironment() {
  const char* text = std::getenv(Console_Remote::kViewerPortVariable);
  if (text == nullptr) return Console_Remote::kViewerPort;
  char* end = nullptr;
  errno = 0;
  const long port = std::strtol(text, &end, 10);
  // strtol stops at the first character it cannot use, so "80x" leaves end at the x and is
  // refused. An empty value needs its own test, because there end already points at the NUL.
  if (*text == '\0' || *end != '\0' || errno != 0 || port < 1 || port > 65535) return 0;
  return static_cast<int>(port);
}

// Reaps the viewer when it has ended, so no zombie is left behind.
void ReapIfEnded(pid_t process) {
  // waitpid reads 0 and negative ids as groups of children, hence the check. WNOHANG keeps a
  // running viewer from blocking the caller.
  if (process > 0) waitpid(process, nullptr, WNOHANG);
}

}  // namespace

Console_Remote::Console_Remote(IMgrConsole* manager) : m_manager(manager) {
  m_interface = new (std::nothrow) RemoteInterface(this);
  ORVEX_ASSERT_MSG(m_interface != nullptr, "Failed to create Console_Remote::RemoteInterface");
}

Console_Remote::~Console_Remote() {
  Disconnect();
  delete m_interface;
  ReapIfEnded(m_viewerProcess);
}

InterfaceBase* Console_Remote::GetInterface(int type) {
  return type == InterfaceBase::kRemoteConsoleInterface ? m_interface : nullptr;
}

bool Console_Remote::LaunchViewer() { return LaunchViewerFrom(GetCoreLibraryFolder()); }

bool Console_Remote::LaunchViewerFrom(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string path = folder + "/" + kViewerName;
  if (access(path.c_str(), X_OK) != 0) return false;

  // No descriptor of ours beyond the standard three reaches the viewer.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t process = 0;
  const int failed = posix_spawn(&process, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  // Reap the earlier viewer before its id is overwritten; a failed launch keeps the old id.
  ReapIfEnded(m_viewerProcess);
  m_viewerProcess = process;
  return true;
}

int Console_Remote::GetViewerPort() const {
  // The environment is read at each call, so a changed variable applies from the next Connect.
  return m_port == kPortFromEnvironment ? ViewerPortFromEnvironment() : m_port;
}

bool Console_Remote::ConnectLocal() { return Connect("127.0.0.1"); }

// Accepts a numeric IPv4 address, not a host name. The old connection is dropped first, so it is
// gone even if the new attempt fails.
bool Console_Remote::Connect(const std::string& address) {
  std::lock_guard<std::mutex> hold(m_lock);
  Disconnect();  // a second connection replaces the first

  in_addr parsed;
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  const uint32_t host = ntohl(parsed.s_addr);
  const int port = GetViewerPort();
  if (port <= 0) return false;

  auto* client = new RemoteConsoleClient(host, port);
  if (!client->Init()) {
    delete client;
    return false;
  }
  auto* socket = new Network::NetSocket();
  socket->SetMgrSocketBase(client);
  if (!socket->Connect(host, static_cast<uint16_t>(port), 0)) {
    // Until the members are set at the end, both objects belong to this function and each failure
    // path must delete them.
    delete socket;
    delete client;
    return false;
  }
  m_socketId = client->AddSocket(socket);
  m_client = client;
  return true;
}

bool Console_Remote::IsConnected() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_client != nullptr && m_socketId != -1 && m_client->FindSocket(m_socketId) != nullptr;
}

// Takes no lock: Connect calls it with m_lock held, and locking a std::mutex twice in one thread
// is undefined.
void Console_Remote::Disconnect() {
  delete m_client;
  m_client = nullptr;
  m_socketId = -1;
}

// Needs m_lock held and a non-null m_client. A packet that Send refuses still belongs to this
// method and is deleted here.
void Console_Remote::SendPacket(const std::string& payload) {
  auto* packet = new Network::BinaryPacket(payload.data(), static_cast<uint32_t>(payload.size()));
  if (!m_client->Send(m_socketId, packet)) delete packet;
}

void Console_Remote::Print(int type, int level, const char* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_client == nullptr || m_socketId == -1) return;
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  // This count is announced in the header, so the loop must send exactly as many. A length of
  // exactly 2 * kChunkSize gives 3 chunks, the third holding just the NUL.
  const size_t chunks = length <= kChunkSize ? 1 : length / kChunkSize + 1;

  SendPacket("2 " + std::to_string(type) + " " + std::to_string(level) + " " + std::to_string(chunks) + " \r\n");
  for (size_t i = 0; i < chunks; ++i) {
    // Each chunk carries its own bytes and one more: the next chunk's first
    // byte, or the terminating NUL after the last.
    const size_t rest = length - kChunkSize * i;
    // The extra byte is part of the announced length: "abc" sent as one chunk is announced as 4.
    const size_t chunkLength = rest <= kChunkSize ? rest + 1 : kChunkSize + 1;
    std::string line = "3 " + std::to_string(chunkLength) + " ";
    // The explicit length makes append copy the terminating NUL as well.
    line.append(text + kChunkSize * i, chunkLength);
    line += " \r\n";
    SendPacket(line);
  }

  m_client->DoSelect(0, 0, 1);
  // The viewer has nothing to say to the console: drop what it sent.
  if (Network::NetSocket* socket = m_client->FindSocket(m_socketId))
    while (Network::IPacket* packet = socket->PopInPacket()) delete packet;
}

}  // namespace Orvex
