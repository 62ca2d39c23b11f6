/*
 * Each test gets a fresh console manager and context: SetUp attaches the recorder before creating
 * the context, so messages from creation are captured too. Tests then read them through Lines(),
 * and TearDown destroys the context before detaching the recorder.
 */
#pragma once
// A context on the stand-in API, made current, whose console records every
// message with its level.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/QuarvelContextImp.h>

struct LoggedLine {
  int level;
  std::string text;
  bool operator==(const LoggedLine& other) const { return level == other.level && text == other.text; }
};

// GoogleTest finds this by argument-dependent lookup and prints 2: "text" in failed comparisons.
inline void PrintTo(const LoggedLine& line, std::ostream* out) { *out << line.level << ": \"" << line.text << '"'; }

class LineRecorder : public Orvex::IConsole {
 public:
  void Print(int type, int level, const char* text) override {
    std::lock_guard<std::mutex> guard(m_lock);
    // The type is dropped; text must not be null, since a std::string is built from it.
    m_lines.push_back({level, text});
  }
  // Returns a copy made under the lock, so later prints cannot invalidate it.
  std::vector<LoggedLine> Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
  }

 private:
  std::mutex m_lock;
  std::vector<LoggedLine> m_lines;
};

class WrapperFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    m_consoles.AddConsole(&m_recorder);
    m_context = Orvex::GetMgrQuarvel()->CreateContext(&m_consoles, SuppressShaderSource(), true, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(Orvex::GetMgrQuarvel()->SetActiveContext(m_context));
  }
  void TearDown() override {
    // TearDown runs even after a failed assertion in SetUp, when the context may be null.
    if (m_context != nullptr) Orvex::GetMgrQuarvel()->DestroyContext(m_context);
    m_consoles.RemoveConsole(&m_recorder, false);
  }
  // Called from SetUp rather than a constructor, so a derived fixture's override takes effect.
  virtual bool SuppressShaderSource() const { return false; }

  Orvex::QuarvelContextImp* Imp() { return static_cast<Orvex::QuarvelContextImp*>(m_context); }
  QVcontext Api() { return Imp()->GetApiContext(); }
  std::vector<LoggedLine> Lines() { return m_recorder.Lines(); }

  Orvex::MgrConsole m_consoles;
  LineRecorder m_recorder;
  Orvex::IQuarvelContext* m_context = nullptr;
};
