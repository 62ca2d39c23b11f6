#pragma once
// The render kit's sun: where the sun stands for a place on earth, a local
// date and time and a time zone, and the light it sends into the model.
// Angles are degrees. Azimuths run clockwise from north; the model's north
// lies `north` degrees counter-clockwise from +y (0: north is +y, east +x).

#include <ulvane/KvBasics.h>
#include <ulvane/KvLight.h>

// The direction the light of a sun at that model azimuth (clockwise from +y)
// and altitude travels: from the sun towards the model.
KV_3dVector UlMpxSunLightDirection(double azimuthDegrees, double altitudeDegrees);

class CUlMpxSun {
 public:
  // The sun's own interface (the render kit hands out the sun as it).
  CUlMpxSun& Sun() { return *this; }
  // On: azimuth and altitude are set by hand and place, date and time are
  // not used. Off (the default): they are computed.
  void SetManualControlOn(bool on) { m_manual = on; }
  bool ManualControlOn() const { return m_manual; }
  void SetNorth(double degrees) { m_north = degrees; }
  double North() const { return m_north; }
  // Latitude -90..90 (north positive), longitude -180..180 (east positive);
  // false (nothing changes) outside.
  bool SetLatitude(double degrees);
  bool SetLongitude(double degrees);
  double Latitude() const { return m_latitude; }
  double Longitude() const { return m_longitude; }
  // Local calendar date and time of day in hours (0..24); false (nothing
  // changes) for a date that does not exist or a year outside 1800..2199.
  bool SetLocalDateTime(int year, int month, int day, double hours);
  void GetLocalDateTime(int& year, int& month, int& day, double& hours) const;
  // Hours ahead of universal time, -12..13; false (nothing changes) outside.
  bool SetTimeZone(double hours);
  double TimeZone() const { return m_timeZone; }
  // Set by hand (used while manual control is on).
  void SetAzimuth(double degrees) { m_azimuth = degrees; }
  void SetAltitude(double degrees) { m_altitude = degrees; }

  // The sun's compass azimuth (clockwise from north) and altitude above the
  // horizon (negative below it).
  double Azimuth() const;
  double Altitude() const;
  // A directional light from the sun into the model, on when the sun is
  // above the horizon.
  KV_Light Light() const;

 private:
  void Position(double& azimuth, double& altitude) const;
  bool m_manual = false;
  double m_north = 0.0;
  double m_latitude = 0.0, m_longitude = 0.0;
  int m_year = 2000, m_month = 3, m_day = 20;
  double m_hours = 12.0;
  double m_timeZone = 0.0;
  double m_azimuth = 0.0, m_altitude = 45.0;
};
