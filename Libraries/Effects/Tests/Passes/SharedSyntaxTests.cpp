// Graphs' modules sharing one shader's code (Module::Share) mark it with the
// dead-function pass and print it on several threads at once: each text is
// the one a module holding its own copy of that code prints (Module::Clone,
// the marks on the nodes), however the threads interleave.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/VisitorFindEmptyAndNeverCalledFunctions.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "Parser/ParseHelpers.h"
#include "Support/FakeGraph.h"
#include "Support/ModulePtr.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::FakeGraph;
using Testing::FakeReferenceShader;
using Testing::ParseText;

// The shared code: an empty function, two that do something, one calling the
// empty one.
const char kShared[] = "void e() { } void a() { x; } float b() { return y; } void c() { e(); }";

// Each graph's own code calls another part of the shared code, so that the
// same shared function is kept by one graph and left out by another.
const char* const kGraphs[] = {
    "void C_Shade_k1() { a(); }",
    "void C_Shade_k1() { c(); z = b(); }",
    "void C_Shade_k1() { w = (e(), 1.0); }",
    "void C_Shade_k1() { }",
};
constexpr size_t kCountGraphs = sizeof(kGraphs) / sizeof(kGraphs[0]);

// Every definition gets a forward declaration, as a graph's compile gives it.
void Declare(Module* module) {
  for (FunctionDefinition* definition : std::vector<FunctionDefinition*>(module->GetFunctionDefinitions()))
    module->AddFunctionDeclaration(definition->GetFunctionPrototype()->Clone(module));
}

std::string Print(Module* module, const OptimizationMarks* marks) {
  VisitorPrintQvsl printer(nullptr, nullptr, false, marks);
  return printer.Visit(module) ? printer.result() : "(print failed)";
}

// The graph's text as a module with its own copy of the shared code prints
// it (the marks on its nodes).
std::string PrintedWithCopy(const Module* shared, const char* own) {
  auto graph = ParseText(own);
  if (!graph->ok) return "(parse failed)";
  shared->Clone(graph->module.get());
  Declare(graph->module.get());
  FakeReferenceShader root({"Shade"});
  FakeGraph fake(&root);
  VisitorFindEmptyAndNeverCalledFunctions pass(&fake);
  if (!pass.Visit(graph->module.get())) return "(pass failed)";
  return Print(graph->module.get(), nullptr);
}

// The text of the graph whose own code is parsed in `graph`, with the shared
// code listed, not copied, and the marks in a table of the graph's own.
std::string PrintedSharing(Module* shared, Module* graph) {
  graph->Share(shared);
  Declare(graph);
  FakeReferenceShader root({"Shade"});
  FakeGraph fake(&root);
  OptimizationMarks marks;
  VisitorFindEmptyAndNeverCalledFunctions pass(&fake, &marks);
  if (!pass.Visit(graph)) return "(pass failed)";
  return Print(graph, &marks);
}

TEST(SharedSyntax, GraphsMarkAndPrintSharedCodeOnSeveralThreadsAsWithCopies) {
  auto shared = ParseText(kShared);
  ASSERT_TRUE(shared->ok);
  std::vector<std::string> expected;
  for (const char* own : kGraphs) expected.push_back(PrintedWithCopy(shared->module.get(), own));
  // The graphs differ in what they leave out of the shared code.
  EXPECT_NE(expected[0].find("never-called function b"), std::string::npos) << expected[0];
  EXPECT_EQ(expected[1].find("never-called function b"), std::string::npos) << expected[1];
  EXPECT_NE(expected[1].find("removed call to empty function e"), std::string::npos) << expected[1];
  EXPECT_EQ(expected[2].find("empty function e"), std::string::npos) << expected[2];

  // The graphs' own code is parsed first: only the marking and printing run
  // on the threads, as in graphs compiled at once.
  constexpr int kRounds = 20;
  std::vector<std::vector<std::unique_ptr<Testing::Parsed>>> own(kCountGraphs);
  for (size_t g = 0; g < kCountGraphs; ++g) {
    for (int round = 0; round < kRounds; ++round) {
      own[g].push_back(ParseText(kGraphs[g]));
      ASSERT_TRUE(own[g].back()->ok);
    }
  }
  std::vector<std::vector<std::string>> printed(kCountGraphs);
  std::vector<std::thread> threads;
  for (size_t g = 0; g < kCountGraphs; ++g) {
    threads.emplace_back([&, g] {
      for (auto& parsed : own[g]) printed[g].push_back(PrintedSharing(shared->module.get(), parsed->module.get()));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t g = 0; g < kCountGraphs; ++g) {
    ASSERT_EQ(printed[g].size(), static_cast<size_t>(kRounds));
    for (const std::string& text : printed[g]) EXPECT_EQ(text, expected[g]) << "graph " << g;
  }
  // The shared code itself stays unmarked.
  EXPECT_EQ(Print(shared->module.get(), nullptr).find("optimizer removed"), std::string::npos);
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
