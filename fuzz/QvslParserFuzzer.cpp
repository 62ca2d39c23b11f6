// Effect-library text through the scanner and the parser, as the effects
// manager loads a library: a text that parses gives the prototypes of its
// interfaces and is printed back as shading-language source.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

using namespace Orvex::Effects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Library library;
  if (!library.Init(nullptr, "fuzz.orfx", text, nullptr, 0)) return 0;
  std::vector<std::string> names;
  for (const auto& entry : library.GetModule()->GetInterfaceDefinitions()) names.push_back(entry.first);
  for (const std::string& name : names) library.GetPrototypeInterface(name);
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  printer.Visit(library.GetModule());
  return 0;
}
