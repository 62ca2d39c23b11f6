#pragma once
// Parses a text into a fresh Module with the static QvslParser::Parse.

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>

namespace Orvex {
namespace Effects {
namespace Testing {

inline const std::string kSourceName = "lib.orfx";

struct Parsed {
  std::unique_ptr<Module> module{Module::Create()};
  std::vector<std::string> errors;
  bool ok = false;
};

inline std::unique_ptr<Parsed> ParseText(const std::string& text, int firstLine = 0) {
  auto parsed = std::make_unique<Parsed>();
  parsed->ok = QvslParser::Parse(parsed->module.get(), parsed->errors, kSourceName, text, firstLine);
  return parsed;
}

// One error line as the parser writes it.
inline std::string ErrorLine(int line, const std::string& message) {
  return kSourceName + "(" + std::to_string(line) + ") : " + message + "\n";
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
