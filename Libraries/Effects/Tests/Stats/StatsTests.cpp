/*
 * Tests the statistics registry from two sides. The fixture's tests create stats, move the current
 * and last-dumped sample positions by hand and compare the bytes written to an endpoint that
 * stores them in a string. The server tests read the same announcement records through a real
 * loopback socket, where a client must connect, read and acknowledge or leave before the next one
 * is served. The last test uses the process-wide registry, which takes its dump file from the
 * environment, so the variables are set before the registry is asked for.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Orvex/Effects/IPCWrapper.h>
#include <Orvex/Effects/MgrStats.h>

#include "../../../Core/Tests/Support/ScopedEnvironment.h"

namespace {

// An endpoint that keeps what is sent to it.
class RecordingEndpoint : public IPCWrapper {
 public:
  void Stop() override {}
  bool Listen() override { return true; }
  bool Connect() override { return true; }
  int BytesAvailable() override { return 0; }
  bool Poll() override { return true; }
  void Close() override {}
  int Receive(char*, int) override { return -1; }
  // Appends by count and not up to a terminator, so the zero bytes in binary records are kept.
  // Returning the full count tells the sender that nothing is left to write.
  int Send(const char* buffer, int count) override {
    sent.append(buffer, static_cast<size_t>(count));
    return count;
  }
  std::string sent;
};

// Builds the expected records byte by byte, because a string made from a plain literal would end
// at its first zero. Values above 127, such as 0xF0, go through the cast to char.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text += static_cast<char>(byte);
  return text;
}

class StatsTest : public ::testing::Test {
 protected:
  // The stats made by a test are deleted here, while the registry member still exists to give the
  // head of the list. The next pointer must be read before the delete, since it lives in the stat
  // being freed.
  ~StatsTest() override {
    for (Stat* stat = stats.GetNewest(); stat != nullptr;) {
      Stat* next = stat->GetNext();
      delete stat;
      stat = next;
    }
  }
  MgrStats stats;
  RecordingEndpoint endpoint;
};

TEST_F(StatsTest, TimesAndHitsAccumulateInTheCurrentSampleAndResetWhenDumped) {
  Stat* time = stats.CreateNewStat("text", "Frame", Stat::kKind_Time);
  stats.CurrentSample() = 7;
  time->Trigger(2.5);
  time->Trigger(2.5);
  // A trigger without a value counts a hit but adds no time, hence 3 hits against 2.5 + 2.5 = 5.0.
  time->Trigger();
  EXPECT_EQ(time->GetTime(7), 5.0);
  EXPECT_EQ(time->GetHits(7), 3u);
  time->DumpTime(&endpoint, 7);
  time->DumpHitCount(&endpoint, 7);
  // The two dumps follow each other without a separator: "5.000000" for the time, then "3" for the
  // hits.
  EXPECT_EQ(endpoint.sent, "5.0000003");
  EXPECT_EQ(time->GetTime(7), 0.0);
  EXPECT_EQ(time->GetHits(7), 0u);
  time->Trigger(1.0);
  time->Clear();
  EXPECT_EQ(time->GetHits(7), 0u);
  EXPECT_EQ(time->GetTime(0), 0.0);
}

TEST_F(StatsTest, AnnouncementsRunFromTheNewestWithLittleEndianFields) {
  for (int i = 0; i < 3; ++i) stats.CreateNewStat("", "s" + std::to_string(i), Stat::kKind_HitCount);
  Stat* draw = stats.CreateNewStat("", "Draw", Stat::kKind_HitCount);
  EXPECT_EQ(draw->GetId(), 3);
  // The second argument is where the walk stops, exclusive. Passing the stat after Draw therefore
  // announces Draw alone and leaves out s0 to s2.
  stats.SendNewStats(&endpoint, draw->GetNext());
  // An announcement is the tag 1, a four-byte name length, the name, one kind byte and a four-byte
  // id. Here the length is 4, the kind 1 for hit counts and the id 3.
  EXPECT_EQ(endpoint.sent, Bytes({1, 4, 0, 0, 0, 'D', 'r', 'a', 'w', 1, 3, 0, 0, 0}));
  EXPECT_EQ(stats.GetAnnounced(), draw);

  Stat* announced = stats.GetAnnounced();
  stats.CreateNewStat("", "T", Stat::kKind_Time);
  // A kind outside the known ones is still announced, with kind byte 0, as the record for X shows.
  stats.CreateNewStat("", "X", 7);
  endpoint.sent.clear();
  stats.SendNewStats(&endpoint, announced);
  EXPECT_EQ(endpoint.sent, Bytes({1, 1, 0, 0, 0, 'X', 0, 5, 0, 0, 0, 1, 1, 0, 0, 0, 'T', 2, 4, 0, 0, 0}));
}

TEST_F(StatsTest, SampleRecordsCarryHitsOrTimes) {
  Stat* hits = stats.CreateNewStat("", "H", Stat::kKind_HitCount);
  Stat* time = stats.CreateNewStat("", "T", Stat::kKind_Time);
  stats.LastDumpedSample() = 1;
  stats.CurrentSample() = 1;
  hits->Trigger();
  time->Trigger(1.0);
  stats.CurrentSample() = 2;
  hits->Trigger();
  hits->Trigger();
  // The end sample is exclusive: from last dumped 1 up to 3 covers samples 1 and 2. The payload is
  // 2 samples of 4 bytes, so the length field reads 8, followed by the hits 1 and 2.
  stats.DumpStat(&endpoint, hits, 3);
  EXPECT_EQ(endpoint.sent, Bytes({2, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
  endpoint.sent.clear();
  stats.DumpStat(&endpoint, time, 2);
  // One time sample is an eight-byte double, and 1.0 is 0x3FF0000000000000, so the low-order zeros
  // come first and F0 3F last.
  EXPECT_EQ(endpoint.sent, Bytes({2, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  endpoint.sent.clear();
  stats.DumpStat(&endpoint, time, 0);  // below the last dumped sample: no samples
  EXPECT_EQ(endpoint.sent, Bytes({2, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.LastDumpedSample(), 1);
}

TEST_F(StatsTest, TextDumpListsPendingHitCountsWithWrap) {
  stats.DumpStats(&endpoint);
  EXPECT_EQ(endpoint.sent, "{}");

  Stat* older = stats.CreateNewStat("", "Rays", Stat::kKind_HitCount);
  Stat* newer = stats.CreateNewStat("", "Draw", Stat::kKind_HitCount);
  // The pending range starts at slot 63 and ends before slot 1, so it wraps and covers 63 and 0.
  // Draw was hit once in 63 and Rays twice in 0, which gives [1,0] and [0,2].
  stats.LastDumpedSample() = 63;
  stats.CurrentSample() = 63;
  newer->Trigger();
  stats.CurrentSample() = 0;
  older->Trigger();
  older->Trigger();
  stats.CurrentSample() = 1;
  endpoint.sent.clear();
  stats.DumpStats(&endpoint);
  EXPECT_EQ(endpoint.sent, "{ \"name\" : \"Draw\", \"value\":[1,0]},{ \"name\" : \"Rays\", \"value\":[0,2]}");
  EXPECT_EQ(stats.LastDumpedSample(), 1);
  EXPECT_EQ(older->GetHits(0), 0u);
  endpoint.sent.clear();
  stats.DumpStats(&endpoint);
  EXPECT_EQ(endpoint.sent, "{}");
}

// A client of the statistics server with bounded waits.
class Client {
 public:
  explicit Client(int port) : _socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Five seconds bound each receive, so a server that stays silent fails the test instead of
    // hanging it.
    timeval timeout{5, 0};
    ::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~Client() { ::close(_socket); }
  // Loops because a stream may deliver a record in pieces. It asks for no more than is still
  // missing, so later bytes stay in the socket, and returns a shorter string on a timeout, an
  // error or a close.
  std::string Read(size_t count) {
    std::string text;
    char buffer[256];
    while (text.size() < count) {
      const ssize_t got = ::recv(_socket, buffer, std::min(sizeof(buffer), count - text.size()), 0);
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }
  // True when the server closed the connection (no byte comes).
  bool ServerClosed() {
    char byte;
    return ::recv(_socket, &byte, 1, 0) == 0;
  }
  void SendByte() { ::send(_socket, "k", 1, MSG_NOSIGNAL); }
  bool connected = false;

 private:
  int _socket;
};

// The server comes up on its own time, so the port is polled every 10 ms, up to 500 times, or
// about five seconds. The result is -1 if no port appears.
int WaitForPort(MgrStats& stats) {
  for (int i = 0; i < 500; ++i) {
    const int port = stats.GetServerPort();
    if (port > 0) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST_F(StatsTest, ServerAnnouncesToOneClientAtATimeAndListensAgain) {
  stats.CreateNewStat("", "A", Stat::kKind_HitCount);
  stats.CreateNewStat("", "B", Stat::kKind_Time);
  stats.StartServer(0, 0, "127.0.0.1");
  {
    Client client(WaitForPort(stats));
    ASSERT_TRUE(client.connected);
    // Each record takes 1 + 4 + 1 + 1 + 4 = 11 bytes for a one-letter name, so two stats make 22,
    // the newest first.
    EXPECT_EQ(client.Read(22), Bytes({1, 1, 0, 0, 0, 'B', 2, 1, 0, 0, 0, 1, 1, 0, 0, 0, 'A', 1, 0, 0, 0, 0}));
    client.SendByte();
    EXPECT_TRUE(client.ServerClosed());
  }
  {
    // A client that disconnects ends its cycle as well.
    Client client(WaitForPort(stats));
    ASSERT_TRUE(client.connected);
    EXPECT_EQ(client.Read(11).size(), 11u);
  }
  Client last(WaitForPort(stats));
  ASSERT_TRUE(last.connected);
  EXPECT_EQ(last.Read(22).size(), 22u);
  stats.Shutdown();  // stops the server while it waits for the acknowledgement
  EXPECT_TRUE(last.ServerClosed());
}

TEST_F(StatsTest, ServerWithNoStatisticsSendsNothingAndShutdownReleasesAnIdleListener) {
  stats.StartServer(0, 0, "127.0.0.1");
  {
    Client client(WaitForPort(stats));
    ASSERT_TRUE(client.connected);
    client.SendByte();
    EXPECT_TRUE(client.ServerClosed());
  }
  // Waits until the server listens again after the first client, so that Shutdown meets a listener
  // with nobody connected.
  ASSERT_GT(WaitForPort(stats), 0);
  const auto start = std::chrono::steady_clock::now();
  stats.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(stats.GetServerPort(), -1);
}

// True when one of this process's open files is the one at path.
bool ProcessHasOpen(const std::string& path) {
  // The error-code overloads keep the scan from throwing when a descriptor cannot be read. A
  // failed link read yields an empty path, which does not match the file sought.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == path) return true;
  }
  return false;
}

TEST(StatsRegistry, DumpFileFromTheEnvironmentIsOpenedWithoutTruncating) {
  char folder[] = "/tmp/statsXXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/dump.bin";
  {
    std::ofstream existing(file, std::ios::binary);
    existing << "kept";
  }
  ScopedEnvironment noServer("MGR_STATS_DUMP_TCPIP", nullptr);
  ScopedEnvironment dumpFile("MGR_STATS_DUMP_FILE", file.c_str());
  MgrStats* registry = MgrStats::GetMgrStats();
  EXPECT_EQ(registry, MgrStats::GetMgrStats());
  registry->Dump();
  EXPECT_TRUE(ProcessHasOpen(file));
  std::ifstream stored(file, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "kept");
  registry->Shutdown();
  ::unlink(file.c_str());
  ::rmdir(folder);
}

}  // namespace
