/*
 * Exercises the socket set, its sockets and the listening socket over real loopback connections.
 * Sockets are added to a set and found again by id; passes of DoSelect then move queued packets,
 * act on state flags and call time-outs. Ownership runs through the tests: a set takes over added
 * sockets and the packets sent to known ids, while a refused packet stays with the caller. Since
 * delivery takes time, most waits go through Pump, which repeats passes until a condition holds or
 * a limit is reached.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Network/MgrSocketBase.h>
#include <Orvex/Network/NetListenSocket.h>
#include <Orvex/Network/Packets.h>

#include "LoopbackPeer.h"

using namespace Orvex;
using namespace Orvex::Network;

namespace {
// Stores each reported message, or the expression when there is no message, and returns kContinue
// so the test runs on and can compare the list.
struct RecordingAssertHandler : IAssertHandler {
  std::vector<std::string> messages;
  int Assert(const char* expression, int, const char*, const char* message) override {
    messages.push_back(message ? message : expression);
    return kContinue;
  }
};

// A packet that reports its own deletion.
struct TrackedPacket : BinaryPacket {
  // Points at a flag of the test, which must outlive the packet because the destructor writes to
  // it.
  bool* deleted;
  TrackedPacket(const std::string& payload, bool* flag)
      : BinaryPacket(payload.data(), static_cast<uint32_t>(payload.size())), deleted(flag) {}
  ~TrackedPacket() override { *deleted = true; }
};

// Counts the calls and then passes them on, so the base class still does its own time-out
// handling.
struct CountingSocket : NetSocket {
  int timeOuts = 0;
  using NetSocket::NetSocket;
  void TimeOut() override {
    ++timeOuts;
    NetSocket::TimeOut();
  }
};
}  // namespace

TEST(MgrSocketBase, ListenAcceptAndExchangePacketsBothWays) {
  Listener listener;
  MgrSocketBase server;
  MgrSocketBase client;
  ASSERT_TRUE(server.Init());
  ASSERT_TRUE(client.Init());

  auto* outgoing = new NetSocket();
  outgoing->SetMgrSocketBase(&client);
  ASSERT_TRUE(outgoing->Connect(kLoopbackAddress, listener.Port(), 0));
  // From here on the set owns the socket, so the test never deletes it.
  const int clientId = client.AddSocket(outgoing);
  NetSocket* incoming = listener.Accept(server, true);
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->GetPeerAddress(), kLoopbackAddress);

  BinaryPacket hello("hello", 5);
  // Five payload bytes plus the four-byte prefix make 9.
  EXPECT_EQ(outgoing->SendNow(&hello), 9);
  ASSERT_TRUE(Pump(server, [&] { return incoming->GetInCount() == 1; }));
  EXPECT_EQ(TakeAll(incoming), std::vector<std::string>{Framed("hello")});

  ASSERT_TRUE(server.Send(incoming->GetID(), new BinaryPacket("back", 4)));
  ASSERT_TRUE(server.Send(incoming->GetID(), new BinaryPacket("again", 5)));
  // Only the server's passes send its queue, so it is pumped until empty before the client is
  // pumped to receive.
  ASSERT_TRUE(Pump(server, [&] { return incoming->HasOutput() == 0; }));
  ASSERT_TRUE(Pump(client, [&] { return outgoing->GetInCount() == 2; }));
  EXPECT_EQ(TakeAll(outgoing), (std::vector<std::string>{Framed("back"), Framed("again")}));

  EXPECT_EQ(client.GetBytesSent(), 9);
  EXPECT_EQ(server.GetBytesReceived(), 9);
  // The packets take 4 + 4 = 8 and 5 + 4 = 9 bytes, 17 together.
  EXPECT_EQ(server.GetBytesSent(), 17);
  EXPECT_EQ(client.GetBytesReceived(), 17);
  EXPECT_EQ(client.FindSocket(clientId), outgoing);
}

TEST(MgrSocketBase, SendToUnknownIdLeavesPacketToCaller) {
  MgrSocketBase set;
  bool deleted = false;
  auto* packet = new TrackedPacket("kept", &deleted);
  EXPECT_FALSE(set.Send(7, packet));
  EXPECT_FALSE(deleted);
  delete packet;

  // A known id takes the packet over; removing the socket deletes it unsent.
  deleted = false;
  // This socket was never connected and no pass runs, so the packet can only sit in the queue
  // until the removal.
  const int id = set.AddSocket(new NetSocket());
  EXPECT_TRUE(set.Send(id, new TrackedPacket("queued", &deleted)));
  EXPECT_FALSE(deleted);
  set.RemoveSocket(set.FindSocket(id));
  EXPECT_TRUE(deleted);
  // The id no longer exists after the removal, so the send is refused.
  EXPECT_FALSE(set.Send(id, nullptr));
}

// Each pass watches at most 64 handles per kind: the 65th socket waits until
// an earlier one leaves the list.
TEST(MgrSocketBase, SixtyFifthSocketIsNotWatchedInAPass) {
  Listener listener;
  MgrSocketBase set;
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<NetSocket*> sockets;
  for (int i = 0; i < 65; ++i) {
    clients.push_back(std::make_unique<RawClient>(listener.Port()));
    ASSERT_TRUE(clients.back()->Ok());
    sockets.push_back(listener.Accept(set, true));
    ASSERT_NE(sockets.back(), nullptr);
  }
  EXPECT_EQ(set.GetMaxSocketCount(), 65);
  // The 65th client writes first. Once the 64th socket has its packet, the missing one on the 65th
  // is not just a matter of later writing.
  ASSERT_TRUE(clients[64]->Write(Framed("late")));
  ASSERT_TRUE(clients[63]->Write(Framed("in")));
  ASSERT_TRUE(Pump(set, [&] { return sockets[63]->GetInCount() == 1; }));
  // Extra passes give the 65th socket ample chance to be read before the test concludes that it is
  // skipped.
  for (int pass = 0; pass < 5; ++pass) set.DoSelect(0, 20000, 1);
  EXPECT_EQ(sockets[64]->GetInCount(), 0u);

  // Removing the first socket moves the last one up to place 64, inside the watched range, and its
  // waiting bytes are then read.
  set.RemoveSocket(sockets[0]);
  ASSERT_TRUE(Pump(set, [&] { return sockets[64]->GetInCount() == 1; }));
  EXPECT_EQ(TakeAll(sockets[64]), std::vector<std::string>{Framed("late")});
  // Still 65 with only 64 sockets left: the value is the highest count reached, not the current
  // one.
  EXPECT_EQ(set.GetMaxSocketCount(), 65);
}

TEST(MgrSocketBase, SendingAfterPeerClosedDropsTheSocketOnly) {
  Listener listener;
  MgrSocketBase client;
  MgrSocketBase server;
  auto* outgoing = new NetSocket();
  ASSERT_TRUE(outgoing->Connect(kLoopbackAddress, listener.Port(), 0));
  const int id = client.AddSocket(outgoing);
  NetSocket* incoming = listener.Accept(server, true);
  ASSERT_NE(incoming, nullptr);
  server.RemoveSocket(incoming);  // the peer goes away

  // Keep sending until the broken connection is noticed; no signal may end
  // the process meanwhile.
  EXPECT_TRUE(Pump(client, [&] {
    // The condition does the sending: Pump calls it before each pass, so every round queues one
    // more packet. The socket is looked up by id each time because a pass may have removed it.
    if (client.FindSocket(id) == nullptr) return true;
    client.Send(id, new BinaryPacket("ping", 4));
    return false;
  }));
  EXPECT_FALSE(client.Send(id, nullptr));

  // This socket belongs to no set, so nothing removes it and the failure has to show in its own
  // state.
  NetSocket lone;
  ASSERT_TRUE(lone.Connect(kLoopbackAddress, listener.Port(), 0));
  NetSocket* accepted = listener.Accept(server, true);
  ASSERT_NE(accepted, nullptr);
  server.RemoveSocket(accepted);
  BinaryPacket ping("ping", 4);
  // The first sends can still succeed, as the system learns of the closed peer only from its
  // reply, so the send is repeated up to 20 times.
  for (int i = 0; i < 20 && lone.GetState() == 0; ++i) lone.SendNow(&ping);
  // Only the lowest bit is tested, so other state flags may be set as well.
  EXPECT_EQ(lone.GetState() & 1, 1);
}

TEST(MgrSocketBase, TimeOutCalledOnceAfterDeadline) {
  MgrSocketBase set;
  auto* socket = new CountingSocket();
  set.AddSocket(socket);
  // The deadline lies 300 ms ahead: far enough for the immediate pass below to come too early, and
  // well within Pump's limit of 2000 ms.
  socket->SetTimeOut(300);
  set.DoSelect(0, 0, 1);
  EXPECT_EQ(socket->timeOuts, 0);
  EXPECT_TRUE(Pump(set, [&] { return socket->timeOuts == 1; }));
  // One more pass shows that the call is not repeated; the deadline is back at 0, which stands for
  // none.
  set.DoSelect(0, 30000, 1);
  EXPECT_EQ(socket->timeOuts, 1);
  EXPECT_EQ(socket->GetTimeOutDeadline(), 0u);

  // This deadline is too far off to expire during the test, so only the queued packet can have
  // reset it to 0.
  socket->SetTimeOut(10000);
  socket->QueueSend(new BinaryPacket(), true);  // clears the deadline
  EXPECT_EQ(socket->GetTimeOutDeadline(), 0u);
}

TEST(MgrSocketBase, FlaggedStatesRemoveOrCloseOnNextPass) {
  Listener listener;
  MgrSocketBase set;
  RawClient a(listener.Port()), b(listener.Port());
  NetSocket* removed = listener.Accept(set, true);
  NetSocket* closed = listener.Accept(set, true);
  ASSERT_TRUE(removed && closed);
  // Read before the pass, since the removed socket must not be used afterwards.
  const int removedId = removed->GetID();
  removed->SetState(NetSocket::kStateRemove);
  closed->SetState(NetSocket::kStateClose);
  set.DoSelect(0, 0, 1);
  EXPECT_EQ(set.FindSocket(removedId), nullptr);
  // Closing differs from removing: the handle is given up, but the object stays in the set and can
  // still be found by its id.
  ASSERT_EQ(set.FindSocket(closed->GetID()), closed);
  EXPECT_EQ(closed->GetState(), NetSocket::kStateClosed);
  EXPECT_EQ(closed->GetHandle(), kInvalidSocket);
}

TEST(DeadlinePassed, SurvivesTheMillisecondWrap) {
  struct Case {
    uint32_t deadline, now;
    bool passed;
  };
  // A deadline equal to now has not passed yet. From 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms, across
  // the wrap, so that deadline has passed although its number is larger; with the values swapped
  // it lies 32 ms ahead.
  const Case cases[] = {{100, 101, true},       {100, 100, false},       {101, 100, false},
                        {0xFFFFFFF0u, 0x10, true}, {0x10, 0xFFFFFFF0u, false}};
  for (const Case& c : cases) EXPECT_EQ(DeadlinePassed(c.deadline, c.now), c.passed) << c.deadline << " " << c.now;
}

TEST(MgrSocketBase, SubnetAndHostNames) {
  MgrSocketBase set;
  // Before a subnet is set no address counts as internal, not even 0 or loopback.
  for (uint32_t address : {0u, 0x7F000001u, 0xFFFFFFFFu}) EXPECT_FALSE(set.IsInternal(address));
  set.SetSubnet(0xC0A80100u, 0xFFFFFF00u);
  // Masked with 0xFFFFFF00 this address gives 0xC0A80100, the subnet itself; the next one gives
  // 0xC0A80200 and falls outside.
  EXPECT_TRUE(set.IsInternal(0xC0A801FEu));
  EXPECT_FALSE(set.IsInternal(0xC0A802FEu));

  EXPECT_EQ(MgrSocketBase::GetHostByName("127.0.0.1"), kLoopbackAddress);
  RecordingAssertHandler asserts;
  SetActiveAssertHandler(&asserts);
  // A failed lookup returns 0 and also reports through the assert handler.
  EXPECT_EQ(MgrSocketBase::GetHostByName(""), 0u);
  EXPECT_EQ(asserts.messages, std::vector<std::string>{"Error with GetHostByName"});
}

TEST(NetListenSocket, BindsLoopbackByDefaultAndReportsBindFailure) {
  NetListenSocket first;
  // Port 0 lets the system pick a free port, so GetPort must return the chosen number, which
  // getsockname confirms below.
  ASSERT_TRUE(first.Init(0));
  sockaddr_in bound = {};
  socklen_t length = sizeof(bound);
  ASSERT_EQ(getsockname(first.GetHandle(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), kLoopbackAddress);
  EXPECT_EQ(ntohs(bound.sin_port), first.GetPort());

  RecordingAssertHandler asserts;
  SetActiveAssertHandler(&asserts);
  NetListenSocket second;
  // The first socket still holds the port, so this bind has to fail and leave no handle behind.
  EXPECT_FALSE(second.Init(first.GetPort()));
  EXPECT_EQ(second.GetHandle(), kInvalidSocket);
  EXPECT_EQ(asserts.messages, std::vector<std::string>{"Failed to bind socket to port"});

  uint32_t peer = 0;
  // With no client waiting, the call must return at once instead of blocking.
  EXPECT_EQ(first.AcceptConnection(&peer), kInvalidSocket);  // nobody waiting

  NetListenSocket gone;
  ASSERT_TRUE(gone.Init(0));
  // The port is noted before closing, which gives an address where nothing listens any more and
  // the connection is refused.
  const uint16_t closedPort = gone.GetPort();
  gone.CloseConnection();
  NetSocket refused;
  EXPECT_FALSE(refused.Connect(kLoopbackAddress, closedPort, 0));
  EXPECT_EQ(refused.GetHandle(), kInvalidSocket);
}
