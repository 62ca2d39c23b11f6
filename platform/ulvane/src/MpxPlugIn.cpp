/*
 * Supplies memory for the kit's objects, the start and stop of a plug-in, and two window message
 * numbers. Initialize and Uninitialize are paired through m_initialized, so repeating either one
 * after it has succeeded does nothing.
 */
#include <ulvane/MpxPlugIn.h>

#include <cstdlib>
#include <new>

#include <ui/Messages.h>
#include <ulvane/MpxContentFactories.h>

void* CUlMpxObject::operator new(std::size_t size) {
  // malloc(0) may return null, which would look like exhausted memory, so one byte is asked for
  // instead.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void CUlMpxObject::operator delete(void* p) noexcept { std::free(p); }

void* CUlMpxObject::EVF(const wchar_t* functionName, void* data) {
  (void)functionName, (void)data;
  return nullptr;
}

bool CUlMpxPlugIn::Initialize() {
  if (m_initialized) return true;
  // A refused render plug-in leaves m_initialized false, so Initialize can be tried again.
  if (auto* render = dynamic_cast<CUlMpxRenderPlugIn*>(this))
    if (!UlMpxRegisterRenderPlugIn(render)) return false;
  // Set before RegisterContent, so a nested Initialize returns at once.
  m_initialized = true;
  CUlMpxContentFactories& factories = UlMpxContentFactories();
  factories.SetRegisteringPlugIn(this);
  RegisterContent(factories);
  factories.SetRegisteringPlugIn(nullptr);
  return true;
}

void CUlMpxPlugIn::Uninitialize() {
  if (!m_initialized) return;
  UlMpxContentFactories().RemoveOwnedBy(this);
  if (auto* render = dynamic_cast<CUlMpxRenderPlugIn*>(this)) UlMpxUnregisterRenderPlugIn(render);
  m_initialized = false;
}

unsigned int CUlMpxPlugIn::QueryFocusMessageNumber() {
  static const unsigned int number = RegisterWindowMessageW(L"UlMpx query focus message");
  return number;
}

unsigned int CUlMpxColorButton::ChangedMessageNumber() {
  static const unsigned int number = RegisterWindowMessageW(L"UlMpx colour button changed message");
  return number;
}
