/*
 * Pins the conventions of the three matrix kinds: vectors are rows, so a transform's axes are its
 * rows and the translation is row 3. The tests go from rotations and products to inverses,
 * conversions and access by index. The kinds differ in places where they look alike, such as
 * whether an axis rotation turns the translation or what a failed inversion leaves behind, and
 * those differences are checked side by side. Tests of bad indices put a counting assert handler
 * in place first, so a report is counted and the call's fallback result can still be examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <numbers>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Matrix.h>

using namespace Orvex;

// Matrix34f stores sixteen floats despite its name: its fourth column is really there, and copying
// from a Matrix44f fills it.
static_assert(sizeof(Matrix33f) == 36 && sizeof(Matrix34f) == 64 && sizeof(Matrix44f) == 64);

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Both arrays share N, so comparing matrices of different sizes does not compile. A tolerance of 0
// asks for equal values.
template <size_t N>
void ExpectNear(const float (&a)[N], const float (&b)[N], float tolerance = 1e-5f) {
  for (size_t i = 0; i < N; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance) << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, tolerance) << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, tolerance) << a << " vs " << b;
}

Vector3f Row(const Matrix44f& m, int r) { return Vector3f(m.At(r, 0), m.At(r, 1), m.At(r, 2)); }

// Counts the assertions raised while it is alive.
class AssertCounter : public IAssertHandler {
 public:
  // The handler before is remembered and put back by the destructor; otherwise the library would
  // keep a pointer to a counter that has gone out of scope.
  AssertCounter() : m_previous(GetActiveAssertHandler()) { SetActiveAssertHandler(this); }
  ~AssertCounter() override { SetActiveAssertHandler(m_previous); }
  int Assert(const char*, int, const char*, const char*) override {
    ++calls;
    // Letting the caller continue is what allows the tests to see the value or the unchanged
    // matrix after a report.
    return kContinue;
  }
  int calls = 0;

 private:
  IAssertHandler* m_previous;
};

// A transform with rotation, non-uniform scale and translation.
Matrix34f SampleTransform() {
  Matrix34f m(Matrix33f(2, 0, 0, 0, 1, 0, 0, 0, 0.5f));
  m.RotateAboutAxisByAngle(Vector3f(1, 2, 3), 0.7f);
  // The translation is not turned, whichever order is used here: the axis rotation of a Matrix34f
  // leaves row 3 alone.
  m.At(3, 0) = 4;
  m.At(3, 1) = -5;
  m.At(3, 2) = 6;
  return m;
}

}  // namespace

TEST(Matrix, StartsAsIdentity) {
  ExpectNear(Matrix33f().m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
  ExpectNear(Matrix34f().m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  ExpectNear(Matrix44f().m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  // The number goes into the w entry too, so this is not a scaling by 3 once a point is divided by
  // w.
  ExpectNear(Matrix44f(3).m, {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3}, 0);
}

TEST(Matrix, RotationsOfUnitVectors) {
  const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  struct Case {
    int axis;
    Vector3f in, out;
  };
  // Axis 0 is x, 1 is y and 2 is z. A positive quarter turn goes x to y, y to z and z to x; a turn
  // the other way would fail by sign.
  const Case cases[] = {
      {2, x, y}, {2, y, -x}, {2, z, z}, {0, y, z}, {0, z, -y}, {0, x, x}, {1, z, x}, {1, x, -z}, {1, y, y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " of " << c.in);
    Matrix33f m3;
    Matrix34f m34;
    Matrix44f m4;
    if (c.axis == 0) m3.RotateX(kHalfPi), m34.RotateX(kHalfPi), m4.RotateX(kHalfPi);
    if (c.axis == 1) m3.RotateY(kHalfPi), m34.RotateY(kHalfPi), m4.RotateY(kHalfPi);
    if (c.axis == 2) m3.RotateZ(kHalfPi), m34.RotateZ(kHalfPi), m4.RotateZ(kHalfPi);
    ExpectNear(m3.TransformVector(c.in), c.out);
    ExpectNear(m34.TransformVector(c.in), c.out);
    const Vector4f p = m4 * Vector4f(c.in, 1);  // the row-vector product
    ExpectNear(Vector3f(p.x, p.y, p.z), c.out);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
  }
  Matrix33f rz;
  rz.RotateZ(kHalfPi);
  // Row 0 is where x lands, (0, 1, 0), and row 1 is where y lands, (-1, 0, 0). A transposed matrix
  // would swap the signs.
  ExpectNear(rz.m, {0, 1, 0, -1, 0, 0, 0, 0, 1});
}

TEST(Matrix, ProductOperatorsReadTheOtherWayRound) {
  const Matrix44f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Vector4f v(1, 0, 0, 1);
  // M * v is v · M: row 0 plus row 3.
  const Vector4f rowProduct = m * v;
  EXPECT_EQ(rowProduct, Vector4f(14, 16, 18, 20));
  // v * M is M · v: column 0 plus column 3.
  const Vector4f columnProduct = v * m;
  EXPECT_EQ(columnProduct, Vector4f(5, 13, 21, 29));

  // A followed by B is A · B.
  Matrix44f a, b;
  a.RotateZ(kHalfPi);
  b.Translate(10, 0, 0);
  // The turn takes (1, 0, 0) to (0, 1, 0), then the shift adds 10 to x. In the other order the
  // point would be moved to (11, 0, 0) and turned to (0, 11, 0).
  const Vector4f p = (a * b) * Vector4f(1, 0, 0, 1);
  EXPECT_NEAR(p.x, 10, 1e-5f);
  EXPECT_NEAR(p.y, 1, 1e-5f);
  ExpectNear((Matrix34f(a) * Matrix34f(b)).TransformPoint(Vector3f(1, 0, 0)), Vector3f(10, 1, 0));
}

TEST(Matrix, TranslationRowFollowsTheRotations) {
  Matrix34f m;
  m.At(3, 0) = 1;
  Matrix34f byRotate = m, byAxis = m;
  byRotate.RotateZ(kHalfPi);  // all four rows
  ExpectNear(byRotate.GetTranslation(), Vector3f(0, 1, 0));
  byAxis.RotateAboutAxisByAngle(Vector3f(0, 0, 1), kHalfPi);  // rows 0 to 2 only
  ExpectNear(byAxis.GetTranslation(), Vector3f(1, 0, 0));
  // The two calls differ in row 3 alone; the rotation part is the same.
  ExpectNear(Matrix33f(byAxis).m, Matrix33f(byRotate).m);

  Matrix44f m4;
  m4.Translate(Vector3f(1, 0, 0));
  // Here the axis form does turn the translation, from (1, 0, 0) to (0, 1, 0), unlike that of
  // Matrix34f. Changing one kind's code for the other has to allow for this.
  m4.RotateAboutAxisByAngle(Vector3f(0, 0, 2), kHalfPi);
  Vector3f t;
  m4.GetTranslation(t);
  ExpectNear(t, Vector3f(0, 1, 0));

  // The axis form of a z rotation matches RotateZ, whatever the axis length.
  Matrix33f axis, rz;
  axis.CreateRotateAboutAxisByAngle(Vector3f(0, 0, 5), 0.3f);
  rz.RotateZ(0.3f);
  ExpectNear(axis.m, rz.m);
  Matrix44f created;
  created.Translate(7, 7, 7);
  // The Create form replaces the matrix, so the translation of 7 set before must be gone.
  created.CreateRotateAboutAxisByAngle(Vector3f(0, 0, 1), 0.3f);
  ExpectNear(created.m, Matrix44f(rz).m);
}

TEST(Matrix, LookAt) {
  struct Case {
    Vector3f eye, target, up;
    bool flip;
    Vector3f row0, row1, row2;
  };
  // Row 2 is the unit direction from eye to target, row 1 is up at unit length, and row 0 is up ×
  // row 2. In the last case the direction is -x and up is z, so row 0 is z × -x = -y. With flip,
  // rows 2 and 0 both change sign, which turns the frame round without mirroring it.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, true, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{1, 2, 3}, {1, 2, -7}, {0, 5, 0}, false, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{5, 0, 0}, {0, 0, 0}, {0, 0, 1}, false, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "eye " << c.eye << " target " << c.target);
    Matrix34f m;
    m.At(0, 3) = 9;  // the fourth column is left as it was
    m.CreateLookAt(c.eye, c.target, c.up, c.flip);
    ExpectNear(m.GetRow(0), c.row0);
    ExpectNear(m.GetRow(1), c.row1);
    ExpectNear(m.GetRow(2), c.row2);
    EXPECT_EQ(m.GetTranslation(), c.eye);
    EXPECT_EQ(m.At(0, 3), 9);
  }
}

TEST(Matrix, InverseUndoesTheTransform) {
  const Matrix34f affine = SampleTransform();
  Matrix34f inverse;
  ASSERT_TRUE(affine.Inverse(inverse));
  ExpectNear((affine * inverse).m, Matrix34f().m);
  // A point, unlike a direction, also takes the translation there and back, so the inverse's row 3
  // is checked too.
  ExpectNear(inverse.TransformPoint(affine.TransformPoint(Vector3f(1, 2, 3))), Vector3f(1, 2, 3));
  EXPECT_EQ(inverse.At(3, 3), 1.0f);
  Matrix34f inPlace = affine;
  ASSERT_TRUE(inPlace.Invert());
  // Equality is exact, so Invert and Inverse must give the same floats, not just close ones.
  EXPECT_EQ(inPlace, inverse);

  const Matrix33f m3(affine);
  Matrix33f i3 = m3;
  ASSERT_TRUE(i3.Invert());
  ExpectNear((m3 * i3).m, Matrix33f().m);

  const Matrix44f cases[] = {
      Matrix44f(affine),
      Matrix44f(0, 0, 1, 0, 2, 0, 0, 0, 0, 3, 0, 0, 1, 2, 3, 1),  // needs row exchanges
      Matrix44f(1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0, 0, 0, 2),  // projective
  };
  // The second matrix has 0 as its first diagonal entry, so elimination without exchanging rows
  // would divide by zero. The third has a fourth column that an affine inverse would ignore.
  for (const Matrix44f& m : cases) {
    Matrix44f i4;
    ASSERT_TRUE(m.Inverse(i4));
    ExpectNear((m * i4).m, Matrix44f().m);
    Matrix44f copy = m;
    copy.Invert();
    EXPECT_EQ(copy, i4);
  }
}

TEST(Matrix, SingularInverseKeepsItsDocumentedResult) {
  // The first and last rows add up to twice the middle one, so the determinant is 0.
  const Matrix33f singular(1, 2, 3, 4, 5, 6, 7, 8, 9);
  Matrix33f m = singular;
  EXPECT_FALSE(m.Invert());
  EXPECT_EQ(m, singular);
  // Twice the identity is neither zero nor an identity, so a partial write to the output would
  // show.
  Matrix33f out(2, 0, 0, 0, 2, 0, 0, 0, 2);
  const Matrix33f before = out;
  EXPECT_FALSE(singular.Inverse(out));
  EXPECT_EQ(out, before);

  Matrix34f m34(singular);
  // A translation makes the unchanged check cover row 3 as well.
  m34.At(3, 0) = 5;
  const Matrix34f before34 = m34;
  EXPECT_FALSE(m34.Invert());
  EXPECT_EQ(m34, before34);

  // The 4 × 4 matrix turns into the identity; its Inverse leaves out alone.
  Matrix44f m4(singular);
  Matrix44f out4(2);
  EXPECT_FALSE(m4.Inverse(out4));
  EXPECT_EQ(out4, Matrix44f(2));
  // An identity is also the right inverse of an identity, so the matrix left here does not tell a
  // failure from a success; the result of Inverse does.
  m4.Invert();
  EXPECT_EQ(m4, Matrix44f());
}

TEST(Matrix, TransposeAndParity) {
  const Matrix34f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  Matrix34f t;
  m.Transpose(t);
  // Only the 3 × 3 part is transposed: 10, 11, 12 stay in the translation row. The 4 × 4 form
  // below moves them into the fourth column.
  ExpectNear(t.m, {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 10, 11, 12, 1}, 0);
  Matrix44f m4(m);
  m4.Transpose();
  ExpectNear(m4.m, {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1}, 0);
  Matrix33f m3(1, 2, 3, 4, 5, 6, 7, 8, 9), t3;
  m3.Transpose(t3);
  EXPECT_EQ(t3, Matrix33f(1, 4, 7, 2, 5, 8, 3, 6, 9));
  EXPECT_EQ(m3, Matrix33f(1, 2, 3, 4, 5, 6, 7, 8, 9));

  struct Case {
    Matrix33f m;
    bool mirrored;
  };
  Matrix33f rotated;
  rotated.RotateAboutAxisByAngle(Vector3f(1, 1, 0), 2.0f);
  // Flipping one axis mirrors, flipping two is a half turn and does not. Swapping x and y mirrors
  // too, whatever the scale on z.
  const Case cases[] = {{Matrix33f(), false},
                        {Matrix33f(-1, 0, 0, 0, 1, 0, 0, 0, 1), true},
                        {Matrix33f(-1, 0, 0, 0, -1, 0, 0, 0, 1), false},
                        {Matrix33f(0, 1, 0, 1, 0, 0, 0, 0, 3), true},
                        {rotated, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.m.Parity(), c.mirrored) << c.m;
    EXPECT_EQ(Matrix34f(c.m).Parity(), c.mirrored) << c.m;
    // The 4 × 4 form gives false for the mirrored cases too, so converting to it first loses the
    // answer.
    EXPECT_FALSE(Matrix44f(c.m).Parity());
  }
}

TEST(Matrix, AlignToVector) {
  struct Case {
    Vector3f v;
    int which;
    Vector3f row0;
  };
  // The returned number tells which construction made row 0. The rows here fit (-z, 0, x) for 0
  // and (0, z, -y) for 1, at unit length: (0.6, 0, 0.8) gives (-0.8, 0, 0.6). The first would
  // vanish for the y axis and the second for the x axis, hence two of them.
  const Case cases[] = {
      {{1, 0, 0}, 0, {0, 0, 1}},
      {{0, 0, 1}, 1, {0, 1, 0}},
      {{0, 1, 0}, 1, {0, 0, -1}},
      {{0.6f, 0.0f, 0.8f}, 0, {-0.8f, 0, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v);
    Matrix33f m3;
    Matrix34f m34;
    m34.At(3, 1) = 4;
    EXPECT_EQ(m3.AlignToVector(c.v), c.which);
    EXPECT_EQ(m34.AlignToVector(c.v), c.which);
    ExpectNear(m3.GetRow(0), c.row0);
    // Row 1 is v × row 0, in that order, which keeps the frame from being mirrored.
    ExpectNear(m3.GetRow(1), c.v.CrossProd(c.row0));
    EXPECT_EQ(m3.GetRow(2), c.v);
    EXPECT_EQ(Matrix33f(m34), m3);
    EXPECT_EQ(m34.At(3, 1), 4);  // other entries untouched
    EXPECT_FALSE(m3.Parity());
  }
  // The caller's choice of construction; any non-zero picks the second.
  Matrix33f forced;
  forced.AlignToVector(Vector3f(1, 0, 1), 7);
  // The second construction gives (0, z, -y) = (0, 1, 0); the first would have pointed along (-1,
  // 0, 1).
  ExpectNear(forced.GetRow(0), Vector3f(0, 1, 0));

  // The 4 × 4 form builds row 0 from the axis of the smallest component and
  // takes row 1 as row0 × v, which makes it mirrored.
  const Vector3f v = Normalized(Vector3f(1, 2, 3));
  // Starting from 5 on the diagonal shows that this form writes the whole matrix, while the
  // Matrix34f form above kept its row 3.
  Matrix44f m4(5);
  m4.AlignToVector(v);
  EXPECT_EQ(Row(m4, 2), v);
  EXPECT_NEAR(Row(m4, 0).DotProd(v), 0, 1e-6f);
  EXPECT_NEAR(Row(m4, 0).Length(), 1, 1e-6f);
  ExpectNear(Row(m4, 1), Row(m4, 0).CrossProd(v));
  // Taking v's share out of the x axis leaves a row whose x entry is the root of 1 - 1/14, about
  // 0.96.
  EXPECT_GT(Row(m4, 0).x, 0.9f);  // x is the smallest component of v
  ExpectNear(Vector3f(m4.At(0, 3), m4.At(1, 3), m4.At(2, 3)), Vector3f(0, 0, 0), 0);
  EXPECT_EQ(Row(m4, 3), Vector3f(0, 0, 0));
  EXPECT_EQ(m4.At(3, 3), 1);
}

TEST(Matrix, ConversionsBetweenTheThreeKinds) {
  Matrix44f general(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Matrix34f copied(general);  // all sixteen floats
  ExpectNear(copied.m, general.m, 0);
  // On the way back the fourth column becomes 0, 0, 0, 1, so the 4, 8, 12 and 16 carried by the
  // Matrix34f are dropped.
  ExpectNear(Matrix44f(copied).m, {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 1}, 0);
  EXPECT_EQ(Matrix33f(copied), Matrix33f(1, 2, 3, 5, 6, 7, 9, 10, 11));
  EXPECT_EQ(Matrix33f(general), Matrix33f(1, 2, 3, 5, 6, 7, 9, 10, 11));
  ExpectNear(Matrix34f(Matrix33f(1, 2, 3, 4, 5, 6, 7, 8, 9)).m,
             {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}, 0);
  const double values[16] = {1.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(Matrix44f(values).m[0], 1.5f);
  const int ints[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
  EXPECT_EQ(Matrix44f(ints), Matrix44f(2.0));
}

TEST(Matrix, RowsAndColumns) {
  Matrix44f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  Vector4f row, column;
  m.GetRow(1, row);
  m.GetColumn(2, column);
  EXPECT_EQ(row, Vector4f(5, 6, 7, 8));
  EXPECT_EQ(column, Vector4f(3, 7, 11, 15));
  m.SetRow(0, Vector3f(-1, -2, -3));
  m.GetRow(0, row);
  // Setting a row from three numbers puts 0 in its fourth entry, so the 4 that was there is lost.
  EXPECT_EQ(row, Vector4f(-1, -2, -3, 0));

  // A row above 3 is ignored, or read as zeros by SwapRows.
  const Matrix44f before = m;
  m.SetRow(4, Vector4f(9, 9, 9, 9));
  EXPECT_EQ(m, before);
  // Row 2 takes the zeros read for row 7, and its own 9 to 12 have no row to go to, so the swap
  // destroys them.
  m.SwapRows(2, 7);
  m.GetRow(2, row);
  EXPECT_EQ(row, Vector4f(0, 0, 0, 0));

  // Negative rows and columns outside 0 to 3 are caller faults: reported, ignored.
  AssertCounter counter;
  const Matrix44f kept = m;
  Vector4f untouched(1, 1, 1, 1);
  m.SetRow(-1, Vector4f(5, 5, 5, 5));
  m.GetRow(-2, untouched);
  m.SetColumn(4, Vector4f(5, 5, 5, 5));
  m.GetColumn(-1, untouched);
  m.SwapRows(-1, 0);
  // One report for each of the five calls; SwapRows stops at its bad row and does not touch row 0.
  EXPECT_EQ(counter.calls, 5);
  EXPECT_EQ(m, kept);
  EXPECT_EQ(untouched, Vector4f(1, 1, 1, 1));
}

// Elements outside the matrix: every access is reported, reads give 0 and
// writes change nothing.
template <typename M>
void ExpectOutsideElementsIgnored(std::initializer_list<std::pair<int, int>> outside) {
  M m;
  // The entries are 1, 2, 3 and so on, none of them 0 or 99, so a stray read or write cannot pass
  // unnoticed. In a Matrix33f, (0, 3) used as a plain offset would hit row 1's first entry, 4.
  for (size_t i = 0; i < std::size(m.m); ++i) m.m[i] = static_cast<float>(i + 1);
  const M before = m;
  AssertCounter counter;
  for (const auto& [row, column] : outside) {
    // The writable form has to return something that can be assigned to, yet the 99 must not show
    // up in later reads, which is why both forms are read afterwards.
    m.At(row, column) = 99.0f;
    EXPECT_EQ(std::as_const(m).At(row, column), 0.0f) << row << ", " << column;
    EXPECT_EQ(m.At(row, column), 0.0f) << row << ", " << column;
  }
  // One write and two reads for each pair, each reported.
  EXPECT_EQ(counter.calls, static_cast<int>(3 * outside.size()));
  EXPECT_EQ(std::memcmp(m.m, before.m, sizeof m.m), 0);
}

TEST(Matrix, ElementsOutsideAreReportedAndIgnored) {
  ExpectOutsideElementsIgnored<Matrix33f>({{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {2, 3}, {1, 7}});
  // Column 3 is inside a Matrix34f, so the first column refused is 4.
  ExpectOutsideElementsIgnored<Matrix34f>({{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {3, 4}});
  ExpectOutsideElementsIgnored<Matrix44f>({{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {3, 4}});
}

TEST(Matrix, RowsOutsideReadAsZeros) {
  const Matrix33f a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const Matrix34f b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  AssertCounter counter;
  EXPECT_EQ(a.GetRow(2), Vector3f(7, 8, 9));
  // Row 3, the translation, is a proper row of a Matrix34f, but is already outside for a
  // Matrix33f.
  EXPECT_EQ(b.GetRow(3), Vector3f(10, 11, 12));
  EXPECT_EQ(counter.calls, 0);
  for (int row : {-1, 3, 100}) EXPECT_EQ(a.GetRow(row), Vector3f()) << row;
  for (int row : {-1, 4, 100}) EXPECT_EQ(b.GetRow(row), Vector3f()) << row;
  EXPECT_EQ(counter.calls, 6);
}

TEST(Matrix, TranslationHelpersAndVectorTransform) {
  Matrix44f m;
  m.RotateZ(kHalfPi);
  m.Translate(1, 2, 3);
  Vector3f t;
  m.GetTranslation(t);
  // Translate after the rotation adds to row 3 as given; the shift is not turned.
  EXPECT_EQ(t, Vector3f(1, 2, 3));
  m.At(3, 3) = 2;
  m.GetTranslation(t);
  // GetTranslation divides by the w entry: (1, 2, 3) / 2.
  EXPECT_EQ(t, Vector3f(0.5f, 1, 1.5f));
  m.NoScale();
  m.NoTranslate();
  m.GetTranslation(t);
  EXPECT_EQ(t, Vector3f(0, 0, 0));
  m.NoRotate();
  // Equality with the identity means the three calls have between them also brought the w entry
  // back from 2 to 1.
  EXPECT_EQ(m, Matrix44f());

  // An affine matrix gives w = 0: the direction comes back undivided.
  Matrix44f affine(2);
  affine.At(3, 3) = 1;
  affine.Translate(5, 5, 5);
  const Vector3f d = affine.VectorTransform(Vector3f(1, 2, 3));
  // The translation of 5 plays no part in a direction: the result is (2, 4, 6), not (7, 9, 11).
  EXPECT_EQ(d, Vector3f(2, 4, 6));
  // A fourth column that yields w = 2 divides.
  Matrix44f projective;
  projective.At(2, 3) = 1;
  // Here w is the vector's z, 2, so (4, 6, 2) is halved.
  EXPECT_EQ(projective.VectorTransform(Vector3f(4, 6, 2)), Vector3f(2, 3, 1));
}
