/*
 * Drives a socket set with raw bytes from a loopback client and checks how they are cut into
 * packets. Binary streams are framed by a four-byte length prefix, text streams by a carriage
 * return. Each framing case delivers its writes one at a time, takes the finished packets after
 * each, and at the end checks the bytes left over. Further tests feed streams that cannot be
 * framed, or close the client, and expect the set to drop the socket.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <Orvex/Network/MgrSocketBase.h>

#include "LoopbackPeer.h"

using namespace Orvex::Network;

namespace {
// A set with one accepted connection and the raw client at its other end.
struct Connection {
  // Members are initialized in declaration order, so the listener must stay ahead of the client,
  // whose initializer asks it for the port.
  Listener listener;
  MgrSocketBase set;
  RawClient client{listener.Port()};
  NetSocket* socket = nullptr;
  // Kept apart from the pointer so that Gone can ask the set about the socket without touching an
  // object that may no longer exist.
  int id = -1;

  // ASSERT macros cannot be used in a constructor, so a failed accept leaves socket null and each
  // test must check it before going on.
  explicit Connection(bool binary) {
    EXPECT_TRUE(client.Ok());
    socket = listener.Accept(set, binary);
    EXPECT_NE(socket, nullptr);
    if (socket) id = socket->GetID();
  }
  bool Gone() { return set.FindSocket(id) == nullptr; }
  // Writes the bytes and runs passes until the receive buffer holds them all
  // (or the socket is gone).
  void Deliver(const std::string& bytes) {
    // The target is taken before the write and counts from the set's running total, so it also
    // holds for second and later deliveries.
    const int64_t target = set.GetBytesReceived() + static_cast<int64_t>(bytes.size());
    ASSERT_TRUE(client.Write(bytes));
    ASSERT_TRUE(Pump(set, [&] { return Gone() || set.GetBytesReceived() >= target; }));
  }
};

// One table row: writes and afterEach run in parallel and need the same length, as the loop
// indexes both with i.
struct FramingCase {
  const char* name;
  bool binary;
  std::vector<std::string> writes;     // each delivered before the next
  std::vector<std::string> afterEach;  // packets framed after each write, joined by '|'
  std::string unread;
};

std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i ? "|" : "") + parts[i];
  return joined;
}

// Built by count because a std::string made from the literal "\0" would stop at the zero byte and
// be empty.
const std::string kZero(1, '\0');
}  // namespace

TEST(NetSocketFraming, FramesBinaryAndTextStreams) {
  // Framed("first") takes 4 + 5 = 9 bytes, so the cut after 7 used below falls inside the first
  // payload and leaves no complete packet in the first read.
  const std::string full = Framed("first") + Framed("second");
  // 252 payload bytes plus 4 give 256, the largest length accepted. Its prefix is 00 00 01 00, so
  // a cut after two bytes shows only zeros at first.
  const std::string big = Framed(std::string(252, 'q'));
  const FramingCase cases[] = {
      {"two binary packets in one read", true, {full}, {Join({Framed("first"), Framed("second")})}, ""},
      {"binary packet split over two reads",
       true,
       {full.substr(0, 7), full.substr(7)},
       {"", Join({Framed("first"), Framed("second")})},
       ""},
      {"prefix split after two bytes", true, {big.substr(0, 2), big.substr(2)}, {"", big}, ""},
      {"empty binary packet framed once complete", true, {Framed("")}, {Framed("")}, ""},
      {"text lines: the line feed becomes the next line's 0 byte",
       false,
       {"ab\r\ncd\r\n"},
       {Join({"ab\r", kZero + "cd\r"})},
       kZero},
      {"text: other bytes after the carriage return stay", false, {"ab\rcd\r"}, {Join({"ab\r", "cd\r"})}, ""},
      {"text: line feed arriving in the next read", false, {"ab\r", "\ncd\r"}, {"ab\r", kZero + "cd\r"}, ""},
      {"text without carriage return waits", false, {"abc", "d\r"}, {"", "abcd\r"}, ""},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection(c.binary);
    ASSERT_NE(connection.socket, nullptr);
    for (size_t i = 0; i < c.writes.size(); ++i) {
      connection.Deliver(c.writes[i]);
      ASSERT_FALSE(connection.Gone());
      EXPECT_EQ(Join(TakeAll(connection.socket)), c.afterEach[i]) << "after write " << i;
    }
    // TakeAll has removed the finished packets, so only bytes still waiting to be framed remain
    // here.
    EXPECT_EQ(connection.socket->GetUnreadBytes(), c.unread);
  }
}

// A broken stream drops the connection on the pass that finds it.
TEST(NetSocketFraming, BrokenStreamsDropTheConnection) {
  struct Case {
    const char* name;
    bool binary;
    std::string bytes;
  };
  // Explicit lengths keep the zero bytes in the strings. 0x012c is 300, above the limit of 256,
  // while 3 is less than the four bytes the prefix itself takes up.
  const Case cases[] = {
      {"length prefix above 256", true, std::string("\0\0\x01\x2c", 4) + std::string(20, 'x')},
      {"length prefix below 4", true, std::string("\0\0\0\x03", 4)},
      {"full receive buffer without a line", false, std::string(NetSocket::kReceiveBufferSize, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection(c.binary);
    ASSERT_NE(connection.socket, nullptr);
    // The client may block until the set reads, so it writes on its own thread.
    std::thread writer([&] { connection.client.Write(c.bytes); });
    EXPECT_TRUE(Pump(connection.set, [&] { return connection.Gone(); }));
    connection.client.Close();
    writer.join();
    EXPECT_EQ(connection.set.GetSocketCount(), 0u);
  }
}

TEST(NetSocketFraming, OrderlyCloseByPeerRemovesTheSocket) {
  Connection connection(true);
  ASSERT_NE(connection.socket, nullptr);
  connection.Deliver(Framed("last"));
  // Packets are taken before the client closes, because they must not be sought through the socket
  // pointer once the set has dropped it.
  EXPECT_EQ(Join(TakeAll(connection.socket)), Framed("last"));
  connection.client.Close();
  EXPECT_TRUE(Pump(connection.set, [&] { return connection.Gone(); }));
}
