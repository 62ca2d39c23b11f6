// LLVM IR for a linked program: every function of both stages as an internal
// function taking the QvInvocation* and the globals it works on first, and the entry points qvsl_main,
// qvsl_setup (when the tracing stage has one) and qvsl_vertex (when there is
// a vertex stage), each void(QvInvocation*).
#pragma once

#include <memory>
#include <string>

namespace llvm {
class LLVMContext;
class Module;
}  // namespace llvm

namespace quarvel::compiler {
struct LinkedProgram;
}

namespace quarvel::jit {

inline constexpr const char* kMainEntryName = "qvsl_main";
inline constexpr const char* kSetupEntryName = "qvsl_setup";
inline constexpr const char* kVertexEntryName = "qvsl_vertex";

// The module of the program, or null with a reason (a construct the
// generator does not handle; never for a program the linker accepted).
// With privateMainGlobals, the mains work on a private copy of the
// invocation's globals and leave them as they were (setup still writes
// them): for callers that never read the globals after main.
std::unique_ptr<llvm::Module> GenerateModule(const compiler::LinkedProgram& program, llvm::LLVMContext& context,
                                             std::string* error, bool privateMainGlobals = false);

}  // namespace quarvel::jit
