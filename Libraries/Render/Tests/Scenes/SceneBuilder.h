#pragma once
// Rendered test scenes over the shipped effect libraries: a render manager
// with the standard (and, by default, the plug-in's) libraries loaded, shaders
// made by class name with their inputs, materials on meshes made in code,
// lights in one light manager, the "Shadow" and "Background" default
// primitives, a camera, and a render session whose passes run on the test's
// thread (no render thread), one after the other.
//
// Typical use:
//   SceneBuilder scene;
//   ASSERT_TRUE(scene.Init());
//   auto* matte = scene.AddMaterial(scene.Lambert(Vector3f(0.5f, 0.5f, 0.5f)));
//   ASSERT_TRUE(scene.AddMesh(MakeSphere(1.0f, 24, 12), matte));
//   scene.SetEnvironmentColor(Vector3f(1, 1, 1));
//   scene.LookAt(Vector3f(0, -4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1));
//   ASSERT_TRUE(scene.Open(32, 24));
//   ASSERT_TRUE(scene.RenderPasses(8));
//   Color4f mean = scene.Mean(16, 12);   // the pixel's radiance
//
// Every failure is reported to GoogleTest (with the Result and the console's
// errors) and answered as false or null. Image row 0 is the top of the
// picture; a pixel's sum holds the samples' radiance in rgb and their count
// in alpha.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <Orvex/Color.h>
#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>
#include <Orvex/Entities/Camera.h>
#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/PrefixPrimitive.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/MgrRender.h>
#include <Orvex/Render/ToneMapNOP.h>

#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "SceneShapes.h"

namespace Orvex {
class IQVPrimitive;
class IQVTexImage2D;
namespace Effects {
class IShader;
}
namespace Entities {
class ICamera;
class MaterialEffect;
class MeshPrimitive;
class PrimitiveInstance;
}  // namespace Entities
}  // namespace Orvex

namespace Orvex::Render {
class IImportanceSamplerDirColor;
class IIntegrator;
class IRendererInterfaceMultiPass;
class View;
}  // namespace Orvex::Render

namespace Orvex::Render::Testing {

// One input value of a shader.
using ShaderValue = std::variant<int, float, bool, Vector2f, Vector3f, Vector4f, Matrix33f, Matrix44f,
                                 Effects::IShader*, IQVPrimitive*, _QVtexture*>;
using ShaderInputs = std::vector<std::pair<std::string, ShaderValue>>;

// The light-to-world matrix of a light at position shining along direction
// (lights shine along their own -z).
Matrix44f LightFrame(const Vector3f& position, const Vector3f& direction);

class SceneBuilder {
 public:
  struct Options {
    bool pluginLibraries = true;  // the plug-in's five after the standard fifteen
    bool differentials = true;    // the context offers ray differentials
  };

  SceneBuilder();
  ~SceneBuilder();
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;

  // Starts the manager over the libraries the build copies into the plug-in
  // layout and the generated sample sequences, then makes the light manager,
  // the shadow accumulator, a black environment and a perspective camera.
  bool Init(const Options& options);
  bool Init() { return Init(Options()); }
  // Releases the scene, the session and the manager; harmless twice.
  void Shutdown();

  // A shader of the class with the inputs set; destroyed at Shutdown.
  Effects::IShader* Make(const std::string& className, const ShaderInputs& inputs = {});
  bool Set(Effects::IShader* shader, const ShaderInputs& inputs);
  // The elements of an interface-array input, from index 0 on (an open
  // array is resized to their count).
  bool SetElements(Effects::IShader* shader, const std::string& name, const std::vector<Effects::IShader*>& elements);
  // "TextureConstantColor" of the colour.
  Effects::IShader* Color(const Vector3f& color);
  // "SurfaceAssembly" lit by the scene's lights, with a "BRDFLambert" base of
  // the albedo; further inputs override.
  Effects::IShader* Lambert(const Vector3f& albedo, const ShaderInputs& inputs = {});
  // The same with the albedo read from a texture.
  Effects::IShader* Lambert(Effects::IShader* albedo, const ShaderInputs& inputs = {});
  // "SurfaceAssembly" that glows with the texture's colour (radiance) and
  // reflects nothing.
  Effects::IShader* Glow(Effects::IShader* texture);
  // A shadow shader of the class that delivers to the "Shadow" primitive.
  Effects::IShader* Shadow(const std::string& className = "ShadowSharp", const ShaderInputs& inputs = {});
  // The sample arrays of an integrator of the type (held until Shutdown),
  // asking for samplesPerPass samples a pass. A DirColor integrator takes its
  // directions and colours from the sampler, which must outlive the scene.
  Effects::IShader* Integrator(IMgrIntegrators::IntegratorType type, int samplesPerPass = 1,
                               IImportanceSamplerDirColor* sampler = nullptr);

  // A bitmap of width x height RGBA texels (row 0 at v = 0, the bottom),
  // read without filtering, with the wrap mode; held until Shutdown. Null
  // (with a test failure) when the texels do not match the size.
  _QVtexture* Bitmap(int width, int height, const std::vector<float>& rgba, int wrap);
  // A lookup table: one row of one float per texel, clamped to its edge and
  // read without filtering (the noise functions' tables); held until
  // Shutdown.
  _QVtexture* Table(const std::vector<float>& values);
  // A prefix-ray primitive (the distance fade of reflection rays, say)
  // running a shader of the class with the inputs; updated before every
  // pass, released at Shutdown.
  IQVPrimitive* AddPrefix(const std::string& className, const ShaderInputs& inputs = {});

