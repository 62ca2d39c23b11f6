// A tiny module the module-lookup tests load (or leave on disk).
extern "C" int UiTestModuleAnswer() { return 42; }
