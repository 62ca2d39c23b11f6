#pragma once
// Token codes shared by the scanner and the grammar. Code 0 is the end of the
// input (sent by the parser front, never by the scanner); codes 1 to 91 are
// the terminals of the grammar.

namespace Orvex {
namespace Effects {

enum TokenCode : int {
  kToken_EndOfInput = 0,
  kToken_LeftBracket = 1,        // [
  kToken_RightBracket = 2,       // ]
  kToken_LeftBrace = 3,          // {
  kToken_RightBrace = 4,         // }
  kToken_Interface = 5,
  kToken_Identifier = 6,
  kToken_Class = 7,
  kToken_Colon = 8,              // :
  kToken_Semicolon = 9,          // ;
  kToken_Coord = 10,
  kToken_Normal = 11,
  kToken_Tangent = 12,
  kToken_Output = 13,
  kToken_Out = 14,
  kToken_Float = 15,
  kToken_Vec2 = 16,
  kToken_Vec3 = 17,
  kToken_Vec4 = 18,
  kToken_IntConstant = 19,
  kToken_Static = 20,
  kToken_Const = 21,
  kToken_Equal = 22,             // =
  kToken_Dash = 23,              // -
  kToken_FloatConstant = 24,
  kToken_BoolConstant = 25,
  kToken_RightParen = 26,        // )
  kToken_Comma = 27,             // ,
  kToken_LeftParen = 28,         // (
  kToken_Bool = 29,
  kToken_Int = 30,
  kToken_IVec2 = 31,
  kToken_IVec3 = 32,
  kToken_IVec4 = 33,
  kToken_Mat2 = 34,
  kToken_Mat3 = 35,
  kToken_Mat4 = 36,
  kToken_Input = 37,
  kToken_Void = 38,
  kToken_In = 39,
  kToken_InOut = 40,
  kToken_If = 41,
  kToken_While = 42,
  kToken_Do = 43,
  kToken_For = 44,
  kToken_Continue = 45,
  kToken_Break = 46,
  kToken_Return = 47,
  kToken_Else = 48,
  kToken_Dot = 49,               // .
  kToken_Increment = 50,         // ++
  kToken_Decrement = 51,         // --
  kToken_BVec2 = 52,
  kToken_BVec3 = 53,
  kToken_BVec4 = 54,
  kToken_Plus = 55,              // +
  kToken_Bang = 56,              // !
  kToken_Tilde = 57,             // ~
  kToken_Star = 58,              // *
  kToken_Slash = 59,             // /
  kToken_Percent = 60,           // %
  kToken_LeftShift = 61,         // <<
  kToken_RightShift = 62,        // >>
  kToken_LeftAngle = 63,         // <
  kToken_RightAngle = 64,        // >
  kToken_LessEqual = 65,         // <=
  kToken_GreaterEqual = 66,      // >=
  kToken_EqualEqual = 67,        // ==
  kToken_NotEqual = 68,          // !=
  kToken_Ampersand = 69,         // &
  kToken_Caret = 70,             // ^
  kToken_Bar = 71,               // |
  kToken_AndAnd = 72,            // &&
  kToken_XorXor = 73,            // ^^
  kToken_OrOr = 74,              // ||
  kToken_Question = 75,          // ?
  kToken_MulAssign = 76,         // *=
  kToken_DivAssign = 77,         // /=
  kToken_ModAssign = 78,         // %=
  kToken_AddAssign = 79,         // +=
  kToken_SubAssign = 80,         // -=
  kToken_LeftShiftAssign = 81,   // <<=
  kToken_RightShiftAssign = 82,  // >>=
  kToken_AndAssign = 83,         // &=
  kToken_XorAssign = 84,         // ^=
  kToken_OrAssign = 85,          // |=
  kToken_Sampler2D = 86,
  kToken_Sampler3D = 87,
  kToken_SamplerCube = 88,
  kToken_Primitive = 89,
  kToken_Reserved = 90,          // never produced
  kToken_Struct = 91,            // produced, accepted by no rule
  kToken_Count = 92
};

// The name error messages show for a token: "Unknown" for codes outside 1 to
// 91 and for 37 ("input"), which has no entry.
const char* GetTokenName(int code);

}  // namespace Effects
}  // namespace Orvex
