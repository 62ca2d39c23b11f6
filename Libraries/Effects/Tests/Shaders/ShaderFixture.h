#pragma once
// Fixture libraries made into shaders through an effects manager on a
// stand-in context, with the printed texts of generated modules.

#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Shader.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include <string>

#include "../Prototypes/PrototypeFixture.h"

class ShaderFixture : public PrototypeFixture {
 protected:
  Orvex::Effects::Shader* Create(const std::string& className, Orvex::Result* result = nullptr) {
    return static_cast<Orvex::Effects::Shader*>(manager.CreateShader(className, result));
  }
  static std::string Printed(const Orvex::Effects::Module* module) {
    if (module == nullptr) return "<none>";
    Orvex::Effects::VisitorPrintQvsl printer(nullptr, nullptr, false);
    EXPECT_TRUE(printer.Visit(const_cast<Orvex::Effects::Module*>(module)));
    return printer.result();
  }
  // The text with every token replaced by the value (a key text).
  static std::string Replace(std::string text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
      text.replace(at, token.size(), value);
    return text;
  }
  static std::string WithKey(const std::string& text, const std::string& key) { return Replace(text, "$k", key); }
};
