#pragma once
// The log of getter calls that tests turn on (see PalvioTestControl.h).

namespace palvio {
enum class Getter { kDocument = 0, kObject = 1, kLight = 2, kView = 3 };
// Notes one call while the log is on (a null key is noted as empty).
void NoteGetterCall(Getter getter, const wchar_t* key);
}  // namespace palvio
