#pragma once
// The library's debugger output: diagnostic lines that no user sees. By
// default they go to standard error; a test or a host may install its own sink.

#include <functional>

void QFTDebugOutput(const wchar_t* text);
// Replaces the sink; an empty function restores the default.
void QFTSetDebugOutputSink(std::function<void(const wchar_t*)> sink);
