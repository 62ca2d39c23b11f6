/*
 * Stores one value of a chosen type and converts it on request, so that a parameter written as one
 * type can be read as another. SetValue records the type and fills the field that belongs to it;
 * conversions, comparison and checksum all look at the type first and read only that field.
 * Numeric reads meet in AsDouble, which AsBool, AsFloat, AsInteger and AsModelFloat build on.
 * Colours are converted to and from the document's colour type here as well.
 */
#include <ulvane/MpxVariant.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

int CUlMpxColor::ToByte(float v) {
  // The negated test sends NaN to 0 together with zero and negative values.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // Truncates, with a small nudge so that a fraction made from a byte, such as 100 / 255, does not
  // fall to 99 through rounding. A value of 0.5 gives 127 here, while OnColor rounds it to 128.
  return static_cast<int>(v * 255.0f + 0.01f);
}

// Alpha runs the other way in KV_Color, so it is turned round here and turned back in OnColor.
CUlMpxColor::CUlMpxColor(const KV_Color& c)
    : m_r(float(c.FractionRed())), m_g(float(c.FractionGreen())), m_b(float(c.FractionBlue())), m_a(1.0f - float(c.FractionAlpha())) {}

KV_Color CUlMpxColor::OnColor() const {
  // fmax returns the other argument for NaN, so a NaN channel becomes 0 before lround sees it.
  auto to = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return KV_Color(to(m_r), to(m_g), to(m_b), 255 - to(m_a));
}

// Alpha is not a brightness and keeps its value. Negative channels go to 0 first, since a
// fractional power of them would be NaN.
void CUlMpxColor::ApplyLinearWorkflowGamma(float gamma) {
  m_r = std::pow(std::fmax(m_r, 0.0f), gamma);
  m_g = std::pow(std::fmax(m_g, 0.0f), gamma);
  m_b = std::pow(std::fmax(m_b, 0.0f), gamma);
}

// Every setter also clears the varying mark and the units, so neither outlives the value it
// belonged to. Fields of other types keep old contents, which is why readers must go by m_type.
void CUlMpxVariant::SetValue(bool v) { m_varying = false, m_units = 0, m_type = Type::Bool, m_number = v ? 1 : 0; }
void CUlMpxVariant::SetValue(int v) { m_varying = false, m_units = 0, m_type = Type::Integer, m_number = v; }
void CUlMpxVariant::SetValue(float v) { m_varying = false, m_units = 0, m_type = Type::Float, m_number = v; }
void CUlMpxVariant::SetValue(double v) { m_varying = false, m_units = 0, m_type = Type::Double, m_number = v; }
void CUlMpxVariant::SetValue(const CUlMpxColor& v) { m_varying = false, m_units = 0, m_type = Type::Color, m_color = v; }
void CUlMpxVariant::SetValue(const KV_3dVector& v) { m_varying = false, m_units = 0, m_type = Type::Vector3d, m_vector = v; }
// A null pointer is stored as an empty string; the type becomes String, not Null.
void CUlMpxVariant::SetValue(const wchar_t* v) { m_varying = false, m_units = 0, m_type = Type::String, m_text = v ? v : L""; }
void CUlMpxVariant::SetValue(const KV_UUID& v) { m_varying = false, m_units = 0, m_type = Type::Uuid, m_uuid = v; }
void CUlMpxVariant::SetValue(void* p) { m_varying = false, m_units = 0, m_type = Type::Pointer, m_pointer = p; }

void CUlMpxVariant::SetAsModelFloat(double value, int unitSystem) {
  SetValue(value);
  // Must follow SetValue, which sets the units back to 0.
  m_units = unitSystem;
}

namespace {
// Metres per unit of a document unit system; 0 for none.
double MetresPerUnit(int units) {
  switch (units) {
    case UL_millimeters: return 0.001;
    case UL_centimeters: return 0.01;
    case UL_meters: return 1.0;
    case UL_inches: return 0.0254;
    case UL_feet: return 0.3048;
    // The 0 tells AsModelFloat that there is no scale to convert with.
    default: return 0.0;
  }
}
}  // namespace

double CUlMpxVariant::AsModelFloat(const CUlvaneDoc* doc) const {
  const double v = AsDouble();
  // Without a document the active one decides the target unit.
  if (!doc) doc = UlvaneApp().ActiveDoc();
  const double from = MetresPerUnit(m_units), to = doc ? MetresPerUnit(doc->Properties().m_model_units) : 0.0;
  // Goes through metres: 1 foot read in an inch document is 1 * 0.3048 / 0.0254 = 12. If either
  // unit is unknown or there is no document, the number is returned unconverted.
  return from > 0 && to > 0 ? v * from / to : v;
}

bool CUlMpxVariant::AsSmartBool(bool nullValue, bool varyingValue) const {
  // Varying is tested before null, so a value that is both gives varyingValue.
  if (m_varying) return varyingValue;
  return m_type == Type::Null ? nullValue : AsBool();
}

std::wstring CUlMpxVariant::AsSmartString(const wchar_t* nullValue, const wchar_t* varyingValue) const {
  // Null arguments become an empty string, because building a std::wstring from a null pointer is
  // undefined.
  if (m_varying) return varyingValue ? varyingValue : L"";
  return m_type == Type::Null ? (nullValue ? nullValue : L"") : AsString();
}

