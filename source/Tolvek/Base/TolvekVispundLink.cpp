/*
 * Loads the camera-tracking plug-in and looks up its getter once, in the constructor. The pointer
 * is not looked up again, so a link built while the plug-in is absent stays unbound.
 */
#include "Base/TolvekVispundLink.h"

#include <ui/Module.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPlugInInfo.h"

CTolvekVispundLink& CTolvekVispundLink::Get() {
  static CTolvekVispundLink link;
  return link;
}

CTolvekVispundLink::CTolvekVispundLink() {
  // Must come before the search below, since GetModuleHandleW finds only modules already loaded.
  CUlvanePlugInManager::LoadPlugIn(TolvekVispundPlugInUuid(), true, false);
  // The first loaded name ends the search, even if that module does not export the getter.
  for (const wchar_t* name : {L"Vispund.ulp", L"Vispund_d.ulp", L"Vispund_pd.ulp"})
    if (HMODULE module = GetModuleHandleW(name)) {
      m_pfnGetParameter = reinterpret_cast<bool (*)(const wchar_t*, CUlMpxVariant&)>(GetProcAddress(module, "VP_GetParameter"));
      break;
    }
}

void CTolvekVispundLink::GetParameter(const wchar_t* name, CUlMpxVariant& value) const {
  value.SetNull();
  if (m_pfnGetParameter) m_pfnGetParameter(name, value);
}

bool CTolvekVispundLink::IsEnabled() const {
  CUlMpxVariant value;
  GetParameter(L"IsEnabled", value);
  return value.AsSmartBool(false, true);
}
