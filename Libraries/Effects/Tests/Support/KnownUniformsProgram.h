/*
 * Answers uniform lookups from a list the test fills, while the other program operations do
 * nothing and mostly report success.
 */
#pragma once
// A program that knows the uniforms listed in it, at locations 9, 10, ...

#include <Orvex/IQVProgram.h>

#include <string>
#include <vector>

class KnownUniformsProgram : public Orvex::IQVProgram {
 public:
  bool AddListenerDelete(Listener&) override { return true; }
  bool RemoveListenerDelete(Listener&) override { return true; }
  bool SetName(const std::string&) override { return true; }
  bool AttachShader(Orvex::IQVShader*) override { return true; }
  bool DetachShader(Orvex::IQVShader*) override { return true; }
  bool AddListenerLink(Listener&) override { return true; }
  bool RemoveListenerLink(Listener&) override { return true; }
  bool Link() override { return true; }
  // With "a" and "b" listed, "b" yields 9 + 1 = 10. A duplicate gets the location of its first
  // entry, and an unknown name gets -1.
  int GetUniformLocation(const char* name) override {
    for (size_t i = 0; i < known.size(); ++i)
      if (known[i] == name) return 9 + static_cast<int>(i);
    return -1;
  }
  int GetUniformBlockIndex(const char*) override { return -1; }
  int GetAttribLocation(const char*) override { return -1; }
  _QVprogram* GetQVProgram() override { return nullptr; }
  std::vector<std::string> known;
};
