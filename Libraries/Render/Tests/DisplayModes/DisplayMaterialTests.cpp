// The display materials: what Init makes (integrator, accumulator, four
// shaders and materials), the values their shaders receive, when they
// receive new ones, and what a failed Init leaves.

#include <variant>

#include <Orvex/IConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IntegratorInstance.h>

#include "DisplayModes/DisplayModesFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

using Typed = std::variant<int, bool, float, Vector3f>;

// One row of expectation: the input `name` of the shader that serves display mode `mode` (1 to 4).
// The alternative that `value` holds also chooses the type the input is read back as, so a literal
// must have the input's own type: 10.0f for a float input, not 10, which would be read back as an
// int.
struct Expected {
  int mode;
  const char* name;
  Typed value;
};

// Text for a failure message. get_if yields null for an alternative that is not held, so the tests
// fall through until int is the only one left. to_string prints six decimals: 0.6f appears as
// 0.600000, and two floats that differ further down look alike.
std::string Describe(const Typed& value) {
  if (const auto* v = std::get_if<Vector3f>(&value))
    return "(" + std::to_string(v->x) + ", " + std::to_string(v->y) + ", " + std::to_string(v->z) + ")";
  if (const auto* f = std::get_if<float>(&value)) return std::to_string(*f);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<int>(value));
}

class DisplayMaterialTest : public DisplayModesTest {
 protected:
  // The parameter read back as the expected value's type.
  Typed Read(const Expected& expected) {
    // The visit serves only to turn the held alternative into a compile-time type; the visited
    // value itself is not used. The row {1, "m_fRadius", 10.0f} thus calls Value<float>(1,
    // "m_fRadius"). The lambda names Typed as its return type because std::visit needs the same
    // result type from every alternative.
    return std::visit([&](auto typed) -> Typed { return Typed(Value<decltype(typed)>(expected.mode, expected.name)); },
                      expected.value);
  }
  // Uses EXPECT rather than ASSERT, so one run reports all the rows that differ instead of
  // stopping at the first.
  void ExpectValues(const std::vector<Expected>& table) {
    for (const Expected& expected : table) {
      const Typed actual = Read(expected);
      // The alternatives are compared first, since std::get below throws when the expected value
      // holds another type than the one read.
      bool equal = actual.index() == expected.value.index();
      if (equal) {
        if (const auto* v = std::get_if<Vector3f>(&actual)) {
          const Vector3f& e = std::get<Vector3f>(expected.value);
          // Compared without a tolerance: a value is handed through to the shader, not computed,
          // so it has to come back as the same float.
          equal = v->x == e.x && v->y == e.y && v->z == e.z;
        } else {
          equal = actual == expected.value;
        }
      }
      EXPECT_TRUE(equal) << "mode " << expected.mode << " " << expected.name << ": " << Describe(actual)
                         << " instead of " << Describe(expected.value);
    }
  }
};

// Checked twice: right after Init, and again after the setters have run but before a notification.
// Modes 1, 2 and 4 share the occlusion defaults (4 rays, radius 10), while mode 3 has inputs of
// the same names with its own values, such as a radius of 1.
const std::vector<Expected> kDefaults = {
    {1, "m_iMaxAORays", 4},
    {1, "m_bLimitRadius", false},
    {1, "m_fRadius", 10.0f},
    {1, "m_bShowReversedNormals", false},
    {2, "m_iMaxAORays", 4},
    {2, "m_bLimitRadius", false},
    {2, "m_fRadius", 10.0f},
    {2, "m_vColor1", Vector3f(1.0f, 1.0f, 0.2f)},
    {2, "m_vColor2", Vector3f(0.0f, 0.0f, 0.6f)},
    {2, "m_vAlignment", Vector3f(1.0f, 0.0f, 0.0f)},
    {3, "m_vLightDirection", Vector3f(1.0f, 2.0f, 1.0f)},
    {3, "m_vLightColor", Vector3f(1.0f, 0.95f, 0.9f)},
    {3, "m_vAmbientLight", Vector3f(0.1f, 0.1f, 0.2f)},
    {3, "m_bShadowOn", true},
    {3, "m_fShadowIntens", 0.6f},
    {3, "m_bLimitRadius", false},
    {3, "m_fRadius", 1.0f},
    {3, "m_vDiffuseColor", Vector3f(0.8f, 0.8f, 0.8f)},
    {3, "m_bSpecularOn", true},
    {3, "m_fSpecularGloss", 0.6f},
    {3, "m_bReflectOn", true},
    {3, "m_vReflectFilterColor", Vector3f(0.05f, 0.05f, 0.05f)},
    {4, "m_iMaxAORays", 4},
    {4, "m_bLimitRadius", false},
    {4, "m_fRadius", 10.0f},
};

