// Cameras against fixture lens classes: the defaults and setters as the lens
// shader receives them, the lens shader's life across lens changes, the
// failures of Update, references, and the standard camera instance.

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/Camera.h>
#include <Orvex/Entities/CameraInstance.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../../Effects/Tests/Prototypes/PrototypeFixture.h"

using namespace Orvex;
using namespace Orvex::Entities;
using Effects::IShader;
using Lines = std::vector<std::string>;

namespace {

// Must declare the same sixteen inputs as kInputs, with matching types: Read gives NaN for an
// input the lens lacks, and the comparison then fails.
const char* const kAllInputs =
    "  input float m_fPixelAspect; input bool m_bDoDepthOfField; input float m_fFocusDistance;\n"
    "  input float m_fFocusRadius; input float m_fFieldOfView; input float m_fProjWidth;\n"
    "  input float m_fProjHeight; input float m_fOrthoScaleX; input float m_fOrthoScaleY;\n"
    "  input float m_fOrthoCamZ; input bool m_bLockAspect; input bool m_bCropCircle; input float m_fAspect;\n"
    "  input bool m_bVerticalCrop; input float m_fImageAspect; input int m_eEnvMapperType;\n";

// Perspective and the environment mapper declare one input each, the
// orthographic lens its four, the spherical lens none and the panorama lens
// every one.
const std::string kLenses = std::string() +
                            "class LensPerspective { input float m_fFieldOfView; }\n"
                            "class LensOrthographic {\n"
                            "  input float m_fProjWidth; input float m_fProjHeight;\n"
                            "  input float m_fOrthoScaleX; input float m_fOrthoScaleY;\n"
                            "}\n"
                            "class LensSpherical { }\n"
                            "class LensPanoProjection {\n" +
                            kAllInputs +
                            "}\n"
                            "class LensEnvMapper { input int m_eEnvMapperType; }\n";

// Compared as a whole line, so the trailing newline is part of the expectation.
const char* const kHeadline = "Orvex::Entities::Camera::Update() failed to set Lens Shader parameter(s):\n";

// One input of the lens shader: its type, the value a new camera uploads,
// and a setter that changes it to the other value.
struct Input {
  const char* name;
  char type;  // 'f', 'b' or 'i'
  // Bools and ints are kept as floats too, so that one comparison with the result of Read serves
  // all three types.
  float initial;
  float changed;
  // Empty where no setter of its own exists, because the value follows from the render dimensions
  // or from another row's setter.
  std::function<void(Camera&)> change;
};

// The tests render at 640 by 480, which fixes the projection width and height, so their two values
// are equal. The vertical ortho scale is the horizontal one times 480/640: 1 gives 0.75 and 3
// gives 2.25, both through SetOrthoScale in the row above. The default field of view is half of
// pi. Apart from the two projection sizes, changed must differ from initial, or a setter that does
// nothing would pass.
const Input kInputs[] = {
    {"m_fPixelAspect", 'f', 1.0f, 2.0f, [](Camera& c) { c.SetPixelAspect(2.0f); }},
    {"m_bDoDepthOfField", 'b', 0, 1, [](Camera& c) { c.SetDoDepthOfField(true); }},
    {"m_fFocusDistance", 'f', 1.0f, 5.5f, [](Camera& c) { c.SetFocusDistance(5.5f); }},
    {"m_fFocusRadius", 'f', 0.0f, 0.25f, [](Camera& c) { c.SetFocusRadius(0.25f); }},
    {"m_fFieldOfView", 'f', 1.5707964f, 0.75f, [](Camera& c) { c.SetFieldOfView(0.75f); }},
    {"m_fProjWidth", 'f', 640.0f, 640.0f, [](Camera&) {}},
    {"m_fProjHeight", 'f', 480.0f, 480.0f, [](Camera&) {}},
    {"m_fOrthoScaleX", 'f', 1.0f, 3.0f, [](Camera& c) { c.SetOrthoScale(3.0f); }},
    {"m_fOrthoScaleY", 'f', 0.75f, 2.25f, [](Camera&) {}},
    {"m_fOrthoCamZ", 'f', 1.0f, -4.0f, [](Camera& c) { c.SetOrthoCamZ(-4.0f); }},
    {"m_bLockAspect", 'b', 1, 0, [](Camera& c) { c.SetLockAspect(false); }},
    {"m_bCropCircle", 'b', 0, 1, [](Camera& c) { c.SetCropCircle(true); }},
    {"m_fAspect", 'f', 1.0f, 1.5f, [](Camera& c) { c.SetAspect(1.5f); }},
    {"m_bVerticalCrop", 'b', 1, 0, [](Camera& c) { c.SetVerticalCrop(false); }},
    {"m_fImageAspect", 'f', 1.0f, 0.5f, [](Camera& c) { c.SetImageAspect(0.5f); }},
    {"m_eEnvMapperType", 'i', 0, 3, [](Camera& c) { c.SetEnvMapperType(Camera::EnvMapperType(3)); }},
};

// Counts the deletions of the shaders it listens to.
struct DeleteCounter {
  bool Deleted(IShader*) {
    ++count;
    return true;
  }
  int count = 0;
};

// Gives each test a camera initialised with the fixture's effects manager. TearDown shuts the
// camera down before the base fixture, since the lens shader was created through that manager.
class CameraTest : public PrototypeFixture {
 protected:
  void SetUp() override {
    PrototypeFixture::SetUp();
    ASSERT_TRUE(camera.Init(&manager));
  }
  void TearDown() override {
    camera.Shutdown();
    PrototypeFixture::TearDown();
  }
  // The value of an input of the lens shader as a float; NaN when unreadable.
  float Read(const char* name, char type) {
    IShader* shader = camera.GetLensShader();
    Effects::IParameter* parameter = shader == nullptr ? nullptr : shader->GetParameter(name);
    // NaN equals nothing, not even itself, so a missing shader or parameter fails an EXPECT_EQ
    // where a default of 0 could pass by chance.
    if (parameter == nullptr) return std::nanf("");
    float f = 0;
    int i = 0;
    bool b = false;
    // The type letter picks the overload of Get, so it has to match the type the lens class
    // declares.
    if (type == 'f') return parameter->Get(f) ? f : std::nanf("");
    if (type == 'i') return parameter->Get(i) ? static_cast<float>(i) : std::nanf("");
    return parameter->Get(b) ? static_cast<float>(b) : std::nanf("");
  }
  // A failed ASSERT returns from this helper and not from the calling test, which then goes on to
  // its own checks.
  void WatchDeletion(IShader* shader) {
    IShader::Listener listener = fastdelegate::MakeDelegate(&deletions, &DeleteCounter::Deleted);
    ASSERT_TRUE(shader->AddListenerDelete(listener));
  }

