/*
 * SetUp builds the surroundings in a fixed order: the API is reset, a context is created and made
 * active, and the manager receives it last; TearDown destroys it. A derived fixture with its own
 * SetUp must call this one first, since the manager returns a null context until then. Raised
 * assertions and returned keys are kept in plain vectors for tests to compare.
 */
#pragma once
// A ray-tracing context on the stand-in API and an effects manager that hands
// out that context, for parameter and value tests.

#include <gtest/gtest.h>

#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Effects/IMgrEffects.h>

#include "Support/ConsoleLines.h"
#include "Support/NullMgrEffects.h"

// Records the expression text, file and message of every assertion raised while it is alive.
class AssertRecorder : public Orvex::IAssertHandler {
 public:
  // Keeps the handler that was active so the destructor can put it back; nested recorders
  // therefore have to end in reverse order.
  AssertRecorder() : _previous(Orvex::GetActiveAssertHandler()) { Orvex::SetActiveAssertHandler(this); }
  ~AssertRecorder() override { Orvex::SetActiveAssertHandler(_previous); }
  int Assert(const char* expression, int, const char* file, const char* message) override {
    expressions.push_back(expression);
    // A null file or message is stored as an empty string, so one index means the same assertion
    // in all three vectors.
    files.push_back(file != nullptr ? file : "");
    messages.push_back(message != nullptr ? message : "");
    return kContinue;
  }
  std::vector<std::string> expressions;
  std::vector<std::string> files;
  std::vector<std::string> messages;

 private:
  Orvex::IAssertHandler* _previous;
};

class TestMgrEffects : public Orvex::Effects::Testing::NullMgrEffects {
 public:
  Orvex::Effects::IShader* CreateShader(const std::string&, Orvex::Result*) override { return nullptr; }
  void DestroyShader(Orvex::Effects::IShader*) override {}
  bool HasOutput(const std::string&) override { return false; }
  Orvex::IMgrConsole* GetConsole() const override { return Orvex::GetMgrConsole(); }
  Orvex::IQuarvelContext* GetQuarvelContext() const override { return context; }
  // Keys from nextKey on; every key given back is recorded.
  Orvex::Effects::Key CreateKey() override { return Orvex::Effects::Key(nextKey++); }
  void DestroyKey(Orvex::Effects::Key& key) override { destroyedKeys.push_back(key.GetValue()); }

  Orvex::IQuarvelContext* context = nullptr;
  unsigned nextKey = 1;
  std::vector<unsigned> destroyedKeys;
};

class EffectsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    _context = Orvex::GetMgrQuarvel()->CreateContext(Orvex::GetMgrConsole(), true, true, nullptr);
    ASSERT_NE(nullptr, _context);
    ASSERT_TRUE(Orvex::GetMgrQuarvel()->SetActiveContext(_context));
    manager.context = _context;
  }
  void TearDown() override {
    // Null when creation failed, since GoogleTest runs TearDown even after a fatal failure in
    // SetUp.
    if (_context != nullptr) Orvex::GetMgrQuarvel()->DestroyContext(_context);
  }
  // The bytes the API buffer holds.
  std::vector<unsigned char> Bytes(Orvex::IQVBuffer* buffer) {
    // Zeroed so that a query that fails without filling it yields an empty vector instead of a
    // read through an unset pointer.
    QuarvelTestBufferInfo info = {};
    EXPECT_TRUE(QuarvelTestGetBufferInfo(static_cast<Orvex::QuarvelContextImp*>(_context)->GetApiContext(),
                                         buffer->GetQVBuffer(), &info));
    const auto* data = static_cast<const unsigned char*>(info.data);
    return std::vector<unsigned char>(data, data + info.size);
  }

  ConsoleLines lines;
  TestMgrEffects manager;

 private:
  Orvex::IQuarvelContext* _context = nullptr;
};
