#pragma once
// Profile (settings) files: "[Section]" headers and "key=value" lines; lines
// beginning with ';' or '#' are comments. Keys compare without case.

#include <map>
#include <string>

class CUlvaneProfileContext {
 public:
  virtual ~CUlvaneProfileContext() = default;
  virtual bool LoadString(const wchar_t* section, const wchar_t* key, std::wstring& value) const = 0;
  bool LoadInt(const wchar_t* section, const wchar_t* key, int& value) const;
  bool LoadDouble(const wchar_t* section, const wchar_t* key, double& value) const;
  bool LoadBool(const wchar_t* section, const wchar_t* key, bool& value) const;
  // "r,g,b" with 0..255 each.
  bool LoadColor(const wchar_t* section, const wchar_t* key, uint32_t& rgb) const;
};

class CUlvaneIniProfileContext : public CUlvaneProfileContext {
 public:
  // Location: 0 the user's settings, 1 a file named by SetIniFileName.
  explicit CUlvaneIniProfileContext(int location = 1) : m_location(location) {}
  // Reads the file now; false when it cannot be read or exceeds 1 MiB.
  bool SetIniFileName(const wchar_t* fileName);
  bool SetIniText(const std::string& utf8Text);
  int Location() const { return m_location; }
  bool LoadString(const wchar_t* section, const wchar_t* key, std::wstring& value) const override;
  bool HasSection(const wchar_t* section) const;

 private:
  int m_location;
  std::map<std::wstring, std::map<std::wstring, std::wstring>> m_sections;  // lower-case names
};
