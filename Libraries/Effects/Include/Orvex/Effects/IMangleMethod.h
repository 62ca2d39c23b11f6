#pragma once
// How a shader instance names its methods in generated code.

#include <Orvex/Effects/Key.h>

#include <string>

namespace Orvex {
namespace Effects {

class FunctionPrototype;

class IMangleMethod {
 public:
  virtual ~IMangleMethod() = default;
  virtual std::string Mangle(const std::string& prefix, const FunctionPrototype* method) = 0;
};

// The prefix, the method's declared name and the text of a key it points at.
class MangleMethodPrefixKey : public IMangleMethod {
 public:
  explicit MangleMethodPrefixKey(const Key* key) : _pKey(key) {}
  std::string Mangle(const std::string& prefix, const FunctionPrototype* method) override;

 private:
  const Key* _pKey;
};

}  // namespace Effects
}  // namespace Orvex