  // A material whose root is a "SurfaceRoot" over "SurfaceMeshTextureCoords"
  // over the surface, with one cosine-lobe GI ray, GI depth 1; the root
  // inputs given override.
  Entities::MaterialEffect* AddMaterial(Effects::IShader* surface, const ShaderInputs& rootInputs = {});
  // An instance of the mesh with the material at the transform (row vectors:
  // object point times the matrix).
  Entities::PrimitiveInstance* AddMesh(const TriangleMesh& mesh, Entities::MaterialEffect* material,
                                       const Matrix34f& objectToWorld = Matrix34f());
  // Adds the light through a "LightInstanceStandard" to the light manager;
  // answers the instance shader.
  Effects::IShader* AddLight(Effects::IShader* light, const Matrix44f& lightToWorld);

  // The environment surface ("SurfaceEnvironmentPalvioGI") and its inputs.
  Effects::IShader* Environment() const { return m_environment.GetShader(); }
  // Camera, reflection and GI rays all see the colour (the local GI colour
  // switched off).
  bool SetEnvironmentColor(const Vector3f& color);
  Effects::IShader* LightManager() const { return m_lightManager; }
  Entities::DefaultPrimitive& ShadowPrimitive() { return m_shadow; }
  Entities::DefaultPrimitive& EnvironmentPrimitive() { return m_environment; }

  // The camera: a perspective one at first ("LensPerspective" through the
  // standard camera); UseLens puts a lens of any class in its place.
  void LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up);
  Entities::Camera& StandardCamera() { return *m_camera; }
  Effects::IShader* UseLens(const std::string& className, const ShaderInputs& inputs = {});

  // Opens the session (multi-pass renderer and no adaptive sampler unless
  // asked) at width x height and hands it camera and environment.
  bool Open(int width, int height, IView::AFStyle afStyle = IView::kAFStyle_None,
            IView::RenderStyle style = IView::kRenderStyle_MultiPass);
  // Renders count passes from initialPass on (initialPass, initialPass + 1,
  // ...), samplesPerPass each, as the render control would: the renderer's
  // update, the effects' update, the pass. The frame's maximum pass count is
  // maxPasses (the last pass + 1 when 0). Each call starts a new frame.
  bool RenderPasses(int count, int samplesPerPass = 1, int initialPass = 0, int maxPasses = 0);
  // One pass with the given numbers; adjust runs after the renderer has set
  // its pass inputs and before the effects' update, so what it changes (the
  // renderer shader's inputs, say) reaches this pass.
  bool RenderPass(int pass, int initialPass, int maxPasses, int samplesPerPass,
                  const std::function<void()>& adjust = {});

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The accumulated sum of a pixel (rgb radiance, alpha sample count).
  Color4f Sum(int x, int y) const;
  // The mean radiance of a pixel (sum / count; 0 without samples).
  Color4f Mean(int x, int y) const;
  // Every pixel's mean, row by row from the top.
  std::vector<Color4f> MeanImage() const;
  // The display bytes (B, G, R, A) of the normalised image with gamma 1.
  std::vector<unsigned char> BgraBytes();

  MgrRender& Manager() { return m_manager; }
  View* Session() const;
  IRendererInterfaceMultiPass* Passes() const;
  // The session renderer's shader ("RendererMultiPass" or
  // "RendererTextureBake").
  Effects::IShader* RendererShader() const;
  // The error lines the console received since the last Open or pass.
  std::vector<std::string> Errors() const { return m_console.Lines(IConsole::kError); }

 private:
  bool Fail(const std::string& what);
  bool UpdateLightManager();
  bool PrepareScene();
  void DestroyShaders();
  const Color4f* Pixels() const;
  _QVtexture* Texture(int width, int height, int format, int wrap, std::vector<float> texels);

  ConsoleLines m_console;
  MgrRender m_manager;
  ToneMapNOP m_toneMap;
  bool m_initialised = false;
  bool m_pluginLibrariesAdded = false;
  bool m_attachmentsAdded = false;
  std::vector<Effects::IShader*> m_shaders;
  std::vector<IIntegrator*> m_integrators;
  Effects::IShader* m_lightManager = nullptr;
  std::vector<Effects::IShader*> m_lightInstances;
  Effects::IShader* m_giIntegrator = nullptr;
  Entities::DefaultPrimitive m_shadow;
  Entities::DefaultPrimitive m_environment;
  std::vector<std::unique_ptr<Entities::PrefixPrimitive>> m_prefixes;
  std::vector<IQVTexImage2D*> m_bitmaps;
  std::vector<std::unique_ptr<Entities::MaterialEffect>> m_materials;
  std::vector<std::unique_ptr<Entities::MeshPrimitive>> m_meshes;
  std::vector<std::unique_ptr<Entities::PrimitiveInstance>> m_instances;
  std::unique_ptr<Entities::Camera> m_camera;
  std::unique_ptr<Entities::ICamera> m_lensCamera;
  Entities::CameraInstance m_cameraInstance;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Orvex::Render::Testing
