#pragma once
// A shader as seen from one graph: what the graph's code calls of it.
// The operations declared here are those the syntax-tree passes use.

#include <string>

namespace Orvex {
namespace Effects {

class IReferenceShader {
 public:
  virtual ~IReferenceShader() = default;

  // Whether the referenced shader's class has a method of that name.
  virtual bool HasMethod(const std::string& method) const = 0;
  // The name of that method's function in the graph's module: the class
  // name, "_", the method name and the key text; "MethodNotFound" when the
  // class has no such method.
  virtual std::string GetMethodMangled(const std::string& method) = 0;
};

}  // namespace Effects
}  // namespace Orvex
