/*
 * Checks viewer launching with real files and a real child process. Marker scripts, which leave a
 * file behind when run, show that refused folders start nothing. The other test starts the viewer
 * beside the core library, connects to it and compares its printed text. Its order matters: the
 * port goes into the environment before the launch, standard output is redirected only around it,
 * and the viewer is ended before its output is judged.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <Orvex/Console_Remote.h>
#include <Orvex/LibraryFolder.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/Network/NetListenSocket.h>

#include "RemoteConsole/TestViewer.h"
#include "Threading/TempFolder.h"

using namespace Orvex;

namespace {
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so the script is closed before its mode changes and before anything
// could run it.
void WriteScript(const std::filesystem::path& path, const std::filesystem::path& marker, mode_t mode) {
  std::ofstream(path) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  chmod(path.c_str(), mode);
}
}  // namespace

// The viewer is started only from the library's own folder, by full path:
// a program of that name in the current folder, or a file that cannot run,
// is never started.
TEST(Console_RemoteLaunch, StartsNothingWithoutAViewerInTheFolder) {
  TempFolder temp;
  const auto empty = temp.Path() / "empty";
  const auto notRunnable = temp.Path() / "notRunnable";
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(notRunnable);
  const auto marker = temp.Path() / "started";
  WriteScript(temp.Path() / Console_Remote::kViewerName, marker, 0755);
  WriteScript(notRunnable / Console_Remote::kViewerName, marker, 0644);

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  Console_Remote console(nullptr);
  EXPECT_FALSE(console.LaunchViewerFrom(empty.string()));
  EXPECT_FALSE(console.LaunchViewerFrom(notRunnable.string()));
  EXPECT_FALSE(console.LaunchViewerFrom(""));
  // Reached even when a check above fails, since EXPECT does not return; later tests then keep
  // their current folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(console.GetViewerProcessId(), 0);
  // A started script would run in its own process, so its marker could appear only after the
  // launch call has returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// The viewer started with NEVRIK_PORT set is reached at that port.
TEST(Console_RemoteLaunch, StartsTheViewerBesideTheLibraryAndReachesIt) {
  const std::string folder = GetCoreLibraryFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(access((folder + "/" + Console_Remote::kViewerName).c_str(), X_OK), 0) << folder;

  // A free port for the viewer, handed over through its environment.
  uint16_t port;
  {
    // Port 0 lets the system choose; the inner scope ends the probe so that the viewer can listen
    // there.
    Orvex::Network::NetListenSocket probe;
    ASSERT_TRUE(probe.Init(0));
    port = probe.GetPort();
  }
  ScopedEnvironment variable(Console_Remote::kViewerPortVariable, std::to_string(port).c_str());

  // The viewer prints on the standard output it inherits: a file here.
  TempFolder temp;
  const auto output = temp.Path() / "viewer.txt";
  MgrConsole manager;
  auto* console = dynamic_cast<Console_Remote*>(manager.GetBuiltinConsole(MgrConsole::kRemote));
  ASSERT_NE(console, nullptr);
  // Text still buffered here would otherwise be written into the viewer's file once descriptor 1
  // points to it.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  const bool launched = console->LaunchViewer();
  // Restored before the launch result is asserted, so a failure is reported on the real standard
  // output.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  ASSERT_TRUE(launched);
  const pid_t viewer = console->GetViewerProcessId();
  ASSERT_GT(viewer, 0);

  // The console finds the viewer by the same variable.
  bool connected = false;
  // The viewer needs time to start listening: up to 250 tries, 20 ms apart, give it about 5
  // seconds.
  for (int i = 0; i < 250 && !connected; ++i) {
    connected = console->ConnectLocal();
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // From here on the checks are EXPECTs, so a failure still reaches the kill and waitpid that end
  // and reap the viewer.
  EXPECT_TRUE(connected);
  manager.BlockBegin(IConsole::kInfo, "Test");
  manager.Warning("from the test %d\n", 7);
  manager.BlockEnd(IConsole::kInfo, "Test");

  const std::string expected = "[I] Test{\n    [W] from the test 7\n} [I] Test\n";
  std::string text;
  for (int i = 0; i < 250 && text.find(expected) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = ReadFile(output);
  }
  kill(viewer, SIGTERM);
  waitpid(viewer, nullptr, 0);
  EXPECT_NE(text.find("Nevrik listening on 127.0.0.1:" + std::to_string(port) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}
