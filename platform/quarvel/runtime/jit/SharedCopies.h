// One function for the copies of a function that differ only in where they
// read the invocation's data: the effects give every instance of a class its
// own copy of the class's methods (a light's sampling and shadow code once
// per light), and those copies differ only in the offsets of their uniforms
// and uniform blocks. Sharing them before the optimisation pipeline lets it
// simplify the body once instead of once per copy.
#pragma once

#include <cstddef>

namespace llvm {
class Module;
}

namespace quarvel::jit {

// Replaces each group of two or more copies by one shared function that
// takes the offsets in which they differ as extra arguments, and each copy's
// call by a call of the shared function with the copy's offsets. A copy is an
// internal function called from exactly one place (so the pipeline would
// inline it there); the shared function is marked to be inlined at every
// call, where the constant offsets give back each copy's own code. Copies
// agree in everything else: instructions, types, flags, metadata, constants
// and callees, the arguments of calls of shared functions excepted (so the
// callers of copies, once their callees are shared, become copies too).
// Offsets are the constant byte offsets from the uniforms' or a uniform
// block's storage (a pointer loaded from the invocation as invariant).
// Answers how many functions were replaced.
size_t ShareCopies(llvm::Module& module);

}  // namespace quarvel::jit
