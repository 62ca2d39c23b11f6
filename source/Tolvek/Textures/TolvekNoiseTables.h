#pragma once
// The seven lookup tables of one scene's procedural noise shaders as
// one-row float textures (one float a texel, clamped to the edge, nearest
// texel). Each texture is made through the ray-tracing context of the scene
// server's session on its first request and then shared by every noise
// shader of the scene; Release gives them back.

#include "Textures/TolvekNoiseTableData.h"

class ITolvekSceneServer;
namespace Orvex {
class IQVTexImage2D;
}

class CTolvekNoiseTables {
 public:
  using IQVTexImage2D = Orvex::IQVTexImage2D;

  explicit CTolvekNoiseTables(ITolvekSceneServer* sceneServer);
  // Gives back what Release has not.
  ~CTolvekNoiseTables();
  CTolvekNoiseTables(const CTolvekNoiseTables&) = delete;
  CTolvekNoiseTables& operator=(const CTolvekNoiseTables&) = delete;

  // Each answers its table's texture, made on the first request; null (and
  // nothing kept, so the next request tries again) when the context makes
  // none.
  IQVTexImage2D* GetPerlinPerm() { return Get(m_sPerlinPerm, TolvekNoiseTable::kPerlinPerm); }
  IQVTexImage2D* GetValuePerm() { return Get(m_sValuePerm, TolvekNoiseTable::kValuePerm); }
  IQVTexImage2D* GetImpulseTab() { return Get(m_sImpulseTab, TolvekNoiseTable::kImpulseTab); }
  IQVTexImage2D* GetCatrom2() { return Get(m_sCatrom2, TolvekNoiseTable::kCatrom2); }
  IQVTexImage2D* GetVCNValueTab() { return Get(m_sVCNValueTab, TolvekNoiseTable::kVCNValueTab); }
  IQVTexImage2D* GetANPerm() { return Get(m_sANPerm, TolvekNoiseTable::kANPerm); }
  IQVTexImage2D* GetANSquaredRadius() { return Get(m_sANsquaredRadius, TolvekNoiseTable::kANSquaredRadius); }

  // Destroys every texture made so far through the context; all null after.
  void Release();
  // How many of the seven are made (and held) now.
  int MadeCount() const;

 private:
  IQVTexImage2D* Get(IQVTexImage2D*& texture, TolvekNoiseTable table);

  ITolvekSceneServer* m_pSceneServer;
  IQVTexImage2D* m_sPerlinPerm = nullptr;
  IQVTexImage2D* m_sValuePerm = nullptr;
  IQVTexImage2D* m_sImpulseTab = nullptr;
  IQVTexImage2D* m_sVCNValueTab = nullptr;
  IQVTexImage2D* m_sCatrom2 = nullptr;
  IQVTexImage2D* m_sANPerm = nullptr;
  IQVTexImage2D* m_sANsquaredRadius = nullptr;
};
