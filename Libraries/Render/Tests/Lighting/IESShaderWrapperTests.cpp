// The photometric emission shader builder in its single and array modes over
// fixture classes: textures made from a table read by the translator, the
// inputs set, the light switched off without a table, refusals and a clean
// Shutdown.

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Render/AssetTranslatorIES.h>
#include <Orvex/Render/IESShaderWrapper.h>

#include <quarvel/quarvel_test.h>

#include <string>
#include <vector>

#include "LightShaders/LightManagerFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;
using namespace Orvex::Render;

namespace {

// The four classes the builder makes, in place of the light fixture's own
// photometric array class.
const char* const kPhotometricClasses =
    "interface ICoordGen { vec3 Coord(); }\n"
    "class CoordGenUVW : ICoordGen { vec3 Coord() { return vec3(0.0); } }\n"
    "class TextureImageLod : ITexture { input ICoordGen m_rCoordGen; input sampler2D m_sBitmap; "
    "float Lookup() { return 0.0; } }\n"
    "class EmissionGoniophotometric : IEmission {\n"
    "  input sampler2D m_sAnglesVert; input sampler2D m_sAnglesHorz; input sampler2D m_sIntensities;\n"
    "  input bool m_bEnabled = false; input int m_iNumAnglesVert = 1; input int m_iNumAnglesHorz = 1;\n"
    "  input int m_iType = 1; input int m_iSymmetryHorz = 0;\n"
    "  float Emit() { return 1.0; }\n"
    "}\n"
    "class EmissionGoniophotometricArray : IEmission {\n"
    "  input ITexture m_sAnglesVert[]; input ivec2 m_sAnglesVertRef[];\n"
    "  input ITexture m_sAnglesHorz[]; input ivec2 m_sAnglesHorzRef[];\n"
    "  input ITexture m_sIntensities[]; input ivec2 m_sIntensitiesRef[];\n"
    "  input int m_iEnabled[]; input int m_iNumAnglesVert[]; input int m_iNumAnglesHorz[];\n"
    "  input int m_iType[]; input int m_iSymmetryHorz[];\n"
    "  float Emit() { return 1.0; }\n"
    "}\n";

// A type C table of 37 vertical angles (0 to 180 degrees) and one horizontal angle.
std::string File37x1() {
  // The header line declares 37 vertical angles and 1 horizontal angle, so the lists appended
  // below must hold just that many numbers. Steps of 5 from 0 to 180 give 180 / 5 + 1 = 37. Change
  // the step or a count and the other has to follow.
  std::string text = "IESNA:LM-63-1995\n[TEST] fixture\nTILT=NONE\n1 1000 1 37 1 1 1 0 0 0\n1 1 100\n";
  for (int a = 0; a <= 180; a += 5) text += std::to_string(a) + " ";
  text += "\n0\n";
  // Intensities rise from 10 to 370, so the peak is the last value and each entry differs from its
  // neighbours. A shifted or reversed copy would therefore show up in the comparison with the
  // table.
  for (int v = 1; v <= 37; ++v) text += std::to_string(v * 10) + " ";
  return text + "\n";
}

// What the stand-in holds of a texture.
struct Texels {
  // Sizes start at zero and the values empty, so a texture that could not be read fails the size
  // checks instead of passing by accident.
  int width = 0;
  int height = 0;
  int minFilter = 0;
  int magFilter = 0;
  int wrap = 0;
  std::vector<float> values;
};

// The mode decides whether Init gets a light manager: kSingle passes null and works on one
// emission shader, kArray passes the fixture's manager and works on an element of its array
// shader.
enum class Mode { kSingle, kArray };

// Runs each TEST_P once per mode. SetUp makes the wrapper and one translated table but leaves Init
// to the test, so that the state before Init can be tested too. The helpers hide where the modes
// differ, in the binding of textures and the type of the enabled input, and let one test body
// serve both.
class IesShader : public LightManagerFixture, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    LightManagerFixture::SetUp();
    // The classes are registered before the light manager starts, under the name of the array
    // class that they replace.
    AddLibrary("EmissionGoniophotometricArray", kPhotometricClasses);
    ASSERT_TRUE(lights.Init(&manager, GetMgrConsole()));
    wrapper = CreateNewIESShaderWrapper();
    ASSERT_NE(wrapper, nullptr);
    translator = CreateNewAssetTranslatorIES();
    const std::string text = File37x1();
    // The text goes in with its explicit length. The result is held as a table of its own,
    // released separately from the translator in TearDown.
    table = static_cast<IAssetDataIES*>(translator->Translate(text.c_str(), text.size()));
    ASSERT_NE(table, nullptr) << translator->GetStatus();
  }
  void TearDown() override {
    // A failed ASSERT in SetUp returns early and TearDown still runs, so any of these pointers may
    // be null. The wrapper goes before the base fixture is torn down, because Init handed it that
    // fixture's managers.
    if (wrapper != nullptr) wrapper->DeleteThis();
    if (table != nullptr) table->Release();
    if (translator != nullptr) translator->DeleteThis();
    LightManagerFixture::TearDown();
  }
  bool Array() const { return GetParam() == Mode::kArray; }
  bool InitWrapper() { return wrapper->Init(&manager, Array() ? &lights : nullptr); }
  QuarvelContextImp* Context() { return static_cast<QuarvelContextImp*>(manager.GetQuarvelContext()); }
  // Counts the 2D textures of the whole context, not just those of the wrapper. The exact counts
  // in the tests hold only while nothing else in the fixture makes one.
  int LiveTextures() { return Context()->GetLiveCount(QuarvelContextImp::kTexImages2D); }

  // The texture bound to a table input: in the array mode through the
  // texture shader bound to the emission element.
  QVtexture Bound(const std::string& input) {
    // In the single mode this shader holds the sampler itself. In the array mode it is the light's
    // element, and one more step leads to the texture.
    IShader* holder = wrapper->GetShader();
    std::string name = input;
    if (Array()) {
      // Get overwrites holder: it goes in as the emission element and comes out as the texture
      // shader bound to the input. The null test after it is needed because EXPECT records a
      // failure but carries on, and ASSERT cannot be used in a function that returns a value.
      EXPECT_TRUE(holder->GetParameter(input)->Get(holder));
      if (holder == nullptr) return nullptr;
      EXPECT_EQ(holder->GetClassName(), "TextureImageLod");
      name = "m_sBitmap";
    }
    QVtexture texture = nullptr;
    EXPECT_TRUE(holder->GetParameter(name)->Get(texture));
    return texture;
  }
  // Copies the texels out, so the result stays valid after a later SetData replaces the texture.
  // It reads one float per texel, width times height in all, which fits single-channel float
  // textures only. A null texture or a failed query returns the empty Texels.
  Texels Read(QVtexture texture) {
    Texels texels;
    QuarvelTestTextureInfo info = {};
    if (texture == nullptr || !QuarvelTestGetTextureInfo(Context()->GetApiContext(), texture, &info)) return texels;
    texels.width = info.width;
    texels.height = info.height;
    texels.minFilter = info.minFilter;
    texels.magFilter = info.magFilter;
    texels.wrap = info.wrapS;
    const auto* values = static_cast<const float*>(info.pixels);
    if (values != nullptr) texels.values.assign(values, values + info.width * info.height);
    return texels;
  }
  int Int(const std::string& input) {
    // A value that no test expects, so an input that was never written cannot pass for a real one.
    int value = -99;
    EXPECT_TRUE(wrapper->GetShader()->GetParameter(input)->Get(value));
    return value;
  }
  bool Enabled() {
    // The two classes declare this input differently: an int array m_iEnabled in the array class,
    // a bool m_bEnabled in the single one.
    if (Array()) return Int("m_iEnabled") != 0;
    bool value = false;
    EXPECT_TRUE(wrapper->GetShader()->GetParameter("m_bEnabled")->Get(value));
    return value;
  }

  // Owned by the fixture and null until SetUp makes them.
  IIESShaderWrapper* wrapper = nullptr;
  IAssetTranslatorIES* translator = nullptr;
  IAssetDataIES* table = nullptr;
};

