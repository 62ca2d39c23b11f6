// Ray programs that only add a ray attribute to an attachment (the
// accumulator most shadow rays that meet nothing are delivered to): the
// runtime adds the attribute itself, as the program's one accumulate call
// would, and leaves out the invocation (built-ins, globals, the call).
#pragma once

#include <cstdint>

namespace quarvel::compiler {
struct LinkedProgram;
}

namespace quarvel::trace {

// What such a program's main adds: accumulate(attachment, attribute), the
// attachment an int literal or an int uniform, the attribute a ray
// attribute of 3 or 4 floats. Absent for every other main.
struct PlainAccumulation {
  bool present = false;
  int32_t attachment = 0;               // the literal (attachmentUniform < 0)
  long long attachmentUniform = -1;     // the uniform's byte offset in the program's uniform block
  long long attribute = 0;              // the attribute's byte offset in the payload
  int components = 0;                   // 3 or 4
};

// The accumulation of main when main (through calls of functions without
// parameters, each body one statement) does nothing but that one call.
PlainAccumulation PlainAccumulationOf(const compiler::LinkedProgram& program);

}  // namespace quarvel::trace
