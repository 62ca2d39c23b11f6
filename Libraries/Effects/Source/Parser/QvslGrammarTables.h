#pragma once
// The LALR(1) tables of the shading-language grammar (tools/QvslGrammar.y),
// generated into QvslGrammarTables.cpp by tools/GenerateQvslTables.py.
//
// Action numbers: below stateCount shift to that state; from stateCount on,
// reduce by rule (action - stateCount), rules numbered as in the grammar
// file; errorAction; acceptAction.

#include <cstdint>

namespace Orvex::Effects::QvslGrammar {

struct Tables {
  int stateCount;
  int ruleCount;
  int terminalCount;  // codes 0 (end of input) to terminalCount - 1
  int nonterminalCount;
  int firstNonterminalCode;  // symbol code of the nonterminal of index 0
  int actionSlotCount;
  int errorAction;
  int acceptAction;
  // Packed actions: state s on terminal t is action[shiftOffset[s] + t] when
  // that slot is inside the table and lookahead[slot] == t, else
  // defaultAction[s]. kNoOffset: the state has only its default action.
  const int16_t* action;
  const uint8_t* lookahead;
  const int16_t* shiftOffset;
  const int16_t* defaultAction;
  // Packed gotos, no check: after a reduction to nonterminal index n with
  // state s on top, the new state is gotoTable[gotoOffset[s] + n].
  const int16_t* gotoTable;
  const int16_t* gotoOffset;
  const uint8_t* ruleLeft;    // nonterminal index of each rule's left side
  const uint8_t* ruleLength;  // symbols on each rule's right side
  const char* const* terminalName;  // the grammar's spelling of each terminal
};

constexpr int16_t kNoOffset = -32768;

extern const Tables kTables;

}  // namespace Orvex::Effects::QvslGrammar
