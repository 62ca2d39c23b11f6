/*
 * Basic values the rest of the program builds on: ids, text conversion, vectors, colours, bounding
 * boxes and checksums. Text is held as wide characters and converted to UTF-8 for narrow strings
 * or to UTF-16 for storage and checksums; code points outside the Unicode range become U+FFFD on
 * the way. The functions keep no state between calls, apart from a random engine per thread and a
 * CRC table that is built once.
 */
#include <ulvane/KvBasics.h>

#include <cmath>
#include <cstring>
#include <cwctype>
#include <random>

bool operator==(const KV_UUID& a, const KV_UUID& b) { return std::memcmp(&a, &b, sizeof(KV_UUID)) == 0; }
bool operator!=(const KV_UUID& a, const KV_UUID& b) { return !(a == b); }
// Orders by the bytes in memory, which suits sorted containers but is not the order of the printed
// text. On a little-endian machine a Data1 of 0x100 sorts before 1, because its first byte is 0.
bool operator<(const KV_UUID& a, const KV_UUID& b) { return std::memcmp(&a, &b, sizeof(KV_UUID)) < 0; }

const KV_UUID KV_nil_uuid{};

bool KV_UuidIsNil(const KV_UUID& uuid) { return uuid == KV_nil_uuid; }

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool KV_UuidParse(const std::string& input, KV_UUID& out) {
  std::string text = input;
  // Braces are accepted only as a pair around the full 36 characters.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  uint8_t bytes[16];
  int n = 0;
  for (size_t i = 0; i < 36;) {
    // The dashes leave groups of 8, 4, 4, 4 and 12 digits. All are even, so a pair of digits never
    // straddles a dash, text[i + 1] stays in range, and exactly 16 bytes are filled.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  // The text has the high byte first, so "12345678" becomes 0x12345678 on any machine. out is
  // written only from here on, and a refused text leaves it alone.
  out.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  out.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

KV_UUID KV_UuidFromString(const char* text) {
  KV_UUID id;
  // Bad or null text gives the nil id, which a caller cannot tell from a text that spells out the
  // nil id. KV_UuidParse reports the difference.
  if (!text || !KV_UuidParse(text, id)) return KV_nil_uuid;
  return id;
}

KV_UUID KV_UuidFromString(const wchar_t* text) { return text ? KV_UuidFromString(KV_Narrow(text).c_str()) : KV_nil_uuid; }

std::string KV_UuidToString(const KV_UUID& u) {
  // 36 characters and the terminator fit in 40. The result has no braces and can be read back by
  // KV_UuidParse.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", u.Data1, u.Data2, u.Data3, u.Data4[0],
                u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5], u.Data4[6], u.Data4[7]);
  return buf;
}

KV_UUID KV_CreateUuid() {
  // One engine per thread, so callers need no lock.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  KV_UUID id;
  const uint64_t a = engine(), b = engine();
  id.Data1 = static_cast<uint32_t>(a >> 32);
  id.Data2 = static_cast<uint16_t>(a >> 16);
  // Marks the id as version 4, random: the top four bits become 4, so 0x0ABC turns into 0x4ABC.
  // The masking of Data4[0] below sets the standard variant, which puts that byte between 0x80 and
  // 0xBF.
  id.Data3 = static_cast<uint16_t>((a & 0x0fff) | 0x4000);
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  id.Data4[0] = static_cast<uint8_t>((id.Data4[0] & 0x3f) | 0x80);
  return id;
}

