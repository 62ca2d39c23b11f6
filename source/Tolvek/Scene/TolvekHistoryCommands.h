#pragma once
// Host commands that redraw their result as meshes without an object while
// they run (their "history" preview): the scene shows those meshes until
// the command ends.

// Whether the command of this English name is one of them (exact case).
bool TolvekIsHistoryCommand(const wchar_t* englishName);
