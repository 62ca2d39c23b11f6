#pragma once
// The link to the older renderer's plug-in: its four settings getters,
// found by name in its module when that is loaded, and the change handlers
// the plug-in registers with it. The getters give a null value unless the
// older renderer is the document's current render engine.
//
// The handlers are registered when the process's link is built and taken
// back when the plug-in unloads (UnregisterHandlers); the step the link adds
// to the at-exit list then finds nothing left to do. The process's link
// follows the module: loaded after the link was built, or loaded again,
// it is bound at the next Get and the handlers are registered with it.

#include <ui/Handles.h>

class CUlMpxVariant;
class CUlvaneObject;
class CUlvaneLight;
class KV_Viewport;

class CTolvekPelkLink {
 public:
  // The process's link, built on the first call, bound to the older
  // renderer's module loaded now. UI thread.
  static CTolvekPelkLink& Get();
  // The process's link when it was built, else null (never builds it).
  static CTolvekPelkLink* Existing();
  // The first of the older renderer's module names that is loaded, or null.
  static HMODULE FindPalvioModule();
  // Registers the plug-in's change handlers with the older renderer when its
  // module is loaded (each only when exported); true when one was.
  static bool RegisterHandlers();
  // Takes the handlers back from the older renderer, when they are
  // registered and its module is still loaded. Runs at plug-in unload and
  // at exit; the second call finds nothing to do.
  static void UnregisterHandlers();
  static bool HandlersRegistered();

  // A link of its own (tests); only the process's link registers the
  // handlers and adds their removal to the at-exit list.
  explicit CTolvekPelkLink(bool processLink = false);
  CTolvekPelkLink(const CTolvekPelkLink&) = delete;
  CTolvekPelkLink& operator=(const CTolvekPelkLink&) = delete;

  void GetDocumentParameter(const wchar_t* key, CUlMpxVariant& value) const;
  void GetObjectParameter(const CUlvaneObject& object, const wchar_t* key, CUlMpxVariant& value) const;
  void GetLightParameter(const CUlvaneLight& light, const wchar_t* key, CUlMpxVariant& value) const;
  void GetViewParameter(const KV_Viewport& viewport, const wchar_t* key, CUlMpxVariant& value) const;
  // Whether the module and each getter were found.
  bool IsBound() const { return m_bound; }

  // The handlers the older renderer calls on the UI thread.
  static void OnDocumentChanged();
  static void OnViewChanged(const KV_Viewport* viewport);

 private:
  using DocumentGetter = bool (*)(const wchar_t*, CUlMpxVariant&);
  using ObjectGetter = bool (*)(const CUlvaneObject&, const wchar_t*, CUlMpxVariant&);
  using LightGetter = bool (*)(const CUlvaneLight&, const wchar_t*, CUlMpxVariant&);
  using ViewGetter = bool (*)(const KV_Viewport&, const wchar_t*, CUlMpxVariant&);

  // Finds the getters in the module (none for null).
  void Bind(HMODULE module);

  HMODULE m_module = nullptr;

  DocumentGetter m_pfnGetDocumentParameter = nullptr;
  ObjectGetter m_pfnGetObjectParameter = nullptr;
  LightGetter m_pfnGetLightParameter = nullptr;
  ViewGetter m_pfnGetViewParameter = nullptr;
  bool m_bound = false;
};
