#pragma once
// Programs and primitives on the stand-in API for tests that apply parameter
// values: a generated module plus a main is printed, compiled and linked;
// primitives are drawn with it; the uniforms they hold are read back.

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "EffectsFixture.h"

class StandInFixture : public EffectsFixture {
 protected:
  void TearDown() override {
    for (Orvex::IQVPrimitive* primitive : _primitives) Context()->DestroyPrimitive(primitive);
    for (Orvex::IQVProgram* program : _programs) Context()->DestroyProgram(program);
    for (Orvex::IQVShader* shader : _shaders) Context()->DestroyShader(shader);
    EffectsFixture::TearDown();
  }

  Orvex::IQuarvelContext* Context() { return manager.context; }

  // Adds "rayattribute vec3 ray_color;" and the main to the module, prints,
  // compiles and links it; null (with a test failure) when that fails.
  Orvex::IQVProgram* Link(Orvex::Effects::Module* module, const char* main) {
    using namespace Orvex::Effects;
    VariableDeclaration* color =
        module->CreateVariableDeclaration(module->CreateType(kType_Vec3), module->CreateString("ray_color"), nullptr);
    color->SetStorageQualifier(kStorage_RayAttribute);
    module->AddVariableDeclaration(module->CreateDeclarationStatement(color));
    std::vector<std::string> errors;
    static const std::string sourceName = "<graph>";  // the nodes point at it
    if (!QvslParser::Parse(module, errors, sourceName, main, 0)) {
      ADD_FAILURE() << errors.front();
      return nullptr;
    }
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    EXPECT_TRUE(printer.Visit(module));
    std::string source = printer.result();
    Orvex::IQVShader* shader = Context()->CreateShader(Orvex::IQVShader::kType_Ray);
    _shaders.push_back(shader);
    Orvex::Result result;
    if (!shader->SetString(source, &result)) {
      ADD_FAILURE() << result.ToString() << source;
      return nullptr;
    }
    Orvex::IQVProgram* program = Context()->CreateProgram();
    _programs.push_back(program);
    program->AttachShader(shader);
    EXPECT_TRUE(program->Link());
    return program;
  }

  // A new primitive drawn with the program.
  Orvex::IQVPrimitive* NewPrimitive(Orvex::IQVProgram* program) {
    Orvex::IQVPrimitive* primitive = Context()->CreatePrimitive();
    _primitives.push_back(primitive);
    primitive->Bind();
    qvUseProgram(program->GetQVProgram());
    return primitive;
  }

  // The value the primitive holds at the location; fails the test when
  // nothing of that size was set there.
  template <class T>
  T Uniform(Orvex::IQVPrimitive* primitive, int location) {
    T value{};
    QVint size = QuarvelTestGetUniform(static_cast<Orvex::QuarvelContextImp*>(Context())->GetApiContext(),
                                       primitive->GetHandle(), location, &value, sizeof value);
    EXPECT_EQ(static_cast<QVint>(sizeof value), size);
    return value;
  }

  _QVbuffer* BlockBuffer(Orvex::IQVPrimitive* primitive, int block) {
    return QuarvelTestGetUniformBlockBuffer(static_cast<Orvex::QuarvelContextImp*>(Context())->GetApiContext(),
                                            primitive->GetHandle(), block);
  }

 private:
  std::vector<Orvex::IQVShader*> _shaders;
  std::vector<Orvex::IQVProgram*> _programs;
  std::vector<Orvex::IQVPrimitive*> _primitives;
};
