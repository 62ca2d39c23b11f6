/*
 * Checks calendar and sun calculations, the mapping of square points to a disc or sphere, and
 * case-insensitive hashed names. Most tests run a table of inputs against values that can be
 * worked out by hand. The point mappings write their results over their inputs, so the tables are
 * copied before each call, and the overloads for vectors and for separate coordinates are held to
 * the same results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <Orvex/Date.h>
#include <Orvex/HashedString.h>
#include <Orvex/PointMapper.h>

using namespace Orvex;

namespace {

TEST(Date, JulianDayNumbersOfKnownDates) {
  struct Case {
    int year, month, day;
    int32_t jdn;
  };
  // 4 and 15 October 1582 are neighbouring days, 2299160 and 2299161, because the calendar changes
  // from Julian to Gregorian between them. Years are counted with a year 0, so day 0 falls in
  // -4712.
  const Case cases[] = {
      {2000, 1, 1, 2451545},  {1582, 10, 15, 2299161}, {1582, 10, 4, 2299160},
      {1970, 1, 1, 2440588},  {2024, 2, 29, 2460370},  {-4712, 1, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Date::ComputeJulianDateNumber(c.year, c.month, c.day), c.jdn) << c.year << "-" << c.month;
  }
}

TEST(Date, TimeOfDayAndZone) {
  // 6 + 30 / 60 + 36 / 3600 = 6 + 0.5 + 0.01 = 6.51.
  EXPECT_DOUBLE_EQ(Date::ComputeDecimalHours(6, 30, 36), 6.51);
  Date date;
  // Julian days begin at noon, so 12:00 gives a whole number and midnight lies half a day off.
  date.Set(2000, 1, 1, 12, 0, 0, 0);
  EXPECT_DOUBLE_EQ(date.GetJulianDate(), 2451545.0);
  // Midnight at UT+2 is 22:00 UT of the day before.
  date.Set(2451545, 0, 0, 0, 2);
  EXPECT_NEAR(date.GetJulianDate(), 2451545.0 - 0.5 - 2.0 / 24.0, 1e-9);
}

TEST(Date, SunAtSolsticeNoon) {
  // Published solar elevations at local solar noon of the June solstice 2000
  // (declination +23.44°): 90 - |latitude - declination|.
  struct Case {
    const char* place;
    double latitude, longitude;
    float hour, zone;
    double elevation, azimuth;
  };
  // Greenwich: 90 - |51.4769 - 23.44| = 61.96. Sydney: 90 - |-33.8688 - 23.44| = 32.69, with the
  // sun in the north. The hours are clock times of solar noon: Sydney lies 1.2093 degrees east of
  // its zone's meridian at 150, which at 4 minutes a degree makes noon about 5 minutes earlier
  // than 12:02, hence 11:57.
  const Case cases[] = {
      {"Greenwich", 51.4769, 0.0, 12.0f + 2.0f / 60, 0, 61.96, 180.0},
      {"Sydney", -33.8688, 151.2093, 11.0f + 57.0f / 60, 10, 32.69, 0.0},
      {"Tropic of Cancer", 23.44, -90.0, 12.0f + 2.0f / 60, -6, 90.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    Date date;
    date.Set(2000, 6, 21, c.hour, 0, 0, c.zone);
    double azimuth = -1, elevation = -1;
    date.GetSunPosition(c.latitude, c.longitude, azimuth, elevation);
    EXPECT_NEAR(elevation, c.elevation, 0.25);
    // With the sun at the zenith no direction is meaningful, so that case carries -1 and skips the
    // azimuth.
    if (c.azimuth >= 0) {
      // Azimuth wraps at 360: an answer of 359.5 for an expected 0 is off by 359.5 one way and 0.5
      // the other, and the smaller one counts.
      double off = std::fabs(azimuth - c.azimuth);
      EXPECT_LT(std::fmin(off, 360 - off), 1.5);
    }
    Vector3f sun = date.GetSunVector(c.latitude, c.longitude);
    EXPECT_NEAR(sun.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(sun.z, std::sin(elevation * M_PI / 180), 1e-5);
  }
}

TEST(Date, SunBelowTheHorizonAtMidnight) {
  Date date;
  date.Set(2000, 6, 21, 0, 0, 0, 0);
  double azimuth, elevation;
  date.GetSunPosition(51.4769, 0.0, azimuth, elevation);
  // Lower culmination: latitude + declination - 90.
  EXPECT_NEAR(elevation, 51.4769 + 23.44 - 90, 0.3);
}

void ExpectPoint(const Vector2f& got, float x, float y) {
  EXPECT_NEAR(got.x, x, 1e-6f);
  EXPECT_NEAR(got.y, y, 1e-6f);
}

TEST(PointMapper, ConcentricCornersAndCentre) {
  // About 0.7071, the coordinate of a unit circle point on a diagonal, where the corners of the
  // square land.
  const float h = std::sqrt(0.5f);
  struct Case {
    Vector2f in;
    Vector2f out;
  };
  // In the last case the larger coordinate, 0.5, becomes the radius, and the angle is 0.25 / 0.5
  // of 45 degrees, that is 22.5 degrees or 0.3926991 radians.
  const Case cases[] = {
      {{0, 0}, {0, 0}},   {{1, 0}, {1, 0}},   {{0, 1}, {0, 1}},     {{-1, 0}, {-1, 0}},  {{0, -1}, {0, -1}},
      {{1, 1}, {h, h}},   {{-1, 1}, {-h, h}}, {{-1, -1}, {-h, -h}}, {{1, -1}, {h, -h}},
      {{0.5f, 0.25f}, {0.5f * std::cos(0.3926991f), 0.5f * std::sin(0.3926991f)}},
  };
  Vector2f points[std::size(cases)];
  float xs[std::size(cases)], ys[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    points[i] = cases[i].in;
    xs[i] = cases[i].in.x;
    ys[i] = cases[i].in.y;
  }
  EXPECT_TRUE(PointMapper::MapDiscConcentric(points, std::size(cases), 0));
  EXPECT_TRUE(PointMapper::MapDiscConcentric(xs, ys, std::size(cases), 0));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(points[i], cases[i].out.x, cases[i].out.y);
    ExpectPoint(Vector2f(xs[i], ys[i]), cases[i].out.x, cases[i].out.y);
  }
}

TEST(PointMapper, SphereCornersAndCentre) {
  struct Case {
    float x, y;
    Vector3f out;
  };
  // y runs from pole to pole, -1 giving z = 1 and 1 giving z = -1. At y = 0, x goes round the
  // equator: -1 is the positive x axis, -0.5 a quarter turn to positive y, and 0 half a turn to
  // negative x.
  const Case cases[] = {
      {-1, -1, {0, 0, 1}}, {1, -1, {0, 0, 1}}, {-1, 1, {0, 0, -1}}, {1, 1, {0, 0, -1}},
      {0, 0, {-1, 0, 0}},  {-1, 0, {1, 0, 0}}, {-0.5f, 0, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // The 7 is a filler: the result depends on x and y, and z has to be overwritten.
    Vector3f point(c.x, c.y, 7);
    EXPECT_TRUE(PointMapper::MapSphere(&point, 1));
    float x = c.x, y = c.y, z = 7;
    EXPECT_TRUE(PointMapper::MapSphere(&x, &y, &z, 1));
    for (const Vector3f& got : {point, Vector3f(x, y, z)}) {
      EXPECT_NEAR(got.x, c.out.x, 1e-6f);
      EXPECT_NEAR(got.y, c.out.y, 1e-6f);
      EXPECT_NEAR(got.z, c.out.z, 1e-6f);
    }
  }
}

TEST(PointMapper, PolarAndRotation) {
  // (1, -1) is radius 1 at angle 0; (-1, y) is the centre.
  Vector2f points[] = {{1, -1}, {1, 0}, {-1, 0.3f}, {1, -1}};
  // The count of 3 leaves points[3] untouched for the rotated call below. (1, 0) has y halfway
  // between -1 and 1, which is half a turn at radius 1 and so (-1, 0).
  PointMapper::MapDiscPolar(points, 3, 0);
  ExpectPoint(points[0], 1, 0);
  ExpectPoint(points[1], -1, 0);
  ExpectPoint(points[2], 0, 0);
  // Rotating by 90 degrees turns the positive x axis into the negative y axis.
  PointMapper::MapDiscPolar(&points[3], 1, 90);
  ExpectPoint(points[3], 0, -1);
  float x = 1, y = 0;
  PointMapper::MapDiscConcentric(&x, &y, 1, 90);
  ExpectPoint(Vector2f(x, y), 0, -1);
}

TEST(HashedString, CaseInsensitiveIdentifiers) {
  EXPECT_EQ(HashedString("Name"), HashedString("nAME"));
  EXPECT_EQ(HashedString("Name").GetIdent(), HashedString("name").GetIdent());
  EXPECT_FALSE(HashedString("Name") == HashedString("Names"));
  // a = 97, then 195; b = 97 + 195.
  EXPECT_EQ(HashedString("aB").GetIdent(), (292u << 16) | 195u);
  EXPECT_EQ(HashedString(nullptr).GetIdent(), 0u);
  EXPECT_EQ(HashedString("").GetIdent(), 0u);
  const char* text = "keep";
  EXPECT_EQ(HashedString(text).GetStr(), text);
  // Only A to Z fold: bytes above 127 are taken as they are.
  EXPECT_FALSE(HashedString("\xC9") == HashedString("\xE9"));
}

TEST(HashedString, LongNamesAreReducedWithoutOverflow) {
  // Unreduced, the second sum for n letters z is about 122 * n * (n + 1) / 2: 1.9 billion at 5552,
  // but 24 billion at 20000, beyond 32 bits. The longest name therefore needs reduction along the
  // way.
  for (size_t length : {5551u, 5552u, 5553u, 20000u}) {
    SCOPED_TRACE(length);
    std::string lower(length, 'z'), upper(length, 'Z');
    lower[length / 2] = '\xFF';
    upper[length / 2] = '\xFF';
    EXPECT_EQ(HashedString(lower.c_str()), HashedString(upper.c_str()));
    // Exact sums in 64 bits, reduced once at the end, give the same identifier.
    uint64_t a = 0, b = 0;
    // The unsigned type makes the 0xFF byte add 255; a signed char would add -1.
    for (unsigned char c : lower) {
      a += c;
      b += a;
    }
    EXPECT_EQ(HashedString(lower.c_str()).GetIdent(), static_cast<uint32_t>((b % 65521) << 16 | (a % 65521)));
  }
  EXPECT_TRUE(HashedString("a") < HashedString("b"));
}

}  // namespace
