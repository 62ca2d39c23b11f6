#pragma once
// A process-wide log of named memory samples, written out as CSV. Nothing is
// recorded until MemoryUsageLogEnable.

namespace Orvex {

// Starts recording (again): takes a new time base and drops every sample.
void MemoryUsageLogEnable();
// Records one sample; false while the log is not enabled.
bool MemoryUsageLog(const char* task, int index);
// Writes the header and every sample to path, then drops the samples. False
// while the log is not enabled or when the file cannot be written (the
// samples stay).
bool MemoryUsageLogDumpCSV(const char* path);

}  // namespace Orvex
