#pragma once
// Names threads for debuggers and system tools.

#include <thread>

namespace Orvex::Render {

// Gives the thread the leading 15 characters of name, all that the system
// keeps.
void NameThreadForDebuggers(std::thread& thread, const char* name);

}  // namespace Orvex::Render
