/*
 * Turns a shader and all it holds into a map from path to text by visiting the parameters of each
 * shader. A Dumper writes its shader's class under its prefix, then each input: values as text,
 * held shaders through a nested Dumper with a longer prefix. All the nested ones write into one
 * map and share one set of the shaders being followed, which is what ends a cycle. The remaining
 * functions print such a map, cut a branch out of it or list the names of a visit.
 */
#include "ShaderTree.h"

#include <cstdio>
#include <set>

#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Reads count floats in a row from the address given, so the callers pass the first member of a
// vector or the array of a matrix.
std::string Floats(const float* values, int count) {
  std::string text = "(";
  for (int i = 0; i < count; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(values[i]));
    text += (i != 0 ? ", " : "") + std::string(number);
  }
  return text + ")";
}

// Array inputs are read by element; for the others the index is ignored.
template <class T>
bool GetAt(IParameter& parameter, T& out, int index) {
  return parameter.IsArray() ? parameter.Get(out, index) : parameter.Get(out);
}

// One element of a value input as text.
std::string ValueText(IParameter& parameter, int index) {
  int i = 0;
  float f = 0;
  bool b = false;
  Orvex::Vector2f v2;
  Orvex::Vector3f v3;
  Orvex::Vector4f v4;
  Orvex::Matrix33f m3;
  Orvex::Matrix44f m4;
  char number[32];
  // The types are tried in turn and the first read that succeeds decides the form of the text. The
  // comma runs snprintf first and then returns the buffer, which is copied into the string.
  if (GetAt(parameter, i, index)) return std::snprintf(number, sizeof number, "%d", i), number;
  if (GetAt(parameter, f, index)) return std::snprintf(number, sizeof number, "%g", static_cast<double>(f)), number;
  if (GetAt(parameter, b, index)) return b ? "true" : "false";
  if (GetAt(parameter, v2, index)) return Floats(&v2.x, 2);
  if (GetAt(parameter, v3, index)) return Floats(&v3.x, 3);
  if (GetAt(parameter, v4, index)) return Floats(&v4.x, 4);
  if (GetAt(parameter, m3, index)) return Floats(m3.m, 9);
  if (GetAt(parameter, m4, index)) return Floats(m4.m, 16);
  std::string text;
  // What none of the types above can read is asked for as a string, and "?" marks an input that
  // gives none.
  return (parameter.IsArray() ? parameter.GetAsString(text, index) : parameter.GetAsString(text)) ? text : "?";
}

// Dumps one shader under one prefix. The map and the set belong to DumpShaderTree and must outlive
// it.
class Dumper {
 public:
  Dumper(ShaderTree& tree, std::string prefix, std::set<IShader*>& path) : m_tree(tree), m_prefix(std::move(prefix)), m_path(path) {}

  void Dump(IShader* shader) {
    m_tree[m_prefix] = shader != nullptr ? shader->GetClassName() : "null";
    // A shader met again on its own path is named, not followed.
    if (shader == nullptr || !m_path.insert(shader).second) return;
    IShader::VisitorParameter visitor(this, &Dumper::Visit);
    shader->VisitParameters(visitor);
    // Taken out again on the way up, so the set holds only the shaders above the current one. A
    // shader held by two inputs is thus written out in full under both, and only one that holds
    // itself, directly or further down, is cut short.
    m_path.erase(shader);
  }

 private:
  bool Visit(const std::string& name, IParameter* parameter) {
    const std::string path = m_prefix.empty() ? name : m_prefix + "." + name;
    // Returning true lets the visit go on to the next input.
    if (parameter == nullptr) return true;
    const bool shaders = parameter->GetClass() == IParameter::kClass_Interface;
    const int length = parameter->GetLength();
    for (int index = 0; index < length; ++index) {
      const std::string element = parameter->IsArray() ? path + "[" + std::to_string(index) + "]" : path;
      if (shaders) {
        IShader* held = nullptr;
        parameter->Get(held, index);
        Dumper(m_tree, element, m_path).Dump(held);
      } else {
        m_tree[element] = ValueText(*parameter, index);
      }
    }
    return true;
  }

  ShaderTree& m_tree;
  std::string m_prefix;
  std::set<IShader*>& m_path;
};

class NameList {
 public:
  bool Visit(const std::string& name, IParameter*) {
    names += (names.empty() ? "" : " ") + name;
    return true;
  }
  std::string names;
};

}  // namespace

ShaderTree DumpShaderTree(IShader* shader) {
  ShaderTree tree;
  std::set<IShader*> path;
  Dumper(tree, "", path).Dump(shader);
  return tree;
}

std::string ShaderTreeText(const ShaderTree& tree) {
  std::string text;
  for (const auto& [path, value] : tree) text += (path.empty() ? "(class)" : path) + " = " + value + "\n";
  return text;
}

ShaderTree SubTree(const ShaderTree& tree, const std::string& path) {
  ShaderTree sub;
  for (const auto& [key, value] : tree) {
    // The dot in the prefix keeps similar names apart: for "m_rTexture", the key
    // "m_rTexture.m_fAmount" becomes "m_fAmount", while "m_rTexture2" is left out. An empty path
    // gives just the root's class, and a path that is not there gives an empty tree.
    if (key == path) sub[""] = value;
    else if (key.rfind(path + ".", 0) == 0) sub[key.substr(path.size() + 1)] = value;
  }
  return sub;
}

// A null shader gives an empty text.
std::string VisitedParameterNames(IShader* shader) {
  NameList list;
  IShader::VisitorParameter visitor(&list, &NameList::Visit);
  if (shader != nullptr) shader->VisitParameters(visitor);
  return list.names;
}