TEST_P(IesShader, ATableBecomesThreeTexturesAndTheIntegerInputs) {
  ASSERT_TRUE(InitWrapper());
  ASSERT_TRUE(wrapper->SetData(table));
  const Texels vert = Read(Bound("m_sAnglesVert"));
  const Texels horz = Read(Bound("m_sAnglesHorz"));
  const Texels values = Read(Bound("m_sIntensities"));
  // Vertical angles run along the width and horizontal ones along the height, so the intensities
  // of this table are 37 by 1.
  EXPECT_EQ(std::vector<int>({vert.width, vert.height, horz.width, horz.height, values.width, values.height}),
            std::vector<int>({37, 1, 1, 1, 37, 1}));
  ASSERT_EQ(vert.values.size(), 37u);
  for (int v = 0; v < 37; ++v) {
    // The table is in degrees and the texture in radians: v = 36 stands for 180 degrees and must
    // hold about 3.14159.
    EXPECT_NEAR(vert.values[v], v * 5 * 0.017453292f, 1e-5f) << v;
    EXPECT_EQ(values.values[v], table->GetIntensities()[v]) << v;
  }
  // The translator scales by the peak: the last intensity, 370, divided by 370 gives 1.
  EXPECT_EQ(values.values[36], 1.0f);
  EXPECT_EQ(horz.values, std::vector<float>{0.0f});
  // Nearest filtering returns the stored angles unchanged, while linear filtering blends
  // neighbouring intensities.
  EXPECT_EQ(std::vector<int>({vert.minFilter, vert.magFilter, horz.minFilter, values.minFilter, values.magFilter}),
            std::vector<int>({QV_NEAREST, QV_NEAREST, QV_NEAREST, QV_LINEAR, QV_LINEAR}));
  EXPECT_EQ(vert.wrap, QV_REPEAT);
  EXPECT_TRUE(Enabled());
  EXPECT_EQ(Int("m_iNumAnglesVert"), 37);
  EXPECT_EQ(Int("m_iNumAnglesHorz"), 1);
  EXPECT_EQ(Int("m_iType"), IAssetDataIES::kTypeC);
  // With a single horizontal angle the light does not vary around its axis, hence the constant
  // symmetry.
  EXPECT_EQ(Int("m_iSymmetryHorz"), int(IAssetDataIES::kConstant));
  EXPECT_EQ(LiveTextures(), 3);
}

