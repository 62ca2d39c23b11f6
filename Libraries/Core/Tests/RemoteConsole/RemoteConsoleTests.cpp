/*
 * Drives the remote console over loopback and compares the packets it sends with the expected wire
 * text. In most tests a ConnectedConsole connects the manager's console to a TestViewer, whose
 * Payloads pumps the socket set and gathers each packet without its first four bytes. That list
 * keeps growing during a test, so the counts passed to Payloads are totals since the connection,
 * not numbers of new packets. A message is a header naming its type, level and chunk count,
 * followed by that many chunks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/Console_Remote.h>
#include <Orvex/MgrConsole.h>

#include "TestViewer.h"

using namespace Orvex;

namespace {
// Built by count, because a std::string made from the literal "\0" would be empty.
const std::string kNul(1, '\0');
}

// The ending zero is sent too, so "Hello\n" counts 7 bytes. A chunk that is not the last carries
// 224 text bytes and also the byte after them, which the next chunk repeats: 225 characters give
// chunks of 225 and 2 bytes. With 448 characters the last chunk holds just the zero.
TEST(Console_Remote, SendsHeaderThenChunksOfAtMost224TextBytes) {
  const std::string a224(224, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> chunks;
  };
  const Case cases[] = {
      {"", {Chunk(kNul)}},
      {"Hello\n", {"3 7 Hello\n" + kNul + " \r\n"}},
      {a224, {Chunk(a224 + kNul)}},
      {a224 + "b", {Chunk(a224 + "b"), Chunk("b" + kNul)}},
      {a224 + std::string(224, 'c'), {Chunk(a224 + "c"), Chunk(std::string(224, 'c') + kNul), Chunk(kNul)}},
  };
  ConnectedConsole c;
  ASSERT_NE(c.console, nullptr);
  size_t expected = 0;
  for (const Case& each : cases) {
    c.console->Print(IConsole::kMessage, IConsole::kInfo, each.text.c_str());
    // One header plus the chunks; the five cases add up to 5 + 8 = 13 payloads.
    expected += 1 + each.chunks.size();
  }
  const std::vector<std::string> got = c.viewer.Payloads(expected);
  ASSERT_EQ(got.size(), expected);
  size_t at = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.text.size());
    EXPECT_EQ(got[at++], Header(0, 3, static_cast<int>(each.chunks.size())));
    for (const std::string& chunk : each.chunks) EXPECT_EQ(got[at++], chunk);
  }
}

TEST(Console_Remote, SendsEveryLevelAndBlockMarkersWithoutFiltering) {
  ConnectedConsole c;
  ASSERT_NE(c.console, nullptr);
  // Even the silent setting must not hold back what goes to the viewer: the debug line below still
  // arrives, as level 5.
  c.manager.SetVerbosity(IConsole::kSilent);
  c.manager.Debug("quiet %d\n", 5);
  c.manager.BlockBegin(IConsole::kWarning, "Load");
  c.manager.BlockEnd(IConsole::kWarning, "Load");
  const std::vector<std::string> expected = {Header(0, 5, 1), Chunk("quiet 5\n" + kNul), Header(1, 2, 1),
                                             Chunk("Load" + kNul),  Header(2, 2, 1),      Chunk("Load" + kNul)};
  EXPECT_EQ(c.viewer.Payloads(expected.size()), expected);
}

TEST(Console_Remote, InterfaceAndConnectionWithNobodyListening) {
  MgrConsole manager;
  auto* console = dynamic_cast<Console_Remote*>(manager.GetBuiltinConsole(MgrConsole::kRemote));
  ASSERT_NE(console, nullptr);
  auto* remote = static_cast<IRemoteConsoleInterface*>(console->GetInterface(InterfaceBase::kRemoteConsoleInterface));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->GetType(), 2);
  EXPECT_EQ(console->GetInterface(InterfaceBase::kUIConsoleInterface), nullptr);

  uint16_t closedPort;
  {
    // Once the probe is gone nobody listens on its port, so the connection attempt below is
    // refused.
    Orvex::Network::NetListenSocket probe;
    ASSERT_TRUE(probe.Init(0));
    closedPort = probe.GetPort();
  }
  console->SetViewerPort(closedPort);
  EXPECT_FALSE(remote->ConnectLocal());
  EXPECT_FALSE(console->IsConnected());
  EXPECT_FALSE(remote->Connect("not an address"));
  console->Print(IConsole::kMessage, IConsole::kError, "dropped\n");  // not connected: nothing happens
  EXPECT_FALSE(console->IsConnected());
}

// Without SetViewerPort the console connects where the viewer listens: at the
// port the viewer's NEVRIK_PORT names, 7500 without it. A value the viewer
// refuses, or "0" (a port of the system's choice), names no port to reach.
TEST(Console_Remote, FollowsThePortVariableOfTheViewer) {
  TestViewer viewer;
  const int listening = viewer.listener.Port();
  struct Case {
    std::optional<std::string> value;
    int port;
  };
  const Case cases[] = {
      {std::to_string(listening), listening},
      {std::nullopt, Console_Remote::kViewerPort},
      {"", 0},
      {"0", 0},
      {"65536", 0},
      {"-5", 0},
      {"75x", 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.value.value_or("(unset)"));
    // Set before the manager exists, so the console meets this case's value whenever it reads the
    // variable.
    ScopedEnvironment variable(Console_Remote::kViewerPortVariable, each.value ? each.value->c_str() : nullptr);
    MgrConsole manager;
    auto* console = dynamic_cast<Console_Remote*>(manager.GetBuiltinConsole(MgrConsole::kRemote));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetViewerPort(), each.port);
    // The unset case checks only the port number, since whether something listens on the default
    // port depends on the machine.
    if (each.port == listening) {
      EXPECT_TRUE(console->ConnectLocal());
      EXPECT_TRUE(viewer.Accept());
    } else if (each.port == 0) {
      EXPECT_FALSE(console->ConnectLocal());
    }
    // A port set by the caller is kept whatever the variable says.
    console->SetViewerPort(listening + 1);
    EXPECT_EQ(console->GetViewerPort(), listening + 1);
  }
}

TEST(Console_Remote, MessagesAfterTheViewerWentAwayAreDropped) {
  ConnectedConsole c;
  ASSERT_NE(c.console, nullptr);
  c.console->Print(IConsole::kMessage, IConsole::kInfo, "first\n");
  // Header and single chunk: their arrival proves the connection worked before it is cut.
  ASSERT_EQ(c.viewer.Payloads(2).size(), 2u);
  c.viewer.set.RemoveSocket(c.viewer.socket);
  // Cleared because Gone would otherwise ask the removed socket for its ID.
  c.viewer.socket = nullptr;

  // The console notices on one of its next passes; every packet printed
  // meanwhile or afterwards is deleted (the leak check at exit would see it).
  const std::string longText(600, 'x');
  for (int i = 0; i < 200 && c.console->IsConnected(); ++i) {
    c.console->Print(IConsole::kMessage, IConsole::kInfo, longText.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(c.console->IsConnected());
  c.console->Print(IConsole::kMessage, IConsole::kInfo, "after\n");
}

TEST(Console_Remote, SecondConnectReleasesTheFirstConnection) {
  ConnectedConsole c;
  ASSERT_NE(c.console, nullptr);
  Orvex::Network::NetSocket* first = c.viewer.socket;
  // Taken now, because the socket may no longer exist once the set has dropped it; afterwards only
  // the ID is used.
  const int firstId = first->GetID();
  ASSERT_TRUE(c.console->ConnectLocal());
  // The old connection must leave the viewer's set before Accept replaces the viewer's socket
  // pointer with the new one.
  EXPECT_TRUE(Pump(c.viewer.set, [&] { return c.viewer.set.FindSocket(firstId) == nullptr; }));
  ASSERT_TRUE(c.viewer.Accept());
  c.console->Print(IConsole::kMessage, IConsole::kInfo, "again");
  EXPECT_EQ(c.viewer.Payloads(2), (std::vector<std::string>{Header(0, 3, 1), Chunk("again" + kNul)}));
}

// Each message's packets stay together when two threads print at once.
TEST(Console_Remote, ConcurrentPrintsKeepMessagesWhole) {
  ConnectedConsole c;
  ASSERT_NE(c.console, nullptr);
  const int perThread = 150;
  auto printer = [&](char letter) {
    for (int i = 0; i < perThread; ++i) {
      // Every third text has 300 characters and needs two chunks, the others 10 to 16 and one.
      // Each thread thus sends 50 * 3 + 100 * 2 = 350 packets, with many places where the other's
      // could slip in.
      const std::string text(static_cast<size_t>(i % 3 == 0 ? 300 : 10 + i % 7), letter);
      c.console->Print(IConsole::kMessage, IConsole::kInfo, text.c_str());
    }
  };
  std::thread a(printer, 'A'), b(printer, 'B');
  a.join();
  b.join();

  // Reassemble: a header, then exactly its chunks, each of one letter only.
  int messages[2] = {0, 0};
  size_t at = 0;
  std::vector<std::string> got;
  for (int round = 0; round < 50 && messages[0] + messages[1] < 2 * perThread; ++round) {
    // Asks for one payload more than last time and waits at most 100 ms. The returned list still
    // begins with the earlier payloads, so the index in at stays valid.
    got = c.viewer.Payloads(got.size() + 1, 100);
    while (at < got.size()) {
      int type, level, chunks;
      // A chunk standing where a header belongs starts with 3, fails to match and so reveals mixed
      // messages.
      ASSERT_EQ(std::sscanf(got[at].c_str(), "2 %d %d %d", &type, &level, &chunks), 3) << got[at];
      // The rest of this message has not arrived; at stays on its header, and the next round
      // parses it again.
      if (at + 1 + static_cast<size_t>(chunks) > got.size()) break;
      std::string text;
      for (int k = 1; k <= chunks; ++k) {
        const std::string& chunk = got[at + k];
        ASSERT_EQ(chunk.compare(0, 2, "3 "), 0);
        const size_t space = chunk.find(' ', 2);
        const size_t length = std::stoul(chunk.substr(2, space - 2));
        // Drops each chunk's last byte, which is either the repeated one or the ending zero: 300
        // characters come as 225 and 77 bytes and join as 224 + 76.
        text += chunk.substr(space + 1, length - 1);
      }
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << text;
      ++messages[text[0] == 'A' ? 0 : 1];
      at += 1 + static_cast<size_t>(chunks);
    }
    // While messages are missing, each round prints one more "A", which counts as a message of the
    // first thread. That is why the A total may exceed 150 below, while the B total must match
    // exactly.
    if (messages[0] + messages[1] < 2 * perThread) c.console->Print(IConsole::kMessage, IConsole::kInfo, "A");
  }
  EXPECT_GE(messages[0], perThread);
  EXPECT_EQ(messages[1], perThread);
}
