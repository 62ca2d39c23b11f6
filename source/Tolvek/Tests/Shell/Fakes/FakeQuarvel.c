// Stands in for the ray-tracing library in the loader tests: it reports a
// count of accelerators no real setting gives.
int QuarvelGetHardwareAcceleratorCount() { return 5; }
