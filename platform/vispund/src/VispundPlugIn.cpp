// The module's utility plug-in object and registration exports.

#include <ulvane/UlvanePlugIn.h>
#include <vispund/Vispund.h>

#include "VispundCamera.h"
#include "VispundContents.h"

namespace {
class CVispundPlugIn : public CUlvaneUtilityPlugIn {
 public:
  KV_UUID PlugInID() const override { return KV_UuidFromString(VISPUND_PLUGIN_ID); }
  const wchar_t* PlugInName() const override { return L"Vispund"; }
  const wchar_t* PlugInVersion() const override { return L"1.0"; }
  // Answers 1 when the content types could be set up, else 0.
  int OnLoadPlugIn() override { return m_contents.Initialize() ? 1 : 0; }
  void OnUnloadPlugIn() override {
    // The content types go first, before the logo and an unlocked frame are freed.
    m_contents.Uninitialize();
    vispund::ReleaseAll();
  }

 private:
  vispund::CVispundMpxPlugIn m_contents;
};

CVispundPlugIn thePlugIn;
}  // namespace

extern "C" {
// C linkage keeps these names unmangled for lookup by name. The id shares its macro with PlugInID,
// but name and version are written out twice and must be changed together.
int UlvanePlugInSdkVersion() { return ULVANE_SDK_VERSION; }
int UlvanePlugInSdkServiceRelease() { return ULVANE_SDK_SERVICE_RELEASE; }
const wchar_t* UlvanePlugInName() { return L"Vispund"; }
const wchar_t* UlvanePlugInId() { return VISPUND_PLUGIN_ID; }
const char* UlvanePlugInVersion() { return "1.0"; }
const wchar_t* UlvanePlugInDeveloperOrganization() { return L"Orvex platform team"; }
}
