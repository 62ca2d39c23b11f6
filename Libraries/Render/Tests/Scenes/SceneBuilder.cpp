/*
 * Builds small scenes for render tests, renders passes of them and hands back the pixels. Init
 * starts the render manager and makes the parts scenes share: the shadow and background
 * primitives, the light manager, the GI integrator and the camera. The making methods then add
 * shaders, textures, materials, meshes and lights, and the builder keeps what they make in its
 * member lists until Shutdown takes it down, users before what they use. Open starts a session,
 * RenderPass updates and renders one pass, and Sum, Mean and BgraBytes read the result. Errors go
 * through Fail, which records a test failure and lets the caller return false or null.
 */
#include "SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <quarvel/quarvel.h>

#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Path.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/RendererEffectBase.h>
#include <Orvex/Render/View.h>

#include "../../../Effects/Tests/EffectLibraries/EffectLibraryFiles.h"

namespace Orvex::Render::Testing {

namespace {

// A camera whose lens is a shader of any class, without clipping.
class LensCamera : public Entities::ICamera {
 public:
  // The lens is borrowed. UseLens passes a shader that stays in the builder's shader list, and the
  // builder drops this camera before it destroys those shaders.
  explicit LensCamera(Effects::IShader* lens) : m_lens(lens) {}
  void SetRenderDimensions(unsigned int, unsigned int) override {}
  void Shutdown() override {}
  bool Update() override { return m_lens != nullptr; }
  Effects::IShader* GetLensShader() const override { return m_lens; }
  // The range from 0 to 1e30 is wide enough that no scene geometry of a test falls outside it.
  void GetClipping(ClipMode& mode, float& nearClip, float& farClip) const override {
    mode = ClipMode(0);
    nearClip = 0.0f;
    farClip = 1.0e30f;
  }
  // References are accepted and forgotten, so the count stays 0 and the head reference null. Code
  // that looks for a camera's instances through the camera finds none here.
  void AddCameraInstanceReference(Entities::ICameraInstance*) override {}
  void RemoveCameraInstanceReference(Entities::ICameraInstance*) override {}
  void ClearCameraInstanceReferences() override {}
  int GetReferenceCount() override { return 0; }
  bool HasReferences() override { return false; }
  Entities::ICameraInstance* GetHeadCameraInstanceReference() const override { return nullptr; }

 private:
  Effects::IShader* m_lens;
};

// Two unit vectors perpendicular to the unit vector z, so that (x, y, z) is
// right-handed.
void Perpendiculars(const Vector3f& z, Vector3f& x, Vector3f& y) {
  // The helper must not be nearly parallel to z, or the cross product shrinks towards zero and
  // cannot be normalised. For z = (0, 0, 1) the second helper (1, 0, 0) is taken, which gives x =
  // (0, -1, 0) and y = (1, 0, 0).
  const Vector3f helper = std::fabs(z.z) < 0.9f ? Vector3f(0, 0, 1) : Vector3f(1, 0, 0);
  x = Normalized(CrossProd(helper, z));
  // z and x are perpendicular unit vectors, so their product has length one without normalising.
  y = CrossProd(z, x);
}

}  // namespace

// Gives a light-to-world matrix whose local -z axis points along the direction: the three axes
// come first, the position last. The direction need not be a unit vector but must not be zero. The
// turn about the axis is whatever Perpendiculars picks, so a light that is not round about its
// axis cannot be oriented through this function.
Matrix44f LightFrame(const Vector3f& position, const Vector3f& direction) {
  const Vector3f z = -Normalized(direction);
  Vector3f x;
  Vector3f y;
  Perpendiculars(z, x, y);
  return Matrix44f(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1);
}

SceneBuilder::SceneBuilder() = default;

SceneBuilder::~SceneBuilder() { Shutdown(); }

// Adds the error lines the console holds to the message, so a refused shader or pass shows its
// cause. ADD_FAILURE does not end the test, so callers have to return early themselves; the false
// result lets them write return Fail(...).
bool SceneBuilder::Fail(const std::string& what) {
  std::string text = what;
  for (const std::string& line : m_console.Lines(IConsole::kError)) text += "\n  " + line;
  ADD_FAILURE() << text;
  return false;
}

// May be called again on a used builder, since it first takes down what an earlier call made.
// After a false result the builder may be partly set up, and Shutdown or the next Init clears
// that.
bool SceneBuilder::Init(const Options& options) {
  Shutdown();
  for (const std::string& folder : Effects::Testing::kEffectFolders)
    if (!GetMgrAssets()->AddSearchPath(Path(Effects::Testing::kEffectsDir + "/" + folder), IAsset::kTypeText))
      return Fail("the effect folder " + folder + " cannot be searched");
  if (!GetMgrAssets()->AddSearchPath(Path(std::string(ORVEX_SAMPLES_DIR) + "/"), IAsset::kTypeSamples))
    return Fail("the sample folder cannot be searched");
  // The attribute is a name and its value, closed by a 0. It is passed only when the options turn
  // differentials off; otherwise the manager gets null.
  const int64_t withoutDifferentials[] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, 0};
  if (!m_manager.Init(GetMgrConsole(), true, false, options.differentials ? nullptr : withoutDifferentials))
    return Fail("MgrRender::Init failed");
  // Set as soon as the manager runs and not at the end, so that Shutdown also cleans up after a
  // failure in one of the later steps.
  m_initialised = true;
  // The extra libraries stay with the manager: add them once.
  if (options.pluginLibraries && !m_pluginLibrariesAdded) {
    // The libraries have to be added before LoadEffects below. Shutdown leaves the flag set, so a
    // second Init does not add them twice.
    for (const std::string& name : Effects::Testing::kPluginLibraries) m_manager.AddEffectLibrary(name);
    m_pluginLibrariesAdded = true;
  }
  if (!m_manager.LoadEffects()) return Fail("MgrRender::LoadEffects failed");

