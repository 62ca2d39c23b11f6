// Stands in for an SDK library in the loader tests: a loadable shared object
// with nothing of its own.
int TolvekFakeLibraryMarker() { return 1; }
