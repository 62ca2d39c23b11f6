// The registration functions the host reads before it loads the plug-in.

#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekWorkState.h"

extern "C" {

__attribute__((visibility("default"))) int UlvanePlugInSdkVersion() { return ULVANE_SDK_VERSION; }
__attribute__((visibility("default"))) int UlvanePlugInSdkServiceRelease() { return ULVANE_SDK_SERVICE_RELEASE; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInName() { return TolvekPlugInName(); }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInId() { return TolvekPlugInUuidText; }
__attribute__((visibility("default"))) const char* UlvanePlugInVersion() { return TolvekVersionText(); }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperOrganization() { return L"Vaxil Rendering"; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperAddress() {
  return L"Viewport Renderer Group\r\nPostbox 41";
}
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperCountry() { return L"Nowhere"; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperPhone() { return L"+00 000 000 000"; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperFax() { return L"+00 000 000 001"; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInDeveloperEmail() { return L"support@vaxil.invalid"; }
__attribute__((visibility("default"))) const wchar_t* UlvanePlugInUpdateURL() { return L"https://vaxil.invalid/updates"; }

// Whether the work the host waits for is done: positive when the last pass
// reached the view, negative when it cannot be done.
__attribute__((visibility("default"))) int UlvanePlugInWorkDone() { return TolvekWorkState(); }

}  // extern "C"