  IQuarvelContext* context = m_manager.GetQuarvelContext();
  Effects::IMgrEffects* effects = m_manager.GetMgrEffects();
  if (!m_shadow.Init(context, effects, "Shadow") || !m_shadow.ApplyShader("SurfaceAccumulator"))
    return Fail("the \"Shadow\" primitive cannot be made");
  if (!m_environment.Init(context, effects, "Background") || !m_environment.ApplyShader("SurfaceEnvironmentPalvioGI"))
    return Fail("the \"Background\" primitive cannot be made");
  // Made before any material or light, because Lambert, Glow and AddMaterial connect these two
  // shaders to what they build. Make and Integrator have already reported a failure, so the check
  // below only returns.
  m_lightManager = Make("LightManager");
  m_giIntegrator = Integrator(IMgrIntegrators::kIntegrator_CosineLobe);
  if (m_lightManager == nullptr || m_giIntegrator == nullptr) return false;
  m_camera = std::make_unique<Entities::Camera>();
  if (!m_camera->Init(effects)) return Fail("the camera cannot be made");
  m_camera->SetStandardLens(Entities::Camera::kLensType_Perspective);
  m_cameraInstance.SetCamera(m_camera.get());
  return true;
}

// The order matters: the session goes first because it uses the scene, then instances before their
// materials and meshes, then the primitives, textures and cameras, then the shaders, and the
// manager last because the steps before it still need its context and effects. A second call
// returns at once.
void SceneBuilder::Shutdown() {
  if (!m_initialised) return;
  m_manager.CloseRenderSession();
  // Each instance was made with the mesh of the same index.
  for (size_t i = 0; i < m_instances.size(); ++i) {
    // The indices match because AddMesh appends to both lists together, even when placing the
    // instance failed.
    Entities::PrimitiveInstance* instance = m_instances[i].get();
    // Materials are taken off each partition while they still exist; they are shut down only after
    // the instances are gone.
    for (int p = 0; p < instance->GetPartitionCount(); ++p) instance->AssignMaterial(nullptr, p);
    m_meshes[i]->RemovePrimitiveInstanceReference(instance);
  }
  m_instances.clear();
  for (auto& material : m_materials) material->Shutdown();
  m_materials.clear();
  for (auto& mesh : m_meshes) mesh->Shutdown();
  m_meshes.clear();
  m_shadow.Shutdown();
  m_environment.Shutdown();
  for (auto& prefix : m_prefixes) prefix->Shutdown();
  m_prefixes.clear();
  if (IQuarvelContext* context = m_manager.GetQuarvelContext())
    for (IQVTexImage2D* bitmap : m_bitmaps) context->DestroyTexImage2D(bitmap);
  m_bitmaps.clear();
  // The camera instance is a member that outlives both cameras, so it must let go of its camera
  // before either is destroyed.
  m_cameraInstance.SetCamera(nullptr);
  if (m_camera != nullptr) m_camera->Shutdown();
  m_camera.reset();
  m_lensCamera.reset();
  // Integrators go back to the manager that lent them. Their shaders are not in the shader list,
  // so DestroyShaders does not destroy them.
  if (IMgrIntegrators* integrators = m_manager.GetMgrIntegrators())
    for (IIntegrator* integrator : m_integrators) integrators->ReleaseIntegrator(integrator);
  m_integrators.clear();
  DestroyShaders();
  // Both pointers, like the light instances below, refer to shaders that are gone by now, and the
  // next Init makes new ones.
  m_lightManager = nullptr;
  m_giIntegrator = nullptr;
  m_lightInstances.clear();
  m_manager.Shutdown();
  m_width = m_height = 0;
  m_initialised = false;
}