  // Declared before the camera and so destroyed after it: a listener still registered on the lens
  // shader points at a live counter to the end.
  DeleteCounter deletions;
  Camera camera;
};

TEST_F(CameraTest, ANewCameraUploadsItsDefaultsAndKeepsItsClipping) {
  Add("lenses", kLenses);
  // The panorama lens declares every input, so one Update shows all the defaults at once.
  camera.SetStandardLens(Camera::kLensType_PanoProjection);
  camera.SetRenderDimensions(640, 480);
  ASSERT_TRUE(camera.Update()) << ::testing::PrintToString(console.Lines());
  for (const Input& input : kInputs) EXPECT_EQ(input.initial, Read(input.name, input.type)) << input.name;

  // Starts from a value that is not the expected one, so the 0 found below must have been written
  // by GetClipping.
  ICamera::ClipMode mode = ICamera::ClipMode(7);
  float nearClip = 0, farClip = 0;
  camera.GetClipping(mode, nearClip, farClip);
  EXPECT_EQ(0, mode);
  EXPECT_EQ(0.1f, nearClip);
  EXPECT_EQ(100000.0f, farClip);
  EXPECT_TRUE(console.Lines(IConsole::kError).empty());
}

TEST_F(CameraTest, SettersReachTheLensShaderAtTheNextUpdate) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_PanoProjection);
  camera.SetRenderDimensions(640, 480);
  ASSERT_TRUE(camera.Update());
  // Runs all the setters before any value is checked, so a setter that disturbs another input
  // shows up below as well.
  for (const Input& input : kInputs) input.change(camera);
  camera.SetClipping(ICamera::ClipMode(1), 2.0f, 50.0f);
  // SetOrthoScale(3) has been called by now, yet the shader still holds 0.75; the Update below
  // turns it into 2.25.
  EXPECT_EQ(0.75f, Read("m_fOrthoScaleY", 'f')) << "setters only store";

  ASSERT_TRUE(camera.Update());
  for (const Input& input : kInputs) EXPECT_EQ(input.changed, Read(input.name, input.type)) << input.name;
  ICamera::ClipMode mode;
  float nearClip = 0, farClip = 0;
  camera.GetClipping(mode, nearClip, farClip);
  EXPECT_EQ(1, mode);
  EXPECT_EQ(2.0f, nearClip);
  EXPECT_EQ(50.0f, farClip);
}

