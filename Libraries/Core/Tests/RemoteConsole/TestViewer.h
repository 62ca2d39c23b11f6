#pragma once
// A loopback stand-in of the viewer for the remote console's tests: it accepts
// the console's connection into a socket set and collects the packets' bytes.

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include <Orvex/Console_Remote.h>
#include <Orvex/MgrConsole.h>

#include "Network/LoopbackPeer.h"
#include "Support/ScopedEnvironment.h"

class TestViewer {
 public:
  Listener listener;
  Orvex::Network::MgrSocketBase set;
  Orvex::Network::NetSocket* socket = nullptr;

  // Accepts the console's connection (made just before).
  bool Accept() {
    socket = listener.Accept(set, true);
    return socket != nullptr;
  }
  // Collects payloads until count arrived or time ran out.
  std::vector<std::string> Payloads(size_t count, int ms = 2000) {
    Pump(
        set, [&] { return socket == nullptr || received.size() >= count || (Take(), received.size() >= count); },
        ms);
    Take();
    return received;
  }
  bool Gone() { return socket == nullptr || set.FindSocket(socket->GetID()) == nullptr; }

  std::vector<std::string> received;

 private:
  void Take() {
    if (Gone()) return;
    while (Orvex::Network::IPacket* packet = socket->PopInPacket()) {
      const std::string bytes = Bytes(packet);
      received.push_back(bytes.substr(4));
      delete packet;
    }
  }
};

// The console manager's remote console, connected to the test viewer.
struct ConnectedConsole {
  Orvex::MgrConsole manager;
  TestViewer viewer;
  Orvex::Console_Remote* console = nullptr;

  ConnectedConsole() {
    console = dynamic_cast<Orvex::Console_Remote*>(manager.GetBuiltinConsole(Orvex::MgrConsole::kRemote));
    EXPECT_NE(console, nullptr);
    if (console == nullptr) return;
    console->SetViewerPort(viewer.listener.Port());
    EXPECT_TRUE(console->ConnectLocal());
    EXPECT_TRUE(viewer.Accept());
  }
};

// One header line of the wire format.
inline std::string Header(int type, int level, int chunks) {
  return "2 " + std::to_string(type) + " " + std::to_string(level) + " " + std::to_string(chunks) + " \r\n";
}

// One chunk line carrying exactly these bytes.
inline std::string Chunk(const std::string& bytes) {
  return "3 " + std::to_string(bytes.size()) + " " + bytes + " \r\n";
}
