#pragma once
// Small builders of generated code that parameters and access objects share.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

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
const Variable* SubscriptedVariable(const Subscript* subscript, const std::string& name);

// Renames the variable in place to newName when its identifier is exactly
// name (whole identifiers: "uv" never touches "uvw").
void RenameVariable(Variable* variable, const std::string& name, const std::string& newName);

// Hands apply a visitor over field selections in which name.length becomes
// a variable named lengthName; any other field selected on a variable named
// name fails the visit, after failureMessage (when given) is printed at the
// debug level. Selections on other objects are left alone.
bool VisitLengthSelections(ApplyVisitorDelegate& apply, const std::string& name, const std::string& lengthName,
                           const char* failureMessage = nullptr);

// Records replacement for the visited node. A link that does not take it
// (it has one already, or cannot replace anything) leaves it unowned: it is
// deleted and the answer is false.
bool ReplaceThrough(TIParentSyntax<Expression>* parent, Expression* replacement);

}  // namespace Effects
}  // namespace Orvex
