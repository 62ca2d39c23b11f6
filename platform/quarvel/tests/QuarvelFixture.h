// A context made current on the test thread, and small helpers the tests share.
#pragma once

#include "quarvel/quarvel.h"
#include "quarvel/quarvel_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class QuarvelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    context_ = QuarvelCreateContext(nullptr, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  }
  void TearDown() override {
    qvGetError();
    QuarvelDestroyContext(context_);
    QuarvelTestReset();
  }

  // A shader of the type with the texts as its source strings, compiled
  // whatever the outcome.
  static _QVshader* CompileStrings(QVenum type, const std::vector<std::string>& texts) {
    _QVshader* shader = qvCreateShader(type);
    std::vector<const char*> strings;
    for (const std::string& text : texts) strings.push_back(text.c_str());
    qvShaderSource(shader, static_cast<QVsizei>(strings.size()), strings.data(), nullptr);
    qvCompileShader(shader);
    return shader;
  }

  static _QVshader* CompileAny(QVenum type, const std::string& text) { return CompileStrings(type, {text}); }

  // Compiles one shader of the type from text; the test fails when it does not compile.
  _QVshader* Compile(QVenum type, const std::string& text) {
    _QVshader* shader = CompileAny(type, text);
    QVint status = 0;
    qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
    EXPECT_EQ(status, 1) << qvGetShaderString(shader, QV_SHADER_LOG);
    return shader;
  }

  // A linked program of the shaders; the test fails when it does not link.
  _QVprogram* Link(const std::vector<_QVshader*>& shaders) {
    _QVprogram* program = qvCreateProgram();
    for (_QVshader* shader : shaders) qvAttachShader(program, shader);
    qvLinkProgram(program);
    QVint status = 0;
    qvGetProgramiv(program, QV_LINK_STATUS, &status);
    EXPECT_EQ(status, 1) << qvGetProgramString(program, QV_PROGRAM_LOG);
    return program;
  }

  QVprimitive NewBoundPrimitive() {
    QVprimitive primitive = 0;
    qvGenPrimitives(1, &primitive);
    qvBindPrimitive(QV_PRIMITIVE, primitive);
    return primitive;
  }

  QVcontext context_ = nullptr;
};
