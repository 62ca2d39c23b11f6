#include <Orvex/MgrFiles.h>

namespace Orvex {

// This system has no desktop file dialog yet: both dialogs answer as if the
// user had cancelled, and the caller's buffer keeps its text.

bool MgrFiles::OpenFileDialog(HWND, char*, const char*, const char*, const char*) { return false; }

bool MgrFiles::SaveFileDialog(HWND, char*, const char*, const char*, const char*) { return false; }

}  // namespace Orvex