// Runs from the newest shader to the oldest, because a shader is made after those it takes as
// inputs. Lambert makes texture, BRDF and surface, so the surface goes first and the texture last.
// Without an effects manager the list is only emptied.
void SceneBuilder::DestroyShaders() {
  Effects::IMgrEffects* effects = m_manager.GetMgrEffects();
  if (effects != nullptr)
    for (auto shader = m_shaders.rbegin(); shader != m_shaders.rend(); ++shader) effects->DestroyShader(*shader);
  m_shaders.clear();
}

// Creates a shader of the named class and sets its inputs. The builder owns the result; callers
// must not destroy it.
Effects::IShader* SceneBuilder::Make(const std::string& className, const ShaderInputs& inputs) {
  Effects::IMgrEffects* effects = m_manager.GetMgrEffects();
  if (effects == nullptr) {
    Fail("no effects manager to make " + className);
    return nullptr;
  }
  Result result;
  Effects::IShader* shader = effects->CreateShader(className, &result);
  if (shader == nullptr) {
    Fail("the class " + className + " gives no shader: " + result.ToString());
    return nullptr;
  }
  // Listed before its inputs are set, so a shader whose inputs are refused is still destroyed at
  // Shutdown although the caller gets null.
  m_shaders.push_back(shader);
  return Set(shader, inputs) ? shader : nullptr;
}

// Sets the inputs in turn and stops at the first refusal; those set before it keep their new
// values.
bool SceneBuilder::Set(Effects::IShader* shader, const ShaderInputs& inputs) {
  if (shader == nullptr) return Fail("no shader to set inputs of");
  for (const auto& [name, value] : inputs) {
    Result result;
    // Each value is a variant, and the visitor picks the SetParameter overload for the type it
    // holds. A result with text in it counts as a refusal below even if the call returned true.
    const bool set =
        std::visit([&](const auto& v) { return shader->SetParameter(&result, name, v); }, value);
    if (!set || !result.Empty())
      return Fail(shader->GetClassName() + "." + name + " refused: " + result.ToString());
  }
  return true;
}

// Fills an array input from index 0. A resizable array takes the length of the list first; one of
// fixed length keeps its own, so a shorter list leaves its remaining elements as they were.
bool SceneBuilder::SetElements(Effects::IShader* shader, const std::string& name,
                               const std::vector<Effects::IShader*>& elements) {
  Effects::IParameter* array = shader != nullptr ? shader->GetParameter(name) : nullptr;
  if (array == nullptr || !array->IsArray()) return Fail("no array input " + name);
  const int count = static_cast<int>(elements.size());
  if (array->IsResizable() && !array->SetLength(count)) return Fail(name + " cannot hold " + std::to_string(count));
  for (int i = 0; i < count; ++i) {
    Result result;
    if (!shader->SetParameter(&result, name, elements[static_cast<size_t>(i)], i) || !result.Empty())
      return Fail(shader->GetClassName() + "." + name + "[" + std::to_string(i) + "] refused: " + result.ToString());
  }
  return true;
}

