#pragma once
// The table-driven LALR(1) push parser: the front hands it one token at a
// time; reductions happen only while a token is pushed.

#include <Orvex/Effects/Token.h>

namespace Orvex {
namespace Effects {

class QvslParser;
struct QvslEngine;

// The engine record with an empty stack, or null when it cannot be
// allocated. When only the stack cannot be allocated the record comes back
// without one (EngineHasStack false) and drops every token.
QvslEngine* CreateEngine();

// Null is ignored.
void DestroyEngine(QvslEngine* engine);

bool EngineHasStack(const QvslEngine* engine);

// Feeds one token; code 0 is the end of the input. Nodes are built, items
// registered and errors reported through `front`.
void PushToken(QvslEngine* engine, int code, const Token& value, QvslParser* front);

}  // namespace Effects
}  // namespace Orvex