// Counts the value changes of the parameters it listens to.
struct ChangeCounter {
  bool Changed(Effects::IParameter*) {
    ++count;
    return true;
  }
  int count = 0;
};

// Update hands the lens shader only the inputs whose bits differ from what
// it holds: an input the camera did not change is not set again (its
// listeners hear nothing and no upload is queued), while a changed one, a
// zero of the other sign, or a value written on the shader by someone else
// is set by the next Update.
TEST_F(CameraTest, UpdateSetsOnlyTheInputsThatDifferFromTheLensShaders) {
  struct Case {
    const char* what;
    std::function<void(Camera&, IShader&)> change;
    int changes;      // value changes of m_fFocusRadius told by the next Update
    float radius;     // m_fFocusRadius after it
    bool negative;    // its sign bit
    float distance;   // m_fFocusDistance after it
  };
  // The last two rows are the subtle ones. Since 0.0f == -0.0f, the radius comparison cannot tell
  // the signs apart and the sign bit column has to. A 0.5 written straight onto the shader is put
  // back to the camera's own 0, which counts as one change.
  const Case cases[] = {
      {"nothing changed", [](Camera&, IShader&) {}, 0, 0.0f, false, 1.0f},
      {"another input changed", [](Camera& c, IShader&) { c.SetFocusDistance(7.0f); }, 0, 0.0f, false, 7.0f},
      {"the radius changed", [](Camera& c, IShader&) { c.SetFocusRadius(0.25f); }, 1, 0.25f, false, 1.0f},
      {"the radius set to -0", [](Camera& c, IShader&) { c.SetFocusRadius(-0.0f); }, 1, 0.0f, true, 1.0f},
      {"the radius written on the shader",
       [](Camera&, IShader& lens) { ASSERT_TRUE(lens.SetParameter(nullptr, "m_fFocusRadius", 0.5f)); }, 1, 0.0f,
       false, 1.0f},
  };
  Add("lenses", kLenses);
  for (const Case& c : cases) {
    // A new camera for each case keeps one row's changes out of the next.
    Camera fresh;
    ASSERT_TRUE(fresh.Init(&manager));
    fresh.SetStandardLens(Camera::kLensType_PanoProjection);
    fresh.SetRenderDimensions(640, 480);
    ASSERT_TRUE(fresh.Update()) << c.what;
    // The first Update creates the shader and uploads the defaults. The second runs with nothing
    // changed, so the counted one below starts from a settled state.
    ASSERT_TRUE(fresh.Update()) << c.what;
    IShader* lens = fresh.GetLensShader();
    ASSERT_NE(nullptr, lens) << c.what;
    Effects::IParameter* radius = lens->GetParameter("m_fFocusRadius");
    ASSERT_NE(nullptr, radius) << c.what;
    c.change(fresh, *lens);
    ChangeCounter changes;
    Effects::IParameter::Listener listener = fastdelegate::MakeDelegate(&changes, &ChangeCounter::Changed);
    // Registered after the case's change, so a value written directly on the shader is not
    // counted, just what the next Update does about it.
    ASSERT_TRUE(radius->AddListenerChangeValue(listener)) << c.what;
    ASSERT_TRUE(fresh.Update()) << c.what;
    // The counter is local to this round and is destroyed before the camera, so the shader must
    // let go of it first.
    radius->RemoveListenerChangeValue(listener);
    float value = std::nanf("");
    ASSERT_TRUE(radius->Get(value)) << c.what;
    EXPECT_EQ(c.changes, changes.count) << c.what;
    EXPECT_EQ(c.radius, value) << c.what;
    EXPECT_EQ(c.negative, std::signbit(value)) << c.what;
    float distance = 0.0f;
    ASSERT_TRUE(lens->GetParameter("m_fFocusDistance")->Get(distance)) << c.what;
    EXPECT_EQ(c.distance, distance) << c.what;
    fresh.Shutdown();
  }
}

