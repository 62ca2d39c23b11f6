// Primitives: binding, parameters, transform, front face and vertex data.
#include "QuarvelFixture.h"

#include <functional>

namespace {

using PrimitiveTest = QuarvelTest;

// Follows the binding through a bind, a bind of 0 and the deletion of the bound primitive, reading
// it back after each step.
TEST_F(PrimitiveTest, BindingFollowsBindAndDelete) {
  QVprimitive primitives[2] = {0, 0};
  qvGenPrimitives(2, primitives);
  ASSERT_NE(primitives[0], 0u);
  ASSERT_NE(primitives[0], primitives[1]);
  // Starts at a value that none of the checks expects, so a query that writes nothing would be
  // noticed.
  QVprimitive bound = 99;
  qvBindPrimitive(QV_PRIMITIVE, primitives[1]);
  qvGetPrimitive(QV_PRIMITIVE_BINDING, &bound);
  EXPECT_EQ(bound, primitives[1]);
  qvBindPrimitive(QV_PRIMITIVE, 0);  // the null primitive can be bound
  qvGetPrimitive(QV_PRIMITIVE_BINDING, &bound);
  EXPECT_EQ(bound, 0u);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  qvBindPrimitive(QV_PRIMITIVE, primitives[1]);
  // Deletes the primitive while it is bound: the binding must fall back to 0 and not keep the dead
  // handle.
  qvDeletePrimitives(2, primitives);
  qvGetPrimitive(QV_PRIMITIVE_BINDING, &bound);
  EXPECT_EQ(bound, 0u);
  qvBindPrimitive(QV_PRIMITIVE, primitives[0]);  // a dead handle
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
}

TEST_F(PrimitiveTest, ParametersReadBack) {
  const QVprimitive primitive = NewBoundPrimitive();
  // The first nine values are a quarter turn and the last three are 5, 6, 7. Transposing the turn
  // would swap the 1 and the -1, so a mix-up of rows and columns would fail the comparison.
  const QVfloat transform[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
  qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, "teapot");
  qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, 0);
  qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_ANIMATION_HINT, QV_ANIMATION_DEFORMING);
  qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, 1);
  qvPrimitiveParameterMatrixf(QV_PRIMITIVE, QV_PRIMITIVE_TRANSFORM, transform);
  qvFrontFace(QV_CW);
  // The first error is kept until it is read, so this one check covers all the calls above.
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  QuarvelTestPrimitiveInfo info{};
  ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
  EXPECT_STREQ(info.name, "teapot");
  EXPECT_EQ(info.visible, 0);
  EXPECT_EQ(info.animationHint, QV_ANIMATION_DEFORMING);
  EXPECT_EQ(info.occluder, 1);
  // Compared as vectors, because comparing the arrays themselves would compare addresses.
  EXPECT_EQ(std::vector<QVfloat>(info.transform, info.transform + 12), std::vector<QVfloat>(transform, transform + 12));
  EXPECT_EQ(info.frontFace, static_cast<QVenum>(QV_CW));
}

// One call that must fail. The text in what is printed when a check fails, and bindPrimitive
// chooses whether the test's primitive or the null primitive is bound before the call.
struct Rejection {
  const char* what;
  bool bindPrimitive;
  std::function<void()> call;
  QVenum error;
};

TEST_F(PrimitiveTest, RejectedParameterCallsChangeNothing) {
  // All zeros, so if the matrix were wrongly accepted, transform[0] would read 0 and not the 1 of
  // the default identity.
  const QVfloat transform[12] = {};
  const std::vector<Rejection> cases = {
      {"parameter without a bound primitive", false, [] { qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, 0); }, QV_INVALID_OPERATION},
      {"name without a bound primitive", false, [] { qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, "x"); }, QV_INVALID_OPERATION},
      {"front face without a bound primitive", false, [] { qvFrontFace(QV_CW); }, QV_INVALID_OPERATION},
      {"wrong target", true, [] { qvPrimitiveParameter1i(0x8892, QV_PRIMITIVE_VISIBLE, 0); }, QV_INVALID_ENUM},
      {"unknown parameter", true, [] { qvPrimitiveParameter1i(QV_PRIMITIVE, 0x4242, 0); }, QV_INVALID_ENUM},
      {"visibility not 0 or 1", true, [] { qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_VISIBLE, 2); }, QV_INVALID_VALUE},
      {"unknown animation hint", true, [] { qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_ANIMATION_HINT, 3); }, QV_INVALID_VALUE},
      {"null name", true, [] { qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, nullptr); }, QV_INVALID_VALUE},
      {"transform under the name parameter", true, [&] { qvPrimitiveParameterMatrixf(QV_PRIMITIVE, QV_PRIMITIVE_NAME, transform); }, QV_INVALID_ENUM},
      {"unknown front face", true, [] { qvFrontFace(0x902); }, QV_INVALID_ENUM},
  };
  QVprimitive primitive = 0;
  qvGenPrimitives(1, &primitive);
  for (const Rejection& c : cases) {
    // Bound again for each case, as the cases differ in what they need. Binding 0 selects the null
    // primitive, which these parameter calls treat as having no primitive bound.
    qvBindPrimitive(QV_PRIMITIVE, c.bindPrimitive ? primitive : 0);
    c.call();
    // Reading the error also clears it, so the next case starts without one.
    EXPECT_EQ(qvGetError(), c.error) << c.what;
    QuarvelTestPrimitiveInfo info{};
    // Looks the primitive up by handle, which also works in the cases where it is not bound. It is
    // shared by all cases and not reset, so an unwanted change shows from the case that made it
    // onwards.
    ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
    EXPECT_STREQ(info.name, "") << c.what;
    EXPECT_EQ(info.visible, 1) << c.what;
    EXPECT_EQ(info.animationHint, QV_ANIMATION_STATIC) << c.what;
    EXPECT_EQ(info.frontFace, static_cast<QVenum>(QV_CCW)) << c.what;
    EXPECT_EQ(info.transform[0], 1.0f) << c.what;
  }
}

