#pragma once
// What a graph's started compile keeps until it is finished (Graph.h,
// CompileStart): the module it printed and the printer with its line table,
// which tells the library lines of the log's line numbers, and the marks
// the printer reads. Declared in this order so the printer goes first.

#include <memory>
#include <set>
#include <string>

#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/GraphTextKey.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

namespace Orvex {
namespace Effects {

struct Graph::Started {
  std::unique_ptr<Module> module;
  OptimizationMarks marks;
  std::unique_ptr<VisitorPrintQvsl> printer;  // null for a text taken from disk
  // The key the text is to be kept under once it compiles (null: not kept).
  std::unique_ptr<GraphTextKey> key;
  std::set<std::string> outputsUsed;  // of a text taken from disk
};

}  // namespace Effects
}  // namespace Orvex
