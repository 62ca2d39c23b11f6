#pragma once
// Folder of a path and existence of a file. Both '/' and '\' separate folders.

#include "Utilities/QFTString.h"

// True when the path names something that is not a folder.
bool QFTFileExists(const CQFTString& path);
// The path before its last separator (one trailing separator ignored); empty
// when there is none.
CQFTString QFTGetFolderFromPath(const CQFTString& path);
// Removes one trailing separator.
void QFTRemoveTrailingBackslash(CQFTString& path);