TEST_F(DisplayMaterialTest, InitMakesTheIntegratorTheAccumulatorAndFourMaterialsWithTheDefaults) {
  ASSERT_TRUE(InitDisplayModes()) << ::testing::PrintToString(console.Lines(IConsole::kError));
  MgrDisplayModes* modes = Modes();
  EXPECT_EQ(modes->GetDisplayMode(), IMgrDisplayModes::kDisplayMode_Own);

  // The cosine-lobe integrator, asking for one sample per occlusion ray.
  auto* integrator = dynamic_cast<IntegratorInstance*>(modes->GetAOIntegrator());
  // The cast gives null for an integrator of another class, so the test has to stop here before
  // the pointer is used.
  ASSERT_NE(integrator, nullptr);
  // rfind with position 0 can match only at the start, which makes this a prefix test: the
  // instance's name may carry more text after kAOIntegratorName.
  EXPECT_EQ(integrator->GetName().rfind(MgrDisplayModes::kAOIntegratorName, 0), 0u) << integrator->GetName();
  EXPECT_EQ(integrator->GetIntegratorShader()->GetClassName(), "IntegratorCosineLobe");
  // The same 4 as the default of m_iMaxAORays in kDefaults.
  EXPECT_EQ(integrator->GetNumSamplesRequested(), 4);

  // The accumulator primitive, shaded by the accumulator class.
  Entities::DefaultPrimitive* accumulator = modes->GetAccumulator();
  ASSERT_NE(accumulator, nullptr);
  ASSERT_NE(accumulator->GetIQVPrimitive(), nullptr);
  EXPECT_EQ(accumulator->GetShader()->GetClassName(), "SurfaceAccumulator");

  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    ASSERT_NE(Shader(mode), nullptr);
    // Modes count from 1 and the table from 0: mode 1 reads kMaterials[0], mode 4 reads
    // kMaterials[3].
    EXPECT_EQ(Shader(mode)->GetClassName(), MgrDisplayModes::kMaterials[mode - 1].shaderClass);
    ASSERT_NE(Material(mode), nullptr);
    EXPECT_EQ(Material(mode)->GetRootShader(), Shader(mode));
    EXPECT_EQ(Value<QVprimitive>(mode, "m_hAccumulator"), accumulator->GetPrimitiveHandle());
    // Mode 3 is left out, just as kDefaults lists no m_iMaxAORays for it. In the other modes
    // `bound` starts as null, so a Get that writes nothing cannot pass for the integrator's
    // shader.
    if (mode != 3) {
      Effects::IShader* bound = nullptr;
      EXPECT_TRUE(Shader(mode)->GetParameter("m_rAOIntegrator")->Get(bound));
      EXPECT_EQ(bound, integrator->GetIntegratorShader());
    }
  }
  ExpectValues(kDefaults);
  EXPECT_EQ(Value<Effects::QVtexture>(4, "m_sBitmap"), nullptr);  // no image texture
}

// Each setter with a value unlike its default, and where it must arrive.
struct Change {
  const char* label;
  // Returns the setter's own answer, which the test expects to be true.
  std::function<bool(IMgrDisplayModes&)> set;
  std::vector<Expected> arrives;
};

