#pragma once
// A console that records every message it receives, for tests.

#include <mutex>
#include <string>
#include <vector>

#include <Orvex/IConsole.h>

struct RecordedMessage {
  int type;
  int level;
  std::string text;
};

class RecordingConsole : public Orvex::IConsole {
 public:
  void Print(int type, int level, const char* text) override {
    std::lock_guard<std::mutex> guard(lock);
    messages.push_back({type, level, text});
  }
  std::mutex lock;
  std::vector<RecordedMessage> messages;
};
