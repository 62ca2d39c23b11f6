/*
 * Parses INI text into a two-level map, from section to key to value, and answers typed lookups
 * from it. Each load clears the map first, then reads the text line by line. Section and key names
 * are put in lower case both when stored and when looked up, so matching ignores case. The typed
 * loaders go through LoadString and write their output only once the whole text has converted, so
 * a caller can preset a default and keep it on false.
 */
#include <ulvane/UlvaneProfile.h>

#include <cwchar>
#include <cwctype>
#include <sstream>

#include <ulvane/KvBasics.h>
#include <ulvane/UlvaneFiles.h>

namespace {
constexpr size_t kMaxProfileBytes = 1u << 20;

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Trim(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}
}  // namespace

bool CUlvaneProfileContext::LoadInt(const wchar_t* section, const wchar_t* key, int& value) const {
  std::wstring text;
  if (!LoadString(section, key, text)) return false;
  wchar_t* end = nullptr;
  // Base 0 lets the prefix pick the base, so "0x10" gives 16 and "010" gives 8.
  const long v = std::wcstol(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

bool CUlvaneProfileContext::LoadDouble(const wchar_t* section, const wchar_t* key, double& value) const {
  std::wstring text;
  if (!LoadString(section, key, text)) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(text.c_str(), &end);
  // v != v holds only for NaN, so the text "nan" is refused along with empty text and trailing
  // characters.
  if (end == text.c_str() || *end != 0 || v != v) return false;
  value = v;
  return true;
}

bool CUlvaneProfileContext::LoadBool(const wchar_t* section, const wchar_t* key, bool& value) const {
  std::wstring text;
  if (!LoadString(section, key, text)) return false;
  text = Lower(text);
  if (text == L"1" || text == L"true" || text == L"yes" || text == L"on") return value = true, true;
  if (text == L"0" || text == L"false" || text == L"no" || text == L"off") return value = false, true;
  return false;
}

bool CUlvaneProfileContext::LoadColor(const wchar_t* section, const wchar_t* key, uint32_t& rgb) const {
  std::wstring text;
  if (!LoadString(section, key, text)) return false;
  int r = 0, g = 0, b = 0;
  wchar_t tail = 0;
  // The final %lc converts only when something follows the third number, which makes the count 4:
  // "1,2,3" passes and "1,2,3 x" fails.
  if (std::swscanf(text.c_str(), L" %d , %d , %d %lc", &r, &g, &b, &tail) != 3) return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  rgb = KV_Color(r, g, b).Packed();
  return true;
}

bool CUlvaneIniProfileContext::SetIniFileName(const wchar_t* fileName) {
  m_sections.clear();
  std::string text;
  if (!fileName || !UlvaneReadSmallFile(KV_Narrow(fileName), text, kMaxProfileBytes)) return false;
  return SetIniText(text);
}

bool CUlvaneIniProfileContext::SetIniText(const std::string& utf8Text) {
  m_sections.clear();
  std::wistringstream lines(KV_Widen(utf8Text));
  std::wstring line, section;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
    if (line.front() == L'[' && line.back() == L']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      // The bare subscript creates the section even when no key follows, so HasSection finds an
      // empty one.
      m_sections[section];
      continue;
    }
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    // Only the first '=' splits, so "a=b=c" stores "b=c" under "a". A repeated key replaces the
    // earlier value, and keys ahead of the first heading go under the empty section name.
    m_sections[section][Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return true;
}

bool CUlvaneIniProfileContext::LoadString(const wchar_t* section, const wchar_t* key, std::wstring& value) const {
  if (!section || !key) return false;
  auto s = m_sections.find(Lower(section));
  if (s == m_sections.end()) return false;
  auto k = s->second.find(Lower(key));
  if (k == s->second.end()) return false;
  value = k->second;
  return true;
}

bool CUlvaneIniProfileContext::HasSection(const wchar_t* section) const {
  return section && m_sections.count(Lower(section)) != 0;
}
