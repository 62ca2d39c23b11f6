#pragma once
// Test control of the camera tracker's stand-in: switches that win over the
// document's strings, the camera frame's size and the lock counts. The
// functions are exports of the module; VispundTestExport finds them once it
// is loaded.

#include <dlfcn.h>

#include <vispund/Vispund.h>

extern "C" {
// -1 follows the document's string; 0 off; 1 on.
typedef void (*VispundTestSetSwitchFn)(int state);
// Sides of generated camera frames (1..4096; others are refused).
typedef bool (*VispundTestSetFrameSizeFn)(int width, int height);
// 0 locks, 1 unlocks, 2 frame number of the newest frame.
typedef int (*VispundTestCountFn)(int kind);
// Back to the state after loading (switches follow the document, frames on,
// 320 x 240, counts 0).
typedef void (*VispundTestResetFn)();
}

template <typename F>
F VispundTestExport(const char* name) {
  void* module = dlopen(VISPUND_MODULE_NAME, RTLD_NOW | RTLD_NOLOAD);
  F f = module ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
  if (module) dlclose(module);
  return f;
}