TEST_P(IesShader, WithoutATableTheLightIsOffOverTexturesHoldingZero) {
  ASSERT_TRUE(InitWrapper());
  ASSERT_TRUE(wrapper->SetData(table));
  // Null is a valid argument after Init: it returns true and turns the light off. Setting the
  // table first makes this a switch from real data rather than a first fill.
  ASSERT_TRUE(wrapper->SetData(nullptr));
  EXPECT_FALSE(Enabled());
  for (const char* input : {"m_sAnglesVert", "m_sAnglesHorz", "m_sIntensities"}) {
    const Texels texels = Read(Bound(input));
    EXPECT_EQ(texels.width, 1) << input;
    EXPECT_EQ(texels.height, 1) << input;
    EXPECT_EQ(texels.values, std::vector<float>{0.0f}) << input;
  }
  // The table's textures were replaced, not kept beside the new ones.
  EXPECT_EQ(LiveTextures(), 3);
}

TEST_P(IesShader, RefusesDataBeforeInitAndATableWithoutAngles) {
  // Before Init, even the null that is accepted later must be refused, and no texture may be made.
  EXPECT_FALSE(wrapper->SetData(table));
  EXPECT_FALSE(wrapper->SetData(nullptr));
  EXPECT_EQ(LiveTextures(), 0);
  ASSERT_TRUE(InitWrapper());
  AssetDataIES empty;
  // Only the vertical count is set here, and the refusal must come from the missing horizontal
  // angles. Below, the counts claim 3 by 1 values while the arrays are still empty.
  empty.numAnglesVert = 3;
  EXPECT_FALSE(wrapper->SetData(&empty));
  // Counts that the arrays do not hold are refused and nothing is kept.
  empty.numAnglesHorz = 1;
  EXPECT_FALSE(wrapper->SetData(&empty));
  EXPECT_EQ(LiveTextures(), 0);
}

