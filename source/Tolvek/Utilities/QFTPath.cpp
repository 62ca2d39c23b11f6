/*
 * Answers whether a path names an existing non-folder and cuts paths at their last separator,
 * working on the text alone except for one stat call.
 */
#include "Utilities/QFTPath.h"

#include <sys/stat.h>

#include <string>

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
}  // namespace

bool QFTFileExists(const CQFTString& path) {
  if (path.IsEmpty()) return false;
  std::string narrow = path.AsMBCSString();
  // stat gets forward slashes; the change is made in the narrow copy, so the caller's path stays
  // as it was.
  for (char& c : narrow)
    if (c == '\\') c = '/';
  struct stat info {};
  if (stat(narrow.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

void QFTRemoveTrailingBackslash(CQFTString& path) {
  const int length = path.Length();
  if (length > 0 && IsSeparator(static_cast<const wchar_t*>(path)[length - 1])) path.Truncate(length - 1);
}

CQFTString QFTGetFolderFromPath(const CQFTString& path) {
  if (path.IsEmpty()) return CQFTString();
  CQFTString folder = path;
  QFTRemoveTrailingBackslash(folder);
  const wchar_t* text = folder;
  // For "C:\a\b\" the trailing separator is already gone, the scan stops at index 4 and the first
  // 4 characters, "C:\a", are returned.
  for (int i = folder.Length() - 1; i >= 0; --i)
    if (IsSeparator(text[i])) return CQFTString(text, i);
  return CQFTString();
}
