/*
 * Owns a set of sockets, hands out ids for them and drives them from a poll loop. Sockets enter
 * through AddSocket, output is queued by Send, and each DoSelect call waits, serves the ready
 * sockets, handles time-outs and finally deletes those marked for removal. The list and the id map
 * are kept in step under one recursive lock, which lets locked functions call each other. DoSelect
 * holds that lock while it waits, so socket calls from other threads block until it returns. Host
 * name lookups and the subnet test stand apart from this and take no lock.
 */
#include <Orvex/Network/MgrSocketBase.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

#include <Orvex/IAssertHandler.h>

namespace Orvex {
namespace Network {

MgrSocketBase::MgrSocketBase() {}

MgrSocketBase::~MgrSocketBase() { Shutdown(); }

bool MgrSocketBase::Init() {
  // Nothing to start on this system; a peer that goes away must not end the
  // process, which every send guards against itself.
  return true;
}

// Takes ownership: the set later deletes the socket, so it must be allocated with new and added
// only once. Returns the new id, or -1 for null.
int MgrSocketBase::AddSocket(NetSocket* socket) {
  if (socket == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const int id = m_nextId++;
  socket->m_id = id;
  socket->m_set = this;
  m_sockets.push_back(socket);
  m_ids[id] = socket;
  // Keeps the highest number of sockets held at one time; removals do not lower it.
  if (static_cast<int>(m_sockets.size()) > m_maxSockets) m_maxSockets = static_cast<int>(m_sockets.size());
  return id;
}

// Deletes the socket, so no pointer to it may be used afterwards.
void MgrSocketBase::RemoveSocket(NetSocket* socket) {
  if (socket == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_sockets.remove(socket);
  auto it = m_ids.find(socket->m_id);
  // The pointer is compared too, so that an id belonging to another socket is not erased.
  if (it != m_ids.end() && it->second == socket) m_ids.erase(it);
  delete socket;
}

// The lock is released on return, so the pointer lasts only as long as the socket stays in the
// set. Send keeps the lock across both steps for this reason.
NetSocket* MgrSocketBase::FindSocket(int id) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  auto it = m_ids.find(id);
  return it == m_ids.end() ? nullptr : it->second;
}

size_t MgrSocketBase::GetSocketCount() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_sockets.size();
}

// True means the packet was queued, not that it was sent. With an unknown id the packet is left
// untouched.
bool MgrSocketBase::Send(int id, IPacket* packet) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  NetSocket* socket = FindSocket(id);
  if (socket == nullptr) return false;
  socket->QueueSend(packet, true);
  return true;
}

void MgrSocketBase::DoSelect(int seconds, int microseconds, int withInput) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);

  // 1. One poll entry per watched socket; each kind holds at most
  // kMaxHandlesPerSet handles.
  struct Watched {
    NetSocket* socket;
    bool read, write, exception;
  };
  // The two vectors run in parallel: entry i of fds belongs to entry i of watched, so both must be
  // extended together.
  std::vector<Watched> watched;
  std::vector<pollfd> fds;
  int reads = 0, writes = 0, exceptions = 0;
  for (NetSocket* socket : m_sockets) {
    if ((socket->m_state & 1) != 0 || socket->m_handle == kInvalidSocket) continue;
    Watched w = {socket, false, false, false};
    w.read = withInput != 0 && reads < kMaxHandlesPerSet;
    w.exception = exceptions < kMaxHandlesPerSet;
    // Output is watched only while some is waiting; an idle socket is nearly always writable and
    // would end every wait at once.
    w.write = writes < kMaxHandlesPerSet && socket->HasOutput() != 0;
    if (!w.read && !w.write && !w.exception) continue;
    reads += w.read;
    writes += w.write;
    exceptions += w.exception;
    pollfd fd = {socket->m_handle, 0, 0};
    if (w.read) fd.events |= POLLIN;
    if (w.write) fd.events |= POLLOUT;
    if (w.exception) fd.events |= POLLPRI;
    watched.push_back(w);
    fds.push_back(fd);
  }

  // 2. Wait.
  long long timeout = static_cast<long long>(seconds) * 1000 + (microseconds + 999) / 1000;
  // Microseconds were rounded up so that a short wait does not become none: 2 seconds and 1500
  // microseconds give 2002. A negative value would make poll wait without limit, so it becomes 0.
  if (timeout < 0) timeout = 0;
  if (timeout > 0x7FFFFFFF) timeout = 0x7FFFFFFF;
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout));
  // A failed or interrupted wait ends the round; time-outs and removals are left to the next call.
  if (ready < 0) return;

  // 3. Serve the ready sockets in list order. Errors and hang-ups count as
  // readable or writable, so the receive or send meets them; a handle that
  // is no socket any more, or an error on a socket watched for nothing else,
  // counts as an exception.
  if (ready > 0) {
    for (size_t i = 0; i < watched.size(); ++i) {
      NetSocket* socket = watched[i].socket;
      const short revents = fds[i].revents;
      if (revents == 0) continue;
      const bool failed = (revents & (POLLERR | POLLHUP)) != 0;
      const bool exception = watched[i].exception && ((revents & (POLLPRI | POLLNVAL)) != 0 ||
                                                      (failed && !watched[i].read && !watched[i].write));
      if (exception) socket->HandleException();
      // State, handle and pending output are checked again because the handler before may have
      // changed them. The same goes for the input check after this one.
      if (socket->m_state == 0 && socket->m_handle != kInvalidSocket && watched[i].write &&
          (revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && socket->HasOutput())
        socket->HandleOutput();
      if (withInput != 0 && socket->m_state == 0 && socket->m_handle != kInvalidSocket && watched[i].read &&
          (revents & (POLLIN | POLLERR | POLLHUP)) != 0)
        socket->HandleInput();
    }
  }

  // 4. Time-outs and flagged sockets.
  const uint32_t now = TimeMilliseconds();
  // Removal is put off until the loop is over, since erasing from the list here would invalidate
  // the iterator.
  std::vector<NetSocket*> removals;
  for (NetSocket* socket : m_sockets) {
    // A deadline of 0 means none. This runs before the state test, so a socket that TimeOut flags
    // is dealt with in the same pass.
    if (socket->m_deadline != 0 && DeadlinePassed(socket->m_deadline, now)) socket->TimeOut();
    if ((socket->m_state & 1) == 0) continue;
    OnSocketFlagged(socket);
    if (socket->m_state == NetSocket::kStateRemove) {
      removals.push_back(socket);
    } else if (socket->m_state == NetSocket::kStateClose) {
      // The state moves on before the call, so the next round does not start the same close again.
      socket->m_state = NetSocket::kStateClosed;
      socket->CloseConnection();
    }
  }

  // 5. Delete the sockets to remove.
  for (NetSocket* socket : removals) RemoveSocket(socket);
}

