/*
 * Checks how a Library turns shader source text into a module and hands out prototypes for the
 * interfaces declared in it. Init either leaves a module behind or, when parsing fails, adds the
 * errors to the caller's Result and keeps none. Prototypes are looked up by name after a
 * successful Init and are gone after Shutdown.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Result.h>

#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/QvslParser.h>

#include "../Support/ConsoleLines.h"

using namespace Orvex;
using namespace Orvex::Effects;

TEST(Library, EmptySourceParsesAndHasNothing) {
  Library library;
  ASSERT_TRUE(library.Init(nullptr, "empty", "", nullptr, 0));
  ASSERT_NE(library.GetModule(), nullptr);
  EXPECT_EQ(library.GetPrototypeInterface("I"), nullptr);
}

TEST(Library, ParseErrorsAreAppendedLastFirstAndTheLibraryShutsDown) {
  const std::string source = "void f() {\n  x = ;\n  y = 1 + ;\n}";
  Module* module = Module::Create();
  std::vector<std::string> errors;
  // Parsing the same text directly gives the expected errors, so the test depends on their order
  // and not on their wording.
  ASSERT_FALSE(QvslParser::Parse(module, errors, "lib", source, 0));
  delete module;
  ASSERT_EQ(errors.size(), 3u);

  ConsoleLines console;
  Result result;
  result.Add("before");
  Library library;
  EXPECT_FALSE(library.Init(nullptr, "lib", source, &result, 0));
  // The line added beforehand stays first, so Init appends to the Result and does not clear it;
  // errors 0, 1, 2 follow as 2, 1, 0.
  EXPECT_EQ(result.GetLines(), (std::vector<std::string>{"before", errors[2], errors[1], errors[0]}));
  EXPECT_EQ(console.Lines(IConsole::kDebug), std::vector<std::string>{"Library::Init Parse\n"});
  EXPECT_EQ(library.GetModule(), nullptr);
  EXPECT_EQ(library.GetPrototypeInterface("I"), nullptr);
  EXPECT_EQ(library.GetName(), "lib");
}

TEST(Library, InterfacePrototypesAreMadeOnceAndGoWithShutdown) {
  Library library;
  ASSERT_TRUE(library.Init(nullptr, "lib", "interface I { void Init(); vec3 Shade(in vec3 p); }\nclass C { }\n",
                           nullptr, 0));
  IPrototypeInterface* prototype = library.GetPrototypeInterface("I");
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(library.GetPrototypeInterface("I"), prototype);
  // C is declared in the source, but as a class, so it has no interface prototype.
  EXPECT_EQ(library.GetPrototypeInterface("C"), nullptr);
  EXPECT_NE(prototype->GetDefinition(), nullptr);
  // Mangling does not look the method up: Trace is not in I, yet it gets a name built like the
  // others.
  const struct {
    const char* method;
    bool has;
    const char* mangled;
  } cases[] = {{"Init", true, "_I__Init"}, {"Shade", true, "_I__Shade"}, {"Trace", false, "_I__Trace"}};
  for (const auto& c : cases) {
    EXPECT_EQ(prototype->HasMethod(c.method), c.has) << c.method;
    EXPECT_EQ(prototype->GetMethodNameMangled(c.method), c.mangled);
  }
  library.Shutdown();
  // The second call shows that Shutdown may be repeated.
  library.Shutdown();
  EXPECT_EQ(library.GetModule(), nullptr);
  EXPECT_EQ(library.GetMgrEffects(), nullptr);
  EXPECT_EQ(library.GetPrototypeInterface("I"), nullptr);
}
