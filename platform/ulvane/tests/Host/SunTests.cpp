// The render kit's sun: its position for a place, date and time zone, the
// light it sends, and the document's sun lines that use it.

#include "HostFixture.h"

#include <algorithm>
#include <cmath>

#include <ulvane/MpxSun.h>
#include <ulvane/UlvaneDocumentFile.h>

namespace {
// Folds the difference into 0 to 180, so that directions on either side of north count as close:
// 350 and 10 give 340, then min(340, 20) = 20.
double AngleBetween(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion needs a function that returns
// void. A refused setter fails the test, but the sun is still returned.
CUlMpxSun PlacedSun(double latitude, double longitude, double timeZone, int year, int month, int day, double hours) {
  CUlMpxSun sun;
  EXPECT_TRUE(sun.SetLatitude(latitude));
  EXPECT_TRUE(sun.SetLongitude(longitude));
  EXPECT_TRUE(sun.SetTimeZone(timeZone));
  EXPECT_TRUE(sun.SetLocalDateTime(year, month, day, hours));
  return sun;
}
}  // namespace

class SunTest : public HostTest {};

TEST_F(SunTest, TheSunStandsWhereTheCalendarPutsIt) {
  const struct {
    const char* name;
    double latitude, longitude, timeZone;
    int year, month, day;
    double hours;
    double altitude, azimuth, tolerance;
  } cases[] = {
      {"equator, equinox noon", 0, 0, 0, 2025, 3, 20, 12, 88.1, 90, 1.0},  // just east of the zenith
      {"equator, equinox morning", 0, 0, 0, 2025, 3, 20, 9, 43.1, 90, 1.0},
      {"45 north, solstice noon", 45, 0, 0, 2025, 6, 21, 12, 68.4, 180, 1.0},
      {"45 north, same noon five zones west", 45, -75, -5, 2025, 6, 21, 12, 68.4, 180, 1.0},
      {"45 south, solstice noon", -45, 0, 0, 2025, 6, 21, 12, 21.6, 0, 1.0},
      {"45 north, winter noon", 45, 0, 0, 2024, 12, 21, 12, 21.6, 180, 1.0},
      {"45 north, solstice midnight", 45, 0, 0, 2025, 6, 21, 0, -21.6, 0, 1.0},
  };
  // The expected altitudes follow from the sun's tilt of about 23.4 degrees: at 45 north, noon
  // gives 90 - 45 + 23.4 = 68.4 in June and 90 - 45 - 23.4 = 21.6 in December. Longitude -75 is 75
  // / 15 = 5 hours west, so with time zone -5 local noon is the sun's noon too.
  for (const auto& c : cases) {
    const CUlMpxSun sun = PlacedSun(c.latitude, c.longitude, c.timeZone, c.year, c.month, c.day, c.hours);
    EXPECT_NEAR(sun.Altitude(), c.altitude, c.tolerance) << c.name;
    // Near noon a minute of the equation of time moves the azimuth by about a degree.
    EXPECT_LE(AngleBetween(sun.Azimuth(), c.azimuth), c.altitude > 85 ? 45.0 : 2 * c.tolerance) << c.name << ": " << sun.Azimuth();
    // The light is on only while the sun is above the horizon. The midnight row, at -21.6, is the
    // one that expects it off.
    EXPECT_EQ(sun.Light().m_bOn, c.altitude > 0) << c.name;
  }
  // At the equator at an equinox noon the light comes straight down.
  const KV_Light noon = PlacedSun(0, 0, 0, 2025, 3, 20, 12).Light();
  // The direction is the way the light travels, so a sun overhead gives z near -1. At an altitude
  // of 88.1, z is -sin(88.1), about -0.9995.
  EXPECT_LT(noon.m_direction.z, -0.998);
  EXPECT_NEAR(noon.m_direction.Length(), 1.0, 1e-12);
}

TEST_F(SunTest, NorthTurnsTheLightAndManualControlTakesTheAnglesAsGiven) {
  CUlMpxSun sun = PlacedSun(45, 0, 0, 2025, 6, 21, 12);
  // North along +y: the noon sun stands in the south (-y), its light travels +y, down.
  KV_3dVector d = sun.Light().m_direction;
  // At an altitude of 68.4 the level part of the direction is cos(68.4), about 0.37, and the drop
  // is sin(68.4), about 0.93. The bounds leave room for both.
  EXPECT_GT(d.y, 0.3);
  EXPECT_NEAR(d.x, 0.0, 0.03);
  EXPECT_LT(d.z, -0.9);
  sun.SetNorth(90);  // north along -x: south is +x
  d = sun.Light().m_direction;
  EXPECT_LT(d.x, -0.3);
  EXPECT_NEAR(d.y, 0.0, 0.03);
  EXPECT_NEAR(sun.Azimuth(), 180.0, 2.0);  // the compass does not turn

  sun.SetManualControlOn(true);
  // North goes back to 0 first, since the turn of 90 set above would otherwise still rotate the
  // direction checked below.
  sun.SetNorth(0);
  sun.SetAzimuth(90);
  sun.SetAltitude(30);
  EXPECT_DOUBLE_EQ(sun.Azimuth(), 90);
  EXPECT_DOUBLE_EQ(sun.Altitude(), 30);
  // Azimuth 90 puts the sun in the east (+x), so its light travels along -x. With an altitude of
  // 30 that gives x = -cos(30) and z = -sin(30) = -0.5. No date enters into it, hence the tight
  // tolerance.
  d = sun.Sun().Light().m_direction;
  EXPECT_NEAR(d.x, -std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(d.y, 0.0, 1e-12);
  EXPECT_NEAR(d.z, -0.5, 1e-12);
}

TEST_F(SunTest, SettersRefuseWhatNoPlaceOrDateIs) {
  CUlMpxSun sun;
  EXPECT_FALSE(sun.SetLatitude(90.5));
  EXPECT_FALSE(sun.SetLongitude(-181));
  EXPECT_FALSE(sun.SetLongitude(NAN));
  EXPECT_FALSE(sun.SetTimeZone(13.5));
  // 2023 has no 29 February. The same day in 2024, a leap year, is accepted below.
  EXPECT_FALSE(sun.SetLocalDateTime(2023, 2, 29, 12));
  EXPECT_FALSE(sun.SetLocalDateTime(2024, 13, 1, 12));
  EXPECT_FALSE(sun.SetLocalDateTime(1700, 1, 1, 12));
  EXPECT_FALSE(sun.SetLocalDateTime(2024, 1, 1, 24.5));
  EXPECT_TRUE(sun.SetLocalDateTime(2024, 2, 29, 6.5));
  int y = 0, m = 0, d = 0;
  double h = 0;
  sun.GetLocalDateTime(y, m, d, h);
  // Packs the date into one number, so a single comparison checks all three parts: 2024 * 10000 +
  // 2 * 100 + 29.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_EQ(h, 6.5);
  // The refused values must leave no trace: latitude and time zone still read 0.
  EXPECT_EQ(sun.Latitude(), 0.0);
  EXPECT_EQ(sun.TimeZone(), 0.0);
}

TEST_F(SunTest, DocumentSunLinesPlaceTheSunAndSurviveSaveAndOpen) {
  const std::string text =
      "ulvane-document 1\nsun on 1 latitude 45 longitude -75 north 30 date 2025 6 21 12 timezone -5 color 250 240 230\n";
  CUlvaneDoc doc;
  UlvaneDocumentViews views;
  std::string error;
  ASSERT_TRUE(UlvaneReadDocumentText(text, doc, views, error)) << error;
  const CUlMpxDocSun& sun = doc.Sun();
  EXPECT_TRUE(sun.m_fromPlace);
  EXPECT_NEAR(sun.m_altitude, 68.4, 1.0);
  // At noon the compass azimuth is about 180, and with north at 30 the document holds 180 - 30 =
  // 150.
  EXPECT_NEAR(sun.m_azimuth, 150.0, 2.0);  // the compass azimuth less north
  EXPECT_EQ(sun.m_place.North(), 30.0);
  const std::string saved = UlvaneWriteDocumentText(doc, views);
  CUlvaneDoc again;
  ASSERT_TRUE(UlvaneReadDocumentText(saved, again, views, error)) << error;
  // The saved text is compared with a second save and not with the input, because the writer may
  // lay out or order the fields in its own way.
  EXPECT_EQ(UlvaneWriteDocumentText(again, views), saved);
  EXPECT_EQ(again.Sun().m_place.Longitude(), -75.0);
  EXPECT_EQ(again.Sun().m_azimuth, sun.m_azimuth);

  const struct {
    const char* line;
    const char* message;
  } bad[] = {
      {"sun latitude 91", "line 2: the latitude runs from -90 to 90"},
      {"sun longitude 200", "line 2: the longitude runs from -180 to 180"},
      {"sun timezone 14", "line 2: the time zone runs from -12 to 13 hours"},
      {"sun date 2023 2 29 12", "line 2: not a date and time of day: 2023 2 29 12"},
      {"sun date 2023 2", "line 2: a value is missing"},
  };
  for (const auto& c : bad) {
    CUlvaneDoc refused;
    EXPECT_FALSE(UlvaneReadDocumentText(std::string("ulvane-document 1\n") + c.line + "\n", refused, views, error)) << c.line;
    EXPECT_EQ(error, c.message);
  }
}
