// The compile pipeline of one unit.
#include "compiler/Compiler.h"

#include "compiler/Checker.h"
#include "compiler/Lexer.h"
#include "compiler/LinkerCalls.h"
#include "compiler/Parser.h"

#include <mutex>

namespace quarvel::compiler {
namespace {

// Token vectors kept for the next compile: a source of 100 KB has some
// 15,000 tokens, and new memory for them costs more than lexing them. They
// are kept in one list, not one per thread: a thread_local with a destructor
// registers it under the dynamic loader's lock at its first use, so a thread
// compiling its first unit while the runtime library is being loaded would
// wait for the whole load (some 0.15 s at start-up).
class TokenVectors {
 public:
  TokenVectors() { kept_.reserve(kKept); }  // giving back never allocates

  // As many as compile at once at start-up (the caller and the preparing
  // threads) and a few more; a vector given back beyond them is freed.
  static constexpr size_t kKept = 8;

  std::vector<Token> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) return {};
    std::vector<Token> tokens = std::move(kept_.back());
    kept_.pop_back();
    return tokens;
  }

  void Give(std::vector<Token>&& tokens) {
    tokens.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() < kKept) kept_.push_back(std::move(tokens));
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<Token>> kept_;
};

// Made once and never destroyed: units may still compile on other threads
// while the process ends.
TokenVectors& KeptTokens() {
  static auto* kept = new TokenVectors();
  return *kept;
}

// One vector taken for a compile and given back when it ends, also when it
// throws.
class TokenLease {
 public:
  TokenLease() : tokens_(KeptTokens().Take()) {}
  ~TokenLease() { KeptTokens().Give(std::move(tokens_)); }
  TokenLease(const TokenLease&) = delete;
  TokenLease& operator=(const TokenLease&) = delete;
  std::vector<Token>& Tokens() { return tokens_; }

 private:
  std::vector<Token> tokens_;
};

}  // namespace

CompileOutput CompileUnit(const std::vector<std::string>& strings, ShaderKind kind) {
  CompileOutput output;
  try {
    TokenLease lease;
    std::vector<Token>& tokens = lease.Tokens();
    LexInto(strings, tokens);
    CheckBrackets(tokens);
    auto unit = std::make_shared<Unit>(Parse(tokens));
    Check(*unit, kind, output.declarations);
    NoteLinkFacts(*unit);
    if (strings.size() == 1) {
      unit->keyText = KeyTextOf(strings[0]);
    } else {
      std::string joined;
      for (const std::string& text : strings) joined += text;
      unit->keyText = KeyTextOf(joined);
    }
    output.unit = std::move(unit);
    output.ok = true;
  } catch (const CompileError& error) {
    output.declarations = DeclarationSet();
    output.log = LogLine(error);
  }
  return output;
}

}  // namespace quarvel::compiler
