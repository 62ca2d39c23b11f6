// Thread names: a thread started named carries its name (cut to what the
// system keeps) before it runs anything, as the system lists it; a thread
// it starts before naming itself inherits it.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include <Orvex/ThreadName.h>

#include "ProcessThreads.h"

using namespace Orvex;

namespace {

pid_t ThisThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

}  // namespace

TEST(ThreadName, AStartedThreadIsNamedBeforeItRuns) {
  struct Case {
    const char* name;
    const char* listed;
  };
  const Case cases[] = {{"Orvex::Short", "Orvex::Short"}, {"Orvex::ImgOpThread", "Orvex::ImgOpThr"}, {"", ""}};
  for (const Case& c : cases) {
    std::string seen, listed, inherited;
    std::thread thread = StartNamedThread(c.name, [&] {
      seen = ThisThreadName();
      listed = ProcessThreads()[ThisThreadId()];
      // A thread started here before naming itself shows the starter's name.
      std::thread child([&] { inherited = ThisThreadName(); });
      child.join();
    });
    thread.join();
    EXPECT_EQ(seen, c.listed) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(inherited, c.listed) << c.name;
  }
}

TEST(ThreadName, NamingThisThreadRenamesOnlyIt) {
  const std::string before = ThisThreadName();
  std::promise<void> named;
  std::promise<void> checked;
  std::thread thread([&] {
    NameThisThread("Orvex::Renamed");
    named.set_value();
    checked.get_future().wait();
  });
  named.get_future().wait();
  EXPECT_EQ(ProcessThreadsNamed("Orvex::Renamed").size(), 1u);
  EXPECT_EQ(ThisThreadName(), before);
  checked.set_value();
  thread.join();
  EXPECT_EQ(ProcessThreadsNamed("Orvex::Renamed").size(), 0u);
}
