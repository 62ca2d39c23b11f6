/*
 * Ties an object to a graph by registering its four callbacks, for value changes, withdrawals,
 * structure changes and compiles. Shutdown removes those same four and forgets the graph. Init
 * accepts a null graph, which registers nothing and makes Shutdown harmless.
 */
#include <Orvex/Effects/ReferenceGraph.h>

namespace Orvex {
namespace Effects {

bool ReferenceGraph::Init(IGraph* graph) {
  _pGraph = graph;
  if (graph != nullptr) {
    graph->AddListenerChangeValue(_dOnChangeValue);
    graph->AddListenerWithdrawValue(_dOnWithdrawValue);
    graph->AddListenerChangeStructure(_dOnChangeStructure);
    graph->AddListenerCompile(_dOnCompile);
  }
  return true;
}

void ReferenceGraph::Shutdown() {
  if (_pGraph != nullptr) {
    _pGraph->RemoveListenerChangeValue(_dOnChangeValue);
    _pGraph->RemoveListenerWithdrawValue(_dOnWithdrawValue);
    _pGraph->RemoveListenerChangeStructure(_dOnChangeStructure);
    _pGraph->RemoveListenerCompile(_dOnCompile);
  }
  _pGraph = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
