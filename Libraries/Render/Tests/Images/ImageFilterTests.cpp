/*
 * Compares the weight curves of two reconstruction filters, Lanczos and Mitchell-Netravali, with
 * known values at chosen radii. It also checks which settings they accept, and that copying or
 * assigning a filter carries its settings over. One test goes through the common interface to show
 * what both filters share.
 */
#include <Orvex/Render/ImageFilter.h>

#include <gtest/gtest.h>

using namespace Orvex::Render;

namespace {
struct Sample {
  float r;
  float value;
  // A tolerance of 0 demands the exact value, as for the zeros at and beyond the radius.
  float tolerance;
};

void ExpectProfile(IImageFilter& filter, std::initializer_list<Sample> samples, const char* name) {
  for (const Sample& s : samples)
    EXPECT_NEAR(filter.GetValueAtRadius(s.r), s.value, s.tolerance) << name << " at r = " << s.r;
}
}  // namespace

TEST(ImageFilter, LanczosProfilesForBothRadii) {
  ImageFilterLanczos two;
  EXPECT_EQ(two.GetRadius(), 2.0f);
  // At 0.5 the weight is sinc(0.5) x sinc(0.25) = 0.6366 x 0.9003 = 0.5732.
  ExpectProfile(two, {{0.0f, 1.0f, 0.0f}, {0.5f, 0.5732f, 1e-4f}, {1.0f, 0.0f, 1e-6f},
                      {1.5f, -0.0637f, 1e-4f}, {2.0f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f}}, "radius 2");

  ImageFilterLanczos three;
  // Both modes are accepted and select radius 3, while a filter without SetMode has radius 2.
  for (int mode : {1, 7}) {
    EXPECT_TRUE(three.SetMode(static_cast<ImageFilterLanczos::Mode>(mode)));
    EXPECT_EQ(three.GetRadius(), 3.0f) << "mode " << mode;
  }
  ExpectProfile(three, {{0.5f, 0.6079f, 1e-4f}, {3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}}, "radius 3");

  ImageFilterLanczos copy(three);
  EXPECT_EQ(copy.GetRadius(), 3.0f);
}

TEST(ImageFilter, MitchellNetravaliProfileWithDefaults) {
  ImageFilterMitNet filter;
  EXPECT_EQ(filter.GetRadius(), 2.0f);
  EXPECT_EQ(filter.GetBlur(), 0.333333f);
  // With B = C = 1/3 the curve is (6 - 2B) / 6 = 0.888889 at 0 and B / 6 = 0.0555555 at 1. The
  // sample at 0.9999 checks that the two polynomial pieces meet there.
  ExpectProfile(filter, {{0.0f, 0.888889f, 1e-6f}, {0.5f, 0.5347f, 1e-4f}, {1.0f, 0.0555555f, 1e-6f},
                         {0.9999f, 0.0555555f, 1e-4f}, {1.5f, -0.0347f, 1e-4f}, {2.0f, 0.0f, 0.0f}},
                "defaults");
}

TEST(ImageFilter, MitchellNetravaliRefusesSettingsOutsideTheUnitRange) {
  ImageFilterMitNet filter;
  EXPECT_FALSE(filter.SetBlur(1.5f));
  EXPECT_FALSE(filter.SetRinging(-0.1f));
  // A refused value leaves the old setting in place.
  EXPECT_EQ(filter.GetBlur(), 0.333333f);
  EXPECT_EQ(filter.GetRinging(), 0.333333f);
  // Both ends of the range, 0 and 1, are accepted.
  EXPECT_TRUE(filter.SetBlur(0.0f));
  EXPECT_TRUE(filter.SetRinging(1.0f));
  EXPECT_TRUE(filter.SetBlur(1.0f));
  // B = 1, C = 1 at r = 0: (6 - 2) / 6.
  EXPECT_NEAR(filter.GetValueAtRadius(0.0f), 4.0f / 6.0f, 1e-6f);

  ImageFilterMitNet assigned;
  assigned = filter;
  EXPECT_EQ(assigned.GetBlur(), 1.0f);
  EXPECT_EQ(assigned.GetRinging(), 1.0f);
}

TEST(ImageFilter, RadiusIsFixedAndLobesNegative) {
  ImageFilterLanczos lanczos;
  ImageFilterMitNet mitNet;
  for (IImageFilter* f : std::initializer_list<IImageFilter*>{&lanczos, &mitNet}) {
    const float radius = f->GetRadius();
    // The radius follows from the filter, so SetRadius reports false and changes nothing.
    EXPECT_FALSE(f->SetRadius(5.0f));
    EXPECT_EQ(f->GetRadius(), radius);
    EXPECT_TRUE(f->HasNegativeLobes());
    EXPECT_FALSE(f->HasVariableSize());
  }
}
