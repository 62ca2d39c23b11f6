#pragma once
// A parsed effect library whose class member declarations tests build
// parameters from.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/QvslParser.h>
#include <Orvex/Effects/SyntaxTree.h>

class ClassMembers {
 public:
  explicit ClassMembers(const std::string& text) {
    std::vector<std::string> errors;
    parsed = Orvex::Effects::QvslParser::Parse(module.get(), errors, _sourceName, text, 0);
    EXPECT_TRUE(parsed) << (errors.empty() ? text : errors.front());
  }
  // The member variable of that name of the class C; null when absent.
  Orvex::Effects::VariableDeclaration* Member(const std::string& name) {
    Orvex::Effects::ClassDefinition* definition = module->GetClassDefinition("C");
    if (definition == nullptr) return nullptr;
    for (Orvex::Effects::VariableDeclaration* member : definition->GetMemberVariables())
      if (member->GetIdentifier()->GetString() == name) return member;
    ADD_FAILURE() << "no member " << name;
    return nullptr;
  }

  std::unique_ptr<Orvex::Effects::Module> module{Orvex::Effects::Module::Create()};
  bool parsed = false;

 private:
  // The nodes' source ranges point at it.
  const std::string _sourceName = "lib.orfx";
};
