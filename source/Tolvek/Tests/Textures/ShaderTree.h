#pragma once
// A shader tree as text for table tests: every input of a shader, and of
// every shader its inputs hold, by path. The root's class is under the
// empty path; an input's path is its name ("m_fGamma"), an array element's
// adds its index ("m_aTextures[1]"), an input of a held shader follows its
// holder's path and a dot ("m_rTexture.m_fAmount"). A shader-valued input
// reads as the held shader's class (or "null"), an int or a float as printf's
// "%d" or "%g", a vector or matrix as its floats in parentheses.

#include <map>
#include <string>

namespace Orvex {
namespace Effects {
class IShader;
}
}  // namespace Orvex

using ShaderTree = std::map<std::string, std::string>;

ShaderTree DumpShaderTree(Orvex::Effects::IShader* shader);
// One "path = value" line per entry, in path order.
std::string ShaderTreeText(const ShaderTree& tree);
// The entries at and below a path (the path itself as "").
ShaderTree SubTree(const ShaderTree& tree, const std::string& path);
// The names that a shader's parameter visit hands out, in visit order.
std::string VisitedParameterNames(Orvex::Effects::IShader* shader);
