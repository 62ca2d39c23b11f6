#pragma once
// The variant's time text "YYYY.MM.DD_hh:mm:ss" in local time.

#include <cstdint>

#include "Utilities/QFTString.h"

// A time the platform cannot express in local time gives an empty text.
void QFTTimeToText(int64_t time, CQFTString& out);
bool QFTIsValidTimeText(const CQFTString& text);
// Seconds since 1970-01-01 UTC of the local date and time; 0 when not valid.
int64_t QFTTimeFromText(const CQFTString& text);
