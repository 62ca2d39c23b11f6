// The function side of a link, one stage at a time: entry points, calls
// resolved to definitions across units, recursion and the call-chain limit.
#pragma once

#include "compiler/LinkedProgram.h"

#include <set>
#include <stdexcept>
#include <string>

namespace quarvel::compiler {

// A link problem; what() is the text after "ERROR: Link: ".
struct LinkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A name as link messages quote it: 'name'.
inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Notes in each function of the checked unit what its links read of it
// (Function::link): its signature, the functions it calls, its locals.
void NoteLinkFacts(Unit& unit);

// Fills main, setup, definitionOf and deepestCallChainBytes of the stage
// (units and shaderNames already set). stageName: "vertex", "ray", ...
void LinkCalls(LinkedStage& stage, const std::string& stageName, bool allowSetup);

struct SetupFacts {
  bool writesGlobals = false;
  bool readsFrameBuiltins = false;
  bool readsTextures = false;
};
// What setup and the functions it calls do (nothing without setup): write
// globals or mutable uniforms, read the frame's built-ins, look up textures.
SetupFacts FactsOfSetup(const LinkedStage& stage);

// What the vertex stage (main and what it calls) reads of its primitive
// beyond the attributes: uniforms, blocks, textures, the primitive's matrices.
struct VertexFacts {
  std::set<std::string> uniforms;  // also mutable uniforms (they start from the uniform)
  std::set<std::string> blocks;
  bool readsTextures = false;
  bool readsTransform = false;
};
VertexFacts FactsOfVertexStage(const LinkedStage& stage);

// The varyings (by name) that main and the functions it calls name: the only
// ones a hit needs to interpolate for the stage.
std::set<std::string> VaryingsReadByMain(const LinkedStage& stage);

// The built-in variables (by name) that main and the functions it calls
// read, by name or through a built-in function whose service reads them
// (accumulate reads the sample position; qvEmitToPrimitive the hit position
// and ray direction; qvContinueRay the hit position and geometric normal):
// the only ones a delivery needs to provide for the stage.
std::set<std::string> BuiltinsReadByMain(const LinkedStage& stage);

}  // namespace quarvel::compiler
