/*
 * Stores a Julian day and a time zone, and converts the day to a calendar date. Each setter
 * rejects values outside its range, NaN included, and on a real change sets both flags before it
 * calls OnSunChanged.
 */
#include "Utilities/QFTSun.h"

#include <cmath>

CQFTSun::CQFTSun() : m_julianDay(0.0), m_timeZone(0.0), m_changed(true), m_secondChanged(true) {}

bool CQFTSun::SetTimeZone(double hours) {
  if (!(hours >= -12.0 && hours <= 13.0)) return false;
  if (hours == m_timeZone) return true;
  m_timeZone = hours;
  m_changed = m_secondChanged = true;
  OnSunChanged();
  return true;
}

bool CQFTSun::SetJulianDay(double julianDay) {
  if (!(julianDay >= 2378496.5 && julianDay <= 2524593.499999999)) return false;
  if (julianDay == m_julianDay) return true;
  m_julianDay = julianDay;
  m_changed = m_secondChanged = true;
  OnSunChanged();
  return true;
}

void CQFTSun::GetDateTime(uint32_t& year, uint32_t& month, uint32_t& day, double& hours) const {
  // Julian days begin at noon, so half a day is added. 2451545.0 gives z = 2451545, f = 0.5 and e
  // = 14, hence 1 January 2000, 12 hours.
  const double x = m_julianDay + 0.5;
  const auto z = static_cast<int64_t>(static_cast<uint32_t>(x));
  const double f = x - std::floor(x);
  const int64_t alpha = (100 * z - 186721625) / 3652425;
  const int64_t b = z + alpha - alpha / 4 + 1525;
  const int64_t c = (100 * b - 12210) / 36525;
  const int64_t d = 365 * c + c / 4;
  const int64_t e = 10000 * (b - d) / 306001;
  day = static_cast<uint32_t>(b - d - 306001 * e / 10000);
  month = static_cast<uint32_t>(e < 14 ? e - 1 : e - 13);
  year = static_cast<uint32_t>(month < 3 ? c - 4715 : c - 4716);
  hours = 24.0 * f + 0.00000001;
}
