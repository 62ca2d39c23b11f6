#pragma once
// Class code for rewrite tests: functions parsed into a module, the apply
// delegate that runs each rewriting visitor over it, and the printed text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

// Runs each visitor it is handed over the module.
struct ApplyToModule {
  explicit ApplyToModule(Orvex::Effects::Module* target) : module(target) {}
  bool Run(Orvex::Effects::Class, Orvex::Effects::Visitor* visitor) { return module->AcceptVisitor(visitor); }
  Orvex::Effects::Module* module;
  Orvex::Effects::ApplyVisitorDelegate delegate{this, &ApplyToModule::Run};
};

// Parses the functions of text into the module; a parse error fails the test.
inline void ParseClassCode(Orvex::Effects::Module* module, const char* text) {
  static const std::string sourceName = "<class code>";  // the nodes point at it
  std::vector<std::string> errors;
  EXPECT_TRUE(Orvex::Effects::QvslParser::Parse(module, errors, sourceName, text, 0))
      << (errors.empty() ? text : errors.front());
}

inline std::string PrintedModule(Orvex::Effects::Module* module) {
  Orvex::Effects::VisitorPrintQvsl printer(nullptr, nullptr, false);
  EXPECT_TRUE(printer.Visit(module));
  return printer.result();
}
