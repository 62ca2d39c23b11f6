// The one getter the render plug-in looks up by name.

#include <cwchar>

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <vispund/Vispund.h>

#include "VispundCamera.h"
#include "VispundSwitches.h"

extern "C" bool VP_GetParameter(const wchar_t* name, CUlMpxVariant& value) {
  // Cleared before the name is looked at, so no path leaves the caller's old value behind.
  value.SetNull();
  if (!name) return false;
  if (std::wcscmp(name, L"IsEnabled") == 0) {
    // The return value says that the name is known; the switch itself is in value.
    value.SetValue(vispund::IsOn(vispund::Switch::Enabled));
    return true;
  }
  if (std::wcscmp(name, L"LogoImage") == 0) {
    if (!vispund::IsOn(vispund::Switch::Logo)) return false;
    value.SetValue(static_cast<void*>(vispund::Logo()));
    return true;
  }
  if (std::wcscmp(name, L"LockCameraFrame") == 0) {
    CUlvaneUiDib* frame = vispund::LockFrame(UlvaneApp().ActiveDoc());
    // The lock has been counted although the answer is false, so the caller still owes an
    // "UnlockCameraFrame".
    if (!frame) return false;
    value.SetValue(static_cast<void*>(frame));
    return true;
  }
  if (std::wcscmp(name, L"UnlockCameraFrame") == 0) return vispund::UnlockFrame();
  return false;
}
