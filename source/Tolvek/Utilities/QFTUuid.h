#pragma once
// Uuids in the platform's 16-byte layout and their 36-character text form.

#include <ui/Guid.h>

#include "Utilities/QFTString.h"

UUID QFTUuidNil();
void QFTUuidCopy(UUID& to, const UUID& from);
bool QFTUuidIsEqual(const UUID& a, const UUID& b);
// The first byte of the uuid's 16-byte memory form (0 to 255), for 256-bucket tables.
inline unsigned QFTUuidHash(const UUID& uuid) { return reinterpret_cast<const unsigned char*>(&uuid)[0]; }
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper-case hexadecimal, no braces.
CQFTString QFTUuidToString(const UUID& uuid);
// Accepts the 36-character form with or without braces; anything else (and
// null) gives the nil uuid.
UUID QFTUuidFromString(const wchar_t* text);
UUID QFTUuidFromString(const CQFTString& text);
