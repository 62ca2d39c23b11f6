#pragma once
// Small builders of generated code that parameters and access objects share.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class Expression;
class Module;
class Subscript;
class Type;
class Variable;
class VariableDeclaration;
template <typename T>
class TIParentSyntax;

// Adds a global variable of the type, named name, with the storage
// qualifier and the (module-owned) initializer or null; answers it.
VariableDeclaration* AddGlobalVariable(Module* module, Type* type, const std::string& name, StorageQualifier storage,
                                       Expression* initializer = nullptr);

// The variable subscripted by the subscript when it carries that name; null
// otherwise.
Variable* SubscriptedVariable(Subscript* subscript, const std::string& name);

// Records replacement for the visited node. A link that does not take it
// (it has one already, or cannot replace anything) leaves it unowned: it is
// deleted and the answer is false.
bool ReplaceThrough(TIParentSyntax<Expression>* parent, Expression* replacement);

}  // namespace Effects
}  // namespace Orvex