// The vertical scale is 1 times 480/640, which is 0.75. The lens declares just four of the
// camera's inputs, and Update still succeeds.
TEST_F(CameraTest, OrthographicLensAt640By480) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_Orthographic);
  camera.SetRenderDimensions(640, 480);
  ASSERT_TRUE(camera.Update());
  ASSERT_NE(nullptr, camera.GetLensShader());
  EXPECT_EQ("LensOrthographic", camera.GetLensShader()->GetClassName());
  EXPECT_EQ(640.0f, Read("m_fProjWidth", 'f'));
  EXPECT_EQ(480.0f, Read("m_fProjHeight", 'f'));
  EXPECT_EQ(1.0f, Read("m_fOrthoScaleX", 'f'));
  EXPECT_EQ(0.75f, Read("m_fOrthoScaleY", 'f'));
}

TEST_F(CameraTest, UpdateIsSilentlyFalseWithoutRenderDimensionsOrEffectsManager) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_Perspective);
  // Either dimension being zero is enough to refuse, so each is tried alone as well as both
  // together.
  for (auto size : {std::make_pair(0u, 0u), std::make_pair(640u, 0u), std::make_pair(0u, 480u)}) {
    camera.SetRenderDimensions(size.first, size.second);
    EXPECT_FALSE(camera.Update()) << size.first << " x " << size.second;
  }
  Camera uninitialised;
  uninitialised.SetStandardLens(Camera::kLensType_Perspective);
  uninitialised.SetRenderDimensions(640, 480);
  EXPECT_FALSE(uninitialised.Update());
  // A null manager is refused, so this camera ends as it began, without a lens shader.
  EXPECT_FALSE(uninitialised.Init(nullptr));
  EXPECT_EQ(nullptr, camera.GetLensShader());
  EXPECT_EQ(nullptr, uninitialised.GetLensShader());
  // These refusals print nothing at all, unlike the lens errors in the tests below.
  EXPECT_TRUE(console.Lines().empty()) << ::testing::PrintToString(console.Lines());
}

TEST_F(CameraTest, LensTypesWithoutAClassAreReported) {
  Add("lenses", kLenses);
  camera.SetRenderDimensions(640, 480);
  // Three numbers that belong to no lens class, one of them negative. The console is cleared in
  // each round so that the exact comparison sees that round's message alone.
  for (int type : {0, 6, -1}) {
    console.Clear();
    camera.SetStandardLens(Camera::LensType(type));
    EXPECT_FALSE(camera.Update()) << type;
    EXPECT_EQ(Lines({"Orvex::Entities::Camera::Update() unknown lens shader type\n"}), console.Lines(IConsole::kError))
        << type;
    EXPECT_EQ(nullptr, camera.GetLensShader());
  }
}

