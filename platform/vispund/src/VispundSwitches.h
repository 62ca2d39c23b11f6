#pragma once
// The enabled and logo switches: the test control's state when set, else
// the active document's user string ("bool:1" is on).

namespace vispund {
enum class Switch { Enabled, Logo };
bool IsOn(Switch which);
// -1 follows the document, 0 off, 1 on.
void Override(Switch which, int state);
}  // namespace vispund
