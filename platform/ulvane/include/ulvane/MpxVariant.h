#pragma once
// Render-kit values: colours of four floats and variants that hold one typed
// value and convert between the types on request.

#include <cstdint>
#include <string>

#include <ulvane/KvBasics.h>

class CUlMpxColor {
 public:
  CUlMpxColor() = default;
  CUlMpxColor(float r, float g, float b, float a = 1.0f) : m_r(r), m_g(g), m_b(b), m_a(a) {}
  explicit CUlMpxColor(const KV_Color& c);
  float FRed() const { return m_r; }
  float FGreen() const { return m_g; }
  float FBlue() const { return m_b; }
  float FAlpha() const { return m_a; }
  // Channels as 0..255 (clamped; the channel times 255 plus 0.01, truncated).
  int IRed() const { return ToByte(m_r); }
  int IGreen() const { return ToByte(m_g); }
  int IBlue() const { return ToByte(m_b); }
  int IAlpha() const { return ToByte(m_a); }
  KV_Color OnColor() const;
  // Raises each colour channel to the power gamma (alpha stays).
  void ApplyLinearWorkflowGamma(float gamma);
  bool operator==(const CUlMpxColor& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a; }

 private:
  static int ToByte(float v);
  float m_r = 0, m_g = 0, m_b = 0, m_a = 1;
};

class CUlvaneDoc;

class CUlMpxVariant {
 public:
  enum class Type { Null, Bool, Integer, Float, Double, Color, Vector3d, Point4d, String, Uuid, Matrix, Pointer };

  CUlMpxVariant() = default;
  CUlMpxVariant(bool v) { SetValue(v); }
  CUlMpxVariant(int v) { SetValue(v); }
  CUlMpxVariant(float v) { SetValue(v); }
  CUlMpxVariant(double v) { SetValue(v); }
  CUlMpxVariant(const CUlMpxColor& v) { SetValue(v); }
  CUlMpxVariant(const KV_3dVector& v) { SetValue(v); }
  CUlMpxVariant(const wchar_t* v) { SetValue(v); }
  CUlMpxVariant(const KV_UUID& v) { SetValue(v); }

  void SetNull() { m_type = Type::Null, m_varying = false, m_units = 0; }
  // A value that differs among several selected things.
  void SetVarying() { m_type = Type::Null, m_varying = true; }
  // A length in the given units (a document unit-system number); read back
  // in a document's model units with AsModelFloat.
  void SetAsModelFloat(double value, int unitSystem);
  // Pointer values are stored as they are; the variant never owns them.
  void SetValue(void* pointer);
  void SetValue(bool v);
  void SetValue(int v);
  void SetValue(float v);
  void SetValue(double v);
  void SetValue(const CUlMpxColor& v);
  void SetValue(const KV_3dVector& v);
  void SetValue(const wchar_t* v);
  void SetValue(const KV_UUID& v);

  Type VariantType() const { return m_type; }
  bool IsNull() const { return m_type == Type::Null; }
  bool IsVarying() const { return m_varying; }
  // Null and varying values answer the given values, others AsBool/AsString.
  bool AsSmartBool(bool nullValue, bool varyingValue) const;
  std::wstring AsSmartString(const wchar_t* nullValue = L"", const wchar_t* varyingValue = L"") const;
  // The number in the document's model units (the active document's when
  // null): a model float converts from its units, other numbers are taken as
  // model units already.
  double AsModelFloat(const CUlvaneDoc* doc = nullptr) const;
  void* AsPointer() const { return m_type == Type::Pointer ? m_pointer : nullptr; }
  // CRC of the type and value, continued from `current`.
  uint32_t DataCRC(uint32_t current) const;

  // Conversions: numbers convert among themselves and from their text; a
  // colour from a number is that grey; text of any value is its printed form.
  bool AsBool() const;
  int AsInteger() const;
  float AsFloat() const;
  double AsDouble() const;
  CUlMpxColor AsColor() const;
  KV_3dVector AsVector3d() const;
  std::wstring AsString() const;
  KV_UUID AsUuid() const;
  bool operator==(const CUlMpxVariant& o) const;
  bool operator!=(const CUlMpxVariant& o) const { return !(*this == o); }

 private:
  Type m_type = Type::Null;
  bool m_varying = false;
  int m_units = 0;  // unit system of a model float; 0 for other values
  void* m_pointer = nullptr;
  double m_number = 0;
  CUlMpxColor m_color;
  KV_3dVector m_vector;
  std::wstring m_text;
  KV_UUID m_uuid;
};
