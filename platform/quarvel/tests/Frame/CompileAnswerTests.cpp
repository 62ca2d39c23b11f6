// A compile job answers whoever waits for its code exactly once, however
// memory runs out around the answer: a second answer after the first would
// take back the code a frame was given, and the frame would render without
// it.
#include "CompileAnswer.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace quarvel {
namespace {

struct Heard {
  bool code;
  std::string reason;
};

TEST(CompileAnswerTest, TheWaiterHearsOnceWhereverMemoryRunsOut) {
  struct Case {
    const char* what;
    bool answers;       // the compile answers with code before it throws
    bool throws;        // the compile throws (after its answer, when it answers)
    bool answerThrows;  // the answer itself throws once it has heard
    Heard heard;
  };
  const Case cases[] = {
      {"answered", true, false, false, {true, ""}},
      {"out of memory before the answer", false, true, false, {false, kCompileOutOfMemory}},
      {"out of memory after the answer", true, true, false, {true, ""}},
      {"out of memory in the answer", true, false, true, {true, ""}},
  };
  for (const Case& c : cases) {
    auto heard = std::make_shared<std::vector<Heard>>();
    auto done = [heard, &c](std::shared_ptr<const int> code, std::string reason) {
      heard->push_back({code != nullptr, std::move(reason)});
      if (c.answerThrows) throw std::bad_alloc();
    };
    try {
      CompileAnswering(done, [&](const auto& answer) {
        if (c.answers) answer(std::make_shared<const int>(1), std::string());
        if (c.throws) throw std::bad_alloc();
      });
    } catch (const std::bad_alloc&) {
      // A job whose answer fails is counted as failed by the pool.
    }
    ASSERT_EQ(heard->size(), 1u) << c.what;
    EXPECT_EQ(heard->front().code, c.heard.code) << c.what;
    EXPECT_EQ(heard->front().reason, c.heard.reason) << c.what;
  }
}

}  // namespace
}  // namespace quarvel
