#pragma once
// Sub-interface of the remote console (type 2): starts the viewer program and
// connects to it.

#include <string>

#include <Orvex/IConsole.h>

namespace Orvex {

class IRemoteConsoleInterface : public InterfaceBase {
 public:
  int GetType() override { return kRemoteConsoleInterface; }
  // Starts the viewer program that lies beside the core library; true when
  // the process was created. Does not wait for it.
  virtual bool LaunchViewer() = 0;
  // Connect with "127.0.0.1".
  virtual bool ConnectLocal() = 0;
  // Kept for the layout of the interface; answers false.
  virtual bool Reserved() { return false; }
  // Connects to the viewer at a dotted IPv4 address; true when the
  // connection stands.
  virtual bool Connect(const std::string& address) = 0;
  // Kept for the layout of the interface; does nothing.
  virtual void ReservedToo() {}
};

}  // namespace Orvex
