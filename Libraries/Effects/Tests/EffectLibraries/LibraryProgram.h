#pragma once
// Library code run on the stand-in: the generated code of helper classes
// (their static code) and of shader instances (their instance modules), with
// the manager's globals and ray attributes, in one frame program whose
// pixel k accumulates check(k) (a vec4); the frame is rendered into a float image in
// memory and read back. Inputs of instances are declared by their modules as
// uniforms; a test gives them values as initializers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <quarvel/quarvel.h>

#include "OneRowFrame.h"

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

namespace Orvex {
namespace Effects {
namespace Testing {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// One shader instance of a program: the values of its single inputs (input
// name to a shading-language literal), of its value arrays (one literal per
// element), the length of its interface array and the one-row float tables
// its samplers read.
struct ProgramShader {
  ProgramShader(IShader* shader, std::map<std::string, std::string> values = {},
                std::map<std::string, std::vector<std::string>> arrays = {}, int elements = 0,
                std::map<std::string, const std::vector<float>*> tables = {})
      : shader(shader),
        values(std::move(values)),
        arrays(std::move(arrays)),
        elements(elements),
        tables(std::move(tables)) {}
  IShader* shader;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> arrays;
  int elements;
  std::map<std::string, const std::vector<float>*> tables;
};

class LibraryProgram {
 public:
  explicit LibraryProgram(IMgrEffects& manager) : _manager(manager) {}

  // Adds the static code of a class and of every class it calls, callees
  // first; each class once.
  void AddClass(const std::string& name) {
    Result result;
    IPrototypeShader* prototype = _manager.GetPrototypeShader(name, &result);
    ASSERT_NE(prototype, nullptr) << name << ": " << result.ToString();
    AddPrototype(prototype);
  }

  // Adds the code a shader collects (its methods, its inputs' declarations
  // and dispatch functions) with its inputs' values, after its class's static
  // code. The shaders bound to its inputs are added by their own calls.
  // Value arrays, which a graph keeps in uniform blocks, become global
  // arrays filled before the checks run.
  void AddShader(const ProgramShader& entry) {
    ASSERT_NE(entry.shader, nullptr);
    if (!_shaders.insert(entry.shader).second) return;
    AddPrototype(entry.shader->GetPrototype());
    Module* module = Module::Create();
    const bool collected = entry.shader->CollectShader(module);
    std::string text = Printed(module);
    delete module;
    ASSERT_TRUE(collected) << entry.shader->GetClassName() << " collects no code";
    for (const auto& [name, value] : entry.values) {
      const std::regex declaration("(uniform \\w+ " + name + "_k\\w+);");
      ASSERT_TRUE(std::regex_search(text, declaration)) << entry.shader->GetClassName() << " declares no " << name;
      text = std::regex_replace(text, declaration, "$1 = " + value + ";");
    }
    for (const auto& [name, values] : entry.arrays) {
      const std::regex block("uniformblock (" + name + "_k\\w+)\\s*\\{\\s*(\\w+) a\\[1\\];\\s*\\};");
      std::smatch match;
      ASSERT_TRUE(std::regex_search(text, match, block)) << entry.shader->GetClassName() << " has no array " << name;
      const std::string mangled = match[1].str();
      const std::string count = std::to_string(values.size());
      text = std::regex_replace(text, block, "struct $1_t { $2 a[" + count + "]; };\n$1_t $1;");
      text = std::regex_replace(text, std::regex("(uniform int " + mangled + "Length);"), "$1 = " + count + ";");
      for (size_t i = 0; i < values.size(); ++i) _setup += "  " + mangled + ".a[" + std::to_string(i) + "] = " + values[i] + ";\n";
    }
    for (const auto& [name, table] : entry.tables) {
      std::smatch match;
      ASSERT_TRUE(std::regex_search(text, match, std::regex("uniform sampler2D (" + name + "_k\\w+);")))
          << entry.shader->GetClassName() << " has no sampler " << name;
      _tables.emplace_back(match[1].str(), table);
    }
    if (entry.elements > 0)
      text = std::regex_replace(text, std::regex("(uniform int \\w+_Count);"), "$1 = " + std::to_string(entry.elements) + ";");
    _code += text;
    _constructors.push_back(entry.shader->GetConstructor());
  }

  // The uniform a table of the given input name was bound to (the last one
  // added); empty when there is none.
  std::string TableUniform(const std::string& input) const {
    std::string found;
    for (const auto& [name, values] : _tables)
      if (name.rfind(input + "_k", 0) == 0) found = name;
    return found;
  }

  // Declarations the code needs besides the libraries' (varyings named by
  // coordinate members, for instance).
  void AddText(const std::string& text) { _code += text; }

