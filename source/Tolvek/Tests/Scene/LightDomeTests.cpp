// Light domes: the "LightDome" tree and its values, the sky image read from
// the dome's texture (or made of its constant colour) only when it renders
// differently, the sky's turn kept out of the image, the fall-back to the
// constant colour for a texture that cannot be read, the document's
// switches, the parallel image read against a serial one, and the content
// manager's domes beside ordinary lights.

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IIntegrator.h>

#include "../../../../Libraries/Render/Tests/Support/AssertMessages.h"
#include "Base/TolvekUuid.h"
#include "LightFixture.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekPalvioLightDome.h"
#include "Scene/TolvekPelkLightDomeData.h"

namespace {

using Row = CTolvekPelkLightDomeData::Row;
using DocRow = CTolvekPelkDocumentData::Row;
using Orvex::Color3f;

class LightDomeTest : public LightTest {
 protected:
  void TearDown() override {
    ContentManager::GetInstance().ReleaseAllLights();
    LightTest::TearDown();
  }

  // A dome of a fresh id with every setting at the older renderer's default
  // and no texture: a white constant sky.
  static CTolvekPelkLightDomeData DomeData() {
    CTolvekPelkLightDomeData data;
    data.m_uuidDome = KV_CreateUuid();
    for (int row = 0; row < CTolvekPelkLightDomeData::kRowCount; ++row) {
      const auto r = static_cast<Row>(row);
      CTolvekPelkLightDomeData::GetDefault(CTolvekPelkLightDomeData::Key(r), data.Value(r));
    }
    return data;
  }
  // A one-colour sky texture of 8 x 4 pixels, named as the dome's texture.
  static void GiveTexture(CTolvekPelkLightDomeData& data, const CUlMpxColor& colour) {
    std::unique_ptr<CUlMpxTexture> texture = NewTextureContent(uuidSingleColorTextureType);
    texture->SetInstanceId(KV_CreateUuid());
    texture->SetParameter(L"color-one", CUlMpxVariant(colour));
    texture->SetParameter(L"pixel-width", CUlMpxVariant(8));
    texture->SetParameter(L"pixel-height", CUlMpxVariant(4));
    texture->SetParameter(L"azimuth", CUlMpxVariant(0.0f));
    data.Value(Row::kTextureOn).SetValue(true);
    data.Value(Row::kTextureInstance).SetValue(texture->InstanceId());
    data.SetTexture(std::move(texture));
  }
  static CUlMpxTexture& TextureOf(CTolvekPelkLightDomeData& data) { return *const_cast<CUlMpxTexture*>(data.Texture()); }
  static void SetColour(CTolvekPelkLightDomeData& data, float r, float g, float b, float multiplier) {
    data.Value(Row::kColor).SetValue(CUlMpxColor(r, g, b));
    data.Value(Row::kMultiplier).SetValue(multiplier);
  }

  std::unique_ptr<CTolvekPalvioLightDome> Make(const CTolvekPelkLightDomeData& data) {
    auto dome = std::make_unique<CTolvekPalvioLightDome>(&Server());
    EXPECT_TRUE(dome->Create(data)) << ShaderTreeText(Tree(*dome));
    return dome;
  }
  static ShaderTree Tree(CTolvekPalvioLightDome& dome) { return DumpShaderTree(dome.GetLightInstanceShader()); }
  // The shader the "LightDome" input m_rShadow points at.
  static Orvex::Effects::IShader* ShadowOf(CTolvekPalvioLightDome& dome) {
    Orvex::Effects::IShader* light = nullptr;
    Orvex::Effects::IShader* shadow = nullptr;
    dome.GetLightInstanceShader()->GetParameter("m_rLight")->Get(light);
    if (light != nullptr) light->GetParameter("m_rShadow")->Get(shadow);
    return shadow;
  }
  // Every cell of the sampler's lookup grid is the colour.
  static void ExpectUniformSky(const CTolvekPalvioLightDome& dome, const Color3f& colour) {
    const Color3f* cells = dome.Sampler().GetLookupImage();
    ASSERT_NE(cells, nullptr);
    const int count = dome.Sampler().GetLookupWidth() * dome.Sampler().GetLookupHeight();
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; i += count / 7 + 1) {
      EXPECT_FLOAT_EQ(cells[i].r, colour.r) << i;
      EXPECT_FLOAT_EQ(cells[i].g, colour.g) << i;
      EXPECT_FLOAT_EQ(cells[i].b, colour.b) << i;
    }
  }
  static void ExpectColour(const Color3f& actual, const Color3f& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
  }
};