// All setters run before the single notification, and all arrivals are checked after it. That
// shows that one call delivers every stored value, and that no setter overwrites what another one
// stored.
TEST_F(DisplayMaterialTest, SettersStoreAndNotifyShadersChangedSendsEveryValueToItsShaders) {
  // The three components differ within each colour, and the two colours differ from each other, so
  // swapped channels or a swapped pair in SetAOColors would show up.
  const Color3f warm(0.9f, 0.5f, 0.25f);
  const Color3f cool(0.125f, 0.25f, 0.75f);
  const Vector3f up(0.0f, 0.0f, 1.0f);
  // Some setters capture the colours and the vector by reference, so the table must not outlive
  // this test's locals.
  const std::vector<Change> changes = {
      {"AO max rays", [](IMgrDisplayModes& m) { return m.SetAOMaxRays(9); }, {{1, "m_iMaxAORays", 9}, {2, "m_iMaxAORays", 9}, {4, "m_iMaxAORays", 9}}},
      {"AO limit radius", [](IMgrDisplayModes& m) { return m.SetAOLimitRadius(true); },
       {{1, "m_bLimitRadius", true}, {2, "m_bLimitRadius", true}, {4, "m_bLimitRadius", true}}},
      {"AO max radius", [](IMgrDisplayModes& m) { return m.SetAOMaxRadius(3.0f); },
       {{1, "m_fRadius", 3.0f}, {2, "m_fRadius", 3.0f}, {4, "m_fRadius", 3.0f}}},
      {"reversed normals", [](IMgrDisplayModes& m) { return m.SetAOShowReversedNormals(true); },
       {{1, "m_bShowReversedNormals", true}}},
      {"AO colours", [&](IMgrDisplayModes& m) { return m.SetAOColors(warm, cool, up); },
       {{2, "m_vColor1", Vector3f(warm.r, warm.g, warm.b)}, {2, "m_vColor2", Vector3f(cool.r, cool.g, cool.b)},
        {2, "m_vAlignment", up}}},
      {"light direction", [&](IMgrDisplayModes& m) { return m.SetSLLightDirection(up); }, {{3, "m_vLightDirection", up}}},
      {"light colour", [&](IMgrDisplayModes& m) { return m.SetSLLightColor(warm); },
       {{3, "m_vLightColor", Vector3f(warm.r, warm.g, warm.b)}}},
      {"ambient colour", [&](IMgrDisplayModes& m) { return m.SetSLAmbientColor(cool); },
       {{3, "m_vAmbientLight", Vector3f(cool.r, cool.g, cool.b)}}},
      {"shadow on", [](IMgrDisplayModes& m) { return m.SetSLShadowOn(false); }, {{3, "m_bShadowOn", false}}},
      {"shadow intensity", [](IMgrDisplayModes& m) { return m.SetSLShadowIntens(0.25f); }, {{3, "m_fShadowIntens", 0.25f}}},
      // Mode 3's radius is the simple light's, apart from the AO one above.
      {"light limit radius", [](IMgrDisplayModes& m) { return m.SetSLLimitRadius(true); }, {{3, "m_bLimitRadius", true}}},
      {"light radius", [](IMgrDisplayModes& m) { return m.SetSLRadius(7.5f); }, {{3, "m_fRadius", 7.5f}}},
      {"diffuse colour", [&](IMgrDisplayModes& m) { return m.SetSLDiffuseColor(warm); },
       {{3, "m_vDiffuseColor", Vector3f(warm.r, warm.g, warm.b)}}},
      {"specular on", [](IMgrDisplayModes& m) { return m.SetSLSpecularOn(false); }, {{3, "m_bSpecularOn", false}}},
      {"specular gloss", [](IMgrDisplayModes& m) { return m.SetSLSpecularGloss(0.125f); }, {{3, "m_fSpecularGloss", 0.125f}}},
      {"reflection on", [](IMgrDisplayModes& m) { return m.SetSLReflectOn(false); }, {{3, "m_bReflectOn", false}}},
      {"reflection filter", [&](IMgrDisplayModes& m) { return m.SetSLReflectFilterColor(cool); },
       {{3, "m_vReflectFilterColor", Vector3f(cool.r, cool.g, cool.b)}}},
  };
  ASSERT_TRUE(InitDisplayModes());
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    EXPECT_TRUE(change.set(*Modes()));
  }
  // Stored only: the shaders still hold the defaults.
  ExpectValues(kDefaults);
  Modes()->NotifyShadersChanged(false);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    ExpectValues(change.arrives);
  }
  // No change in the table sets an image, so the notification must leave this input null.
  EXPECT_EQ(Value<Effects::QVtexture>(4, "m_sBitmap"), nullptr);
}

