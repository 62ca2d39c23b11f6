#include "Parser/QvslEngine.h"

#include <cstdlib>
#include <new>

#include <Orvex/Effects/QvslParser.h>

#include "Parser/QvslGrammarActions.h"
#include "Parser/QvslGrammarTables.h"

namespace Orvex {
namespace Effects {

namespace {

constexpr int kInitialCapacity = 100;
// After an error, further syntax errors stay silent until this many tokens
// have been shifted.
constexpr int kErrorSilence = 3;
// The deepest syntax tree a text may build. Everything that later walks the
// tree (printing, cloning, comparing, rewriting) recurses once per level, so
// deeper nesting is refused here instead of overflowing the stack there. It
// is the ray-tracing API compiler's nesting limit too (a tree is at least as
// deep as the printed code nests), so a library nested too deeply is refused
// here, with this message, and never later by the API.
constexpr int32_t kMaxTreeDepth = 256;

const QvslGrammar::Tables& T = QvslGrammar::kTables;

}  // namespace

struct QvslEngine {
  int32_t top = -1;  // index of the top entry; -1: empty
  int32_t errorCount = 0;
  QvslParser* front = nullptr;
  int32_t capacity = 0;
  StackEntry* stack = nullptr;
  // Set when the input nested too deeply: the rest of it is dropped up to
  // its end, so no tree grows deeper than the limit (deleting a tree
  // recurses too).
  bool abandoned = false;
};

namespace {

int FindAction(int state, int code) {
  const int offset = T.shiftOffset[state];
  if (offset == QvslGrammar::kNoOffset || code < 0 || code >= T.terminalCount) return T.defaultAction[state];
  const int slot = offset + code;
  if (slot < 0 || slot >= T.actionSlotCount || T.lookahead[slot] != code) return T.defaultAction[state];
  return T.action[slot];
}

void PopAll(QvslEngine* engine) { engine->top = -1; }

// Pushes one entry, growing the stack when it is full. False when the stack
// could not grow: the stack has then been emptied and the parse is reported
// as failed.
bool Push(QvslEngine* engine, int state, int symbol, const GrammarValue& value, int32_t depth = 0) {
  if (engine->top + 1 >= engine->capacity) {
    const int32_t capacity = engine->capacity * 2 + kInitialCapacity;
    void* grown = std::realloc(engine->stack, sizeof(StackEntry) * static_cast<size_t>(capacity));
    if (grown == nullptr) {
      PopAll(engine);
      if (engine->front != nullptr) engine->front->Error("Parse Failure.");
      return false;
    }
    engine->stack = static_cast<StackEntry*>(grown);
    engine->capacity = capacity;
  }
  StackEntry& entry = engine->stack[++engine->top];
  entry.state = static_cast<uint16_t>(state);
  entry.symbol = static_cast<uint8_t>(symbol);
  entry.value = value;
  entry.depth = depth;
  return true;
}

// The depth of a reduction's result: a new node is one level above every
// part of its right-hand side; a rule that passes a node on or adds to it
// (lists, parentheses) keeps the depth of its parts, as does one that makes
// no node.
int32_t ResultDepth(const StackEntry* rhs, int length, const GrammarValue& result) {
  int32_t depth = 0;
  for (int i = 0; i < length; ++i) {
    const bool below = result.node != nullptr && rhs[i].value.node != result.node;
    const int32_t d = rhs[i].depth + (below ? 1 : 0);
    if (d > depth) depth = d;
  }
  return depth;
}

// Reduces by `rule`; false when the stack is empty afterwards (accepted, out
// of memory, or nested too deeply).
bool Reduce(QvslEngine* engine, int rule) {
  const int length = T.ruleLength[rule];
  GrammarValue result{};
  const StackEntry* rhs = engine->stack + (engine->top - length + 1);
  RunGrammarAction(rule, rhs, result, *engine->front);
  const int32_t depth = ResultDepth(rhs, length, result);
  if (depth > kMaxTreeDepth) {
    engine->front->Error("Nesting too deep.");
    PopAll(engine);
    engine->abandoned = true;
    return false;
  }
  engine->top -= length;
  const int left = T.ruleLeft[rule];
  const int next = T.gotoTable[T.gotoOffset[engine->stack[engine->top].state] + left];
  return Push(engine, next, T.firstNonterminalCode + left, result, depth);
}

}  // namespace

QvslEngine* CreateEngine() {
  auto* engine = new (std::nothrow) QvslEngine;
  if (engine == nullptr) return nullptr;
  engine->stack = static_cast<StackEntry*>(std::malloc(sizeof(StackEntry) * kInitialCapacity));
  if (engine->stack != nullptr) engine->capacity = kInitialCapacity;
  return engine;
}

void DestroyEngine(QvslEngine* engine) {
  if (engine == nullptr) return;
  PopAll(engine);
  std::free(engine->stack);
  delete engine;
}

bool EngineHasStack(const QvslEngine* engine) { return engine != nullptr && engine->capacity > 0; }

void PushToken(QvslEngine* engine, int code, const Token& value, QvslParser* front) {
  if (engine == nullptr) return;
  engine->front = front;
  if (engine->abandoned) {
    if (code == 0) engine->abandoned = false;
    return;
  }
  if (engine->top < 0) {
    if (engine->capacity <= 0) return;
    engine->top = 0;
    engine->stack[0] = StackEntry{0, 0, GrammarValue{}};
    engine->errorCount = -1;
  }
  const bool endOfInput = code == 0;

  for (;;) {
    const int action = FindAction(engine->stack[engine->top].state, code);
    if (action < T.stateCount) {
      if (Push(engine, action, code, GrammarValue{value, nullptr})) --engine->errorCount;
      return;
    }
    if (action < T.stateCount + T.ruleCount) {
      if (!Reduce(engine, action - T.stateCount)) return;
      continue;
    }
    if (action == T.acceptAction) {
      PopAll(engine);
      front->Accept();
      return;
    }
    // The error action: the token is dropped; the stack is kept.
    if (engine->errorCount <= 0) front->Error("Syntax Error.");
    engine->errorCount = kErrorSilence;
    if (endOfInput) {
      PopAll(engine);
      front->Error("Parse Failure.");
    }
    return;
  }
}

}  // namespace Effects
}  // namespace Orvex
