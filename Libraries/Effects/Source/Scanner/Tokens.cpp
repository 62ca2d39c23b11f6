/*
 * Gives a readable name for a token code, looked up in a table whose order has to follow the token
 * codes exactly. Adding or moving a code means changing the same position here, or the names after
 * it shift. Codes that stand for a kind of token have a description, such as "float constant".
 */
#include <Orvex/Effects/Tokens.h>

namespace Orvex {
namespace Effects {

namespace {

// Indexed by token code; null where a code has no name of its own.
const char* const kTokenNames[kToken_Count] = {
    nullptr,          "[",           "]",         "{",         "}",         "interface",
    "identifier",     "class",       ":",         ";",         "coord",     "normal",
    "tangent",        "output",      "out",       "float",     "vec2",      "vec3",
    "vec4",           "int constant", "static",   "const",     "=",         "-",
    "float constant", "bool constant", ")",       ",",         "(",         "bool",
    "int",            "ivec2",       "ivec3",     "ivec4",     "mat2",      "mat3",
    "mat4",           nullptr,       "void",      "in",        "inout",     "if",
    "while",          "do",          "for",       "continue",  "break",     "return",
    "else",           ".",           "++",        "--",        "bvec2",     "bvec3",
    "bvec4",          "+",           "!",         "~",         "*",         "/",
    "%",              "<<",          ">>",        "<",         ">",         "<=",
    ">=",             "==",          "!=",        "&",         "^",         "|",
    "&&",             "^^",          "||",        "?",         "*=",        "/=",
    "%=",             "+=",          "-=",        "<<=",       ">>=",       "&=",
    "^=",             "|=",          "sampler2D", "sampler3D", "samplerCube", "primitive",
    "RESERVED",       "struct",
};

}  // namespace

// Answers "Unknown" for 0, negative codes, codes from kToken_Count up and empty slots, so the
// result is not null. Code 5 gives "interface"; code 37 has an empty slot.
const char* GetTokenName(int code) {
  if (code < 1 || code >= kToken_Count || kTokenNames[code] == nullptr) return "Unknown";
  return kTokenNames[code];
}

}  // namespace Effects
}  // namespace Orvex
