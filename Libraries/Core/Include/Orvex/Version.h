#pragma once
// Identification texts of the core library.

extern "C++" {
const char* GetOrvexVersionString();
const char* GetOrvexCopyrightString();
}