Effects::IShader* SceneBuilder::Color(const Vector3f& color) {
  return Make("TextureConstantColor", {{"m_vColor", color}});
}

Effects::IShader* SceneBuilder::Lambert(const Vector3f& albedo, const ShaderInputs& inputs) {
  return Lambert(Color(albedo), inputs);
}

// Builds texture, BRDF and surface, with the surface lit through the shared light manager. The
// caller's inputs are set last, so they can replace the ones connected here.
Effects::IShader* SceneBuilder::Lambert(Effects::IShader* albedo, const ShaderInputs& inputs) {
  if (albedo == nullptr) {
    Fail("no albedo texture");
    return nullptr;
  }
  Effects::IShader* brdf = Make("BRDFLambert", {{"m_rColor", albedo}});
  if (brdf == nullptr) return nullptr;
  Effects::IShader* surface = Make("SurfaceAssembly", {{"m_rBRDFBase", brdf}, {"m_rLightManager", m_lightManager}});
  return surface != nullptr && Set(surface, inputs) ? surface : nullptr;
}

// Connects the texture as luminosity only and sets no base BRDF, unlike Lambert.
Effects::IShader* SceneBuilder::Glow(Effects::IShader* texture) {
  if (texture == nullptr) {
    Fail("no texture to glow with");
    return nullptr;
  }
  return Make("SurfaceAssembly", {{"m_rLuminosityColor", texture}, {"m_rLightManager", m_lightManager}});
}

// The accumulator handle belongs to the shadow primitive made in Init, so this works only between
// Init and Shutdown.
Effects::IShader* SceneBuilder::Shadow(const std::string& className, const ShaderInputs& inputs) {
  Effects::IShader* shadow = Make(className, {{"m_hAccumulator", m_shadow.GetIQVPrimitive()}});
  return shadow != nullptr && Set(shadow, inputs) ? shadow : nullptr;
}

// Returns the shader of an integrator lent by the manager. A null sampler leaves the integrator's
// sampling as it is.
Effects::IShader* SceneBuilder::Integrator(IMgrIntegrators::IntegratorType type, int samplesPerPass,
                                           IImportanceSamplerDirColor* sampler) {
  IMgrIntegrators* integrators = m_manager.GetMgrIntegrators();
  IIntegrator* integrator = integrators != nullptr ? integrators->AcquireIntegrator(type) : nullptr;
  if (integrator == nullptr || integrator->GetIntegratorShader() == nullptr) {
    Fail("no integrator of type " + std::to_string(type));
    return nullptr;
  }
  // Listed before the sampler is tried, so the integrator is released at Shutdown even if it takes
  // no sampler.
  m_integrators.push_back(integrator);
  if (sampler != nullptr) {
    // Only integrators that also implement IIntegratorDirColor accept a sampler; for others the
    // cast gives null and the call fails.
    auto* dirColor = dynamic_cast<IIntegratorDirColor*>(integrator);
    if (dirColor == nullptr || !dirColor->SetImportanceSampler(sampler)) {
      Fail("the integrator of type " + std::to_string(type) + " takes no importance sampler");
      return nullptr;
    }
  }
  integrators->RequestNumSamplesPerPass(integrator, samplesPerPass);
  return integrator->GetIntegratorShader();
}

_QVtexture* SceneBuilder::Bitmap(int width, int height, const std::vector<float>& rgba, int wrap) {
  // The signs are checked before the casts to size_t, where a negative size would turn into a huge
  // one. Four floats make a texel, so a 2 x 2 bitmap needs exactly 16.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Fail("the bitmap's texels do not match its size");
    return nullptr;
  }
  return Texture(width, height, IQVTexImage::kTF_RGBAFloat, wrap, rgba);
}

// Lays the values out as one row of single-channel texels. Clamping to the edge makes lookups
// beyond either end give the first or last value instead of wrapping round.
_QVtexture* SceneBuilder::Table(const std::vector<float>& values) {
  if (values.empty()) {
    Fail("an empty table");
    return nullptr;
  }
  return Texture(static_cast<int>(values.size()), 1, IQVTexImage::kTF_LuminanceFloat, QV_CLAMP_TO_EDGE, values);
}

