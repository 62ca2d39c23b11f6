#pragma once
// Records the expression and message of every assertion raised while it is
// alive, as "expression: message", and lets execution continue.

#include <string>
#include <vector>

#include <Orvex/IAssertHandler.h>

class AssertMessages : public Orvex::IAssertHandler {
 public:
  AssertMessages() : _previous(Orvex::GetActiveAssertHandler()) { Orvex::SetActiveAssertHandler(this); }
  ~AssertMessages() override { Orvex::SetActiveAssertHandler(_previous); }
  AssertMessages(const AssertMessages&) = delete;
  AssertMessages& operator=(const AssertMessages&) = delete;
  int Assert(const char* expression, int, const char*, const char* message) override {
    texts.push_back(std::string(expression) + ": " + (message != nullptr ? message : ""));
    return kContinue;
  }
  std::vector<std::string> texts;

 private:
  Orvex::IAssertHandler* _previous;
};
