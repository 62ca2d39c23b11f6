#include "Textures/TolvekSharedBitmap.h"

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>

#include "Materials/ContentManager.h"

bool CTolvekSharedBitmap::Acquire(const CUlMpxTexture& content, bool bump) {
  ContentManager& manager = ContentManager::GetInstance();
  Orvex::IQVTexImage2D* texture = manager.GetBitmapTexture(&content, bump);
  if (texture == nullptr) return false;
  // The old reference goes back before the new texture is used; the same
  // texture again only gives back the reference just taken.
  if (texture != m_pTexture) {
    Release();
    m_pTexture = texture;
  } else {
    manager.ReleaseBitmapTexture(texture);
  }
  return true;
}

bool CTolvekSharedBitmap::Bind(const CUlMpxTexture& content, bool bump, Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr || !Acquire(content, bump)) return false;
  return parameter->Set(Orvex::Effects::QVtexture(m_pTexture->GetQVTexture()));
}

void CTolvekSharedBitmap::Release() {
  if (m_pTexture == nullptr) return;
  ContentManager::GetInstance().ReleaseBitmapTexture(m_pTexture);
  m_pTexture = nullptr;
}
