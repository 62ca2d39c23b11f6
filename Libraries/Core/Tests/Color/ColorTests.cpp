/*
 * Checks the colour types against literal expected values, from conversions and scaling to the
 * memory the SSE colours live in. The Color3f conversions change the object in place and also
 * return it, so the tests can read either the object or the call's result and can chain calls. The
 * block tests take memory through new, Allocate and std::vector, and look for 16-byte alignment
 * and zeroed contents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include <Orvex/Color.h>

using namespace Orvex;

namespace {

void ExpectNear(const Color3f& actual, const Color3f& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// Aligned SSE loads and stores fault on an address that is not a multiple of 16.
bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

bool AllZero(const Color4fSSE* colours, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!(colours[i] == Color4fSSE(0, 0, 0, 0))) return false;
  return true;
}

}  // namespace

TEST(Color3f, HSV) {
  struct Case {
    Color3f rgb, hsv;
  };
  // The last row by hand: max 0.8, min 0.2, spread 0.6, so saturation is 0.6 / 0.8 = 0.75. Green
  // is largest, so hue is (2 + (0.5 - 0.2) / 0.6) / 6 = 0.4167.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},  // a grey has hue 0
      {{0, 1, 0}, {1.0f / 3, 1, 1}},
      {{0, 0, 0.5f}, {2.0f / 3, 1, 0.5f}},
      {{1, 0, 1}, {5.0f / 6, 1, 1}},
      {{1, 0, 0.25f}, {23.0f / 24, 1, 1}},  // negative hue wraps round
      {{0.2f, 0.8f, 0.5f}, {0.4166667f, 0.75f, 0.8f}},
  };
  for (const Case& c : cases) {
    Color3f hsv = c.rgb;
    hsv.RGBToHSV();
    ExpectNear(hsv, c.hsv);
    // Converts back from the computed HSV, not from the table's, so this checks a true round trip.
    ExpectNear(hsv.HSVToRGB(), c.rgb);
  }
  // A hue of 1 (or outside [0, 1)) leaves the three values as they are.
  Color3f outside(1, 0.5f, 0.8f);
  EXPECT_EQ(outside.HSVToRGB(), Color3f(1, 0.5f, 0.8f));
  Color3f grey(0, 0, 0.5f);
  EXPECT_EQ(grey.HSVToRGB(), Color3f(0.5f, 0.5f, 0.5f));
}

TEST(Color3f, AverageLuminanceAndSaturation) {
  EXPECT_NEAR(Color3f(1, 1, 1).Luminance(), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(Color3f(0.3f, 0.3f, 0.3f).Average(), 0.3f);
  EXPECT_FLOAT_EQ(Color3f(0, 1, 0).Luminance(), 0.587f);
  // The intensity is the plain mean, 3 / 3 = 1; the luminance weights would give 0.897.
  EXPECT_FLOAT_EQ(Color3f(3, 0, 0).Intensity(), 1.0f);

  Color3f c(1, 0, 0);
  c.Saturation(2);
  // Each channel moves away from the mean by the factor: 1/3 + 2 * (1 - 1/3) = 5/3 and 1/3 + 2 *
  // (0 - 1/3) = -1/3. Nothing is clamped to [0, 1].
  ExpectNear(c, Color3f(5.0f / 3, -1.0f / 3, -1.0f / 3));
  c = Color3f(1, 0, 0);
  c.SaturationLum(0);
  // Factor 0 collapses the colour to its luminance, which for pure red is the red weight.
  ExpectNear(c, Color3f(0.299f, 0.299f, 0.299f));
}

TEST(Color3f, FixedXYZMatrices) {
  Color3f white(1, 1, 1);
  ExpectNear(white.RGBToXYZ(), Color3f(0.950456f, 1.0f, 1.088754f));
  const Color3f colours[] = {{0.2f, 0.5f, 0.9f}, {1, 0, 0}, {0.01f, 0.02f, 0.03f}};
  for (const Color3f& original : colours) {
    Color3f c = original;
    ExpectNear(c.RGBToXYZ().XYZToRGB(), original, 1e-4f);
  }
}

TEST(Color3f, Scale) {
  struct Case {
    int type;
    float k;
    Color3f in, out;
  };
  // Type 2 maps each channel by log10(1 + k * c): 0.1 with k = 9 gives log10(1.9) = 0.2788. Type 3
  // applies the same curve to the HSV value only, so 0.5 gives log10(5.5) = 0.7404. Type 7 must
  // leave the colour alone.
  const Case cases[] = {
      {0, 2, {0.2f, 0.4f, 0.1f}, {0.4f, 0.8f, 0.2f}},
      {1, 2, {0.2f, 0.4f, 0.1f}, {0.4f, 0.8f, 0.2f}},
      {2, 9, {1, 0, 0.1f}, {1, 0, 0.2787536f}},
      {3, 9, {0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}},  // v: log10(9 + 1) = 1
      {3, 9, {0.5f, 0.5f, 0.5f}, {0.7403627f, 0.7403627f, 0.7403627f}},
      {7, 9, {0.5f, 0.25f, 0}, {0.5f, 0.25f, 0}},
  };
  for (const Case& c : cases) {
    Color3f colour = c.in;
    colour.Scale(c.k, static_cast<Color3f::ScaleType>(c.type));
    ExpectNear(colour, c.out);
  }
}

TEST(Color4fSSE, SixteenByteAlignedAndZeroed) {
  std::unique_ptr<Color4fSSE> single(new Color4fSSE);
  EXPECT_TRUE(Aligned(single.get()));
  // The last two are images: blocks that large come from the system, not
  // from the heap.
  for (size_t count : {size_t{1}, size_t{3}, size_t{17}, size_t{16384}, size_t{300000}}) {
    Color4fSSE* array = new Color4fSSE[count];
    ASSERT_NE(array, nullptr);
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(Aligned(&array[i]));
    EXPECT_TRUE(AllZero(array, count));
    delete[] array;

    Color4fSSE* block = Color4fSSE::Allocate(count);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Aligned(block));
    EXPECT_TRUE(AllZero(block, count));
    Color4fSSE::Deallocate(block);
  }
  std::vector<Color4fSSE> inVector(5);
  EXPECT_TRUE(Aligned(&inVector[1]));
  Color4f* plain = Color4f::Allocate(4);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain[3] == Color4f(0, 0, 0, 0));
  Color4f::Deallocate(plain);
  // A size that cannot be represented gives null rather than a short block.
  EXPECT_EQ(Color4fSSE::Allocate(std::numeric_limits<size_t>::max() / 8), nullptr);
  // This count overflows for any element larger than one byte, so the byte size has to be checked
  // before it is used.
  EXPECT_EQ(Color4f::Allocate(std::numeric_limits<size_t>::max()), nullptr);
}

// A block written and given back, then taken again at the same size (where
// the heap or the system may hand out the same memory), is zeroed again;
// its first and last colours are written before it goes back.
TEST(Color4fSSE, BlockTakenAgainIsZeroedAgain) {
  for (size_t count : {size_t{5}, size_t{100000}}) {
    SCOPED_TRACE(count);
    // Only the second and third rounds can meet memory that an earlier round has written to.
    for (int round = 0; round < 3; ++round) {
      Color4fSSE* block = Color4fSSE::Allocate(count);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(Aligned(block));
      EXPECT_TRUE(AllZero(block, count));
      block[0] = Color4fSSE(1, 2, 3, 4);
      block[count - 1] = Color4fSSE(5, 6, 7, 8);
      Color4fSSE::Deallocate(block);
    }
  }
  Color4fSSE::Deallocate(nullptr);
  Color4f::Deallocate(nullptr);
}

TEST(Color4fSSE, ComponentWiseArithmetic) {
  // These operands and their results are exact in binary floating point, so == is a fair
  // comparison here.
  const Color4fSSE a(1, 2, 3, 4), b(0.5f, 0.5f, 2, -1);
  EXPECT_TRUE(a + b == Color4fSSE(1.5f, 2.5f, 5, 3));
  EXPECT_TRUE(a - b == Color4fSSE(0.5f, 1.5f, 1, 5));
  EXPECT_TRUE(a * b == Color4fSSE(0.5f, 1, 6, -4));
  EXPECT_TRUE(a * 2.0f == 2.0f * a);
  EXPECT_TRUE(a / 2.0f == Color4fSSE(0.5f, 1, 1.5f, 2));
  EXPECT_TRUE(Color4fSSE(Color4f(1, 2, 3, 4)) == a);
}