TEST_P(IesShader, ShutdownLeavesNoShaderAndNoTextureAcrossCycles) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(InitWrapper()) << cycle;
    ASSERT_TRUE(wrapper->SetData(table)) << cycle;
    ASSERT_TRUE(wrapper->SetData(nullptr)) << cycle;
    // The cast succeeds only in the array mode, where the wrapper hands out an element. The array
    // shader behind it has to be fetched now, since Shutdown takes the element away. In the single
    // mode both pointers stay null and the array checks below are skipped.
    auto* element = dynamic_cast<Shader_LightShader*>(wrapper->GetShader());
    IShader* arrayShader = element != nullptr ? element->GetWrappedShader() : nullptr;
    wrapper->Shutdown();
    EXPECT_EQ(wrapper->GetShader(), nullptr);
    EXPECT_EQ(LiveTextures(), 0) << cycle;
    for (const char* name : {"EmissionGoniophotometric", "TextureImageLod", "CoordGenUVW"})
      EXPECT_EQ(Alive(name), 0) << name;
    // The array shader stays with its class; its element is gone.
    EXPECT_TRUE(lights.Update(false));
    if (arrayShader != nullptr) {
      // Each element has one entry in m_iEnabled, so a length of 0 shows that the wrapper's
      // element was removed and did not pile up over the cycles.
      EXPECT_EQ(arrayShader->GetParameter("m_iEnabled")->GetLength(), 0) << cycle;
      EXPECT_EQ(Alive("EmissionGoniophotometricArray"), 1);
    }
  }
  // Init again on a live wrapper starts over.
  ASSERT_TRUE(InitWrapper());
  // No Shutdown comes between the two calls. If the second Init kept the first one's shaders, the
  // count below would be 6 instead of 3 in the array mode, or 2 instead of 1 in the single mode.
  ASSERT_TRUE(InitWrapper());
  EXPECT_EQ(Alive(Array() ? "TextureImageLod" : "EmissionGoniophotometric"), Array() ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, IesShader, ::testing::Values(Mode::kSingle, Mode::kArray),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           // The returned text becomes the suffix of the test name, so it may hold
                           // only letters, digits and underscores and must differ between the
                           // modes.
                           return std::string(info.param == Mode::kArray ? "Array" : "Single");
                         });

using IesShaderArray = LightManagerFixture;

// Runs in the array mode only and never calls SetData: the texture shaders and their bindings must
// exist as soon as Init returns.
TEST_F(IesShaderArray, TheTextureShadersShareOneCoordinateGeneratorAndFeedTheElement) {
  AddLibrary("EmissionGoniophotometricArray", kPhotometricClasses);
  ASSERT_TRUE(lights.Init(&manager, GetMgrConsole()));
  IIESShaderWrapper* wrapper = CreateNewIESShaderWrapper();
  ASSERT_TRUE(wrapper->Init(&manager, &lights));
  auto* element = dynamic_cast<Shader_LightShader*>(wrapper->GetShader());
  ASSERT_NE(element, nullptr);
  IShader* coordGen = nullptr;
  std::vector<IShader*> textures;
  for (const char* input : {"m_sAnglesVert", "m_sAnglesHorz", "m_sIntensities"}) {
    IShader* texture = nullptr;
    ASSERT_TRUE(element->GetParameter(input)->Get(texture));
    ASSERT_NE(texture, nullptr);
    IShader* generator = nullptr;
    ASSERT_TRUE(texture->GetParameter("m_rCoordGen")->Get(generator));
    ASSERT_NE(generator, nullptr);
    // The first generator found becomes the reference that the other two inputs are compared with.
    if (coordGen == nullptr) coordGen = generator;
    EXPECT_EQ(generator, coordGen);
    textures.push_back(texture);
  }
  EXPECT_NE(textures[0], textures[1]);
  EXPECT_NE(textures[1], textures[2]);
  EXPECT_EQ(Alive("CoordGenUVW"), 1);
  // DeleteThis is called without a Shutdown before it, so it has to release the shaders by itself.
  wrapper->DeleteThis();
  EXPECT_EQ(Alive("TextureImageLod"), 0);
  EXPECT_EQ(Alive("CoordGenUVW"), 0);
}

TEST_F(IesShaderArray, InitFailsWholeWhenAClassIsMissing) {
  std::string classes = kPhotometricClasses;
  // Each of the short classes sits on one line of the source, so a comment mark put before this
  // one removes the whole class and leaves the others intact.
  classes.insert(classes.find("class CoordGenUVW"), "// ");
  AddLibrary("EmissionGoniophotometricArray", classes);
  ASSERT_TRUE(lights.Init(&manager, GetMgrConsole()));
  IIESShaderWrapper* wrapper = CreateNewIESShaderWrapper();
  EXPECT_FALSE(wrapper->Init(&manager, &lights));
  EXPECT_EQ(wrapper->GetShader(), nullptr);
  // A failed Init must not leave behind texture shaders it may already have made.
  EXPECT_EQ(Alive("TextureImageLod"), 0);
  EXPECT_FALSE(wrapper->Init(nullptr, &lights));
  wrapper->DeleteThis();
}

}  // namespace
