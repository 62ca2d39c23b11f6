// Deleting shaders: deferred while attached, silent on dead handles.
#include "QuarvelFixture.h"

namespace {

using ShaderLifetimeTest = QuarvelTest;

TEST_F(ShaderLifetimeTest, DeletingAnAttachedShaderWaitsForItsDetach) {
  _QVshader* shader = Compile(QV_RAY_SHADER, "uniform float a;\nvoid main() { }\n");
  _QVprogram* program = Link({shader});
  qvDeleteShader(shader);
  EXPECT_EQ(QuarvelTestShaderExists(context_, shader), QV_TRUE);

  // The deleted handle answers nothing and changes nothing, without an error.
  const char* text[] = {"uniform float;\n"};
  // The text has no name after its type, so had the deleted handle taken it, the relink below
  // could not find "a".
  qvShaderSource(shader, 1, text, nullptr);
  qvCompileShader(shader);
  // Starts at 7, neither outcome of a compile, so the 0 expected below has to be written by the
  // query itself.
  QVint status = 7;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qvGetShaderString(shader, QV_SHADER_LOG), nullptr);
  qvDeleteShader(shader);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // The program still links with what the shader declared.
  qvLinkProgram(program);
  // status is 0 from the query above, so a 1 here comes from this link.
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  EXPECT_EQ(status, 1);
  EXPECT_GE(qvGetUniformLocation(program, "a"), 0);

  // The program held the last attachment, so this detach frees the shader; from here the pointer
  // is only a handle value.
  qvDetachShader(program, shader);
  EXPECT_EQ(QuarvelTestShaderExists(context_, shader), QV_FALSE);
  qvDetachShader(program, shader);  // already freed: silent
  qvDeleteShader(shader);
  qvAttachShader(program, shader);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  qvGetProgramiv(program, QV_ATTACHED_SHADERS, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(ShaderLifetimeTest, AShaderOnTwoProgramsIsFreedAtTheLastDetach) {
  _QVshader* shader = Compile(QV_RAY_SHADER, "uniform float a;\nvoid main() { }\n");
  _QVprogram* first = Link({shader});
  _QVprogram* second = Link({shader});
  // Two attachments hold the shader: the first detach leaves one, so it must still exist then.
  qvDeleteShader(shader);
  qvDetachShader(first, shader);
  EXPECT_EQ(QuarvelTestShaderExists(context_, shader), QV_TRUE);
  qvDeleteProgram(second);  // deleting a program detaches its shaders
  EXPECT_EQ(QuarvelTestShaderExists(context_, shader), QV_FALSE);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(ShaderLifetimeTest, AShaderNotAttachedIsFreedAtOnce) {
  // No source or compile is needed: with no program holding it, the delete has nothing to wait
  // for.
  _QVshader* shader = qvCreateShader(QV_VERTEX_SHADER);
  qvDeleteShader(shader);
  EXPECT_EQ(QuarvelTestShaderExists(context_, shader), QV_FALSE);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(ShaderLifetimeTest, DeletingAProgramTakesItOffItsPrimitives) {
  _QVprogram* program = Link({Compile(QV_RAY_SHADER, "uniform float a;\nvoid main() { }\n")});
  // Bound before qvUseProgram, which gives the program to the bound primitive.
  const QVprimitive primitive = NewBoundPrimitive();
  qvUseProgram(program);
  qvDeleteProgram(program);
  QuarvelTestPrimitiveInfo info{};
  // info starts zeroed, so the null program below proves something only if this query succeeded.
  ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
  EXPECT_EQ(info.program, nullptr);
  qvUniform1f(0, 1.0f);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  // The read above cleared the error, so the next one is this call's own: using a deleted program
  // is an error, unlike the silent calls on dead shaders.
  qvUseProgram(program);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
}

}  // namespace