void MgrSocketBase::Shutdown() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (NetSocket* socket : m_sockets) delete socket;
  m_sockets.clear();
  m_ids.clear();
}

// Host bits are masked off here so that IsInternal can compare directly: with a mask of 0xFFFFFF00
// the low 8 bits are dropped. Addresses and mask must share one byte order.
void MgrSocketBase::SetSubnet(uint32_t address, uint32_t mask) {
  m_subnetMask = mask;
  m_subnetAddress = address & mask;
}

bool MgrSocketBase::IsInternal(uint32_t address) const {
  // A mask of 0 means no subnet is set; without that test it would match every address.
  return m_subnetMask != 0 && (address & m_subnetMask) == m_subnetAddress;
}

// Returns the first non-zero IPv4 address in host byte order. An empty or unresolved name raises
// the assertion and returns 0. The lookup can block.
uint32_t MgrSocketBase::GetHostByName(const std::string& name) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  uint32_t address = 0;
  if (!name.empty() && getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
    for (addrinfo* a = found; a != nullptr && address == 0; a = a->ai_next)
      if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
        address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
  }
  if (address == 0) ORVEX_ASSERT_FAIL("Error with GetHostByName");
  return address;
}

// Takes the address in host byte order. The result lives in a buffer per thread, is overwritten by
// that thread's next call and is cut to 31 characters. NI_NAMEREQD makes an address without a name
// fail with null instead of returning its digits.
const char* MgrSocketBase::GetHostByAddr(uint32_t address) {
  thread_local char name[32];
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(address);
  char host[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), sizeof(peer), host, sizeof(host), nullptr, 0, NI_NAMEREQD) != 0)
    return nullptr;
  std::strncpy(name, host, sizeof(name) - 1);
  // strncpy writes no terminator when the name fills the buffer.
  name[sizeof(name) - 1] = '\0';
  return name;
}

}  // namespace Network
}  // namespace Orvex
