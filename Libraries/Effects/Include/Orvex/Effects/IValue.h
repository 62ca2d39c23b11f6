#pragma once
// A typed container of one or more elements, in host memory or in an API
// buffer.

#include <string>

#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {
namespace Effects {

class IValue {
 public:
  virtual ~IValue() {}
  virtual TypeSpecifier GetTypeSpecifier() const = 0;
  // "string", "IShader", or the element type's name ("float", "Vector3f" ...).
  virtual const char* GetTypeName() const = 0;
  virtual int GetLength() const = 0;
  // Refused unless the value is resizable.
  virtual bool SetLength(int length) = 0;
  virtual bool IsResizable() const = 0;
  // Replaces text by the text form of one element.
  virtual bool GetValueAsString(std::string& text, int index) const = 0;
  // The same for element 0.
  virtual bool GetValueAsString(std::string& text) const = 0;
};

}  // namespace Effects
}  // namespace Orvex