  // The whole program with pixel k accumulating body's check(k).
  std::string Text(const std::string& checks) const {
    std::string text;
    struct Declare {
      std::string* out;
      std::string prefix;
      bool On(TypeSpecifier type, const std::string& name) {
        *out += prefix + TypeSpecifierToString(type) + " " + name + ";\n";
        return true;
      }
    } global{&text, ""}, attribute{&text, "rayattribute "};
    IMgrEffects::DelegateTypeName visitGlobal(&global, &Declare::On), visitAttribute(&attribute, &Declare::On);
    _manager.GetImplementation()->VisitVariablesGlobal(visitGlobal);
    _manager.GetImplementation()->VisitRayAttributes(visitAttribute);
    text += _code + "\n" + checks + "\nvoid main() {\n";
    for (const std::string& constructor : _constructors) text += "  " + constructor + "();\n";
    text += _setup;
    text += "  accumulate(0, check(qv_PixelCoord.x));\n}\n";
    return text;
  }

  // Runs the program over count pixels; empty when it does not compile or
  // link (the test fails then, with the log and the text).
  std::vector<Rgba> Run(const std::string& checks, int count) const {
    const std::string text = Text(checks);
    _QVshader* unit = qvCreateShader(QV_FRAME_SHADER);
    const char* source = text.c_str();
    qvShaderSource(unit, 1, &source, nullptr);
    qvCompileShader(unit);
    QVint status = 0;
    qvGetShaderiv(unit, QV_COMPILE_STATUS, &status);
    EXPECT_EQ(status, 1) << qvGetShaderString(unit, QV_SHADER_LOG) << "\n" << Numbered(text);
    std::vector<Rgba> pixels;
    if (status != 1) return pixels;
    _QVprogram* program = qvCreateProgram();
    qvAttachShader(program, unit);
    qvLinkProgram(program);
    qvGetProgramiv(program, QV_LINK_STATUS, &status);
    EXPECT_EQ(status, 1) << qvGetProgramString(program, QV_PROGRAM_LOG);
    if (status != 1) return pixels;
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(program);
    // Tables: luminance float textures, nearest and clamped.
    std::vector<_QVtexture*> tables;
    for (const auto& [name, values] : _tables) {
      _QVtexture* table = nullptr;
      qvGenTextures(1, &table);
      qvBindTexture(QV_TEXTURE_2D, table);
      qvTexImage2D(QV_TEXTURE_2D, 0, QV_LUMINANCE, static_cast<QVsizei>(values->size()), 1, 0, QV_LUMINANCE, QV_FLOAT,
                   values->data());
      qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MIN_FILTER, QV_NEAREST);
      qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, QV_NEAREST);
      qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, QV_CLAMP_TO_EDGE);
      qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_T, QV_CLAMP_TO_EDGE);
      qvBindPrimitive(QV_PRIMITIVE, 0);
      qvUniformt(qvGetUniformLocation(program, name.c_str()), table);
      tables.push_back(table);
    }

    const std::vector<float> memory = RenderOneRow(count);
    // Each pixel's invocation adds its unit weight to alpha besides check(k).
    for (int k = 0; k < count; ++k)
      pixels.push_back({memory[4 * k], memory[4 * k + 1], memory[4 * k + 2], memory[4 * k + 3] - 1.0f});
    for (_QVtexture* table : tables) qvDeleteTextures(1, &table);
    qvUseProgram(nullptr);
    qvDeleteProgram(program);
    qvDeleteShader(unit);
    return pixels;
  }

  static std::string Printed(const Module* module) {
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    EXPECT_TRUE(printer.Visit(const_cast<Module*>(module)));
    return printer.result();
  }

 private:
  void AddPrototype(IPrototypeShader* prototype) {
    if (!_seen.insert(prototype).second) return;
    auto* definition = static_cast<PrototypeShader*>(prototype);
    struct Collect {
      std::vector<IPrototypeShader*> called;
      bool On(IPrototypeShader* other) { return called.push_back(other), true; }
    } collect;
    PrototypeShader::VisitorPrototypeShader visit(&collect, &Collect::On);
    definition->VisitPrototypeShadersStatic(visit);
    for (IPrototypeShader* called : collect.called) AddPrototype(called);
    ASSERT_NE(definition->GetStaticModule(), nullptr) << definition->GetClassName();
    _code += Printed(definition->GetStaticModule());
    _constructors.push_back("__ctor_" + definition->GetClassName());
  }

  static std::string Numbered(const std::string& text) {
    std::string out;
    int line = 1;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
      out += std::to_string(line++) + ": " + text.substr(start, end - start) + "\n";
    return out;
  }

  IMgrEffects& _manager;
  std::set<IPrototypeShader*> _seen;
  std::set<IShader*> _shaders;
  std::string _code;
  std::vector<std::string> _constructors;
  std::string _setup;
  std::vector<std::pair<std::string, const std::vector<float>*>> _tables;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
