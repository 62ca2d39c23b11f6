/*
 * Checks that Profiler groups durations by name and that ProfilerScope records its lifetime when
 * it ends.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <Orvex/Effects/Profiler.h>

using Orvex::Profiler;
using Orvex::ProfilerScope;

TEST(Profiler, DumpListsDurationsPerNameInNameOrder) {
  Profiler profiler;
  EXPECT_EQ(profiler.GetDumpText(), "");
  profiler.AddTime("CreateShader", 1.5f);
  profiler.AddTime("Add Library", 3.0f);
  profiler.AddTime("CreateShader", 2.25f);
  EXPECT_EQ(profiler.GetDumpText(), "Add Library (ms):3\nCreateShader (ms):1.5, 2.25\n");
}

TEST(Profiler, ScopesOfOneNameAppendInTheOrderTheyEnd) {
  Profiler profiler;
  {
    ProfilerScope outer(&profiler, "Graph::Apply");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    { ProfilerScope inner(&profiler, "Graph::Apply"); }
  }
  const auto& times = profiler.GetTimes().at("Graph::Apply");
  ASSERT_EQ(times.size(), 2u);
  // The inner scope ends first and so comes first; the outer one includes the 5 ms sleep.
  EXPECT_LT(times[0], 5.0f);
  EXPECT_GE(times[1], 5.0f);
  // A scope without a profiler is allowed and records nothing.
  ProfilerScope nothing(nullptr, "ignored");
}
