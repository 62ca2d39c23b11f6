#pragma once
// Evaluation of the initializers of value inputs into their storage: the
// constant expressions accepted for each element type, array constructors,
// vector and matrix constructors and scalar broadcasts. Every function takes
// an optional Result for the caller's messages; console lines are printed
// whether or not one is given.

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class Expression;
class FunctionCall;
class IStorage;
class UnaryOperator;

namespace ParameterValueExpression {

// A boolean constant; an int constant, or a float constant truncated toward
// zero, or a unary minus of those; a float from the same constants.
bool _GetExpressionValue(Result* result, bool& value, const Expression* expression);
bool _GetExpressionValue(Result* result, int& value, const Expression* expression);
bool _GetExpressionValue(Result* result, float& value, const Expression* expression);
// Only unary minus: the negated operand.
bool _GetExpressionValueUnaryOperator(Result* result, int& value, const UnaryOperator* op);
bool _GetExpressionValueUnaryOperator(Result* result, float& value, const UnaryOperator* op);

// Sets element index of the storage from the expression.
bool _InitializeValue(Result* result, IStorage* storage, int index, TypeSpecifier type,
                      const Expression* expression);
// Sets element index of a vector or matrix storage from a constructor call.
bool _InitInitializerTypeTuple(Result* result, IStorage* storage, int index, TypeSpecifier type,
                               const Expression* expression);
// Sets every element from the declaration's initializer.
bool _InitializeValueArray(Result* result, IStorage* storage, TypeSpecifier type,
                           const Expression* initializer);

// A function call whose constructor type is an array type.
bool IsArrayConstructor(const Expression* initializer);
// The argument count of an array constructor; 0 for any other initializer
// and for none.
int GetInitializerElementCount(const Expression* initializer);

}  // namespace ParameterValueExpression
}  // namespace Effects
}  // namespace Orvex
