/*
 * Makes the noise textures on demand and owns them until Release. Each getter hands its own member
 * to Get by reference, and Get fills that member only after the texture has its image. The context
 * is looked up through the scene server whenever it is needed, so the scene server must stay valid
 * while textures are held, including during destruction.
 */
#include "Textures/TolvekNoiseTables.h"

#include <vector>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"

using Orvex::IQVTexImage;
using Orvex::IQVTexImage2D;

namespace {

// The OpenGL numbers of these modes. Nearest filtering keeps neighbouring permutation entries from
// being blended.
constexpr int kClampToEdge = 33071;
constexpr int kNearest = 9728;

Orvex::IQuarvelContext* ContextOf(ITolvekSceneServer* sceneServer) {
  CTolvekPalvio* session = sceneServer != nullptr ? sceneServer->GetSession() : nullptr;
  return session != nullptr ? session->GetQuarvelContext() : nullptr;
}

}  // namespace

CTolvekNoiseTables::CTolvekNoiseTables(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekNoiseTables::~CTolvekNoiseTables() { Release(); }

IQVTexImage2D* CTolvekNoiseTables::Get(IQVTexImage2D*& texture, TolvekNoiseTable table) {
  if (texture != nullptr) return texture;
  Orvex::IQuarvelContext* context = ContextOf(m_pSceneServer);
  if (context == nullptr) return nullptr;
  IQVTexImage2D* made = context->CreateTexImage2D();
  if (made == nullptr) return nullptr;
  std::vector<float> values = TolvekNoiseTableValues(table);
  // A texture without its image would read as zeros: it is not kept.
  if (!made->SetImage(static_cast<int>(values.size()), 1, IQVTexImage::kTF_LuminanceFloat, kClampToEdge, kNearest,
                      kNearest, values.data(), false)) {
    // The member does not hold this texture yet, so Release could not find it later.
    context->DestroyTexImage2D(made);
    return nullptr;
  }
  texture = made;
  return texture;
}

int CTolvekNoiseTables::MadeCount() const {
  int made = 0;
  // A new table must be added both here and to the list in Release.
  for (const IQVTexImage2D* texture : {m_sPerlinPerm, m_sValuePerm, m_sImpulseTab, m_sVCNValueTab, m_sCatrom2,
                                       m_sANPerm, m_sANsquaredRadius})
    made += texture != nullptr ? 1 : 0;
  return made;
}

void CTolvekNoiseTables::Release() {
  IQVTexImage2D** const textures[] = {&m_sPerlinPerm, &m_sValuePerm, &m_sImpulseTab,     &m_sVCNValueTab,
                                      &m_sCatrom2,    &m_sANPerm,    &m_sANsquaredRadius};
  Orvex::IQuarvelContext* context = nullptr;
  for (IQVTexImage2D** texture : textures) {
    if (*texture == nullptr) continue;
    // Looked up at the first texture found, so releasing an empty set, or releasing twice, does
    // not touch the scene server.
    if (context == nullptr) context = ContextOf(m_pSceneServer);
    if (context != nullptr) context->DestroyTexImage2D(*texture);
    *texture = nullptr;
  }
}