// An evaluator of (u, v, 0.25) that fails at one texel (or at the test
// evaluation at the origin) when asked, and counts its calls.
class CoordinateEvaluator : public CUlMpxTextureEvaluator {
 public:
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    ++calls;
    if (failAtOrigin && uvw.x == 0 && uvw.y == 0) return false;
    if (failAbove >= 0 && uvw.x > failAbove && uvw.y > failAbove) return false;
    out = CUlMpxColor(static_cast<float>(uvw.x), static_cast<float>(uvw.y), 0.25f);
    return true;
  }
  mutable std::atomic<int> calls{0};
  bool failAtOrigin = false;
  double failAbove = -1;
};

TEST_F(LightDomeTest, TheInstanceHoldsADiffuseOnlyDomeWithItsShadowSamplesAndIntegrator) {
  CTolvekPelkLightDomeData data = DomeData();
  data.Value(Row::kMinSamples).SetValue(6);
  data.Value(Row::kShadowsBias).SetValue(0.25f);
  data.Value(Row::kShadowsTransparency).SetValue(false);
  auto dome = Make(data);
  const ShaderTree tree = Tree(*dome);
  EXPECT_EQ(At(tree, ""), "LightInstanceStandard");
  EXPECT_EQ(At(tree, "m_rLight"), "LightDome");
  EXPECT_EQ(At(tree, "m_rLight.m_fIllumDiffuse"), "1");
  EXPECT_EQ(At(tree, "m_rLight.m_fIllumSpecular"), "0");
  EXPECT_EQ(At(tree, "m_rLight.m_vColor"), "(1, 1, 1)");
  EXPECT_EQ(At(tree, "m_rLight.m_iMaxSamplesPerShade"), "6");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow"), "ShadowSharp");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_fBias"), "0.25");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_iDoTransparency"), "0");
  ASSERT_NE(dome->DomeIntegrator(), nullptr);
  EXPECT_EQ(dome->DomeIntegrator()->GetName().rfind("Light dome integrator", 0), 0u) << dome->DomeIntegrator()->GetName();
  EXPECT_EQ(At(tree, "m_rLight.m_rIntegrator"), dome->DomeIntegrator()->GetIntegratorShader()->GetClassName());
  // A quarter turn about z: x goes to y, z stays.
  const Orvex::Matrix33f sky = CTolvekPalvioLightDome::SkyRotation(nullptr);
  EXPECT_NEAR(std::fabs(sky.At(0, 1)), 1.0f, 1e-6f);
  EXPECT_NEAR(sky.At(0, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(sky.At(2, 2), 1.0f, 1e-6f);
  EXPECT_TRUE(dome->IsActive());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LightDomeTest, ASwitchedOffDomeIsInactiveAndReadsNothing) {
  CTolvekPelkLightDomeData data = DomeData();
  data.Value(Row::kOn).SetValue(false);
  GiveTexture(data, CUlMpxColor(0, 1, 0));
  auto dome = Make(data);
  const std::vector<int> createdOff = Holdings();
  const std::string createdOffTree = ShaderTreeText(Tree(*dome));
  EXPECT_FALSE(dome->IsActive());
  EXPECT_EQ(dome->Sampler().GetLookupImage(), nullptr);
  EXPECT_EQ(dome->ImageCRC(), 0u);
  EXPECT_EQ(dome->DomeIntegrator(), nullptr);

  data.Value(Row::kOn).SetValue(true);
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_TRUE(dome->IsActive());
  EXPECT_NE(dome->ImageCRC(), 0u);
  ExpectUniformSky(*dome, Color3f(0, 1, 0));

  // Switched off again it holds what the dome created off held: no
  // integrator (whose sample arrays live in the ray-tracing context), no
  // sky image, no "LightDome" tree.
  data.Value(Row::kOn).SetValue(false);
  EXPECT_TRUE(dome->Refresh(data));
  EXPECT_FALSE(dome->IsActive());
  EXPECT_EQ(dome->DomeIntegrator(), nullptr);
  EXPECT_EQ(dome->Sampler().GetLookupImage(), nullptr);
  EXPECT_EQ(Holdings(), createdOff);
  EXPECT_EQ(ShaderTreeText(Tree(*dome)), createdOffTree);

  // On again, with the same texture: the sky is read afresh.
  data.Value(Row::kOn).SetValue(true);
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_TRUE(dome->IsActive());
  ASSERT_NE(dome->DomeIntegrator(), nullptr);
  EXPECT_EQ(At(Tree(*dome), "m_rLight.m_rIntegrator"), dome->DomeIntegrator()->GetIntegratorShader()->GetClassName());
  ExpectUniformSky(*dome, Color3f(0, 1, 0));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LightDomeTest, AConstantSkyLivesInTheImageAndATextureSkyIsTintedByTheLight) {
  CTolvekPelkLightDomeData data = DomeData();
  SetColour(data, 0.5f, 0.25f, 1.0f, 2.0f);
  auto dome = Make(data);
  EXPECT_EQ(At(Tree(*dome), "m_rLight.m_vColor"), "(1, 1, 1)");
  ExpectUniformSky(*dome, Color3f(1.0f, 0.5f, 2.0f));
  ExpectColour(dome->ImageColor(), Color3f(1.0f, 0.5f, 2.0f));

  // The same product of colour and multiplier is the same sky.
  SetColour(data, 1.0f, 0.5f, 2.0f, 1.0f);
  ASSERT_TRUE(dome->Refresh(data));
  ExpectColour(dome->ImageColor(), Color3f(1.0f, 0.5f, 2.0f));
  SetColour(data, 1.0f, 0.5f, 2.0f, 0.5f);
  ASSERT_TRUE(dome->Refresh(data));
  ExpectUniformSky(*dome, Color3f(0.5f, 0.25f, 1.0f));

  // With a texture the sky is the texture's and the light carries the tint.
  GiveTexture(data, CUlMpxColor(0.25f, 0.5f, 1.0f));
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_EQ(At(Tree(*dome), "m_rLight.m_vColor"), "(0.5, 0.25, 1)");
  ExpectUniformSky(*dome, Color3f(0.25f, 0.5f, 1.0f));
  ExpectColour(dome->ImageColor(), Color3f(-1, -1, -1));
  EXPECT_EQ(dome->GetSourceTextureUuid(), data.Texture()->InstanceId());
}

TEST_F(LightDomeTest, BackFromATextureToTheEarlierConstantColourRebuildsTheSky) {
  CTolvekPelkLightDomeData data = DomeData();
  SetColour(data, 1.0f, 0.0f, 0.0f, 1.0f);
  auto dome = Make(data);
  ExpectUniformSky(*dome, Color3f(1, 0, 0));
  GiveTexture(data, CUlMpxColor(0, 0, 1));
  ASSERT_TRUE(dome->Refresh(data));
  ExpectUniformSky(*dome, Color3f(0, 0, 1));

  data.SetTexture(nullptr);
  ASSERT_TRUE(dome->Refresh(data));
  ExpectUniformSky(*dome, Color3f(1, 0, 0));
  EXPECT_EQ(dome->ImageCRC(), 0u);
  EXPECT_TRUE(KV_UuidIsNil(dome->GetSourceTextureUuid()));
}

TEST_F(LightDomeTest, TurningTheSkyTurnsItsMatrixOnlyAndLeavesTheTextureAsItWas) {
  CTolvekPelkLightDomeData data = DomeData();
  GiveTexture(data, CUlMpxColor(0.5f, 0.5f, 0.5f));
  auto dome = Make(data);
  const uint32_t image = dome->ImageCRC();
  ASSERT_NE(image, 0u);
  const std::string upright = At(Tree(*dome), "m_rLight.m_mSkyTM");

  struct Turn {
    const char* what;
    float azimuth;
    KV_3dVector rotation;
  };
  const Turn turns[] = {{"azimuth", 1.0f, KV_3dVector(0, 0, 0)}, {"rotation x", 0.0f, KV_3dVector(0.25, 0, 0)}};
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.what);
    TextureOf(data).SetParameter(L"azimuth", CUlMpxVariant(turn.azimuth));
    TextureOf(data).SetRotation(turn.rotation);
    ASSERT_TRUE(dome->Refresh(data));
    EXPECT_EQ(dome->ImageCRC(), image) << "the sky is not read again";
    EXPECT_NE(At(Tree(*dome), "m_rLight.m_mSkyTM"), upright);
    EXPECT_FLOAT_EQ(TextureOf(data).GetParameter(L"azimuth").AsFloat(), turn.azimuth);
    EXPECT_EQ(TextureOf(data).Rotation().x, turn.rotation.x);
  }
  // Any other change of how the texture renders is read again.
  TextureOf(data).SetRotation(KV_3dVector(0, 0.25, 0));
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_NE(dome->ImageCRC(), image);
}

