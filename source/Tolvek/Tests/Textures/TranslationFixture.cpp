/*
 * Surrounds each translator test with a new scene server and a count of live shaders and textures,
 * so that a test which leaves one behind fails by itself.
 */
#include "TranslationFixture.h"

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"

void TranslationTest::SetUp() {
  m_session = TranslationSession();
  ASSERT_NE(m_session, nullptr) << "the bench's SDK session did not start over " << TOLVEK_LAYOUT_DIR;
  m_server = std::make_unique<CTolvekTestSceneServer>(m_session);
  // Counted with the server already built but compared after it is gone, so building the server
  // must not itself leave anything alive.
  m_start = CountLive(*m_session);
}

void TranslationTest::TearDown() {
  // TearDown runs even when the assertion in SetUp failed, and then there is no session to count.
  if (m_session == nullptr) return;
  m_server.reset();
  const TranslationLiveCounts end = CountLive(*m_session);
  EXPECT_EQ(end, m_start) << "left alive: " << ToString(end) << " against " << ToString(m_start) << " at the start";
}

Orvex::Effects::IShader* TranslationTest::Create(const char* className) {
  return m_session->GetMgrEffects()->CreateShader(className);
}

void TranslationTest::Release(Orvex::Effects::IShader*& shader) { TolvekReleaseShader(m_session, shader); }

std::unique_ptr<CUlMpxTexture> NewTextureContent(const KV_UUID& type) {
  return std::unique_ptr<CUlMpxTexture>(UlMpxNewContentAs<CUlMpxTexture>(type, L"texture"));
}
