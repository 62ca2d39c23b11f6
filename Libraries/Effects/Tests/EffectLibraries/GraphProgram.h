#pragma once
// Shaders of the effect libraries made into the text of one program as a
// graph makes it: a recording graph collects the shaders' instance code, the
// code of the shaders their inputs hold and the static code of every class
// they call; the manager's ray attributes and globals are declared and
// o_color is attachment 0. Tests add setup and main, written against the
// generated names (IReferenceShader::GetMethodMangled), and compile, link
// and run the text on the stand-in. Accumulations go to attachment 0 (the
// attachment-index uniforms keep their zero).

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <Orvex/Result.h>

#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "../Support/RecordingGraph.h"

namespace Orvex {
namespace Effects {
namespace Testing {

class GraphProgram {
 public:
  explicit GraphProgram(MgrEffects& manager) : _manager(manager), _graph(&manager) {}
  ~GraphProgram() {
    for (IReferenceShader* reference : _references) reference->Release();
  }
  GraphProgram(const GraphProgram&) = delete;
  GraphProgram& operator=(const GraphProgram&) = delete;

  // Adds a shader to the graph; null when it cannot be referenced.
  IReferenceShader* Add(IShader* shader) {
    IReferenceShader* reference = shader != nullptr ? shader->AcquireReference(&_graph) : nullptr;
    if (reference != nullptr) _references.push_back(reference);
    return reference;
  }

  // The declarations and the collected code; "" when a shader is
  // incomplete or a part does not print (the failure is reported). Only ray
  // programs have varyings.
  std::string Text(bool rayProgram = true) {
    std::unique_ptr<Module> module(Module::Create());
    if (!_graph.RunCollects(module.get())) {
      ADD_FAILURE() << "collect failed: " << (module->ErrorMessages().empty() ? "" : module->ErrorMessages().front());
      return "";
    }
    Result result;
    VisitorPrintQvsl printer(&result, &_manager, true);
    if (!printer.Visit(module.get())) {
      ADD_FAILURE() << "print failed: " << result.ToString() << printer.result();
      return "";
    }
    std::string text;
    MgrEffectsImpl* implementation = _manager.GetImplementation();
    Declarer attributes{&text, "rayattribute "};
    IMgrEffects::DelegateTypeName visitAttributes(&attributes, &Declarer::Declare);
    implementation->VisitRayAttributes(visitAttributes);
    Declarer globals{&text, ""};
    IMgrEffects::DelegateTypeName visitGlobals(&globals, &Declarer::Declare);
    implementation->VisitVariablesGlobal(visitGlobals);
    // The vertex stage's varyings the shaders read, and the coordinate sets
    // they are bound to.
    if (rayProgram) text += "varying vec4 Position_WorldSpace;\nvarying vec3 Normal;\n";
    for (const auto& [name, held] : rayProgram ? _graph.attributes : decltype(_graph.attributes)())
      text += std::string("varying ") + TypeSpecifierToString(held.type) + " " + name + ";\n";
    _code = printer.result();
    return text + _code;
  }

  // The calls that start a shade: every class's static constructor, then
  // each shader's instance constructor.
  std::string Constructors() const {
    std::string calls;
    static const std::regex statics(R"(void (__ctor_[A-Za-z]\w*)\(\))");
    for (std::sregex_iterator it(_code.begin(), _code.end(), statics), end; it != end; ++it)
      calls += (*it)[1].str() + "();\n";
    for (IReferenceShader* reference : _references)
      if (reference->HasConstructor()) calls += reference->GetConstructor() + "();\n";
    return calls;
  }

  RecordingGraph& graph() { return _graph; }

 private:
  struct Declarer {
    std::string* text;
    const char* qualifier;
    bool Declare(TypeSpecifier type, const std::string& name) {
      *text += std::string(qualifier) + TypeSpecifierToString(type) + " " + name + ";\n";
      return true;
    }
  };

  MgrEffects& _manager;
  RecordingGraph _graph;
  std::vector<IReferenceShader*> _references;
  std::string _code;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
