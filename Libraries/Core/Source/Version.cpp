/*
 * Hands out two string literals, which callers must not free.
 */
#include <Orvex/Version.h>

const char* GetOrvexVersionString() { return "Palvio SDK 1.3.231.0"; }

const char* GetOrvexCopyrightString() { return "Copyright (c) 2026 the Orvex developers. All rights reserved."; }