// Records one attribute fed from buffers and one constant attribute, reads both back, then checks
// that rejected calls leave the draw as it was.
TEST_F(PrimitiveTest, VertexAttributesAndTheDrawAreRecorded) {
  _QVbuffer* buffers[2] = {};
  qvGenBuffers(2, buffers);
  const QVprimitive primitive = NewBoundPrimitive();
  // The attribute call takes no buffer argument: it records the one bound to the array target at
  // that moment, so the bind has to come first. The index stream below works the same way with the
  // element array target.
  qvBindBuffer(QV_ARRAY_BUFFER, buffers[0]);
  qvVertexAttribBuffer(0, 3, QV_FLOAT, QV_FALSE, 12, 0);
  qvBindBuffer(QV_ELEMENT_ARRAY_BUFFER, buffers[1]);
  qvVertexAttribIndicesBuffer(0, QV_UNSIGNED_INT, 4, 0);
  qvVertexAttrib3f(2, 0.5f, 0.0f, -1.0f);
  qvVertexAttrib3f(-1, 1, 1, 1);  // ignored
  qvDrawVertexAttribIndices(QV_TRIANGLES, 36);
  // Also proves that the call with location -1 raised no error.
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  QuarvelTestVertexAttrib stream{}, constant{};
  ASSERT_EQ(QuarvelTestGetVertexAttrib(context_, primitive, 0, &stream), QV_TRUE);
  EXPECT_EQ(stream.isConstant, QV_FALSE);
  EXPECT_EQ(stream.buffer, buffers[0]);
  EXPECT_EQ(stream.size, 3);
  EXPECT_EQ(stream.type, static_cast<QVenum>(QV_FLOAT));
  EXPECT_EQ(stream.stride, 12);
  EXPECT_EQ(stream.indexBuffer, buffers[1]);
  EXPECT_EQ(stream.indexType, static_cast<QVenum>(QV_UNSIGNED_INT));
  EXPECT_EQ(stream.indexStride, 4);
  ASSERT_EQ(QuarvelTestGetVertexAttrib(context_, primitive, 2, &constant), QV_TRUE);
  EXPECT_EQ(constant.isConstant, QV_TRUE);
  EXPECT_EQ(std::vector<float>(constant.constant, constant.constant + 3), (std::vector<float>{0.5f, 0.0f, -1.0f}));
  QuarvelTestPrimitiveInfo info{};
  ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
  EXPECT_EQ(info.drawMode, static_cast<QVenum>(QV_TRIANGLES));
  EXPECT_EQ(info.drawCount, 36);

  // The cases run in order and share their bindings. The first leaves no array buffer bound and
  // the last leaves the null primitive bound, so the last must stay at the end: the draws before
  // it need a real primitive to be rejected for their mode or count alone.
  const std::vector<std::pair<std::function<void()>, QVenum>> rejected = {
      {[] { qvBindBuffer(QV_ARRAY_BUFFER, nullptr); qvVertexAttribBuffer(1, 3, QV_FLOAT, 0, 12, 0); }, QV_INVALID_OPERATION},
      {[] {
         // Locations count from 0, so the limit itself is the first one out of range.
         QVint limit = 0;
         qvGetIntegerv(QV_MAX_VERTEX_ATTRIBS, &limit);
         qvVertexAttrib3f(limit, 0, 0, 0);
       },
       QV_INVALID_VALUE},
      {[] { qvDrawVertexAttribIndices(QV_TRIANGLES + 1, 3); }, QV_INVALID_ENUM},
      {[] { qvDrawVertexAttribIndices(QV_TRIANGLES, -3); }, QV_INVALID_VALUE},
      {[] { qvBindPrimitive(QV_PRIMITIVE, 0); qvDrawVertexAttribIndices(QV_TRIANGLES, 3); }, QV_INVALID_OPERATION},
  };
  for (const auto& [call, error] : rejected) {
    call();
    EXPECT_EQ(qvGetError(), error);
  }
  // Queried by handle, since the last case bound the null primitive. The count must still be 36,
  // not the 3 or -3 of the rejected draws.
  ASSERT_EQ(QuarvelTestGetPrimitiveInfo(context_, primitive, &info), QV_TRUE);
  EXPECT_EQ(info.drawCount, 36);
}

}  // namespace
