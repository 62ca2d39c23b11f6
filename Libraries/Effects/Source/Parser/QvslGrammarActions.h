#pragma once
// The reduce actions of the shading-language grammar: what each rule builds
// when the engine reduces by it.

#include <cstdint>

#include <Orvex/Effects/Token.h>

namespace Orvex {
namespace Effects {

class QvslParser;
class Syntax;

// The value of one grammar symbol. Terminals carry their token. Nonterminals
// carry a node, or a code (specifier, operator, qualifier) in
// token.value.intValue with the range of the keyword that gave it.
struct GrammarValue {
  Token token;
  Syntax* node = nullptr;
};

struct StackEntry {
  uint16_t state;
  uint8_t symbol;  // terminal code, or a nonterminal's code
  GrammarValue value;
  // Levels of syntax nodes below and including this entry's node (0 for a
  // token).
  int32_t depth = 0;
};

// Runs the action of `rule` on the values of its right-hand side (rhs[0] is
// the first symbol) and writes the left-hand side's value into `result`,
// which starts cleared.
void RunGrammarAction(int rule, const StackEntry* rhs, GrammarValue& result, QvslParser& front);

}  // namespace Effects
}  // namespace Orvex
