/*
 * Runs the load and save file dialogs for the file manager. Both public calls go through
 * RunDialog, which turns the C-style arguments into a request, shows the dialog and copies the
 * chosen path back into the caller's buffer. That buffer is input and output at once: its text is
 * the name proposed at the start.
 */
#include <Orvex/MgrFiles.h>

#include <cstring>

#include <ui/CommonDialogs.h>

namespace Orvex {

namespace {

// Copies text into a caller buffer of IMgrFiles::kMaxPath characters, cut to fit.
void CopyPath(const std::string& text, char* out) {
  // One character is kept for the NUL: a text of exactly kMaxPath characters loses its last one.
  size_t length = text.size() < IMgrFiles::kMaxPath ? text.size() : IMgrFiles::kMaxPath - 1;
  memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Splits a filter of NUL-terminated description and pattern texts, ended by
// an empty text, into pairs.
std::vector<std::pair<std::string, std::string>> ParseFilter(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (filter == nullptr) return pairs;
  while (*filter != '\0') {
    std::string description = filter;
    // The added 1 steps over the NUL. "Text\0*.txt\0\0" gives the one pair Text and *.txt, and the
    // loop then stops at the empty text.
    filter += description.size() + 1;
    std::string pattern = filter;
    pairs.emplace_back(description, pattern);
    // An empty pattern is the list's end: never read past it.
    if (pattern.empty()) break;
    filter += pattern.size() + 1;
  }
  return pairs;
}

bool RunDialog(bool save, HWND owner, char* fileName, const char* filter, const char* defaultExtension,
               const char* initialFolder) {
  if (fileName == nullptr) return false;
  FileDialogRequest request;
  request.owner = owner;
  request.title = save ? "Select File To Save" : "Select File To Load";
  request.filters = ParseFilter(filter);
  request.defaultExtension = defaultExtension != nullptr ? defaultExtension : "";
  request.initialFolder = initialFolder != nullptr ? initialFolder : "";
  // The scan is bounded, so a buffer without a NUL is read for at most kMaxPath - 1 characters.
  request.fileName.assign(fileName, strnlen(fileName, IMgrFiles::kMaxPath - 1));
  request.maxFileName = IMgrFiles::kMaxPath;
  request.flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
                       : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  BOOL chosen = save ? GetSaveFileName(&request) : GetOpenFileName(&request);
  // Without a choice the caller's buffer keeps its text.
  if (!chosen) return false;
  CopyPath(request.fileName, fileName);
  return true;
}

}  // namespace

bool MgrFiles::OpenFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                              const char* initialFolder) {
  return RunDialog(false, owner, fileName, filter, defaultExtension, initialFolder);
}

bool MgrFiles::SaveFileDialog(HWND owner, char* fileName, const char* filter, const char* defaultExtension,
                              const char* initialFolder) {
  return RunDialog(true, owner, fileName, filter, defaultExtension, initialFolder);
}

}  // namespace Orvex