TEST_F(LightDomeTest, ATextureThatCannotBeReadLightsWithTheConstantColourAndWarns) {
  CTolvekPelkLightDomeData data = DomeData();
  SetColour(data, 0.0f, 0.5f, 0.0f, 2.0f);
  std::unique_ptr<CUlMpxTexture> missing(UlMpxNewBasicTexture(L"/nonexistent/sky.png"));
  ASSERT_NE(missing, nullptr);
  const KV_UUID named = missing->InstanceId();
  data.Value(Row::kTextureInstance).SetValue(named);
  data.SetTexture(std::move(missing));
  auto dome = Make(data);
  EXPECT_TRUE(dome->IsActive());
  ExpectUniformSky(*dome, Color3f(0, 1, 0));
  EXPECT_EQ(dome->ImageCRC(), 0u);
  EXPECT_TRUE(Contains(Warnings(), "the dome texture could not be read")) << Warnings().size();
  // The texture's id stays, so an edit of the texture finds the dome.
  EXPECT_EQ(dome->GetSourceTextureUuid(), named);
}

// A sky texture whose evaluator cannot be had: the host's decode throws
// (for want of memory, or anything else) as it makes the evaluator.
class ThrowingTexture : public CUlMpxTexture {
 public:
  explicit ThrowingTexture(void (*thrower)())
      : CUlMpxTexture(KV_UuidFromString("7E57C0DE-0000-4000-8000-0000000000DD"), L"test-sky"), m_thrower(thrower) {}
  CUlMpxContent* MakeCopy() const override {
    auto* copy = new ThrowingTexture(m_thrower);
    copy->CopyStateFrom(*this);
    return copy;
  }
  CUlMpxTextureEvaluator* NewTextureEvaluator() const override {
    m_thrower();
    return nullptr;
  }

