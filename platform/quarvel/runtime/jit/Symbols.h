// The runtime symbols generated code may call: the qvrt_* services, the
// parts of the C library the code generator relies on (libm functions,
// memcpy and friends) and anything a test registers. The JIT resolves names
// only through such a registry, never through the process's symbol table.
#pragma once

#include <map>
#include <string>

namespace quarvel::jit {

class SymbolRegistry {
 public:
  // A registry holding the C library functions generated code may call
  // (sinf, tanf, powf, memcpy, memset, ...). Services are added by the runtime.
  static SymbolRegistry WithLibraryFunctions();

  // Adds or replaces a symbol.
  void Register(const std::string& name, const void* address);
  template <class Function>
  void RegisterFunction(const std::string& name, Function* function) {
    Register(name, reinterpret_cast<const void*>(function));
  }

  // The address of a symbol, or null.
  const void* Find(const std::string& name) const;
  const std::map<std::string, const void*>& All() const { return symbols_; }

 private:
  std::map<std::string, const void*> symbols_;
};

}  // namespace quarvel::jit
