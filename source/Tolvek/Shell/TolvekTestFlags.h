#pragma once
// Process-wide test settings that the SDK session reads when it builds the
// ray-tracing context: off at every start, never stored. The test commands
// switch them and restart the session.

bool TolvekForceCpu();
void TolvekSetForceCpu(bool on);
bool TolvekDifferentialsOff();
void TolvekSetDifferentialsOff(bool on);