 private:
  void (*m_thrower)();
};

// What the sky's read throws on the background thread fails the read: the
// dome lights with its constant colour, as for a texture that cannot be
// read, and nothing is thrown at whoever waits for the read (the passes,
// the accessors, the dome's destructor). The dome keeps the texture's id.
TEST_F(LightDomeTest, WhatTheSkysReadThrowsIsAFailedRead) {
  const struct {
    const char* name;
    void (*thrower)();
  } cases[] = {{"memory runs out", [] { throw std::bad_alloc(); }},
               {"the decoder gives up", [] { throw std::runtime_error("the decoder gave up"); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLines();
    CTolvekPelkLightDomeData data = DomeData();
    SetColour(data, 0.5f, 0.0f, 0.25f, 2.0f);
    auto sky = std::make_unique<ThrowingTexture>(c.thrower);
    sky->SetInstanceId(KV_CreateUuid());
    data.Value(Row::kTextureInstance).SetValue(sky->InstanceId());
    data.SetTexture(std::move(sky));
    auto dome = Make(data);
    EXPECT_NO_THROW(ExpectUniformSky(*dome, Color3f(1, 0, 0.5f)));
    EXPECT_EQ(dome->ImageCRC(), 0u);
    EXPECT_EQ(dome->GetSourceTextureUuid(), data.Value(Row::kTextureInstance).AsUuid());
    EXPECT_TRUE(Contains(Warnings(), "the dome texture could not be read")) << Warnings().size();
  }
}

// A dome whose sampler's tables cannot be had while `failing` is set, as
// when their memory runs out: the sampler is emptied and not made.
class DomeWithoutSamplerMemory : public CTolvekPalvioLightDome {
 public:
  using CTolvekPalvioLightDome::CTolvekPalvioLightDome;
  // The sky's read, which calls back here, ends before this class goes.
  ~DomeWithoutSamplerMemory() override { ImageCRC(); }
  std::atomic<bool> failing{false};

 protected:
  bool InitSampler(const Color3f* image, int width, int height) const override {
    return CTolvekPalvioLightDome::InitSampler(failing ? nullptr : image, width, height);
  }
};

// A sampler that cannot be made: a texture's lights the dome with its
// colour; when not even the colour's can be made (in a refresh, or after
// the sky's read), the dome gives no light: its samples are asked for
// without an assertion, a refresh that sees it fails, and the next refresh
// that can make the sampler lights the dome again, also with the colour it
// had before.
TEST_F(LightDomeTest, ADomeWhoseSamplerCannotBeMadeGivesNoLightUntilItCanBe) {
  CTolvekPelkLightDomeData data = DomeData();
  DomeWithoutSamplerMemory dome(&Server());
  ASSERT_TRUE(dome.Create(data));
  ExpectUniformSky(dome, Color3f(1, 1, 1));
  ASSERT_NE(dome.DomeIntegrator(), nullptr);
  ASSERT_NE(Session()->GetMgrIntegrators()->GetSamplingSequence2D(), nullptr);
  // The samples of the pass that follows (the dome's integrator is due to
  // be filled): none may assert.
  auto expectSamplesWithoutAssertion = [&](const char* when) {
    AssertMessages assertions;
    Session()->GetMgrIntegrators()->Update(1, 1, 1);
    EXPECT_EQ(assertions.texts, std::vector<std::string>{}) << when;
  };

  // In a refresh: the refresh fails.
  dome.failing = true;
  SetColour(data, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(dome.Refresh(data));
  EXPECT_EQ(dome.Sampler().GetLookupImage(), nullptr);
  expectSamplesWithoutAssertion("the colour's sampler in a refresh");
  dome.failing = false;
  SetColour(data, 1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_TRUE(dome.Refresh(data));
  ExpectUniformSky(dome, Color3f(1, 1, 1));

  // After the sky's read: the refresh has returned; an error says so.
  ClearLines();
  dome.failing = true;
  GiveTexture(data, CUlMpxColor(0.25f, 0.5f, 1.0f));
  SetColour(data, 0.5f, 0.5f, 0.5f, 1.0f);
  EXPECT_TRUE(dome.Refresh(data));
  EXPECT_EQ(dome.ImageCRC(), 0u);
  EXPECT_EQ(dome.Sampler().GetLookupImage(), nullptr);
  EXPECT_TRUE(Contains(Errors(), "no sampler of the dome texture or of its colour could be made")) << Errors().size();
  EXPECT_FALSE(Contains(Warnings(), "the dome lights with its colour"));
  expectSamplesWithoutAssertion("the colour's sampler after the sky's read");
  dome.failing = false;
  ASSERT_TRUE(dome.Refresh(data));
  ExpectUniformSky(dome, Color3f(0.25f, 0.5f, 1.0f));
  EXPECT_NE(dome.ImageCRC(), 0u);
}

// The sky's image is read on another thread while the change run goes on:
// a dome switched off, given another sky or destroyed while it is read
// waits for the read and keeps nothing of it but what it was asked for.
TEST_F(LightDomeTest, ADomeChangedOrDestroyedWhileItsSkyIsReadKeepsOnlyWhatItWasAskedFor) {
  struct Case {
    const char* name;
    bool switchOff;   // else another colour is given
  };
  for (const Case c : {Case{"switched off", true}, Case{"another sky", false}}) {
    SCOPED_TRACE(c.name);
    CTolvekPelkLightDomeData data = DomeData();
    GiveTexture(data, CUlMpxColor(0.25f, 0.5f, 1.0f));
    auto dome = Make(data);
    if (c.switchOff) {
      data.Value(Row::kOn).SetValue(false);
      ASSERT_TRUE(dome->Refresh(data));
      EXPECT_EQ(dome->Sampler().GetLookupImage(), nullptr);
      EXPECT_EQ(dome->ImageCRC(), 0u);
    } else {
      TextureOf(data).SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(1.0f, 0.0f, 0.5f)));
      ASSERT_TRUE(dome->Refresh(data));
      ExpectUniformSky(*dome, Color3f(1.0f, 0.0f, 0.5f));
      EXPECT_NE(dome->ImageCRC(), 0u);
    }
    // Given a sky again and destroyed before anything asked for it.
    data.Value(Row::kOn).SetValue(true);
    TextureOf(data).SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(0.5f, 0.5f, 0.5f)));
    ASSERT_TRUE(dome->Refresh(data));
    dome.reset();
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(LightDomeTest, TheImageReadClampsItsSizeAndEqualsASerialRead) {
  struct Case {
    int width, height, readWidth, readHeight;
  };
  const Case cases[] = {{8000, 3, 4096, 3}, {0, -2, 1, 1}, {3, 5000, 3, 4096}, {7, 5, 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    CoordinateEvaluator evaluator;
    SIZE size{c.width, c.height};
    const TolvekRawTexels<Color3f> image = CTolvekPalvioLightDome::ReadTextureImage(false, evaluator, size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size.cx, c.readWidth);
    EXPECT_EQ(size.cy, c.readHeight);
    EXPECT_EQ(evaluator.calls.load(), c.readWidth * c.readHeight + 1) << "one test evaluation, then every texel once";
    // Serially: texel (x, y) at its centre, the texture's top row first.
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; x += (size.cx > 16 ? 397 : 1)) {
        const Color3f& texel = image[static_cast<size_t>(size.cy - 1 - y) * size.cx + x];
        ASSERT_FLOAT_EQ(texel.r, static_cast<float>((x + 0.5) / size.cx)) << x << ", " << y;
        ASSERT_FLOAT_EQ(texel.g, static_cast<float>((y + 0.5) / size.cy)) << x << ", " << y;
        ASSERT_FLOAT_EQ(texel.b, 0.25f);
      }
    }
  }
}

TEST_F(LightDomeTest, AFailedTestEvaluationOrTexelReadsNoImage) {
  CoordinateEvaluator atOrigin;
  atOrigin.failAtOrigin = true;
  CoordinateEvaluator oneTexel;
  oneTexel.failAbove = 0.8;
  for (CoordinateEvaluator* evaluator : {&atOrigin, &oneTexel}) {
    SIZE size{16, 8};
    EXPECT_EQ(CTolvekPalvioLightDome::ReadTextureImage(false, *evaluator, size), nullptr);
  }
  EXPECT_EQ(atOrigin.calls.load(), 1) << "no texel after a failed test evaluation";
}

TEST_F(LightDomeTest, TheDocumentSwitchesDecideWhetherItLightsAndWhatItCastsWith) {
  auto dome = Make(DomeData());
  Orvex::Effects::IShader* sharp = ShadowOf(*dome);
  ASSERT_NE(sharp, nullptr);
  ASSERT_EQ(sharp->GetClassName(), "ShadowSharp");

  Switch(DocRow::kShadows, false);
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  ASSERT_NE(ShadowOf(*dome), nullptr);
  EXPECT_EQ(ShadowOf(*dome)->GetClassName(), "ShadowNull");
  EXPECT_TRUE(dome->IsActive()) << "shadows off does not switch the dome off";
  Switch(DocRow::kShadows, true);
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  EXPECT_EQ(ShadowOf(*dome), sharp) << "its own shadow comes back";

  // Point and area light switches leave a dome alone; direct illumination
  // does not.
  Switch(DocRow::kPointLights, false);
  Switch(DocRow::kAreaLights, false);
  ContentManager::GetInstance().UpdateLights();
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  EXPECT_TRUE(dome->IsActive());
  Switch(DocRow::kDirectOn, false);
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  EXPECT_FALSE(dome->IsActive());
  Switch(DocRow::kDirectOn, true);
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  EXPECT_TRUE(dome->IsActive());

  // Its own switch off keeps it dark whatever the document says; a refresh
  // under shadows off casts with the null shadow too.
  Switch(DocRow::kShadows, false);
  CTolvekPelkLightDomeData data = DomeData();
  data.m_uuidDome = dome->LightId();
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_EQ(ShadowOf(*dome)->GetClassName(), "ShadowNull");
  data.Value(Row::kOn).SetValue(false);
  ASSERT_TRUE(dome->Refresh(data));
  EXPECT_TRUE(dome->ApplyDocumentSettings());
  EXPECT_FALSE(dome->IsActive());
}

// A dome whose "LightDome" refuses one input.
class RefusingDome : public CTolvekPalvioLightDome {
 public:
  using CTolvekPalvioLightDome::CTolvekPalvioLightDome;
  bool VisitLightParameter(const std::string& name, Orvex::Effects::IParameter* parameter) override {
    const bool filled = CTolvekPalvioLightDome::VisitLightParameter(name, parameter);
    return name != "m_fIllumSpecular" && filled;
  }
};

TEST_F(LightDomeTest, AFailedVisitStillLeavesTheNewDomeShaderInItsInput) {
  RefusingDome dome(&Server());
  EXPECT_FALSE(dome.Create(DomeData()));
  const ShaderTree tree = DumpShaderTree(dome.GetLightInstanceShader());
  EXPECT_EQ(At(tree, "m_rLight"), "LightDome");
  EXPECT_EQ(At(tree, "m_rLight.m_fIllumDiffuse"), "1") << "the other inputs are still filled";
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow"), "ShadowSharp");
  ASSERT_NE(dome.DomeIntegrator(), nullptr);
  // The fixture checks at its end that the dome gave back every shader.
}

TEST_F(LightDomeTest, DataOfAnotherDomeIsRefused) {
  auto dome = Make(DomeData());
  EXPECT_FALSE(dome->Refresh(DomeData()));
  EXPECT_TRUE(Contains(Errors(), "Mismatching UUIDs in LightDome update\n"));
  EXPECT_FALSE(dome->VisitLightParameter("m_vColor", nullptr)) << "no visit outside a refresh";
}

TEST_F(LightDomeTest, TheContentManagerKeepsDomesBesideLightsAndRefusesALightsUuid) {
  ContentManager& cache = ContentManager::GetInstance();
  CTolvekPelkLightData lightData = LightData();
  CTolvekLightWrapper* light = cache.GetLight(lightData);
  ASSERT_NE(light, nullptr);
  CTolvekPelkLightDomeData data = DomeData();
  const UUID domeId = TolvekUuid(data.m_uuidDome);
  CTolvekPalvioLightDome* dome = cache.GetLightDome(domeId, data);
  ASSERT_NE(dome, nullptr);
  EXPECT_EQ(cache.FindLight(domeId), dome);
  SetColour(data, 0.5f, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(cache.GetLightDome(domeId, data), dome) << "a cached dome is refreshed";
  ExpectUniformSky(*dome, Color3f(0.5f, 0.5f, 0.5f));

  std::vector<CTolvekLightWrapper*> domes{light};
  cache.GetLightDomes(domes);
  ASSERT_EQ(domes.size(), 1u);
  EXPECT_EQ(domes[0], dome);

  // Dome data under an ordinary light's uuid.
  const uint64_t cached = cache.GetCachedLightCount();
  data.m_uuidDome = lightData.Light().m_light_id;
  ClearLines();
  EXPECT_EQ(cache.GetLightDome(TolvekUuid(lightData.Light().m_light_id), data), nullptr);
  EXPECT_TRUE(Contains(Errors(), "Trying to Create or update a Regular light with Palvio LightDome data\n"));
  EXPECT_EQ(cache.FindLight(TolvekUuid(lightData.Light().m_light_id)), light);
  EXPECT_EQ(cache.GetCachedLightCount(), cached);

  // A refresh that fails leaves the dome cached.
  CTolvekPelkLightDomeData other = DomeData();
  EXPECT_EQ(cache.GetLightDome(domeId, other), nullptr);
  EXPECT_TRUE(Contains(Errors(), "Palvio LightDome update failed\n"));
  EXPECT_EQ(cache.FindLight(domeId), dome);
  cache.ReleaseLight(domeId);
  EXPECT_EQ(cache.FindLight(domeId), nullptr);
}

}  // namespace