int KV_wString::CompareNoCase(const wchar_t* other) const {
  // Null compares like an empty text. When one text is the beginning of the other, the shorter
  // sorts first, so "ab" against "ABC" gives -1.
  const std::wstring b = other ? other : L"";
  for (size_t i = 0; i < m_text.size() && i < b.size(); ++i) {
    const wint_t x = std::towlower(m_text[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (m_text.size() == b.size()) return 0;
  return m_text.size() < b.size() ? -1 : 1;
}

// Well-formed UTF-8 only: a byte that starts no valid sequence (a stray
// continuation byte, a cut or overlong form, a surrogate, a code point past
// U+10FFFF) reads as U+FFFD and the next byte starts afresh. An overlong
// form of 0 would otherwise read as a zero character.
std::wstring KV_Widen(const std::string& s) {
  std::wstring out;
  const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = byte(i);
    size_t len = 1;
    uint32_t cp = c, least = 0;
    // The lead byte sets the length, its share of the bits and the least value allowed for that
    // length. E2 82 AC starts at 2, grows to 0x82 and ends at 0x20AC. C0 80 gives 0, which is
    // below 0x80, so it is refused as overlong.
    if (c >= 0xC0 && c < 0xE0) len = 2, cp = c & 0x1f, least = 0x80;
    else if (c >= 0xE0 && c < 0xF0) len = 3, cp = c & 0x0f, least = 0x800;
    else if (c >= 0xF0 && c < 0xF8) len = 4, cp = c & 0x07, least = 0x10000;
    else if (c >= 0x80) cp = 0xFFFD;
    // Tested first so that the loop never reads past the end when a sequence is cut off.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (byte(i + k) & 0xC0) == 0x80;
      cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD, len = 1;
    out.push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return out;
}

std::string KV_Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    uint32_t cp = static_cast<uint32_t>(wc);
    if (cp > 0x10FFFF) cp = 0xFFFD;
    // The size of the code point picks one to four bytes, each after the first carrying six bits.
    // U+00E9 becomes C3 A9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
  }
  return out;
}

double KV_3dVector::Length() const { return std::sqrt(x * x + y * y + z * z); }

bool KV_3dVector::Unitize() {
  const double len = Length();
  // Written this way to catch NaN as well as zero. The vector is then left unchanged, so callers
  // that may pass a zero vector need to look at the result.
  if (!(len > 0.0)) return false;
  x /= len, y /= len, z /= len;
  return true;
}

double KV_DotProduct(const KV_3dVector& a, const KV_3dVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KV_3dVector KV_CrossProduct(const KV_3dVector& a, const KV_3dVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

KV_Color::KV_Color(int red, int green, int blue, int alpha) {
  // Red sits in the lowest byte and alpha in the highest: (255, 128, 0, 0) packs to 0x000080FF.
  // Values are masked, not clamped, so 256 becomes 0.
  m_value = (uint32_t(red & 0xff)) | (uint32_t(green & 0xff) << 8) | (uint32_t(blue & 0xff) << 16) | (uint32_t(alpha & 0xff) << 24);
}

KV_Color KV_Color::FromPacked(uint32_t packed) {
  KV_Color c;
  c.m_value = packed;
  return c;
}

void KV_Color::SetRGB(int red, int green, int blue) { *this = KV_Color(red, green, blue, Alpha()); }

void KV_BoundingBox::Set(const KV_3dPoint& p, bool grow) {
  // The first point replaces an invalid box even when growing, so a loop can start from an empty
  // box without a special case.
  if (!grow || !IsValid()) {
    m_min = m_max = p;
    return;
  }
  m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
  m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
}

void KV_BoundingBox::Union(const KV_BoundingBox& other) {
  // An invalid box adds nothing; its corners must not stretch this one. For a valid box two
  // opposite corners are enough.
  if (!other.IsValid()) return;
  Set(other.m_min, true);
  Set(other.m_max, true);
}

bool KV_BoundingBox::Includes(const KV_BoundingBox& o, bool proper) const {
  if (!IsValid() || !o.IsValid()) return false;
  const bool inside = m_min.x <= o.m_min.x && m_min.y <= o.m_min.y && m_min.z <= o.m_min.z && o.m_max.x <= m_max.x &&
                      o.m_max.y <= m_max.y && o.m_max.z <= m_max.z;
  if (!inside) return false;
  // Touching sides count as inside. With proper set, a box does not include one with identical
  // corners.
  return !proper || !(m_min == o.m_min && m_max == o.m_max);
}

double KV_BoundingBox::MaximumDistanceTo(const KV_3dPoint& p) const {
  if (!IsValid()) return 0.0;
  double largest = 0.0;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: 5 takes the maximum x and z and the minimum y. Corners
    // suffice, because the point of a box farthest from any given point is always one of them.
    const KV_3dPoint corner{(i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z};
    largest = std::max(largest, corner.DistanceTo(p));
  }
  return largest;
}

// Makes no validity check, so the caller has to test IsValid() first.
KV_3dPoint KV_BoundingBox::Center() const {
  return {(m_min.x + m_max.x) / 2, (m_min.y + m_max.y) / 2, (m_min.z + m_max.z) / 2};
}

double KV_BoundingBox::Diagonal() const { return IsValid() ? (m_max - m_min).Length() : 0.0; }

std::vector<uint8_t> KV_ToUtf16LE(const std::wstring& text) {
  std::vector<uint8_t> units;
  units.reserve(text.size() * 2);
  auto put = [&](uint32_t u) {
    units.push_back(static_cast<uint8_t>(u & 0xff));
    units.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (wchar_t wc : text) {
    uint32_t cp = static_cast<uint32_t>(wc);
    // Surrogate values cannot stand alone in UTF-16, so they are replaced too, and the output is
    // well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // U+10348 leaves 0x348, which splits into D800 and DF48.
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3ff));
    } else {
      put(cp);
    }
  }
  return units;
}

uint32_t KV_wString::DataCRC(uint32_t crc) const {
  const std::vector<uint8_t> units = KV_ToUtf16LE(m_text);
  // Taken over the UTF-16 bytes, so the result does not depend on the size of wchar_t. Empty text
  // hands back the running value.
  return units.empty() ? crc : KV_CRC32(crc, units.size(), units.data());
}

uint32_t KV_CRC32(uint32_t current, size_t size, const void* data) {
  static uint32_t table[256];
  // The initialiser of a local static runs once, even with several threads calling, so the table
  // is complete before its first use.
  static const bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Inverting on entry and again on exit lets calls be chained: passing the result for one block
  // as current for the next gives the CRC of both joined. Start with 0; "123456789" then gives
  // 0xCBF43926. Null data returns current.
  uint32_t crc = current ^ 0xFFFFFFFFu;
  for (size_t i = 0; p && i < size; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint16_t KV_CRC16(uint16_t current, size_t size, const void* data) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint16_t crc = current;
  for (size_t i = 0; p && i < size; ++i) {
    // Works from the high bit down, unlike KV_CRC32, and inverts nothing, so the start value
    // matters: "123456789" gives 0x31C3 from 0 and 0x29B1 from 0xFFFF.
    crc = static_cast<uint16_t>(crc ^ (uint16_t(p[i]) << 8));
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}
