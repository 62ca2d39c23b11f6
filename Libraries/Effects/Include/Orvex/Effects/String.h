#pragma once
// A text owned by the string table of a Module; nodes hold Strings of their
// own Module and release them there.

#include <string>

#include <Orvex/Effects/TrivialBase.h>

namespace Orvex {
namespace Effects {

class Module;

class String : public TrivialBase<AllocationDummy> {
 public:
  explicit String(const char* text) : _sText(text != nullptr ? text : "") {}
  virtual ~String() = default;
  // A new String of target's table with the same text.
  virtual String* Clone(Module* target) const;
  String(const String&) = delete;
  String& operator=(const String&) = delete;

  std::string& GetString() { return _sText; }
  const std::string& GetString() const { return _sText; }
  // Copies the text up to its first NUL character.
  void SetString(const std::string& text) { _sText.assign(text.c_str()); }
  // The text becomes prefix followed by the old text.
  void AddPrefix(const char* prefix) { _sText = prefix + _sText; }
  // Byte-wise equal texts.
  bool Equals(const String* other) const { return _sText == other->_sText; }

 private:
  std::string _sText;
};

}  // namespace Effects
}  // namespace Orvex
