// Effect-library text through the scanner and the parser; a text that parses
// is printed back as shading-language source, as the effects manager does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

using namespace Orvex::Effects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Module> module(Module::Create());
  std::vector<std::string> errors;
  if (QvslParser::Parse(module.get(), errors, "fuzz.orfx", text, 0)) {
    VisitorPrintQvsl printer(nullptr, nullptr, false);
    printer.Visit(module.get());
  }
  return 0;
}