// The simple light's radius is not set here, unlike in the table above, where its own 7.5 would
// hide an AO radius that had spilled into mode 3. Its default of 1 must survive the notification.
TEST_F(DisplayMaterialTest, TheAORadiusLeavesTheSimpleLightsRadiusAlone) {
  ASSERT_TRUE(InitDisplayModes());
  Modes()->SetAOMaxRadius(3.0f);
  Modes()->NotifyShadersChanged(false);
  ExpectValues({{1, "m_fRadius", 3.0f}, {2, "m_fRadius", 3.0f}, {4, "m_fRadius", 3.0f}, {3, "m_fRadius", 1.0f}});
}

TEST_F(DisplayMaterialTest, AnImageTextureReachesTheImageBasedModeOnlyOnceSetAndNotified) {
  IQuarvelContext* context = manager.GetQuarvelContext();
  IQVTexImage2D* texture = context->CreateTexImage2D();
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(InitDisplayModes());
  EXPECT_TRUE(Modes()->SetIBLTexture(texture));
  EXPECT_EQ(Value<Effects::QVtexture>(4, "m_sBitmap"), nullptr);
  Modes()->NotifyShadersChanged(false);
  EXPECT_EQ(Value<Effects::QVtexture>(4, "m_sBitmap"), texture->GetQVTexture());
  // The display modes go first: mode 4's shader still holds the handle of the texture destroyed on
  // the next line.
  manager.ShutdownDisplayModes();
  context->DestroyTexImage2D(texture);
}

// The shader is offered to the modes in ascending order and nothing is rolled back: modes 1 and 2
// keep it although the call as a whole answers false.
TEST_F(DisplayMaterialTest, TheTransparencyAccumulatorStopsAtTheFirstShaderThatRefusesIt) {
  ASSERT_TRUE(InitDisplayModes());
  Effects::IShader* accumulator = manager.GetMgrEffects()->CreateShader("AccumulatorFixture");
  ASSERT_NE(accumulator, nullptr);
  // The fixture's simple-lighting class (mode 3) has no such input, so mode 4
  // is not reached.
  EXPECT_FALSE(Modes()->SetTransparencyAccumulatorShader(accumulator));
  // Mode 3 has no such input to read. For modes 1 and 2 both sides of the comparison are true; for
  // mode 4 both are false, because `bound` is not the accumulator.
  for (int mode : {1, 2, 4}) {
    Effects::IShader* bound = nullptr;
    Shader(mode)->GetParameter("m_rTransparencyAccumulator")->Get(bound);
    EXPECT_EQ(bound == accumulator, mode != 4) << mode;
  }
  // Modes 1 and 2 still refer to the accumulator shader, so they are released before it is
  // destroyed.
  manager.ShutdownDisplayModes();
  manager.GetMgrEffects()->DestroyShader(accumulator);
}

// Init with one argument missing: its Error line and nothing made.
struct MissingArgument {
  const char* label;
  // Selects the one argument passed as null; the other three stay valid, so the message can only
  // be about this one.
  int missing;  // 0 context, 1 effects, 2 integrators, 3 iterator
  const char* message;
};