// Both filters are nearest, so shaders read the given texels without blending between them.
_QVtexture* SceneBuilder::Texture(int width, int height, int format, int wrap, std::vector<float> texels) {
  IQuarvelContext* context = m_manager.GetQuarvelContext();
  IQVTexImage2D* texture = context != nullptr ? context->CreateTexImage2D() : nullptr;
  if (texture == nullptr) {
    Fail("no texture for the texels");
    return nullptr;
  }
  // Listed before the image is set, so a texture whose image is refused is still destroyed at
  // Shutdown.
  m_bitmaps.push_back(texture);
  if (!texture->SetImage(width, height, static_cast<IQVTexImage::TextureFormat>(format), wrap, QV_NEAREST, QV_NEAREST,
                         texels.data(), false)) {
    Fail("the texture's image was refused");
    return nullptr;
  }
  return texture->GetQVTexture();
}

// Names follow the number of prefixes kept so far: Prefix0, Prefix1 and so on. The inputs can be
// set only after ApplyShader has given the primitive its shader.
IQVPrimitive* SceneBuilder::AddPrefix(const std::string& className, const ShaderInputs& inputs) {
  auto prefix = std::make_unique<Entities::PrefixPrimitive>();
  const std::string name = "Prefix" + std::to_string(m_prefixes.size());
  if (!prefix->Init(m_manager.GetQuarvelContext(), m_manager.GetMgrEffects(), name) || !prefix->ApplyShader(className)) {
    Fail("the prefix primitive " + name + " of " + className + " cannot be made");
    return nullptr;
  }
  // The primitive owns its shader.
  if (!Set(prefix->GetShader(), inputs)) return nullptr;
  m_prefixes.push_back(std::move(prefix));
  return m_prefixes.back()->GetIQVPrimitive();
}

// Wraps the surface in two more shaders: one that supplies mesh texture coordinates and, above it,
// the root that also holds the GI integrator. The root inputs come last, so a caller can replace
// that integrator.
Entities::MaterialEffect* SceneBuilder::AddMaterial(Effects::IShader* surface, const ShaderInputs& rootInputs) {
  if (surface == nullptr) {
    Fail("no surface for the material");
    return nullptr;
  }
  Effects::IShader* coords = Make("SurfaceMeshTextureCoords", {{"m_rSurfaceShader", surface}});
  if (coords == nullptr) return nullptr;
  Result result;
  if (!coords->SetCoord(&result, "m_vCoord", "Coord")) {
    Fail("the mesh coordinates cannot be bound: " + result.ToString());
    return nullptr;
  }
  Effects::IShader* root = Make("SurfaceRoot", {{"m_rSurfaceShader", coords}, {"m_rGIIntegrator", m_giIntegrator}});
  if (root == nullptr || !Set(root, rootInputs)) return nullptr;
  auto material = std::make_unique<Entities::MaterialEffect>();
  if (!material->Init(m_manager.GetMgrEffects(), root, "Material" + std::to_string(m_materials.size()))) {
    Fail("the material cannot be made");
    return nullptr;
  }
  m_materials.push_back(std::move(material));
  return m_materials.back().get();
}

