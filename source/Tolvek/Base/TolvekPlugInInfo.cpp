#include "Base/TolvekPlugInInfo.h"

#include <palvio/Palvio.h>
#include <vispund/Vispund.h>

const wchar_t* TolvekPlugInName() { return L"Vaxil"; }

const char* TolvekVersionText() { return __DATE__ " " __TIME__; }

// Parsed on first use, so that no static object depends on the order in
// which the module's translation units are initialised.
const KV_UUID& TolvekPlugInUuid() {
  static const KV_UUID id = KV_UuidFromString(TolvekPlugInUuidText);
  return id;
}
const KV_UUID& TolvekPipelineUuid() {
  static const KV_UUID id = KV_UuidFromString(TolvekPipelineUuidText);
  return id;
}
const KV_UUID& TolvekDisplayModeUuid() {
  static const KV_UUID id = KV_UuidFromString(TolvekDisplayModeUuidText);
  return id;
}
const KV_UUID& TolvekUnknownEngineUuid() {
  static const KV_UUID id = KV_UuidFromString(TolvekUnknownEngineUuidText);
  return id;
}
const KV_UUID& TolvekPalvio2EngineUuid() {
  static const KV_UUID id = KV_UuidFromString(PALVIO_PLUGIN_ID);
  return id;
}
const KV_UUID& TolvekVispundPlugInUuid() {
  static const KV_UUID id = KV_UuidFromString(VISPUND_PLUGIN_ID);
  return id;
}
