#pragma once
// CQFTVariant: one typed value (int, float, double, points, string, bool,
// matrix, null, colour, uuid, time, buffer) with one text form per type. A
// value read back from XML is a string marked type-pending: its first typed
// read other than AsString converts it for good to the type asked for.

#include <cstdint>

#include <ui/Guid.h>

#include "Utilities/QFTBuffer.h"
#include "Utilities/QFTFixAlloc.h"
#include "Utilities/QFTString.h"

class CQFTColor {
 public:
  CQFTColor() : m_red(0), m_green(0), m_blue(0), m_alpha(0) {}
  CQFTColor(double red, double green, double blue, double alpha)
      : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}
  void Set(double red, double green, double blue, double alpha) {
    m_red = red, m_green = green, m_blue = blue, m_alpha = alpha;
  }
  void SetZero() { Set(0, 0, 0, 0); }
  double Red() const { return m_red; }
  double Green() const { return m_green; }
  double Blue() const { return m_blue; }
  double Alpha() const { return m_alpha; }
  // The component times 255 plus 0.01, truncated, held to 0..255 (NaN reads
  // as 0).
  int IRed() const { return ToByte(m_red); }
  int IGreen() const { return ToByte(m_green); }
  int IBlue() const { return ToByte(m_blue); }
  int IAlpha() const { return ToByte(m_alpha); }

 private:
  static int ToByte(double c) {
    if (!(c > 0.0)) return 0;
    return c >= 1.0 ? 255 : static_cast<int>(c * 255.0 + 0.01);
  }
  double m_red, m_green, m_blue, m_alpha;
};

class CQFTVariant : public CQFTFixAlloc {
 public:
  enum Type : int32_t {
    kInteger = 6,
    kFloat = 16,
    kDouble = 17,
    k3dPoint = 19,
    kString = 20,
    kBool = 21,
    kMatrix = 22,
    kNull = 23,
    k2dPoint = 24,
    kColor = 25,
    kUuid = 26,
    kTime = 27,
    kBuffer = 28,
    k4dPoint = 29,
  };

  CQFTVariant();
  CQFTVariant(int value);
  CQFTVariant(float value);
  CQFTVariant(bool value);
  CQFTVariant(const CQFTString& value);
  CQFTVariant(const wchar_t* value);
  CQFTVariant(const CQFTVariant& other);
  virtual ~CQFTVariant();
  // Throws CQFT_XMLException (code 6) for a source of unknown type.
  CQFTVariant& operator=(const CQFTVariant& other);

  void SetInteger(int value);
  void SetFloat(float value);
  void SetDouble(double value);
  void SetString(const CQFTString& value);
  void SetBool(bool value);
  // 16 doubles make a matrix, 2, 3 and 4 a point; other counts change nothing.
  void SetDoubles(const double* values, int count);
  void SetColor(const CQFTColor& color);
  void SetUuid(const UUID& uuid);
  void SetTime(int64_t seconds);
  void SetBuffer(const CQFTBuffer& buffer);
  void SetNull();

  int32_t Type() const { return m_type; }
  bool IsNull() const { return m_type == kNull; }
  bool IsTypePending() const { return m_typePending; }
  void SetTypePending(bool pending) { m_typePending = pending; }
  uint32_t DataCRC();

  int AsInteger();
  bool AsBool();
  float AsFloat();
  double AsDouble();
  UUID AsUuid();
  int64_t AsTime();
  CQFTBuffer AsBuffer();
  CQFTColor AsColor();
  const double* As2dPoint();
  const double* As3dPoint();
  const double* As4dPoint();
  const double* AsMatrix();
  bool Get2dPoint(double* out);
  bool Get3dPoint(double* out);
  bool Get4dPoint(double* out);
  bool GetMatrix(double* out);
  const CQFTString& AsString();

  // Reads n numbers of the string value into the value area (no type change).
  void ParseDoubles(int n);
  void ResolvePendingType(int32_t requested);

 private:
  void DeleteBuffer();
  void SetType(int32_t type);
  bool GetDoubles(const double* (CQFTVariant::*read)(), int count, double* out);

  int32_t m_type;
  CQFTString m_text;
  union Value {
    int32_t integer;
    float single;
    double real;
    bool boolean;
    double doubles[16];
    UUID uuid;
    int64_t time;
  } m_value;
  bool m_typePending;
  CQFTBuffer* m_buffer;
};