// Builds the mesh, places one instance of it and gives the same material to each partition. The
// instance must be initialised before materials are assigned, and its transform updated before the
// material is applied to it.
Entities::PrimitiveInstance* SceneBuilder::AddMesh(const TriangleMesh& shape, Entities::MaterialEffect* material,
                                                   const Matrix34f& objectToWorld) {
  if (material == nullptr) {
    Fail("no material for the mesh");
    return nullptr;
  }
  IQuarvelContext* context = m_manager.GetQuarvelContext();
  auto mesh = std::make_unique<Entities::MeshPrimitive>();
  if (!mesh->Init(context, new ShapeMeshServer(shape), true) || !mesh->BuildBuffers()) {
    Fail("the mesh cannot be built");
    return nullptr;
  }
  auto instance = std::make_unique<Entities::PrimitiveInstance>();
  auto* server = new Entities::PrimitiveInstanceServerBase();
  server->SetObjToWorldMatrix(objectToWorld);
  instance->SetIMeshPrimitive(mesh.get());
  const int partitions = mesh->GetPartitionCount();
  if (!instance->Init(context, server, true, partitions)) {
    Fail("the instance cannot be made");
    return nullptr;
  }
  mesh->AddPrimitiveInstanceReference(instance.get());
  bool ok = true;
  for (int p = 0; p < partitions; ++p) {
    // The new calls stand before ok in the condition, so a failure in one partition does not skip
    // the others. The same holds for the lines below.
    ok = instance->AssignMaterial(material, p) && material->AddPrimitiveInstanceReference(instance.get(), p) && ok;
    // A partition blocks light only if its material is an occluder and does not let shadow rays
    // through.
    instance->SetIsOccluder(material->GetIsOccluder() && !material->LetsShadowRaysThrough(), p);
  }
  ok = instance->UpdateTransform() && ok;
  for (int p = 0; p < partitions; ++p) ok = material->Apply(instance.get(), p) && ok;
  instance->SetAnimationHint(Entities::IPrimitiveInstance::kAnimation_Static);
  ok = instance->ApplyPrimitives() && instance->ApplyMaterials() && ok;
  for (int p = 0; p < partitions; ++p) ok = instance->ApplyProgramAttributes(p) && ok;
  // Both are kept even when a step failed, because references between mesh, instance and material
  // may already exist and Shutdown has to undo them.
  m_meshes.push_back(std::move(mesh));
  m_instances.push_back(std::move(instance));
  if (!ok) {
    Fail("the instance cannot be placed in the scene");
    return nullptr;
  }
  return m_instances.back().get();
}

// Wraps the light in an instance holding its transform and the inverse, and returns that instance,
// not the light. A matrix without an inverse, such as one with a zero scale, is refused before a
// shader is made.
Effects::IShader* SceneBuilder::AddLight(Effects::IShader* light, const Matrix44f& lightToWorld) {
  if (light == nullptr) {
    Fail("no light to add");
    return nullptr;
  }
  Matrix44f worldToLight;
  if (!lightToWorld.Inverse(worldToLight)) {
    Fail("the light's transform cannot be inverted");
    return nullptr;
  }
  Effects::IShader* instance = Make("LightInstanceStandard", {{"m_rLight", light},
                                                              {"m_mLightToWorld", lightToWorld},
                                                              {"m_mWorldToLight", worldToLight}});
  if (instance == nullptr) return nullptr;
  m_lightInstances.push_back(instance);
  return UpdateLightManager() ? instance : nullptr;
}

// Rewrites the slots from the full list of light instances, so the first real light replaces the
// null light.
bool SceneBuilder::UpdateLightManager() {
  Effects::IParameter* slots = m_lightManager->GetParameter("m_aLightInstances");
  if (slots == nullptr) return Fail("the light manager has no light slots");
  // Without lights one instance of the null light fills the one slot.
  if (m_lightInstances.empty()) {
    // The light manager gets a slot to read even in a scene without lights. Each such call makes
    // another null instance, freed with the other shaders.
    Effects::IShader* none = Make("LightInstanceStandard");
    if (none == nullptr) return false;
    return slots->SetLength(1) && slots->Set(none, 0) ? true : Fail("the null light cannot be set");
  }
  if (!slots->SetLength(static_cast<int>(m_lightInstances.size()))) return Fail("the light slots cannot be resized");
  for (size_t i = 0; i < m_lightInstances.size(); ++i)
    if (!slots->Set(m_lightInstances[i], static_cast<int>(i))) return Fail("a light slot refused its instance");
  return true;
}

// Gives the background, the reflections and the GI the same colour, each through a texture shader
// of its own.
bool SceneBuilder::SetEnvironmentColor(const Vector3f& color) {
  Effects::IShader* environment = Environment();
  if (environment == nullptr) return Fail("no environment");
  return Set(environment, {{"m_rEnvironmentTexture", Color(color)},
                           {"m_rReflectionTexture", Color(color)},
                           {"m_rGITexture", Color(color)},
                           {"m_iDoLocalGIBackgroundColor", 0}});
}

