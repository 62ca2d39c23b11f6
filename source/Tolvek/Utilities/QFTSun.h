#pragma once
// The time zone and the date of a sun position, the date held as a Julian day
// and converted to a Gregorian calendar date.

#include <cstdint>

class CQFTSun {
 public:
  CQFTSun();
  virtual ~CQFTSun() = default;
  // Called after a setter changed a value; does nothing here.
  virtual void OnSunChanged() {}

  // -12 to 13 hours; false (and nothing changes) outside.
  bool SetTimeZone(double hours);
  // 2378496.5 (1 January 1800) to 2524593.499999999; false outside.
  bool SetJulianDay(double julianDay);
  double TimeZone() const { return m_timeZone; }
  double JulianDay() const { return m_julianDay; }
  bool Changed() const { return m_changed; }
  void ClearChanged() { m_changed = m_secondChanged = false; }

  void GetDateTime(uint32_t& year, uint32_t& month, uint32_t& day, double& hours) const;

 private:
  double m_julianDay;
  double m_timeZone;
  bool m_changed;
  bool m_secondChanged;
};
