// The parser's nesting limit and the ray-tracing API compiler's are one: a
// text nested as deeply as the parser accepts is printed and compiled by the
// API, and one level deeper is refused by the parser with its own message.

#include <gtest/gtest.h>

#include <string>

#include <quarvel/quarvel.h>

#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "Parser/ParseHelpers.h"

namespace Orvex {
namespace Effects {
namespace {

std::string Repeat(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

// One nested shape, n levels deep, in a function of a unit that the API
// compiles as a frame shader.
struct Shape {
  const char* name;
  std::string (*body)(int n);
};

const Shape kShapes[] = {
    {"Sum", [](int n) { return "x = 1.0" + Repeat(" + 1.0", n) + ";"; }},
    {"Blocks", [](int n) { return Repeat("{", n) + Repeat("}", n); }},
    {"Ifs", [](int n) { return Repeat("if (x > 0.0) ", n) + "x = 1.0;"; }},
    {"Calls", [](int n) { return "x = " + Repeat("g(", n) + "1.0" + Repeat(")", n) + ";"; }},
    {"Negations", [](int n) { return "x = " + Repeat("- ", n) + "1.0;"; }},
    {"Assignments", [](int n) { return Repeat("x = ", n) + "1.0;"; }},
};

std::string Unit(const Shape& shape, int n) {
  return "float g(float a) { return a; }\nvoid f() { float x = 0.0; " + shape.body(n) + " }\nvoid main() { f(); }\n";
}

bool Parses(const Shape& shape, int n) { return Testing::ParseText(Unit(shape, n))->ok; }

class NestingLimit : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    context_ = QuarvelCreateContext(nullptr, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(QuarvelSetCurrentContext(context_), QV_TRUE);
  }
  void TearDown() override { QuarvelDestroyContext(context_); }
  QVcontext context_ = nullptr;
};

TEST_P(NestingLimit, WhatTheParserAcceptsTheAPICompiles) {
  const Shape& shape = GetParam();
  // The deepest n the parser accepts.
  int accepted = 1, refused = 4096;
  ASSERT_TRUE(Parses(shape, accepted));
  ASSERT_FALSE(Parses(shape, refused));
  while (refused - accepted > 1) {
    const int middle = (accepted + refused) / 2;
    (Parses(shape, middle) ? accepted : refused) = middle;
  }
  auto deepest = Testing::ParseText(Unit(shape, accepted));
  ASSERT_TRUE(deepest->ok);
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(deepest->module.get()));
  // Compiled by the API (the unit is printed, as a graph's module is).
  const std::string text = printer.result();
  _QVshader* shader = qvCreateShader(QV_FRAME_SHADER);
  const char* source = text.c_str();
  qvShaderSource(shader, 1, &source, nullptr);
  qvCompileShader(shader);
  QVint status = 0;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  EXPECT_EQ(status, 1) << accepted << " levels: " << qvGetShaderString(shader, QV_SHADER_LOG);
  qvDeleteShader(shader);

  auto deeper = Testing::ParseText(Unit(shape, refused));
  ASSERT_EQ(deeper->errors.size(), 1u);
  EXPECT_NE(deeper->errors[0].find("Nesting too deep."), std::string::npos) << deeper->errors[0];
}

INSTANTIATE_TEST_SUITE_P(Shapes, NestingLimit, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Effects
}  // namespace Orvex
