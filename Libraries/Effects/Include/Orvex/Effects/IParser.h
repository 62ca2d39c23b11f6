#pragma once
// The token sink the scanner hands every token to, in text order.

#include <cstdint>

#include <Orvex/Effects/LocationRange.h>

namespace Orvex {
namespace Effects {

class IParser {
 public:
  virtual void ParseConstantBool(const LocationRange& range, bool value) = 0;
  // The 32 bits of the literal's unsigned value, read as signed.
  virtual bool ParseConstantInt(const LocationRange& range, int32_t value) = 0;
  // The literal as written (suffix included); not terminated, valid only
  // during the call; length counts bytes.
  virtual bool ParseConstantFloat(const LocationRange& range, const char* text, int length) = 0;
  // Keywords, operators and punctuation, by token code.
  virtual bool ParseKeyword(const LocationRange& range, int code) = 0;
  // Not terminated, valid only during the call; length counts bytes.
  virtual bool ParseIdentifier(const LocationRange& range, const char* text, int length) = 0;
  virtual bool NewLine() = 0;

 protected:
  // Sinks are never deleted through this interface.
  ~IParser() = default;
};

}  // namespace Effects
}  // namespace Orvex