uint32_t CUlMpxVariant::DataCRC(uint32_t current) const {
  // Type, varying mark and units go in first, so 1 as an integer and 1 as a double differ, as they
  // do in operator==.
  const int32_t head[3] = {static_cast<int32_t>(m_type), m_varying ? 1 : 0, m_units};
  uint32_t crc = KV_CRC32(current, sizeof head, head);
  switch (m_type) {
    case Type::Null:
    case Type::Matrix: return crc;
    case Type::Color: {
      const float c[4] = {m_color.FRed(), m_color.FGreen(), m_color.FBlue(), m_color.FAlpha()};
      return KV_CRC32(crc, sizeof c, c);
    }
    case Type::Vector3d:
    case Type::Point4d: {
      const double v[3] = {m_vector.x, m_vector.y, m_vector.z};
      return KV_CRC32(crc, sizeof v, v);
    }
    case Type::String: {
      const uint32_t length = static_cast<uint32_t>(m_text.size());  // tells "" from null
      return KV_wString(m_text).DataCRC(KV_CRC32(crc, sizeof length, &length));
    }
    case Type::Uuid: return KV_CRC32(crc, sizeof m_uuid, &m_uuid);
    // Hashes the address, not what it points to, so the checksum is of use only within one run of
    // the program.
    case Type::Pointer: return KV_CRC32(crc, sizeof m_pointer, &m_pointer);
    default: return KV_CRC32(crc, sizeof m_number, &m_number);
  }
}

namespace {
bool IsNumber(CUlMpxVariant::Type t) {
  return t == CUlMpxVariant::Type::Bool || t == CUlMpxVariant::Type::Integer || t == CUlMpxVariant::Type::Float ||
         t == CUlMpxVariant::Type::Double;
}
}  // namespace

// Text is first matched without regard to case against the words for true, then read as a number
// from its start: "12 mm" gives 12, and text with no number at its start gives 0. A colour gives
// the plain mean of its channels, not the luminance. The remaining types give 0.
double CUlMpxVariant::AsDouble() const {
  if (IsNumber(m_type)) return m_number;
  if (m_type == Type::String) {
    std::wstring t = m_text;
    for (wchar_t& c : t) c = static_cast<wchar_t>(std::towlower(c));
    if (t == L"true" || t == L"yes" || t == L"on") return 1.0;
    wchar_t* end = nullptr;
    const double v = std::wcstod(m_text.c_str(), &end);
    return end != m_text.c_str() ? v : 0.0;
  }
  if (m_type == Type::Color) return (m_color.FRed() + m_color.FGreen() + m_color.FBlue()) / 3.0;
  return 0.0;
}

// Follows AsDouble, so the text "false" is false because it holds no number, and "0.5" is true.
bool CUlMpxVariant::AsBool() const { return AsDouble() != 0.0; }
float CUlMpxVariant::AsFloat() const { return static_cast<float>(AsDouble()); }

int CUlMpxVariant::AsInteger() const {
  const double v = AsDouble();
  // Only NaN differs from itself. It and the out-of-range values are caught here because casting
  // them to int is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  // Drops the fraction towards zero: -2.7 becomes -2.
  return static_cast<int>(v);
}

CUlMpxColor CUlMpxVariant::AsColor() const {
  if (m_type == Type::Color) return m_color;
  if (m_type == Type::Vector3d) return CUlMpxColor(float(m_vector.x), float(m_vector.y), float(m_vector.z));
  // Other types become a grey of their numeric value, so null reads as black and 0.5 as mid grey.
  const float g = AsFloat();
  return CUlMpxColor(g, g, g);
}

KV_3dVector CUlMpxVariant::AsVector3d() const {
  if (m_type == Type::Vector3d) return m_vector;
  if (m_type == Type::Color) return {m_color.FRed(), m_color.FGreen(), m_color.FBlue()};
  // Plain numbers are not spread over the axes as AsColor spreads them; they give the default
  // vector.
  return {};
}

std::wstring CUlMpxVariant::AsString() const {
  wchar_t buf[128];
  switch (m_type) {
    case Type::Null: return L"";
    case Type::Bool: return m_number != 0 ? L"true" : L"false";
    case Type::Integer: std::swprintf(buf, 128, L"%d", static_cast<int>(m_number)); return buf;
    case Type::Float:
    // Seventeen significant digits are enough for a double to be read back exactly; the colour and
    // vector forms use the shorter %g and may lose digits.
    case Type::Double: std::swprintf(buf, 128, L"%.17g", m_number); return buf;
    case Type::Color: std::swprintf(buf, 128, L"%g,%g,%g,%g", m_color.FRed(), m_color.FGreen(), m_color.FBlue(), m_color.FAlpha()); return buf;
    case Type::Vector3d:
    case Type::Point4d: std::swprintf(buf, 128, L"%g,%g,%g", m_vector.x, m_vector.y, m_vector.z); return buf;
    case Type::String: return m_text;
    case Type::Uuid: return KV_Widen(KV_UuidToString(m_uuid));
    case Type::Matrix:
    case Type::Pointer: return L"";
  }
  return L"";
}

KV_UUID CUlMpxVariant::AsUuid() const {
  if (m_type == Type::Uuid) return m_uuid;
  if (m_type == Type::String) return KV_UuidFromString(m_text.c_str());
  return KV_nil_uuid;
}

bool CUlMpxVariant::operator==(const CUlMpxVariant& o) const {
  // No conversion takes place: 1000 in millimetres and 1 in metres are unequal.
  if (m_type != o.m_type || m_varying != o.m_varying || m_units != o.m_units) return false;
  switch (m_type) {
    case Type::Null: return true;
    case Type::Color: return m_color == o.m_color;
    case Type::Vector3d:
    case Type::Point4d: return m_vector == o.m_vector;
    case Type::String: return m_text == o.m_text;
    case Type::Uuid: return m_uuid == o.m_uuid;
    case Type::Pointer: return m_pointer == o.m_pointer;
    default: return m_number == o.m_number;
  }
}
