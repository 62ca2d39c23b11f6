/*
 * Each test gets its own context and manager. SetUp creates the context, makes it active and only
 * then initialises the manager with it; TearDown shuts the manager down before destroying the
 * context it was given. A derived SetUp must call this one first, then use Add to load sources and
 * Prototype to look up the classes in them.
 */
#pragma once
// An effects manager on a stand-in context, with console lines recorded, for
// tests of prototype shaders built from fixture libraries.

#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <gtest/gtest.h>

#include <string>

#include "../Support/ConsoleLines.h"

class PrototypeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    _context = Orvex::GetMgrQuarvel()->CreateContext(Orvex::GetMgrConsole(), true, true, nullptr);
    ASSERT_NE(_context, nullptr);
    ASSERT_TRUE(Orvex::GetMgrQuarvel()->SetActiveContext(_context));
    ASSERT_TRUE(manager.Init(Orvex::GetMgrConsole(), _context, nullptr));
  }
  void TearDown() override {
    manager.Shutdown();
    // TearDown also runs after a failed SetUp, when there may be no context.
    if (_context != nullptr) Orvex::GetMgrQuarvel()->DestroyContext(_context);
  }
  void Add(const std::string& name, const std::string& source) {
    Orvex::Result result;
    ASSERT_TRUE(manager.AddLibrary(name, source, &result)) << result.ToString();
  }
  Orvex::Effects::PrototypeShader* Prototype(const std::string& name, Orvex::Result* result = nullptr) {
    return static_cast<Orvex::Effects::PrototypeShader*>(manager.GetPrototypeShader(name, result));
  }

  ConsoleLines console;
  Orvex::Effects::MgrEffects manager;

 private:
  Orvex::IQuarvelContext* _context = nullptr;
};
