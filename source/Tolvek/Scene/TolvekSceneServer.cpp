#include "Scene/TolvekSceneServer.h"

#include <algorithm>

#include "Shell/TolvekPalvio.h"
#include "Shell/TolvekShaders.h"

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

CTolvekSceneServer::CTolvekSceneServer(CTolvekPalvio* session) : m_pSession(session) {
  std::copy(std::begin(kIdentity), std::end(kIdentity), m_worldToCamera);
}

bool CTolvekSceneServer::Init() { return true; }

void CTolvekSceneServer::Shutdown() {
  if (m_pSession) {
    TolvekReleaseShader(m_pSession, m_pAtmosphere);
    TolvekReleaseShader(m_pSession, m_pSpareShader);
    TolvekReleaseShader(m_pSession, m_pLightManager);
  }
  m_pRenderer = nullptr;
}

bool CTolvekSceneServer::CreateAtmosphere() {
  if (!m_pSession || !m_pSession->GetMgrEffects()) return false;
  return SetToShader(m_pSession, m_pAtmosphere, CQFTString(L"AtmosphereNull"));
}

void CTolvekSceneServer::SetWorldToCamera(const float worldToCamera[16]) {
  std::copy(worldToCamera, worldToCamera + 16, m_worldToCamera);
}
