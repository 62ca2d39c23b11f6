// The module's utility plug-in object and registration exports. Loading it
// registers the render plug-in and starts the change notices; unloading
// takes them back.

#include <palvio/Palvio.h>
#include <ulvane/UlvanePlugIn.h>

#include "PalvioNotices.h"
#include "PalvioRenderPlugIn.h"

namespace {
class CPalvioPlugIn : public CUlvaneUtilityPlugIn {
 public:
  KV_UUID PlugInID() const override { return KV_UuidFromString(PALVIO_PLUGIN_ID); }
  const wchar_t* PlugInName() const override { return L"Palvio"; }
  const wchar_t* PlugInVersion() const override { return L"2.0"; }
  int OnLoadPlugIn() override {
    if (!m_render.Initialize()) return 0;
    palvio::StartNotices();
    return 1;
  }
  void OnUnloadPlugIn() override {
    palvio::StopNotices();
    m_render.Uninitialize();
  }

 private:
  palvio::CPalvioRenderPlugIn m_render;
};

CPalvioPlugIn thePlugIn;
}  // namespace

extern "C" {
int UlvanePlugInSdkVersion() { return ULVANE_SDK_VERSION; }
int UlvanePlugInSdkServiceRelease() { return ULVANE_SDK_SERVICE_RELEASE; }
const wchar_t* UlvanePlugInName() { return L"Palvio"; }
const wchar_t* UlvanePlugInId() { return PALVIO_PLUGIN_ID; }
const char* UlvanePlugInVersion() { return "2.0"; }
const wchar_t* UlvanePlugInDeveloperOrganization() { return L"Orvex platform team"; }
}
