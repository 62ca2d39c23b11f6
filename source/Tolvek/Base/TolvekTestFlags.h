#pragma once
// Process-wide test settings: off at every start, never stored. The test
// commands switch them; the SDK session reads force-CPU and differentials
// when it builds the ray-tracing context, the plug-in object the GUI console
// at every acquisition, the material translation the built-in shader and
// the view comparison the projection fuzz.

bool TolvekForceCpu();
void TolvekSetForceCpu(bool on);
bool TolvekDifferentialsOff();
void TolvekSetDifferentialsOff(bool on);
bool TolvekUseBuiltInShader();
void TolvekSetUseBuiltInShader(bool on);
bool TolvekAllowGUIConsole();
void TolvekSetAllowGUIConsole(bool on);

// With Enable on, two viewports count as the same when their camera
// locations and targets differ by at most DistanceError and their
// directions and axes by at most AngleErrorDegrees. Set on the UI thread.
struct TolvekProjectionFuzzSettings {
  bool Enable = false;
  double AngleErrorDegrees = 2.0;
  double DistanceError = 0.05;
};
TolvekProjectionFuzzSettings& TolvekProjectionFuzz();

// Shadow-bias control: off and 0.01 at start; set only by their test
// commands, steering nothing yet.
bool TolvekShadowBiasControl();
void TolvekSetShadowBiasControl(bool on);
float TolvekForcedShadowBias();
void TolvekSetForcedShadowBias(float bias);
