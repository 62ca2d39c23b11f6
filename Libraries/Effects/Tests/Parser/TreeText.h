#pragma once
// Renders parsed trees as compact prefix text, so that tests can compare a
// whole tree with one expected string:
//   expressions  (op a b), (op a) prefix, (a op) postfix, (? c t f),
//                ([] a i), (. e field), name(args), type(args)
//   statements   ";", "e;", "type name = init;", "{ s1 s2 }",
//                (if c then else), (while c body), (do body c),
//                (for init cond iter body), continue/break/return e

#include <string>

#include <Orvex/Effects/SyntaxTree.h>

namespace Orvex {
namespace Effects {
namespace Testing {

std::string TypeText(const Type* type);
std::string ExpressionText(const Expression* expression);
std::string StatementText(const Statement* statement);

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