TEST_F(DisplayMaterialTest, InitRefusesEachMissingArgumentWithItsMessageAndMakesNothing) {
  const MissingArgument cases[] = {
      {"context", 0, "MgrDisplayModes needs a valid IQuarvelContext\n"},
      {"effects", 1, "MgrDisplayModes needs a valid IMgrEffects\n"},
      {"integrators", 2, "MgrDisplayModes needs a valid IMgrIntegrators\n"},
      {"iterator", 3, "MgrDisplayModes needs a valid PrimInstanceIterator\n"},
  };
  for (const MissingArgument& c : cases) {
    SCOPED_TRACE(c.label);
    // Lines are compared as a whole list below, so those of the previous case must be gone. A new
    // manager for each case likewise keeps earlier results out.
    console.Clear();
    MgrDisplayModes modes;
    EXPECT_FALSE(modes.Init(GetMgrConsole(), c.missing == 0 ? nullptr : manager.GetQuarvelContext(),
                            c.missing == 1 ? nullptr : manager.GetMgrEffects(),
                            c.missing == 2 ? nullptr : manager.GetMgrIntegrators(),
                            c.missing == 3 ? nullptr : storage.GetIteratorPrimInstance()));
    EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{c.message});
    EXPECT_EQ(modes.GetAOIntegrator(), nullptr);
    EXPECT_EQ(modes.GetAccumulator(), nullptr);
    // After a refused Init the getters can still be called and answer null for every mode.
    for (int mode = 1; mode <= 4; ++mode) {
      EXPECT_EQ(modes.GetDisplayShader(IMgrDisplayModes::DisplayMode(mode)), nullptr);
      EXPECT_EQ(modes.GetDisplayMaterial(IMgrDisplayModes::DisplayMode(mode)), nullptr);
    }
  }
  // Through the render manager: the manager stays until it is shut down.
  console.Clear();
  // Only the iterator comes from the caller here; the single Error line shows that the render
  // manager supplied the other arguments itself.
  EXPECT_FALSE(manager.InitDisplayModes(nullptr));
  EXPECT_EQ(console.Lines(IConsole::kError),
            std::vector<std::string>{"MgrDisplayModes needs a valid PrimInstanceIterator\n"});
  // A failed Init does not remove the manager object: it exists without shaders until
  // ShutdownDisplayModes drops it.
  ASSERT_NE(Modes(), nullptr);
  EXPECT_EQ(Shader(1), nullptr);
  EXPECT_TRUE(manager.ShutdownDisplayModes());
  EXPECT_EQ(manager.GetMgrDisplayModes(), nullptr);
}

TEST_F(DisplayMaterialTest, InitWithoutAConsoleAssertsAndWithoutAClassSaysItCouldNotMakeTheMaterial) {
  {
    // Without a console there is nowhere to write an Error line, so the refusal is observed
    // through the assertion's text instead.
    AssertMessages asserts;
    MgrDisplayModes modes;
    EXPECT_FALSE(modes.Init(nullptr, manager.GetQuarvelContext(), manager.GetMgrEffects(),
                            manager.GetMgrIntegrators(), storage.GetIteratorPrimInstance()));
    EXPECT_EQ(asserts.texts, std::vector<std::string>{"pMgrConsole != NULL: "});
    EXPECT_EQ(modes.GetAOIntegrator(), nullptr);
  }
  // An effects manager without the display-mode classes.
  Effects::MgrEffects empty;
  ASSERT_TRUE(empty.Init(GetMgrConsole(), manager.GetQuarvelContext(), nullptr));
  Result result;
  // The accumulator's class is the only one this effects manager gets, so Init passes the
  // accumulator step and fails at a display material. That produces the half-made state examined
  // below.
  ASSERT_TRUE(empty.AddLibrary("Accumulators.orfx", "class SurfaceAccumulator { output vec3 o_color; void Shade() { } }\n",
                               &result))
      << result.ToString();
  console.Clear();
  {
    // Declared in an inner scope so that it is gone before `empty`, whose effects it was using.
    MgrDisplayModes modes;
    EXPECT_FALSE(modes.Init(GetMgrConsole(), manager.GetQuarvelContext(), &empty, manager.GetMgrIntegrators(),
                            storage.GetIteratorPrimInstance()));
    // The effects manager names the missing class first.
    EXPECT_EQ(console.Lines(IConsole::kError).back(), "MgrDisplayModes failed to create display material\n");
    // What was made before the failure stays until Shutdown releases it.
    EXPECT_NE(modes.GetAccumulator(), nullptr);
    EXPECT_EQ(modes.GetDisplayShader(IMgrDisplayModes::kDisplayMode_AO), nullptr);
    // Shutdown has to cope with a partly completed Init: it releases the accumulator and leaves
    // both getters answering null.
    modes.Shutdown();
    EXPECT_EQ(modes.GetAccumulator(), nullptr);
    EXPECT_EQ(modes.GetAOIntegrator(), nullptr);
  }
}

}  // namespace
