#pragma once
// Whether functions of a module give the same result in every invocation of
// a program: the functions reached from the roots (through the module's own
// definitions) read and write only uniforms, globals, constants and their
// locals. Refused: a built-in variable (qv_...), a varying, vertex or ray
// attribute, a ray service or other qv... call, accumulate and the
// derivatives, and a call of a function the module declares but does not
// define (another graph's code, which this pass cannot see); so is a root
// the module does not define. Texture reads and the other built-in
// functions are allowed.
//
// The graph compile asks it about its two constructors: when they pass, the
// root runs them once in setup, whose globals every invocation starts from.

#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class Module;

bool IndependentOfInvocation(const Module* module, const std::vector<std::string>& roots);

}  // namespace Effects
}  // namespace Orvex
