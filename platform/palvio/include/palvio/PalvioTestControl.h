#pragma once
// Test control of the older renderer's stand-in: settings written to and
// read from the document, an object or a view as value texts (the document's
// user strings, so watchers hear the change), and counts of the change
// notices the module has sent. The functions are exports of the module; the
// inline helper finds them once the module is loaded.

#include <dlfcn.h>

#include <string>

#include <palvio/Palvio.h>
#include <ulvane/KvBasics.h>

extern "C" {
// Value texts as stored ("float:0.5"); an empty or null text removes the
// setting. Setters answer whether the document took the string; readers
// answer false when no string is stored.
typedef bool (*PalvioTestSetDocumentValueFn)(CUlvaneDoc& doc, const wchar_t* key, const wchar_t* text);
typedef bool (*PalvioTestSetObjectValueFn)(CUlvaneObject& object, const wchar_t* key, const wchar_t* text);
// A nil viewport id sets the value for every view.
typedef bool (*PalvioTestSetViewValueFn)(CUlvaneDoc& doc, const KV_UUID& viewportId, const wchar_t* key, const wchar_t* text);
typedef bool (*PalvioTestGetDocumentValueFn)(const CUlvaneDoc& doc, const wchar_t* key, std::wstring& text);
typedef bool (*PalvioTestGetObjectValueFn)(const CUlvaneObject& object, const wchar_t* key, std::wstring& text);
typedef bool (*PalvioTestGetViewValueFn)(const CUlvaneDoc& doc, const KV_UUID& viewportId, const wchar_t* key, std::wstring& text);
// Notices sent so far: 0 document change, 1 view change (one per viewport).
typedef int (*PalvioTestNoticeCountFn)(int kind);
typedef void (*PalvioTestResetFn)();
// The getter-call log: while on, every getter call is noted (which getter:
// 0 document, 1 object, 2 light, 3 view; and the key as asked). Turning it
// on or off empties it; it is off at load and keeps at most 4096 calls (the
// later ones are dropped). A call outside the log answers false.
typedef void (*PalvioTestLogGetterCallsFn)(bool on);
typedef int (*PalvioTestGetterCallCountFn)();
typedef bool (*PalvioTestGetterCallFn)(int index, int& getter, std::wstring& key);
}

// The module's export of that name, or null while it is not loaded.
template <typename F>
F PalvioTestExport(const char* name) {
  void* module = dlopen(PALVIO_MODULE_NAME, RTLD_NOW | RTLD_NOLOAD);
  F f = module ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
  if (module) dlclose(module);
  return f;
}
