#pragma once
// The enumerations carried by syntax-tree nodes. All are stored as 32-bit
// values; their names and sizes are in NameTables.h.

#include <cstdint>

namespace Orvex {
namespace Effects {

// The kind of a node. Kinds 28 to 31 and 34 exist only in the enumeration.
enum Class : int32_t {
  kClass_Expression = 0,
  kClass_Assignment = 1,
  kClass_BoolConstant = 2,
  kClass_IntConstant = 3,
  kClass_FloatConstant = 4,
  kClass_UnaryOperator = 5,
  kClass_PostOperator = 6,
  kClass_BinaryOperator = 7,
  kClass_Conditional = 8,
  kClass_Variable = 9,
  kClass_FieldSelection = 10,
  kClass_FunctionSelection = 11,
  kClass_Subscript = 12,
  kClass_FunctionCall = 13,
  kClass_Condition = 14,
  kClass_Statement = 15,
  kClass_EmptyStatement = 16,
  kClass_DeclarationStatement = 17,
  kClass_ExpressionStatement = 18,
  kClass_CompoundStatement = 19,
  kClass_SelectionStatement = 20,
  kClass_IterationStatement = 21,
  kClass_WhileStatement = 22,
  kClass_DoWhileStatement = 23,
  kClass_ForStatement = 24,
  kClass_JumpStatement = 25,
  kClass_Type = 26,
  kClass_UserType = 27,
  kClass_StructField = 28,
  kClass_StructVariableField = 29,
  kClass_StructArrayField = 30,
  kClass_StructFieldDeclaration = 31,
  kClass_Declaration = 32,
  kClass_VariableDeclaration = 33,
  kClass_DeclarationList = 34,
  kClass_FunctionParameter = 35,
  kClass_FunctionDefinition = 36,
  kClass_FunctionPrototype = 37,
  kClass_StructDefinition = 38,
  kClass_ClassDefinition = 39,
  kClass_InterfaceDefinition = 40,
  kClass_Module = 41,
};

enum TypeSpecifier : int32_t {
  kType_Void = 0,
  kType_Float = 1,
  kType_Int = 2,
  kType_Bool = 3,
  kType_Vec2 = 4,
  kType_Vec3 = 5,
  kType_Vec4 = 6,
  kType_BVec2 = 7,
  kType_BVec3 = 8,
  kType_BVec4 = 9,
  kType_IVec2 = 10,
  kType_IVec3 = 11,
  kType_IVec4 = 12,
  kType_Mat2 = 13,
  kType_Mat3 = 14,
  kType_Mat4 = 15,
  kType_Sampler2D = 16,
  kType_Sampler3D = 17,
  kType_SamplerCube = 18,
  kType_Primitive = 19,
  kType_UserDefined = 20,  // a struct, class or interface named by a UserType
};

// In an Assignment, kOperator_Equal (0) is the plain "="; any other value is
// the compound assignment formed from that operator.
enum Operator : int32_t {
  kOperator_Equal = 0,          // ==
  kOperator_NotEqual = 1,       // !=
  kOperator_Multiply = 2,       // *
  kOperator_Divide = 3,         // /
  kOperator_Modulo = 4,         // %
  kOperator_Add = 5,            // +
  kOperator_Subtract = 6,       // -
  kOperator_LeftShift = 7,      // <<
  kOperator_RightShift = 8,     // >>
  kOperator_BitAnd = 9,         // &
  kOperator_BitXor = 10,        // ^
  kOperator_BitOr = 11,         // |
  kOperator_Increment = 12,     // ++
  kOperator_Decrement = 13,     // --
  kOperator_Not = 14,           // !
  kOperator_Complement = 15,    // ~
  kOperator_LogicalAnd = 16,    // &&
  kOperator_LogicalXor = 17,    // ^^
  kOperator_LogicalOr = 18,     // ||
  kOperator_Less = 19,          // <
  kOperator_Greater = 20,       // >
  kOperator_LessEqual = 21,     // <=
  kOperator_GreaterEqual = 22,  // >=
  kOperator_Comma = 23,         // ,
};

// Value 3 is not used.
enum StorageQualifier : int32_t {
  kStorage_None = 0,
  kStorage_Attribute = 1,
  kStorage_Varying = 2,
  kStorage_TransformedVarying = 4,
  kStorage_TransformedInvariantVarying = 5,
  kStorage_Uniform = 6,
  kStorage_MutableUniform = 7,
  kStorage_RayAttribute = 8,
  kStorage_Input = 9,  // class inputs, set by the parser
  kStorage_Coord = 10, // coord members of a class, set by the parser
};

enum PrecisionQualifier : int32_t {
  kPrecision_None = 0,
  kPrecision_High = 1,
  kPrecision_Medium = 2,
  kPrecision_Low = 3,
};

// None and In are both written as nothing.
enum ParameterQualifier : int32_t {
  kParameter_None = 0,
  kParameter_In = 1,
  kParameter_Out = 2,
  kParameter_InOut = 3,
};

enum FunctionQualifier : int32_t {
  kFunction_None = 0,
  kFunction_Static = 1,
};

enum JumpType : int32_t {
  kJump_Continue = 0,
  kJump_Break = 1,
  kJump_Return = 2,
};

// Set by the dead-function analysis, read by the printer.
enum Optimization : int32_t {
  kOptimization_Keep = 0,
  kOptimization_EmptyFunction = 1,
  kOptimization_NeverCalled = 2,
};

// How a coord member of a class is transformed.
enum TransformationCoord : int32_t {
  kTransformation_Coord = 0,
  kTransformation_Normal = 1,
  kTransformation_Tangent = 2,
};

}  // namespace Effects
}  // namespace Orvex