void SceneBuilder::LookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up) {
  // Camera space: x right, y up, looking down -z.
  const Vector3f back = Normalized(eye - target);
  // The up vector must not be parallel to the view direction, or this product is zero. With the
  // eye at (0, 0, 5), the target at the origin and up (0, 1, 0), back is (0, 0, 1), right (1, 0,
  // 0) and upward (0, 1, 0).
  const Vector3f right = Normalized(CrossProd(up, back));
  const Vector3f upward = CrossProd(back, right);
  m_cameraInstance.SetCameraToWorldMatrix(Matrix34f(right.x, right.y, right.z, upward.x, upward.y, upward.z, back.x,
                                                    back.y, back.z, eye.x, eye.y, eye.z));
}

// Replaces the standard camera until the next Init. A refused input returns before the swap, so
// the earlier camera stays in use.
Effects::IShader* SceneBuilder::UseLens(const std::string& className, const ShaderInputs& inputs) {
  Effects::IShader* lens = Make(className, inputs);
  if (lens == nullptr) return nullptr;
  m_lensCamera = std::make_unique<LensCamera>(lens);
  m_cameraInstance.SetCamera(m_lensCamera.get());
  return lens;
}

// Closes any open session and starts one of the given size. Clearing the console first keeps old
// error lines out of the messages of this call.
bool SceneBuilder::Open(int width, int height, IView::AFStyle afStyle, IView::RenderStyle style) {
  m_console.Clear();
  if (!m_initialised) return Fail("Open before Init");
  m_manager.CloseRenderSession();
  if (!m_manager.OpenRenderSession(width, height, style, afStyle, &m_toneMap))
    return Fail("the render session cannot be opened");
  m_width = width;
  m_height = height;
  // A new session has none of the outputs' attachments, so its first pass must add them again.
  m_attachmentsAdded = false;
  if (!m_manager.SetCameraInstance(&m_cameraInstance)) return Fail("the session refused the camera");
  if (!m_manager.SetEnvironment(&m_environment)) return Fail("the session refused the environment");
  // AddLight has already filled the slots when there are lights; only a scene without them still
  // needs the null light.
  return m_lightInstances.empty() ? UpdateLightManager() : true;
}

View* SceneBuilder::Session() const { return static_cast<View*>(m_manager.GetView()); }

// Gives null without a session or renderer, and also when the renderer's interface 0 is not a
// multi-pass one.
IRendererInterfaceMultiPass* SceneBuilder::Passes() const {
  View* view = Session();
  if (view == nullptr || view->GetRenderer() == nullptr) return nullptr;
  return dynamic_cast<IRendererInterfaceMultiPass*>(view->GetRenderer()->GetInterface(0));
}

Effects::IShader* SceneBuilder::RendererShader() const {
  View* view = Session();
  auto* renderer = view != nullptr ? dynamic_cast<RendererEffectBase*>(view->GetRenderer()) : nullptr;
  return renderer != nullptr ? renderer->GetRendererShader() : nullptr;
}

// Brings the primitives and instances up to date and stops at the first that fails. RenderPass
// calls it after the effects' update and before it renders.
bool SceneBuilder::PrepareScene() {
  if (!m_shadow.Update()) return Fail("the \"Shadow\" primitive cannot be updated");
  if (!m_environment.Update()) return Fail("the \"Background\" primitive cannot be updated");
  for (auto& prefix : m_prefixes)
    if (!prefix->Update()) return Fail("a prefix primitive cannot be updated");
  for (auto& instance : m_instances)
    if (!instance->Update()) return Fail("an instance cannot be updated");
  return true;
}

