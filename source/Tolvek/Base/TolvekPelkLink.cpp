/*
 * Reads settings from the older renderer through functions looked up by name in its loaded module,
 * and passes its change notices on to the plug-in's event machine. Get builds one process-wide
 * link, which asks the host to load the renderer, binds the getters and registers the two
 * handlers; a later Get compares module handles and binds again when they differ. Reads and
 * notices both pass only while the older renderer is the current engine. The two registration
 * flags belong to the process and not to a link, so UnregisterHandlers works without one.
 */
#include "Base/TolvekPelkLink.h"

#include <cstdlib>

#include <ui/Module.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekPlugInInfo.h"

namespace {
using DocumentHandler = void (*)();
using ViewHandler = void (*)(const KV_Viewport*);
using RegisterDocumentHandler = void (*)(DocumentHandler);
using RegisterViewHandler = void (*)(ViewHandler);

// Whether each handler is registered with the older renderer now.
bool g_documentHandlerRegistered = false;
bool g_viewHandlerRegistered = false;
// Set by the constructor of a link built with processLink true, and null until then. It does not
// own the link.
CTolvekPelkLink* g_processLink = nullptr;

template <typename Proc>
Proc Find(HMODULE module, const char* name) {
  // GetProcAddress gives null for a name the module does not export, and the callers test for
  // that. The cast checks nothing: Proc must match the exported function's real signature.
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

bool OlderRendererIsCurrent() {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  return plugIn && plugIn->RenderEngineIsPalvio2();
}

void UnregisterHandlersAtExit() { CTolvekPelkLink::UnregisterHandlers(); }
}  // namespace

CTolvekPelkLink& CTolvekPelkLink::Get() {
  // When the module is there, the constructor has already bound it and registered the handlers.
  // The handles compared below are then equal on the first call, and nothing is registered twice.
  static CTolvekPelkLink link(true);
  // The older renderer's module may be loaded only after the first read (or
  // unloaded and loaded again): the link binds to the module loaded now,
  // and registers the handlers with it, which forgot those of the last.
  if (HMODULE module = FindPalvioModule(); module != link.m_module) {
    link.Bind(module);
    if (module != nullptr) {
      g_documentHandlerRegistered = g_viewHandlerRegistered = false;
      RegisterHandlers();
    }
  }
  return link;
}

CTolvekPelkLink* CTolvekPelkLink::Existing() { return g_processLink; }

HMODULE CTolvekPelkLink::FindPalvioModule() {
  // The order decides when several are loaded: the first match wins. GetModuleHandleW adds no
  // reference, so the handle is good only while something else keeps the module loaded.
  for (const wchar_t* name : {L"palvio.20.v40.ulp", L"palvio.20.v50.ulp", L"palvio.20.v50_x64.ulp",
                              L"palvio.20.v50_x64.sdkdebug.ulp", L"palvio.20.v50.x64.sdkdebug.ulp",
                              L"palvio.20.v40.sdkdebug.ulp"})
    if (HMODULE module = GetModuleHandleW(name)) return module;
  return nullptr;
}

CTolvekPelkLink::CTolvekPelkLink(bool processLink) {
  // Set before the load below, so Existing answers from here on; the getters give null values
  // until Bind has run.
  if (processLink) g_processLink = this;
  CUlvanePlugInManager::LoadPlugIn(TolvekPalvio2EngineUuid(), true, false);
  // The removal is on the at-exit list whether or not the module is there
  // yet; with nothing registered it does nothing.
  if (processLink) std::atexit(&UnregisterHandlersAtExit);
  HMODULE module = FindPalvioModule();
  if (!module) return;
  Bind(module);
  if (processLink) RegisterHandlers();
}

void CTolvekPelkLink::Bind(HMODULE module) {
  m_module = module;
  m_pfnGetDocumentParameter = module ? Find<DocumentGetter>(module, "UlPvGetDocumentParameter") : nullptr;
  m_pfnGetObjectParameter = module ? Find<ObjectGetter>(module, "UlPvGetObjectParameter") : nullptr;
  m_pfnGetLightParameter = module ? Find<LightGetter>(module, "UlPvGetLightParameter") : nullptr;
  m_pfnGetViewParameter = module ? Find<ViewGetter>(module, "UlPvGetViewParameter") : nullptr;
  // IsBound needs all four, yet each getter tests just its own pointer: with three exports found,
  // IsBound is false and those three still read.
  m_bound = m_pfnGetDocumentParameter && m_pfnGetObjectParameter && m_pfnGetLightParameter && m_pfnGetViewParameter;
}

bool CTolvekPelkLink::RegisterHandlers() {
  HMODULE module = FindPalvioModule();
  if (!module) return false;
  if (auto add = Find<RegisterDocumentHandler>(module, "UlPvRegisterDocumentChangeHandler")) {
    add(&CTolvekPelkLink::OnDocumentChanged);
    g_documentHandlerRegistered = true;
  }
  if (auto add = Find<RegisterViewHandler>(module, "UlPvRegisterViewChangeHandler2")) {
    add(&CTolvekPelkLink::OnViewChanged);
    g_viewHandlerRegistered = true;
  }
  // Reads the flags, so one handler is enough for true.
  return HandlersRegistered();
}

void CTolvekPelkLink::UnregisterHandlers() {
  if (!g_documentHandlerRegistered && !g_viewHandlerRegistered) return;
  // A module that is no longer loaded has forgotten its handlers with it.
  if (HMODULE module = FindPalvioModule()) {
    if (g_documentHandlerRegistered)
      if (auto remove = Find<RegisterDocumentHandler>(module, "UlPvUnregisterDocumentChangeHandler"))
        remove(&CTolvekPelkLink::OnDocumentChanged);
    if (g_viewHandlerRegistered)
      if (auto remove = Find<RegisterViewHandler>(module, "UlPvUnregisterViewChangeHandler2"))
        remove(&CTolvekPelkLink::OnViewChanged);
  }
  // Cleared even when the module is gone, so that a second call returns at the top.
  g_documentHandlerRegistered = false;
  g_viewHandlerRegistered = false;
}

bool CTolvekPelkLink::HandlersRegistered() { return g_documentHandlerRegistered || g_viewHandlerRegistered; }

void CTolvekPelkLink::GetDocumentParameter(const wchar_t* key, CUlMpxVariant& value) const {
  // Nulled first, so a caller's old value cannot pass for an answer when the read is skipped.
  // TolvekPelkReadKeys takes null as the sign to use the key's default; the getter's own bool
  // result is not used.
  value.SetNull();
  if (m_pfnGetDocumentParameter && OlderRendererIsCurrent()) m_pfnGetDocumentParameter(key, value);
}

void CTolvekPelkLink::GetObjectParameter(const CUlvaneObject& object, const wchar_t* key, CUlMpxVariant& value) const {
  value.SetNull();
  if (m_pfnGetObjectParameter && OlderRendererIsCurrent()) m_pfnGetObjectParameter(object, key, value);
}

void CTolvekPelkLink::GetLightParameter(const CUlvaneLight& light, const wchar_t* key, CUlMpxVariant& value) const {
  value.SetNull();
  if (m_pfnGetLightParameter && OlderRendererIsCurrent()) m_pfnGetLightParameter(light, key, value);
}

void CTolvekPelkLink::GetViewParameter(const KV_Viewport& viewport, const wchar_t* key, CUlMpxVariant& value) const {
  value.SetNull();
  if (m_pfnGetViewParameter && OlderRendererIsCurrent()) m_pfnGetViewParameter(viewport, key, value);
}

void CTolvekPelkLink::OnDocumentChanged() {
  // The check also proves that the plug-in interface is not null, which the call after it relies
  // on.
  if (OlderRendererIsCurrent()) TolvekPlugInInterface()->EventMachine()->OnPalvio2DocumentChanged();
}

void CTolvekPelkLink::OnViewChanged(const KV_Viewport* viewport) {
  if (viewport && OlderRendererIsCurrent()) TolvekPlugInInterface()->EventMachine()->OnPalvio2ViewChanged(viewport);
}
