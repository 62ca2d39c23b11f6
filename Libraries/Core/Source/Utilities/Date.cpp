/*
 * Keeps a moment as a Julian date in UTC and computes the sun's place in the sky from it. Set
 * turns calendar day, clock time and time zone into m_julianDate; GetSunPosition goes from
 * ecliptic to celestial to local coordinates, and GetSunVector turns its angles into a direction.
 * Latitude, longitude and the resulting angles are in degrees, the work between in radians.
 */
#include <Orvex/Date.h>

#include <cmath>

namespace Orvex {

namespace {
const double kPi = 3.14159265358979323846;
const double kRadians = kPi / 180.0;
// Earth's mean radius over the astronomical unit.
const double kParallax = 4.2587565907513806e-5;
}  // namespace

// Counts years from March so that the leap day falls last. 1 January 2000 gives a = 1, y = 6799, m
// = 10 and 2451558 by the Julian calendar; being past 2299161 it gains 16 - 67 + 38 = -13, which
// makes 2451545.
int32_t Date::ComputeJulianDateNumber(int year, int month, int day) {
  int32_t a = (14 - month) / 12;
  int32_t y = year + 4800 - a;
  int32_t m = month + 12 * a - 3;
  int32_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
  if (jdn > 2299161) jdn += y / 400 - y / 100 + 38;
  return jdn;
}

double Date::ComputeDecimalHours(float h, float m, float s) { return h + (m + s / 60.0) / 60.0; }

double Date::ComputeTimeOffset(float h, float m, float s, float timeZone) {
  // Julian days start at noon: with time zone 0, noon gives 0 and midnight -0.5.
  return (ComputeDecimalHours(h, m, s) - timeZone) / 24.0 - 0.5;
}

void Date::Set(int32_t julianDayNumber, float h, float m, float s, float timeZone) {
  m_julianDate = julianDayNumber + ComputeTimeOffset(h, m, s, timeZone);
}

void Date::Set(int year, int month, int day, float h, float m, float s, float timeZone) {
  Set(ComputeJulianDateNumber(year, month, day), h, m, s, timeZone);
}

void Date::GetSunPosition(double latitude, double longitude, double& azimuth, double& elevation) const {
  const double n = m_julianDate - 2451545.0;
  // The added half day makes the fraction count from midnight instead of noon.
  const double dayFraction = m_julianDate + 0.5 - std::floor(m_julianDate + 0.5);
  const double hour = 24.0 * dayFraction;

  // Ecliptic coordinates.
  const double meanLongitude = 4.895063 + 0.017202791698 * n;
  const double meanAnomaly = 6.24006 + 0.0172019699 * n;
  const double omega = 2.1429 - 0.0010394594 * n;
  const double eclipticLongitude = meanLongitude + 0.03341607 * std::sin(meanAnomaly) +
                                   0.00034894 * std::sin(2 * meanAnomaly) - 0.0001134 -
                                   0.0000203 * std::sin(omega);
  const double obliquity = 0.4090928 - 6.214e-9 * n + 0.0000396 * std::cos(omega);

  // Celestial coordinates.
  const double sinLambda = std::sin(eclipticLongitude);
  double rightAscension = std::atan2(std::cos(obliquity) * sinLambda, std::cos(eclipticLongitude));
  if (rightAscension < 0) rightAscension += 2 * kPi;
  const double declination = std::asin(std::sin(obliquity) * sinLambda);

  // Local coordinates.
  const double siderealTime = ((6.6974243242 + 0.0657098283 * n + hour) * 15 + longitude) * kRadians;
  const double hourAngle = siderealTime - rightAscension;
  const double lat = latitude * kRadians;
  const double cosLat = std::cos(lat), sinLat = std::sin(lat);
  const double cosHourAngle = std::cos(hourAngle);
  double zenith = std::acos(cosLat * cosHourAngle * std::cos(declination) + std::sin(declination) * sinLat);
  // Measured clockwise from north: east is 90 degrees, south 180.
  double az = std::atan2(-std::sin(hourAngle), std::tan(declination) * cosLat - sinLat * cosHourAngle);
  if (az < 0) az += 2 * kPi;
  azimuth = az / kRadians;
  // Seen from the surface instead of the Earth's centre, the sun stands slightly lower.
  zenith += kParallax * std::sin(zenith);
  elevation = 90.0 - zenith / kRadians;
}

Vector3f Date::GetSunVector(double latitude, double longitude) const {
  double azimuth, elevation;
  GetSunPosition(latitude, longitude, azimuth, elevation);
  const double a = azimuth * kRadians, e = elevation * kRadians;
  // North is -x, east is +y and up is +z.
  return Vector3f(static_cast<float>(-std::cos(a) * std::cos(e)), static_cast<float>(std::sin(a) * std::cos(e)),
                  static_cast<float>(std::sin(e)));
}

}  // namespace Orvex