TEST_F(CameraTest, ALensClassMissingFromTheLibrariesIsReported) {
  // The library holds just the perspective lens, so the environment mapper's class cannot be
  // found.
  Add("lenses", "class LensPerspective { }\n");
  camera.SetStandardLens(Camera::kLensType_EnvMapper);
  camera.SetRenderDimensions(640, 480);
  EXPECT_FALSE(camera.Update());
  const Lines errors = console.Lines(IConsole::kError);
  ASSERT_FALSE(errors.empty());
  // The camera's own message is expected last; lines printed earlier while the creation failed are
  // allowed.
  EXPECT_EQ("Orvex::Entities::Camera::Update() failed to create Lens Shader 'LensEnvMapper'\n", errors.back());
  EXPECT_EQ(nullptr, camera.GetLensShader());
}

// SetStandardLens just records the choice. The old shader stays in use until Update replaces it,
// and it is destroyed during that Update, so the perspective pointer must not be followed
// afterwards.
TEST_F(CameraTest, ALensChangeReplacesTheShaderAtTheNextUpdateOnly) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_Perspective);
  camera.SetRenderDimensions(640, 480);
  ASSERT_TRUE(camera.Update());
  IShader* perspective = camera.GetLensShader();
  ASSERT_NE(nullptr, perspective);
  EXPECT_EQ("LensPerspective", perspective->GetClassName());
  WatchDeletion(perspective);

  camera.SetStandardLens(Camera::kLensType_EnvMapper);
  EXPECT_EQ(perspective, camera.GetLensShader());
  EXPECT_EQ(0, deletions.count);
  ASSERT_TRUE(camera.Update());
  EXPECT_EQ(1, deletions.count) << "the perspective shader is destroyed";
  IShader* mapper = camera.GetLensShader();
  ASSERT_NE(nullptr, mapper);
  // The class name proves the replacement. Comparing pointers would not, since a new shader may be
  // placed at the address of the destroyed one.
  EXPECT_EQ("LensEnvMapper", mapper->GetClassName());

  ASSERT_TRUE(camera.Update());
  EXPECT_EQ(mapper, camera.GetLensShader()) << "an unchanged lens keeps its shader";
}

// The camera has sixteen values to offer and this class takes none; an input the lens does not
// declare is no failure.
TEST_F(CameraTest, ALensClassDeclaringNoInputIsAccepted) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_Spherical);
  camera.SetRenderDimensions(640, 480);
  EXPECT_TRUE(camera.Update());
  ASSERT_NE(nullptr, camera.GetLensShader());
  EXPECT_EQ("LensSpherical", camera.GetLensShader()->GetClassName());
}

// m_fAspect is declared int while the camera sets a float, so that one input is refused. The other
// two are given values unlike their default of 1, so reading back 2 and 0.5 shows that the refusal
// did not keep them from being set.
TEST_F(CameraTest, AMistypedInputFailsUpdateWithTheShadersMessageAndTheOtherInputsSet) {
  Add("lenses",
      "class LensPanoProjection {\n"
      "  input float m_fPixelAspect; input int m_fAspect; input float m_fImageAspect;\n"
      "}\n");
  camera.SetStandardLens(Camera::kLensType_PanoProjection);
  camera.SetRenderDimensions(640, 480);
  camera.SetPixelAspect(2.0f);
  camera.SetImageAspect(0.5f);
  EXPECT_FALSE(camera.Update());
  const Lines errors = console.Lines(IConsole::kError);
  // The shader reports the refusal itself too; the camera's headline comes
  // last but one, followed by the Result's line.
  ASSERT_GE(errors.size(), 2u) << ::testing::PrintToString(errors);
  // The size check above must come first: the size is unsigned, so subtracting 2 from a shorter
  // list would wrap around to a huge index.
  EXPECT_EQ(kHeadline, errors[errors.size() - 2]);
  EXPECT_NE(std::string::npos, errors.back().find("parameter:\"m_fAspect\"")) << errors.back();
  EXPECT_EQ(2.0f, Read("m_fPixelAspect", 'f'));
  EXPECT_EQ(0.5f, Read("m_fImageAspect", 'f'));

  IShader* shader = camera.GetLensShader();
  ASSERT_NE(nullptr, shader) << "the lens shader stays";
  EXPECT_FALSE(camera.Update()) << "the next update tries again";
  // The failure does not discard the shader, so the retry works on the same one and fails again
  // for the same input.
  EXPECT_EQ(shader, camera.GetLensShader());
}

