#pragma once
// The link to the camera-tracking plug-in: its one parameter getter, found
// by name in its module when that is loaded. Without the plug-in every
// parameter is null and the tracker counts as disabled.

class CUlMpxVariant;

class CTolvekVispundLink {
 public:
  // The process's link, built on the first call.
  static CTolvekVispundLink& Get();
  // A link of its own (tests).
  CTolvekVispundLink();
  CTolvekVispundLink(const CTolvekVispundLink&) = delete;
  CTolvekVispundLink& operator=(const CTolvekVispundLink&) = delete;

  // Nulls the value, then asks the plug-in ("LogoImage", "LockCameraFrame",
  // "UnlockCameraFrame", "IsEnabled").
  void GetParameter(const wchar_t* name, CUlMpxVariant& value) const;
  // The plug-in's "IsEnabled"; false without it.
  bool IsEnabled() const;
  bool IsBound() const { return m_pfnGetParameter != nullptr; }

 private:
  bool (*m_pfnGetParameter)(const wchar_t*, CUlMpxVariant&) = nullptr;
};
