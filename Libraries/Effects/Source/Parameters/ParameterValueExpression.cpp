/*
 * Turns the initializer expression of an effect parameter into values and writes them into an
 * IStorage. An array initializer is split into elements, an element goes by its type to a scalar
 * or a tuple path, and both paths read numbers through the _GetExpressionValue overloads. Failure
 * travels back as false, with text added to an optional Result from the innermost cause outwards.
 */
#include <Orvex/Effects/ParameterValueExpression.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/LocationRange.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/Types.h>

namespace Orvex {
namespace Effects {
namespace ParameterValueExpression {

namespace {

// Accepts a null result, so callers can report without a check. The text goes in as a %s argument,
// so a percent sign inside it is not read as a format.
void AddMessage(Result* result, const std::string& text) {
  if (result != nullptr) result->Add("%s", text.c_str());
}

// A function call with a constructor type that is not a user type.
const FunctionCall* AsValueConstructor(const Expression* expression) {
  if (expression == nullptr || expression->GetClass() != kClass_FunctionCall) return nullptr;
  const auto* call = static_cast<const FunctionCall*>(expression);
  const Type* type = call->GetType();
  if (type == nullptr || type->GetTypeSpecifier() == kType_UserDefined) return nullptr;
  return call;
}

// int and float accept constants and unary minus alike.
template <class T>
bool GetNumber(Result* result, T& value, const Expression* expression) {
  switch (expression != nullptr ? expression->GetClass() : kClass_Expression) {
    case kClass_IntConstant:
      value = static_cast<T>(static_cast<const IntConstant*>(expression)->GetValue());
      return true;
    case kClass_FloatConstant:
      value = static_cast<T>(static_cast<const FloatConstant*>(expression)->GetValue());
      return true;
    case kClass_UnaryOperator:
      // Leads back here through NegateOperand, so signs may nest: -(-3) takes three passes, ends
      // at the constant 3 and yields 3.
      return _GetExpressionValueUnaryOperator(result, value, static_cast<const UnaryOperator*>(expression));
    default:
      GetMgrConsole()->Debug("_GetExpressionValue Unsupported Expression\n");
      AddMessage(result, ClassToString(expression != nullptr ? expression->GetClass() : kClass_Expression));
      AddMessage(result, "Unsupported Expression");
      return false;
  }
}

// Evaluates the operand in the target type and then negates it, so -2.7 read as int becomes 2 and
// then -2. The type of operand picks the overload. value is assigned last and keeps its old
// content on failure.
template <class T>
bool NegateOperand(Result* result, T& value, const UnaryOperator* op) {
  if (op->GetOperator() != kOperator_Subtract) {
    GetMgrConsole()->Debug("_GetExpressionValueUnaryOperator Unsupported Operator\n");
    AddMessage(result, OperatorToString(op->GetOperator()));
    AddMessage(result, "Unsupported unary operator");
    return false;
  }
  T operand{};
  if (!_GetExpressionValue(result, operand, op->GetExpression())) return false;
  value = -operand;
  return true;
}

// bool, int or float: the plain constant, then a one-argument constructor of
// it; when both fail, the lines this element added are replaced by its
// location (what the caller's result held before stays).
template <class T>
bool InitializeScalar(Result* result, IStorage* storage, int index, const Expression* expression) {
  // Marks where the messages of this element begin; with two lines already present, a failure cuts
  // back to those two and adds one line with the location.
  const size_t linesBefore = result != nullptr ? result->GetNumLines() : 0;
  T value{};
  const FunctionCall* constructor = nullptr;
  bool evaluated = _GetExpressionValue(result, value, expression);
  if (!evaluated) {
    // _GetExpressionValue has no case for function calls, so float(2) fails above and is read here
    // through its single argument 2. One level is unwrapped: float(float(2)) still fails.
    constructor = AsValueConstructor(expression);
    evaluated = constructor != nullptr && constructor->GetCountParameters() == 1 &&
                _GetExpressionValue(result, value, constructor->GetParameters()[0]);
  }
  if (evaluated) {
    if (storage->Set(value, index)) return true;
    AddMessage(result, "Value Set failed");
  }
  if (result != nullptr) result->CutBack(linesBefore);
  AddMessage(result, LocationRangeToString(expression->GetRange()) + ": Unsupported Initializer");
  return false;
}

// Gives the component count and component type of a supported tuple. The general template has no
// body, so using another type fails to compile. Component also decides whether arguments are read
// through the int or the float overload.
template <class T>
struct TupleTraits;
template <>
struct TupleTraits<Vector2f> { static constexpr int kCount = 2; using Component = float; };
template <>
struct TupleTraits<Vector3f> { static constexpr int kCount = 3; using Component = float; };
template <>
struct TupleTraits<Vector4f> { static constexpr int kCount = 4; using Component = float; };
template <>
struct TupleTraits<Vector2i> { static constexpr int kCount = 2; using Component = int; };
template <>
struct TupleTraits<Vector3i> { static constexpr int kCount = 3; using Component = int; };
template <>
struct TupleTraits<Vector4i> { static constexpr int kCount = 4; using Component = int; };
template <>
struct TupleTraits<Matrix33f> { static constexpr int kCount = 9; using Component = float; };
template <>
struct TupleTraits<Matrix44f> { static constexpr int kCount = 16; using Component = float; };

// Returns a reference into the element, so an evaluated argument is stored in place. Matrices are
// addressed through their flat array m, with c running up to 8 or 15.
template <class T>
auto& ComponentAt(T& element, int c) {
  if constexpr (std::is_same_v<T, Matrix33f> || std::is_same_v<T, Matrix44f>) {
    return element.m[c];
  } else {
    return element[c];
  }
}

// A scalar v spread over the element: every vector component, or the
// diagonal of a matrix with zeros elsewhere.
template <class T>
T Broadcast(typename TupleTraits<T>::Component v) {
  T element;
  constexpr int n = TupleTraits<T>::kCount;
  if constexpr (n == 9 || n == 16) {
    constexpr int side = n == 9 ? 3 : 4;
    // Diagonal entries of a flat square matrix lie side + 1 apart: 0, 4 and 8 for nine components,
    // 0, 5, 10 and 15 for sixteen.
    for (int c = 0; c < n; ++c) element.m[c] = c % (side + 1) == 0 ? v : 0.0f;
  } else {
    for (int c = 0; c < n; ++c) element[c] = v;
  }
  return element;
}

// Accepts either one argument, spread by Broadcast, or exactly one number per component. For
// Vector3f, vec3(2) gives 2, 2, 2 and vec3(1, 2, 3) is taken as written, while two arguments end
// in the Parameter Count message. An argument must be a number or a negated one, so a nested vec2
// or float call fails.
template <class T>
bool InitializeTuple(Result* result, IStorage* storage, int index, const FunctionCall* constructor) {
  using Component = typename TupleTraits<T>::Component;
  const int count = constructor->GetCountParameters();
  const std::vector<Expression*>& arguments = constructor->GetParameters();
  if (count == 1) {
    Component v{};
    if (!_GetExpressionValue(result, v, arguments[0])) return false;
    if (storage->Set(Broadcast<T>(v), index)) return true;
    AddMessage(result, "Value Set failed");
    return false;
  }
  if (count == TupleTraits<T>::kCount) {
    // Filled completely before the single Set, so a bad argument leaves the stored element as it
    // was. In the messages below, the index names a component for a bad argument but the storage
    // element for a failed Set.
    T element;
    for (int c = 0; c < count; ++c) {
      if (!_GetExpressionValue(result, ComponentAt(element, c), arguments[c])) {
        AddMessage(result, "Index " + std::to_string(c));
        return false;
      }
    }
    if (storage->Set(element, index)) return true;
    AddMessage(result, "Value Set Failed");
    AddMessage(result, "Index " + std::to_string(index));
    return false;
  }
  GetMgrConsole()->Debug("_InitInitializerTypeTuple Parameter Count\n");
  AddMessage(result, "Parameter Count");
  return false;
}

}  // namespace

// Only a bool constant is accepted; the numbers 1 and 0 are not converted, unlike int and float,
// which convert into each other.
bool _GetExpressionValue(Result* result, bool& value, const Expression* expression) {
  if (expression != nullptr && expression->GetClass() == kClass_BoolConstant) {
    value = static_cast<const BoolConstant*>(expression)->GetValue();
    return true;
  }
  GetMgrConsole()->Debug("_GetExpressionValue Unsupported Expression Bool\n");
  AddMessage(result, ClassToString(expression != nullptr ? expression->GetClass() : kClass_Expression));
  AddMessage(result, "Unsupported boolean expression");
  return false;
}

bool _GetExpressionValue(Result* result, int& value, const Expression* expression) {
  return GetNumber(result, value, expression);
}

bool _GetExpressionValue(Result* result, float& value, const Expression* expression) {
  return GetNumber(result, value, expression);
}

bool _GetExpressionValueUnaryOperator(Result* result, int& value, const UnaryOperator* op) {
  return NegateOperand(result, value, op);
}

bool _GetExpressionValueUnaryOperator(Result* result, float& value, const UnaryOperator* op) {
  return NegateOperand(result, value, op);
}

// Returns false without a message when the expression is no value constructor. A bare 1.0 for a
// vec3 therefore fails here; spreading a scalar needs the written form vec3(1.0).
bool _InitInitializerTypeTuple(Result* result, IStorage* storage, int index, TypeSpecifier type,
                               const Expression* expression) {
  const FunctionCall* constructor = AsValueConstructor(expression);
  if (constructor == nullptr) return false;
  switch (type) {
    case kType_Vec2: return InitializeTuple<Vector2f>(result, storage, index, constructor);
    case kType_Vec3: return InitializeTuple<Vector3f>(result, storage, index, constructor);
    case kType_Vec4: return InitializeTuple<Vector4f>(result, storage, index, constructor);
    case kType_IVec2: return InitializeTuple<Vector2i>(result, storage, index, constructor);
    case kType_IVec3: return InitializeTuple<Vector3i>(result, storage, index, constructor);
    case kType_IVec4: return InitializeTuple<Vector4i>(result, storage, index, constructor);
    case kType_Mat3: return InitializeTuple<Matrix33f>(result, storage, index, constructor);
    case kType_Mat4: return InitializeTuple<Matrix44f>(result, storage, index, constructor);
    default: return false;
  }
}

bool _InitializeValue(Result* result, IStorage* storage, int index, TypeSpecifier type,
                      const Expression* expression) {
  switch (type) {
    case kType_Bool: return InitializeScalar<bool>(result, storage, index, expression);
    case kType_Int: return InitializeScalar<int>(result, storage, index, expression);
    case kType_Float: return InitializeScalar<float>(result, storage, index, expression);
    case kType_Vec2:
    case kType_Vec3:
    case kType_Vec4:
    case kType_IVec2:
    case kType_IVec3:
    case kType_IVec4:
    case kType_Mat3:
    case kType_Mat4:
      return _InitInitializerTypeTuple(result, storage, index, type, expression);
    default:
      GetMgrConsole()->Debug("_InitializeValue Type\n");
      AddMessage(result, TypeSpecifierToString(type));
      AddMessage(result, "Unsupported initializer");
      return false;
  }
}

bool IsArrayConstructor(const Expression* initializer) {
  if (initializer == nullptr || initializer->GetClass() != kClass_FunctionCall) return false;
  const Type* type = static_cast<const FunctionCall*>(initializer)->GetType();
  return type != nullptr && type->IsArray();
}

// Returns 0 both for an empty array constructor and for an initializer that is no array
// constructor; IsArrayConstructor tells them apart.
int GetInitializerElementCount(const Expression* initializer) {
  if (!IsArrayConstructor(initializer)) return 0;
  return static_cast<const FunctionCall*>(initializer)->GetCountParameters();
}

// Fills the storage either from an array constructor, one argument per element, or from one
// expression repeated over the elements. Work stops at the first failing element, and the ones
// before it keep their new values.
bool _InitializeValueArray(Result* result, IStorage* storage, TypeSpecifier type,
                           const Expression* initializer) {
  const IValue* value = storage->GetValue();
  const bool resizable = value != nullptr && value->IsResizable();
  if (IsArrayConstructor(initializer)) {
    const auto* constructor = static_cast<const FunctionCall*>(initializer);
    const int count = constructor->GetCountParameters();
    if (resizable) {
      // The length is set before the loop so that indices 0 to count - 1 exist when the elements
      // are written.
      storage->SetLength(count);
    } else if (storage->GetLength() != count) {
      // A fixed length has to match exactly: two arguments for a length of three fail before
      // anything is written.
      GetMgrConsole()->Debug("_InitializeValueArray Length\n");
      AddMessage(result, "Length Mismatch");
      AddMessage(result, "Initializer");
      return false;
    }
    for (int i = 0; i < count; ++i) {
      if (!_InitializeValue(result, storage, i, type, constructor->GetParameters()[i])) return false;
    }
    return true;
  }
  // One expression for every element; a resizable array has none yet.
  if (resizable) return true;
  const int length = storage->GetLength();
  for (int i = 0; i < length; ++i) {
    if (!_InitializeValue(result, storage, i, type, initializer)) return false;
  }
  return true;
}

}  // namespace ParameterValueExpression
}  // namespace Effects
}  // namespace Orvex
