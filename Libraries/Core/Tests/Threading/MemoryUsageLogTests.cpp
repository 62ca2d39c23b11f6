/*
 * Checks the process-wide log of memory samples and its CSV dump. Enabling starts an empty log,
 * MemoryUsageLog adds one row per call, and a successful dump writes the header and rows and then
 * empties the log, while a failed dump keeps them. The tests read the file back and compare it
 * with kHeader, with ParseCsv splitting the rows where names contain quotes, commas or line
 * breaks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/MemoryUsageLog.h>

#include "TempFolder.h"

using namespace Orvex;

namespace {
const char kHeader[] =
    "timestamp,task,index,workingSetSizeKB,peakWorkingSetSizeKB,pagefileUsageKB,peakPagefileUsageKB,pageFaultCount\n";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records of CSV text: quoted fields may hold commas, line breaks and doubled quotes.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  // Starts with one empty field so that fields.back() is valid from the first character on; the
  // line break case restores the same state for the next record.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Within quotes a doubled quote stands for one and a comma is plain text: "say ""hi"", twice"
    // gives the single field say "hi", twice.
    if (quoted) {
      if (c != '"')
        fields.back() += c;
      else if (i + 1 < text.size() && text[i + 1] == '"')
        fields.back() += text[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      records.push_back(fields);
      fields.assign(1, std::string());
    } else {
      fields.back() += c;
    }
  }
  // A record is stored at its line break, so text after the last line break is not returned.
  return records;
}
}  // namespace

// Needs a process in which logging has not been enabled yet, so it has to run ahead of the other
// tests here. gtest keeps the order of definition within a suite unless shuffling is turned on.
TEST(MemoryUsageLog, NothingRecordedOrWrittenBeforeEnable) {
  TempFolder temp;
  const auto path = temp.Path() / "memory.csv";
  EXPECT_FALSE(MemoryUsageLog("early", 1));
  EXPECT_FALSE(MemoryUsageLogDumpCSV(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));

  MemoryUsageLogEnable();
  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  EXPECT_EQ(ReadFile(path), kHeader);  // the early sample was never kept
}

TEST(MemoryUsageLog, DumpWritesQuotedRowsInOrderThenEmpties) {
  TempFolder temp;
  const auto path = temp.Path() / "memory.csv";
  MemoryUsageLogEnable();
  const std::vector<std::pair<std::string, int>> tasks = {
      {"load", 0}, {"say \"hi\", twice", -3}, {"two\nlines", 42}};
  for (const auto& task : tasks) {
    ASSERT_TRUE(MemoryUsageLog(task.first.c_str(), task.second));
    // Keeps the samples apart in time, because the timestamps read back must strictly increase.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  const std::string text = ReadFile(path);
  ASSERT_EQ(text.compare(0, sizeof(kHeader) - 1, kHeader), 0) << text;

  const std::vector<std::vector<std::string>> rows = ParseCsv(text.substr(sizeof(kHeader) - 1));
  ASSERT_EQ(rows.size(), tasks.size()) << text;
  double lastTime = -1.0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    ASSERT_EQ(r.size(), 8u) << text;
    EXPECT_EQ(r[1], tasks[i].first);
    EXPECT_EQ(std::stoi(r[2]), tasks[i].second);
    const double time = std::stod(r[0]);
    EXPECT_GT(time, lastTime);
    lastTime = time;
    EXPECT_GT(std::stoull(r[3]), 0u);
    EXPECT_LE(std::stoull(r[3]), std::stoull(r[4]));
    EXPECT_LE(std::stoull(r[5]), std::stoull(r[6]));
  }

  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  EXPECT_EQ(ReadFile(path), kHeader);
}

TEST(MemoryUsageLog, UnwritablePathKeepsSamplesAndEnableRestarts) {
  TempFolder temp;
  MemoryUsageLogEnable();
  ASSERT_TRUE(MemoryUsageLog("kept", 7));
  // The folder "missing" does not exist, so the file cannot be created. The sample has to survive
  // this failure and appear in the next dump.
  EXPECT_FALSE(MemoryUsageLogDumpCSV((temp.Path() / "missing" / "memory.csv").c_str()));
  const auto path = temp.Path() / "memory.csv";
  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  EXPECT_NE(ReadFile(path).find(",\"kept\",7,"), std::string::npos);

  ASSERT_TRUE(MemoryUsageLog("dropped", 1));
  MemoryUsageLogEnable();
  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  EXPECT_EQ(ReadFile(path), kHeader);
}

TEST(MemoryUsageLog, EnableAndLogFromManyThreads) {
  TempFolder temp;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      MemoryUsageLogEnable();
      for (int i = 0; i < 25; ++i) MemoryUsageLog("worker", t * 100 + i);
    });
  for (std::thread& t : threads) t.join();
  const auto path = temp.Path() / "memory.csv";
  ASSERT_TRUE(MemoryUsageLogDumpCSV(path.c_str()));
  const std::string text = ReadFile(path);
  // Each row ends in one line break and the name "worker" holds none, so the line breaks less the
  // header's give the number of rows.
  const size_t rows = std::count(text.begin(), text.end(), '\n') - 1;
  // Whichever thread enables last still has its own 25 samples to log, so at least those remain.
  // If the four enables all came before the first sample, 4 * 25 = 100 rows remain.
  EXPECT_GE(rows, 25u);  // the last enable dropped earlier samples only
  EXPECT_LE(rows, 100u);
}