TEST_F(CameraTest, ShutdownDestroysTheLensShaderAndForgetsTheManager) {
  Add("lenses", kLenses);
  camera.SetStandardLens(Camera::kLensType_Perspective);
  camera.SetRenderDimensions(640, 480);
  ASSERT_TRUE(camera.Update());
  // The listener is what shows the destruction, because Shutdown also clears the pointer the
  // camera hands out.
  WatchDeletion(camera.GetLensShader());
  camera.Shutdown();
  EXPECT_EQ(1, deletions.count);
  EXPECT_EQ(nullptr, camera.GetLensShader());

  // Lens and dimensions are set again so that the missing manager is the one reason left for
  // Update to fail. Init alone then makes the same Update succeed.
  camera.SetStandardLens(Camera::kLensType_Perspective);
  camera.SetRenderDimensions(640, 480);
  EXPECT_FALSE(camera.Update()) << "no effects manager after Shutdown";
  ASSERT_TRUE(camera.Init(&manager));
  EXPECT_TRUE(camera.Update());
}

// The same instance may be entered more than once and each entry counts: first, second, first
// makes 3. Removing first takes both of its entries, which leaves a count of 1 and second at the
// head.
TEST(CameraReferences, RemoveTakesEveryEntryOfAnInstance) {
  Camera camera;
  CameraInstance first, second;
  EXPECT_EQ(nullptr, camera.GetHeadCameraInstanceReference());
  EXPECT_FALSE(camera.HasReferences());
  camera.AddCameraInstanceReference(&first);
  camera.AddCameraInstanceReference(&second);
  camera.AddCameraInstanceReference(&first);
  EXPECT_EQ(3, camera.GetReferenceCount());
  EXPECT_EQ(&first, camera.GetHeadCameraInstanceReference());

  camera.RemoveCameraInstanceReference(&first);
  EXPECT_EQ(1, camera.GetReferenceCount());
  EXPECT_EQ(&second, camera.GetHeadCameraInstanceReference());
  camera.Shutdown();
  // Shutdown drops the shader and the manager but not the references; those go through
  // ClearCameraInstanceReferences.
  EXPECT_TRUE(camera.HasReferences()) << "Shutdown keeps the references";
  camera.ClearCameraInstanceReferences();
  EXPECT_FALSE(camera.HasReferences());
  EXPECT_EQ(nullptr, camera.GetHeadCameraInstanceReference());
}

TEST(CameraInstanceTest, StoresItsCameraAndTransform) {
  CameraInstance instance;
  EXPECT_TRUE(instance.Init());
  EXPECT_TRUE(instance.Update());
  EXPECT_EQ(nullptr, instance.GetCamera());
  // A new instance has the identity transform, checked over all four columns, so the element at
  // row 3, column 3 must be 1.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(row == column ? 1.0f : 0.0f, instance.GetCameraToWorldMatrix().At(row, column));

  Camera camera;
  // The constructor takes twelve values, four rows of three, while the matrix holds sixteen. The
  // loop below compares all sixteen and so covers the fourth column too. The matrix is not
  // symmetric, so a transposed copy would be noticed.
  const Matrix34f moved(0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7);
  instance.SetCamera(&camera);
  instance.SetCameraToWorldMatrix(moved);
  EXPECT_EQ(&camera, instance.GetCamera());
  const Matrix34f& stored = instance.GetCameraToWorldMatrix();
  EXPECT_EQ(&stored, &instance.GetCameraToWorldMatrix()) << "handed out by reference to the stored one";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(moved.m[i], stored.m[i]) << i;
}

}  // namespace
