#pragma once
// The module handle of the core library (its load address), which window
// classes and dialogs are registered and created with.

#include <ui/Handles.h>

namespace Orvex {

HINSTANCE CoreModuleHandle();

}  // namespace Orvex
