#pragma once
// A moment as a Julian date, with the sun's position for a place on Earth.
// Angles are in degrees, longitude east positive; a time zone is the hours
// added to UT to get local time.

#include <cstdint>

#include <Orvex/Vector.h>

namespace Orvex {

class Date {
 public:
  // Day number of a calendar date (Gregorian from 1582-10-15 on, Julian before).
  static int32_t ComputeJulianDateNumber(int year, int month, int day);
  // h + (m + s / 60) / 60.
  static double ComputeDecimalHours(float h, float m, float s);
  // Fraction of a day from the day number's noon to the local time, in UT.
  static double ComputeTimeOffset(float h, float m, float s, float timeZone);

  void Set(int32_t julianDayNumber, float h, float m, float s, float timeZone);
  void Set(int year, int month, int day, float h, float m, float s, float timeZone);
  double GetJulianDate() const { return m_julianDate; }

  // Azimuth clockwise from north and elevation above the horizon, in degrees.
  void GetSunPosition(double latitude, double longitude, double& azimuth, double& elevation) const;
  // Unit vector towards the sun: (-cos A cos E, sin A cos E, sin E).
  Vector3f GetSunVector(double latitude, double longitude) const;

 private:
  // Days; the fraction counts from noon UT.
  double m_julianDate = 0.0;
};

}  // namespace Orvex