// Renders one pass of the open session. The renderer sets up the pass first, then the effects are
// updated, then the primitives, and only then is the pass drawn.
bool SceneBuilder::RenderPass(int pass, int initialPass, int maxPasses, int samplesPerPass,
                              const std::function<void()>& adjust) {
  m_console.Clear();
  IRendererInterfaceMultiPass* passes = Passes();
  if (passes == nullptr) return Fail("no open session with a multi-pass renderer");
  if (!passes->UpdateEffect(pass, initialPass, maxPasses, samplesPerPass))
    return Fail("the renderer's update of pass " + std::to_string(pass) + " failed");
  // Runs after the renderer has set its own values for the pass and before the effects take them
  // up, so a test can override those values here.
  if (adjust) adjust();
  Result result;
  if (!m_manager.GetMgrEffects()->Update(&result)) return Fail("the effects' update failed: " + result.ToString());
  if (!PrepareScene()) return false;
  // The effects' outputs exist once they are compiled: the first pass of a
  // session gives them their attachments ("o_color" the main image).
  if (!m_attachmentsAdded) {
    if (!m_manager.AutoAddFrameBufferAttachments()) return Fail("the effects' outputs got no attachments");
    m_attachmentsAdded = true;
  }
  int increment = 0;
  double renderMs = 0.0;
  double passMs = 0.0;
  if (!passes->RenderPass(increment, renderMs, passMs)) return Fail("pass " + std::to_string(pass) + " failed");
  // A pass that reports success but printed errors fails too. The console was cleared at the
  // start, so only this pass's lines count.
  if (!Errors().empty()) return Fail("pass " + std::to_string(pass) + " printed errors");
  return true;
}

bool SceneBuilder::RenderPasses(int count, int samplesPerPass, int initialPass, int maxPasses) {
  // Without a given maximum the passes asked for are taken as the whole frame, but at least one.
  // Three passes from -2 run -2, -1 and 0, and the maximum becomes max(-2 + 3, 1) = 1.
  if (maxPasses <= 0) maxPasses = std::max(initialPass + count, 1);
  int pass = initialPass;
  for (int i = 0; i < count; ++i) {
    if (!RenderPass(pass, initialPass, maxPasses, samplesPerPass)) return false;
    ++pass;
  }
  return true;
}

// Points into the client buffer of the main image, which belongs to the frame buffer, so the
// pointer must not be kept beyond the session. The values are sums over the samples, not colours
// ready for display.
const Color4f* SceneBuilder::Pixels() const {
  View* view = Session();
  IFrameBuffer* frameBuffer = view != nullptr ? view->GetFrameBuffer() : nullptr;
  IQVFrameBufferAttachment* attachment = frameBuffer != nullptr ? frameBuffer->GetAttachment(0) : nullptr;
  return attachment != nullptr ? reinterpret_cast<const Color4f*>(attachment->GetClientBuffer()) : nullptr;
}

// Pixels lie row by row. A position outside the image, or a missing image, records a failure and
// gives zeros.
Color4f SceneBuilder::Sum(int x, int y) const {
  const Color4f* pixels = Pixels();
  if (pixels == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) {
    ADD_FAILURE() << "no pixel " << x << ", " << y;
    return Color4f(0, 0, 0, 0);
  }
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

Color4f SceneBuilder::Mean(int x, int y) const {
  const Color4f sum = Sum(x, y);
  // Alpha holds the accumulated weight. A sum of (2, 1, 0.5, 4) gives the mean (0.5, 0.25, 0.125,
  // 1); a pixel without weight gives zeros instead of a division by zero.
  if (sum.a <= 0.0f) return Color4f(0, 0, 0, 0);
  return Color4f(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1.0f);
}

std::vector<Color4f> SceneBuilder::MeanImage() const {
  std::vector<Color4f> image;
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) image.push_back(Mean(x, y));
  return image;
}

// Gives four bytes a pixel in the order blue, green, red, alpha, or an empty vector on failure.
std::vector<unsigned char> SceneBuilder::BgraBytes() {
  std::vector<unsigned char> bytes(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
  View* view = Session();
  IDisplayDataServer* server =
      view != nullptr && view->GetFrameBuffer() != nullptr ? view->GetFrameBuffer()->GetDisplayDataServer() : nullptr;
  // The sums have to be normalised before the bytes are read, since GetBytes works on the server's
  // normalised image.
  if (server == nullptr || !server->NormalizeByAlpha() ||
      !server->GetBytes(nullptr, 1.0f, bytes.data(), IDisplayDataServer::kByteFormat_BGRA, 4)) {
    Fail("the display bytes cannot be read");
    bytes.clear();
  }
  return bytes;
}

}  // namespace Orvex::Render::Testing
