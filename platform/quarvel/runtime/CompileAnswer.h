// How a compile job on the pool answers whoever waits for its code: the job
// runs compile(answer), which hands answer the code or null with the reason
// (jit::JitEngine::CompileThen calls it on this thread or hands it to the
// thread making the same code). Memory that runs out inside (in the engine,
// in the bookkeeping or in the answer itself) fails the compile, and the
// waiter hears so, unless it has heard already: done runs once, so a frame
// given its code never has it taken back by a later failure.
// Threads: the answer may run on any thread; the first call alone reaches done.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quarvel {

inline constexpr const char* kCompileOutOfMemory = "out of memory while making the native code";

// done, called at most once whichever copy is called. Making one may throw
// std::bad_alloc.
template <typename Done>
class AnswerOnce {
 public:
  explicit AnswerOnce(Done done) : once_(std::make_shared<Once>(std::move(done))) {}
  template <typename Code>
  void operator()(Code&& code, std::string error) const {
    if (once_->answered.exchange(true)) return;
    once_->done(std::forward<Code>(code), std::move(error));
  }

 private:
  struct Once {
    explicit Once(Done d) : done(std::move(d)) {}
    Done done;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<Once> once_;
};

template <typename Done, typename Compile>
void CompileAnswering(Done done, Compile compile) {
  std::optional<AnswerOnce<Done>> answer;
  try {
    answer.emplace(done);
  } catch (...) {
    return done(nullptr, kCompileOutOfMemory);
  }
  try {
    compile(*answer);
  } catch (...) {
    // Should the answer throw again, the pool counts the job as failed.
    (*answer)(nullptr, kCompileOutOfMemory);
  }
}

}  // namespace quarvel
