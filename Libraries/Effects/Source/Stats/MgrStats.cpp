/*
 * Keeps the statistics in a linked list, newest first, and announces them over TCP from a
 * background thread. CreateNewStat links each Stat in through the atomic _pNewest, from which the
 * server thread starts its walk without a lock. For each connection ServerLoop makes a new
 * endpoint, sends the announcements and waits for one byte before closing. _mutexServer guards the
 * endpoint pointer, which lets Shutdown interrupt a blocked endpoint before it joins the thread.
 */
#include <Orvex/Effects/MgrStats.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Orvex/ThreadName.h>
#include <Orvex/Effects/IPCWrapper.h>

namespace {

// Writes the low byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
void AppendUint32(std::string& record, uint32_t value) {
  for (int i = 0; i < 4; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The length is passed explicitly, so binary records containing zero bytes are sent whole.
void SendText(IPCWrapper* endpoint, const std::string& text) {
  endpoint->Send(text.data(), static_cast<int>(text.size()));
}

// The kind byte of an announcement: 1 hit count, 2 time, 0 for any other kind.
char AnnouncedKind(int kind) {
  switch (kind) {
    case Stat::kKind_HitCount:
      return 1;
    case Stat::kKind_Time:
      return 2;
    default:
      return 0;
  }
}

// The layout is a type byte, name length, name, kind byte and id. A stat named "ab" with id 5
// takes 1 + 4 + 2 + 1 + 4 = 12 bytes and ends in 05 00 00 00.
std::string AnnouncementRecord(const Stat& stat) {
  std::string record(1, '\x01');
  AppendUint32(record, static_cast<uint32_t>(stat.GetName().size()));
  record += stat.GetName();
  record += AnnouncedKind(stat.GetKind());
  AppendUint32(record, static_cast<uint32_t>(stat.GetId()));
  return record;
}

}  // namespace

MgrStats* MgrStats::GetMgrStats() {
  // The initializer of a local static runs once even if several threads arrive together, so the
  // environment is read and the server started only on the first call.
  static MgrStats* registry = [] {
    static MgrStats instance;
    // The TCP variable takes precedence: when it is set, the dump file variable is not consulted.
    if (std::getenv("MGR_STATS_DUMP_TCPIP") != nullptr) {
      // The statistics are for a developer on this machine: the server
      // listens on loopback unless MGR_STATS_DUMP_ADDRESS names another
      // local IPv4 address to listen at.
      const char* address = std::getenv("MGR_STATS_DUMP_ADDRESS");
      instance.StartServer(kServerPort, kServerPort, address && *address ? address : "127.0.0.1");
    } else if (const char* file = std::getenv("MGR_STATS_DUMP_FILE")) {
      // Opened for appending: nothing is written to it, and a path that
      // names an existing file must not cost that file its contents.
      instance._pDumpFile = std::fopen(file, "ab");
    }
    return &instance;
  }();
  return registry;
}

MgrStats::~MgrStats() { Shutdown(); }

Stat* MgrStats::CreateNewStat(const char* text, const std::string& name, int kind) {
  // The id is the count before the increment, so ids rise by one in creation order. The current
  // head becomes the new stat's next.
  Stat* stat = new Stat(text, name, true, _iCount, _pNewest.load(), &_iCurrentSample, kind);
  _pNewest.store(stat);  // fully built before the server's walk can see it
  _iCount += 1;
  return stat;
}

void MgrStats::SendNewStats(IPCWrapper* endpoint, Stat* upTo) {
  // The head is read once, so stats created during the walk are not part of this announcement. The
  // walk stops before upTo, and a null upTo announces the whole list.
  Stat* newest = _pNewest.load();
  _pAnnounced = newest;
  for (Stat* stat = newest; stat != nullptr && stat != upTo; stat = stat->GetNext())
    SendText(endpoint, AnnouncementRecord(*stat));
}

void MgrStats::DumpStat(IPCWrapper* endpoint, Stat* stat, int upToSample) {
  // Clamping keeps the half-open range inside the sample arrays and never reversed. With 3 samples
  // already dumped and upToSample 5, samples 3 and 4 are sent: 8 bytes of hit counts or 16 bytes
  // of times.
  const int first = std::clamp(_iLastDumpedSample, 0, Stat::kSamples);
  const int last = std::clamp(upToSample, first, Stat::kSamples);
  std::string data;
  for (int sample = first; sample < last; ++sample) {
    if (stat->GetKind() == Stat::kKind_HitCount) {
      AppendUint32(data, stat->GetHits(sample));
    } else if (stat->GetKind() == Stat::kKind_Time) {
      const double time = stat->GetTime(sample);
      uint64_t bits;
      // Copies the bit pattern of the double so it can be sent as two 32-bit halves, low half
      // first.
      std::memcpy(&bits, &time, sizeof(bits));
      AppendUint32(data, static_cast<uint32_t>(bits));
      AppendUint32(data, static_cast<uint32_t>(bits >> 32));
    }
  }
  std::string record(1, '\x02');
  AppendUint32(record, static_cast<uint32_t>(stat->GetId()));
  // The payload length precedes the data, so a reader can find the next record; a stat of another
  // kind sends a length of 0.
  AppendUint32(record, static_cast<uint32_t>(data.size()));
  SendText(endpoint, record + data);
}

void MgrStats::DumpStats(IPCWrapper* endpoint) {
  if (_iLastDumpedSample == _iCurrentSample) {
    SendText(endpoint, "{}");
    return;
  }
  for (Stat* stat = _pNewest.load(); stat != nullptr; stat = stat->GetNext()) {
    SendText(endpoint, "{ \"name\" : \"");
    SendText(endpoint, stat->GetName());
    SendText(endpoint, "\", \"value\":[");
    // The samples form a ring. With N samples, a last dumped index of N-2 and a current one of 1,
    // this sends N-2, N-1 and 0; the current sample is left out because it is still being filled.
    for (int sample = _iLastDumpedSample; sample != _iCurrentSample; sample = (sample + 1) % Stat::kSamples) {
      if (sample != _iLastDumpedSample) SendText(endpoint, ",");
      stat->DumpHitCount(endpoint, sample);
    }
    SendText(endpoint, "]}");
    if (stat->GetNext() != nullptr) SendText(endpoint, ",");
  }
  // Moved only after the loop, because each stat has to start from the same sample.
  _iLastDumpedSample = _iCurrentSample;
}

void MgrStats::ServerLoop() {
  while (!_bStop.load()) {
    auto* endpoint = new IPCWrapperTCPIP(_iFirstPort, _iLastPort, _sAddress);
    {
      std::lock_guard<std::mutex> lock(_mutexServer);
      // The stop flag is tested and the endpoint published under one lock, the same one Shutdown
      // holds to set the flag and stop the endpoint. So a new endpoint is either not used or
      // visible to Shutdown.
      if (_bStop.load()) {
        delete endpoint;
        break;
      }
      _pServerEndpoint = endpoint;
    }
    // Called without the lock: Listen can block indefinitely, and Shutdown needs the mutex to
    // interrupt it.
    const bool connected = endpoint->Listen();
    if (connected) {
      SendNewStats(endpoint, nullptr);
      char acknowledgement = 0;
      // Keeps the connection open until the peer answers or closes; the value of the byte is not
      // used.
      endpoint->Receive(&acknowledgement, 1);
    }
    {
      std::lock_guard<std::mutex> lock(_mutexServer);
      // Cleared under the lock before the delete, so neither GetServerPort nor Shutdown can reach
      // a deleted endpoint.
      _pServerEndpoint = nullptr;
    }
    delete endpoint;
    if (!connected) {
      std::unique_lock<std::mutex> lock(_mutexServer);
      // A failed Listen is retried after a second at most; the predicate lets Shutdown cut that
      // wait short.
      _condStop.wait_for(lock, std::chrono::milliseconds(1000), [this] { return _bStop.load(); });
    }
  }
}

void MgrStats::Dump() {}

void MgrStats::StartServer(int firstPort, int lastPort, const std::string& address) {
  // A second call while the thread exists changes nothing, which also protects the settings the
  // thread reads.
  if (_hServerThread.joinable()) return;
  _iFirstPort = firstPort;
  _iLastPort = lastPort;
  _sAddress = address;
  _bStop.store(false);
  _hServerThread = Orvex::StartNamedThread("Orvex::Stats", [this] { ServerLoop(); });
}

int MgrStats::GetServerPort() {
  std::lock_guard<std::mutex> lock(_mutexServer);
  auto* endpoint = static_cast<IPCWrapperTCPIP*>(_pServerEndpoint);
  return endpoint != nullptr && endpoint->IsListening() ? endpoint->GetBoundPort() : -1;
}

void MgrStats::Shutdown() {
  if (_hServerThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(_mutexServer);
      _bStop.store(true);
      if (_pServerEndpoint != nullptr) _pServerEndpoint->Stop();
    }
    // The lock has been released by now, as the server thread must take it to finish before join
    // can return. Repeated calls are harmless: the thread is no longer joinable and the file
    // pointer is null.
    _condStop.notify_all();
    _hServerThread.join();
  }
  if (_pDumpFile != nullptr) {
    std::fclose(_pDumpFile);
    _pDumpFile = nullptr;
  }
}
