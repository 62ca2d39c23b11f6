#pragma once
// Built-in console 4: sends every message, unfiltered, to the viewer program
// over a TCP connection. Each message is one header packet followed by chunk
// packets of at most 224 text bytes.
//
// The viewer listens on the port its NEVRIK_PORT environment variable names
// (7500 without it); LaunchViewer hands the viewer this process's
// environment, so Connect reads the same variable and the two meet unless
// SetViewerPort chose another port.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IRemoteConsoleInterface.h>
#include <Orvex/RemoteConsoleClient.h>

namespace Orvex {

class Console_Remote : public IConsole {
 public:
  // The viewer program, looked for beside the core library.
  static const char kViewerName[];
  static const int kViewerPort = 7500;
  // The environment variable naming the viewer's port.
  static const char kViewerPortVariable[];
  static const int kChunkSize = 224;

  explicit Console_Remote(IMgrConsole* manager);
  ~Console_Remote() override;

  InterfaceBase* GetInterface(int type) override;
  void Print(int type, int level, const char* text) override;

  bool LaunchViewer();
  // Starts folder/kViewerName by its full path, without a shell; false when
  // it is not there or cannot be started.
  bool LaunchViewerFrom(const std::string& folder);
  bool ConnectLocal();
  bool Connect(const std::string& address);

  bool IsConnected() const;
  // Points Connect at this port instead of the environment's (e.g. tests).
  void SetViewerPort(int port) { m_port = port; }
  // The port Connect uses: the one set with SetViewerPort, else the one
  // NEVRIK_PORT names, else kViewerPort. 0 when the variable names no port
  // the console can reach (not a number from 1 to 65535; the viewer's "0",
  // a port of the system's choice, included): Connect then answers false.
  int GetViewerPort() const;
  // The started viewer's process id, 0 before a launch.
  pid_t GetViewerProcessId() const { return m_viewerProcess; }

 private:
  class RemoteInterface;

  void Disconnect();
  // Hands a packet to the connection; deletes it when refused.
  void SendPacket(const std::string& payload);

  IMgrConsole* m_manager;
  RemoteInterface* m_interface = nullptr;
  mutable std::mutex m_lock;  // keeps each message's packets together
  RemoteConsoleClient* m_client = nullptr;
  int m_socketId = -1;
  // The port SetViewerPort chose; kPortFromEnvironment until then.
  static const int kPortFromEnvironment = -1;
  int m_port = kPortFromEnvironment;
  pid_t m_viewerProcess = 0;
};

}  // namespace Orvex
