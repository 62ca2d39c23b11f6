#pragma once
// Basic value types of the host's geometry library: uuids, wide strings,
// points, vectors, colours, bounding boxes, simple arrays and CRCs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KV_UUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
bool operator==(const KV_UUID& a, const KV_UUID& b);
bool operator!=(const KV_UUID& a, const KV_UUID& b);
bool operator<(const KV_UUID& a, const KV_UUID& b);

extern const KV_UUID KV_nil_uuid;
// Parses the 8-4-4-4-12 hexadecimal form, with or without braces. Answers the
// nil uuid for any other text.
KV_UUID KV_UuidFromString(const char* text);
KV_UUID KV_UuidFromString(const wchar_t* text);
bool KV_UuidParse(const std::string& text, KV_UUID& out);
// Upper-case 8-4-4-4-12 form without braces.
std::string KV_UuidToString(const KV_UUID& uuid);
// A new random (version 4) uuid.
KV_UUID KV_CreateUuid();
bool KV_UuidIsNil(const KV_UUID& uuid);

// Wide text of the geometry library.
class KV_wString {
 public:
  KV_wString() = default;
  KV_wString(const wchar_t* text) : m_text(text ? text : L"") {}
  KV_wString(const std::wstring& text) : m_text(text) {}
  const wchar_t* Array() const { return m_text.c_str(); }
  operator const wchar_t*() const { return m_text.c_str(); }
  int Length() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  const std::wstring& Str() const { return m_text; }
  bool operator==(const KV_wString& other) const { return m_text == other.m_text; }
  bool operator!=(const KV_wString& other) const { return m_text != other.m_text; }
  bool operator<(const KV_wString& other) const { return m_text < other.m_text; }
  // Case-insensitive comparison, <0, 0, >0.
  int CompareNoCase(const wchar_t* other) const;
  // CRC-32 of the text as UTF-16LE code units, continued from `current`; an
  // empty text leaves `current` as it is.
  uint32_t DataCRC(uint32_t current) const;

 private:
  std::wstring m_text;
};

// UTF-8 <-> wide conversions used throughout the host.
std::wstring KV_Widen(const std::string& utf8);
std::string KV_Narrow(const std::wstring& wide);
// UTF-16LE bytes of a text; code points that have no UTF-16 form become U+FFFD.
std::vector<uint8_t> KV_ToUtf16LE(const std::wstring& text);

struct KV_2dPoint {
  double x = 0, y = 0;
};

struct KV_3dVector {
  double x = 0, y = 0, z = 0;
  KV_3dVector() = default;
  KV_3dVector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  double Length() const;
  bool Unitize();
  KV_3dVector operator-() const { return {-x, -y, -z}; }
  KV_3dVector operator*(double s) const { return {x * s, y * s, z * s}; }
  KV_3dVector operator+(const KV_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  KV_3dVector operator-(const KV_3dVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  bool operator==(const KV_3dVector& v) const { return x == v.x && y == v.y && z == v.z; }
};
double KV_DotProduct(const KV_3dVector& a, const KV_3dVector& b);
KV_3dVector KV_CrossProduct(const KV_3dVector& a, const KV_3dVector& b);

struct KV_3dPoint {
  double x = 0, y = 0, z = 0;
  KV_3dPoint() = default;
  KV_3dPoint(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  KV_3dPoint operator+(const KV_3dVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
  KV_3dVector operator-(const KV_3dPoint& p) const { return {x - p.x, y - p.y, z - p.z}; }
  bool operator==(const KV_3dPoint& p) const { return x == p.x && y == p.y && z == p.z; }
  double DistanceTo(const KV_3dPoint& p) const { return (*this - p).Length(); }
};

struct KV_3fPoint {
  float x = 0, y = 0, z = 0;
};
struct KV_3fVector {
  float x = 0, y = 0, z = 0;
};
struct KV_2fPoint {
  float x = 0, y = 0;
};

// A colour packed as 0xAABBGGRR (red in the low byte); alpha 0 is opaque.
class KV_Color {
 public:
  KV_Color() = default;
  KV_Color(int red, int green, int blue, int alpha = 0);
  static KV_Color FromPacked(uint32_t packed);
  int Red() const { return m_value & 0xff; }
  int Green() const { return (m_value >> 8) & 0xff; }
  int Blue() const { return (m_value >> 16) & 0xff; }
  int Alpha() const { return (m_value >> 24) & 0xff; }
  double FractionRed() const { return Red() / 255.0; }
  double FractionGreen() const { return Green() / 255.0; }
  double FractionBlue() const { return Blue() / 255.0; }
  double FractionAlpha() const { return Alpha() / 255.0; }
  void SetRGB(int red, int green, int blue);
  uint32_t Packed() const { return m_value; }
  operator uint32_t() const { return m_value; }
  bool operator==(const KV_Color& c) const { return m_value == c.m_value; }
  bool operator!=(const KV_Color& c) const { return m_value != c.m_value; }

 private:
  uint32_t m_value = 0;
};

class KV_BoundingBox {
 public:
  KV_BoundingBox() = default;
  KV_BoundingBox(const KV_3dPoint& min, const KV_3dPoint& max) : m_min(min), m_max(max) {}
  bool IsValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
  void Set(const KV_3dPoint& p, bool grow);
  void Union(const KV_BoundingBox& other);
  // Whether `other` lies inside this box (faces may touch). With `proper`,
  // `other` must also differ from this box. Invalid boxes include nothing and
  // are included in nothing.
  bool Includes(const KV_BoundingBox& other, bool proper = false) const;
  // The largest distance from `point` to a corner of the box; 0 for an
  // invalid box.
  double MaximumDistanceTo(const KV_3dPoint& point) const;
  KV_3dPoint Center() const;
  double Diagonal() const;
  KV_3dPoint m_min{1, 1, 1};
  KV_3dPoint m_max{-1, -1, -1};
};

// Growable array of plain values.
template <typename T>
class KV_SimpleArray {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  void Append(const T& value) { m_items.push_back(value); }
  T& AppendNew() { return m_items.emplace_back(); }
  void Insert(int index, const T& value) { m_items.insert(m_items.begin() + index, value); }
  void Remove(int index) { m_items.erase(m_items.begin() + index); }
  void Empty() { m_items.clear(); }
  void Destroy() { std::vector<T>().swap(m_items); }
  void Reserve(int n) { m_items.reserve(static_cast<size_t>(n)); }
  void SetCount(int n) { m_items.resize(static_cast<size_t>(n)); }
  T& operator[](int i) { return m_items[static_cast<size_t>(i)]; }
  const T& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
  T* Array() { return m_items.data(); }
  const T* Array() const { return m_items.data(); }
  T* Last() { return m_items.empty() ? nullptr : &m_items.back(); }
  int Search(const T& value) const {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i] == value) return static_cast<int>(i);
    return -1;
  }
  typename std::vector<T>::iterator begin() { return m_items.begin(); }
  typename std::vector<T>::iterator end() { return m_items.end(); }
  typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
  typename std::vector<T>::const_iterator end() const { return m_items.end(); }

 private:
  std::vector<T> m_items;
};
template <typename T>
using KV_ClassArray = KV_SimpleArray<T>;

// CRC-32 (reflected polynomial 0xEDB88320) continued from `current`.
uint32_t KV_CRC32(uint32_t current, size_t size, const void* data);
// CRC-16 (CCITT polynomial 0x1021) continued from `current`.
uint16_t KV_CRC16(uint16_t current, size_t size, const void* data);
