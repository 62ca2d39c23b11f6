#include <ulvane/MpxVariant.h>

#include <cmath>
#include <cwchar>
#include <cwctype>

CUlMpxColor::CUlMpxColor(const KV_Color& c)
    : m_r(float(c.FractionRed())), m_g(float(c.FractionGreen())), m_b(float(c.FractionBlue())), m_a(1.0f - float(c.FractionAlpha())) {}

KV_Color CUlMpxColor::OnColor() const {
  auto to = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return KV_Color(to(m_r), to(m_g), to(m_b), 255 - to(m_a));
}

void CUlMpxColor::ApplyLinearWorkflowGamma(float gamma) {
  m_r = std::pow(std::fmax(m_r, 0.0f), gamma);
  m_g = std::pow(std::fmax(m_g, 0.0f), gamma);
  m_b = std::pow(std::fmax(m_b, 0.0f), gamma);
}

void CUlMpxVariant::SetValue(bool v) { m_type = Type::Bool, m_number = v ? 1 : 0; }
void CUlMpxVariant::SetValue(int v) { m_type = Type::Integer, m_number = v; }
void CUlMpxVariant::SetValue(float v) { m_type = Type::Float, m_number = v; }
void CUlMpxVariant::SetValue(double v) { m_type = Type::Double, m_number = v; }
void CUlMpxVariant::SetValue(const CUlMpxColor& v) { m_type = Type::Color, m_color = v; }
void CUlMpxVariant::SetValue(const KV_3dVector& v) { m_type = Type::Vector3d, m_vector = v; }
void CUlMpxVariant::SetValue(const wchar_t* v) { m_type = Type::String, m_text = v ? v : L""; }
void CUlMpxVariant::SetValue(const KV_UUID& v) { m_type = Type::Uuid, m_uuid = v; }

namespace {
bool IsNumber(CUlMpxVariant::Type t) {
  return t == CUlMpxVariant::Type::Bool || t == CUlMpxVariant::Type::Integer || t == CUlMpxVariant::Type::Float ||
         t == CUlMpxVariant::Type::Double;
}
}  // namespace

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

bool CUlMpxVariant::AsBool() const { return AsDouble() != 0.0; }
float CUlMpxVariant::AsFloat() const { return static_cast<float>(AsDouble()); }

int CUlMpxVariant::AsInteger() const {
  const double v = AsDouble();
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

CUlMpxColor CUlMpxVariant::AsColor() const {
  if (m_type == Type::Color) return m_color;
  if (m_type == Type::Vector3d) return CUlMpxColor(float(m_vector.x), float(m_vector.y), float(m_vector.z));
  const float g = AsFloat();
  return CUlMpxColor(g, g, g);
}

KV_3dVector CUlMpxVariant::AsVector3d() const {
  if (m_type == Type::Vector3d) return m_vector;
  if (m_type == Type::Color) return {m_color.FRed(), m_color.FGreen(), m_color.FBlue()};
  return {};
}

std::wstring CUlMpxVariant::AsString() const {
  wchar_t buf[128];
  switch (m_type) {
    case Type::Null: return L"";
    case Type::Bool: return m_number != 0 ? L"true" : L"false";
    case Type::Integer: std::swprintf(buf, 128, L"%d", static_cast<int>(m_number)); return buf;
    case Type::Float:
    case Type::Double: std::swprintf(buf, 128, L"%.17g", m_number); return buf;
    case Type::Color: std::swprintf(buf, 128, L"%g,%g,%g,%g", m_color.FRed(), m_color.FGreen(), m_color.FBlue(), m_color.FAlpha()); return buf;
    case Type::Vector3d:
    case Type::Point4d: std::swprintf(buf, 128, L"%g,%g,%g", m_vector.x, m_vector.y, m_vector.z); return buf;
    case Type::String: return m_text;
    case Type::Uuid: return KV_Widen(KV_UuidToString(m_uuid));
    case Type::Matrix: return L"";
  }
  return L"";
}

KV_UUID CUlMpxVariant::AsUuid() const {
  if (m_type == Type::Uuid) return m_uuid;
  if (m_type == Type::String) return KV_UuidFromString(m_text.c_str());
  return KV_nil_uuid;
}

bool CUlMpxVariant::operator==(const CUlMpxVariant& o) const {
  if (m_type != o.m_type) return false;
  switch (m_type) {
    case Type::Null: return true;
    case Type::Color: return m_color == o.m_color;
    case Type::Vector3d:
    case Type::Point4d: return m_vector == o.m_vector;
    case Type::String: return m_text == o.m_text;
    case Type::Uuid: return m_uuid == o.m_uuid;
    default: return m_number == o.m_number;
  }
}
