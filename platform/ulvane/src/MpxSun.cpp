// The sun's position from the low-precision solar coordinates (good to about
// a hundredth of a degree over the years the sun accepts) and the sidereal
// time of the place.

#include <ulvane/MpxSun.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// Reads the table at m - 1, so m must be 1 to 12; SetLocalDateTime tests the month before it gets
// here.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Julian day at 0 h universal time of a Gregorian date.
double JulianDay(int y, int m, int d) {
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. For 1 January 2000, y = 1999 and m = 13 give a = 19 and b = -13,
  // and the sum is 2452653 + 428 + 1 - 13 - 1524.5 = 2451544.5.
  if (m <= 2) --y, m += 12;
  const int a = y / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + b - 1524.5;
}

// fmod keeps the sign of its first argument, so a negative angle is lifted by a turn: -30 becomes
// 330.
double Wrap360(double degrees) {
  const double w = std::fmod(degrees, 360.0);
  return w < 0 ? w + 360.0 : w;
}
}  // namespace

// North is +y and east is +x here. A sun at azimuth 90 and altitude 0 gives (-1, 0, 0), light
// running west.
KV_3dVector UlMpxSunLightDirection(double azimuthDegrees, double altitudeDegrees) {
  const double az = azimuthDegrees * kRad, alt = altitudeDegrees * kRad;
  // Towards the sun, reversed: the light travels from the sun.
  return KV_3dVector(-std::cos(alt) * std::sin(az), -std::cos(alt) * std::cos(az), -std::sin(alt));
}

bool CUlMpxSun::SetLatitude(double degrees) {
  // Written as a negated range test so that NaN is refused too; a refused value leaves the old
  // latitude in place.
  if (!(degrees >= -90.0 && degrees <= 90.0)) return false;
  m_latitude = degrees;
  return true;
}

bool CUlMpxSun::SetLongitude(double degrees) {
  if (!(degrees >= -180.0 && degrees <= 180.0)) return false;
  m_longitude = degrees;
  return true;
}

bool CUlMpxSun::SetLocalDateTime(int year, int month, int day, double hours) {
  if (year < 1800 || year > 2199 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return false;
  // 24.0 is accepted and means 0 h of the next day, since Position adds the hours as a fraction of
  // a day.
  if (!(hours >= 0.0 && hours <= 24.0)) return false;
  m_year = year, m_month = month, m_day = day, m_hours = hours;
  return true;
}

void CUlMpxSun::GetLocalDateTime(int& year, int& month, int& day, double& hours) const {
  year = m_year, month = m_month, day = m_day, hours = m_hours;
}

bool CUlMpxSun::SetTimeZone(double hours) {
  if (!(hours >= -12.0 && hours <= 13.0)) return false;
  m_timeZone = hours;
  return true;
}

void CUlMpxSun::Position(double& azimuth, double& altitude) const {
  // In manual mode the stored angles are handed out as they are, and date, time zone and place
  // play no part.
  if (m_manual) {
    azimuth = m_azimuth, altitude = m_altitude;
    return;
  }
  // The zone is subtracted to reach universal time. The result may fall outside the day: 1 h in
  // zone +2 is -1 h, which is 23 h of the day before.
  const double jd = JulianDay(m_year, m_month, m_day) + (m_hours - m_timeZone) / 24.0;
  const double n = jd - 2451545.0;  // days from the J2000 epoch
  const double meanLongitude = Wrap360(280.460 + 0.9856474 * n);
  const double meanAnomaly = Wrap360(357.528 + 0.9856003 * n) * kRad;
  const double eclipticLongitude = (meanLongitude + 1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2 * meanAnomaly)) * kRad;
  const double obliquity = (23.439 - 0.0000004 * n) * kRad;
  // atan2 keeps the right ascension in the same quadrant as the ecliptic longitude, which a plain
  // arctangent would lose.
  const double rightAscension = std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude));
  const double declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude));
  const double siderealDegrees = Wrap360(280.46061837 + 360.98564736629 * n + m_longitude);
  // Not wrapped to one turn, because it is used only through its sine and cosine.
  const double hourAngle = siderealDegrees * kRad - rightAscension;
  const double lat = m_latitude * kRad;
  const double sinAltitude = std::sin(lat) * std::sin(declination) + std::cos(lat) * std::cos(declination) * std::cos(hourAngle);
  // Rounding can push the sine just past 1 or -1, where asin would return NaN.
  altitude = std::asin(std::fmax(-1.0, std::fmin(1.0, sinAltitude))) / kRad;
  // Clockwise from north: east of the meridian before noon.
  azimuth = Wrap360(std::atan2(-std::sin(hourAngle), std::tan(declination) * std::cos(lat) - std::sin(lat) * std::cos(hourAngle)) / kRad);
}

double CUlMpxSun::Azimuth() const {
  double azimuth = 0, altitude = 0;
  Position(azimuth, altitude);
  return azimuth;
}

double CUlMpxSun::Altitude() const {
  double azimuth = 0, altitude = 0;
  Position(azimuth, altitude);
  return altitude;
}

KV_Light CUlMpxSun::Light() const {
  double azimuth = 0, altitude = 0;
  Position(azimuth, altitude);
  KV_Light light;
  light.m_style = KV_Light::world_directional_light;
  light.m_light_name = KV_wString(L"Sun");
  // The lamp is off with the sun on or below the horizon, though its direction is still filled in.
  light.m_bOn = altitude > 0.0;
  // m_north is taken off in degrees before the conversion, so it turns the light about the
  // vertical and leaves the altitude alone.
  light.m_direction = UlMpxSunLightDirection(azimuth - m_north, altitude);
  return light;
}
