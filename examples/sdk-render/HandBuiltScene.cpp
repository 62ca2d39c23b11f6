/*
 * Builds, updates and tears down a small ray-traced scene made of Orvex shaders and entities.
 * Build sets up the shared pieces first (shadow target, environment, camera, integrator), then the
 * light, then the ground and the box, whose materials refer to the light manager and the
 * integrator. Shaders created through Make are recorded in m_shaders, and Shutdown walks that list
 * backwards. A step that fails gives its reason in error and leaves what it made in the members,
 * so Shutdown is the one place that frees a half-built scene. Update needs a Build before it.
 */
#include "HandBuiltScene.h"

#include <algorithm>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Matrix.h>
#include <Orvex/Result.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

namespace SdkRender {

namespace {

Orvex::Vector3f ToVector(Point3 p) { return Orvex::Vector3f(p.x, p.y, p.z); }

// A frame's axes as the rows of a transform to world space (row vectors).
Orvex::Matrix34f ToWorld(const Frame& frame) {
  // The rows are x, y, z and then the origin, so a point p becomes p.x * x + p.y * y + p.z * z +
  // origin. The camera-space point (0, 0, -1), for instance, lands one unit ahead of the eye.
  return Orvex::Matrix34f(frame.x.x, frame.x.y, frame.x.z, frame.y.x, frame.y.y, frame.y.z, frame.z.x, frame.z.y,
                          frame.z.z, frame.origin.x, frame.origin.y, frame.origin.z);
}

}  // namespace

// The shader joins m_shaders as soon as it exists, so callers never destroy one themselves, even
// when a later step fails. Make children before the parents that refer to them: Shutdown relies on
// that order.
Orvex::Effects::IShader* HandBuiltScene::Make(const char* className, std::string& error) {
  Orvex::Result result;
  Orvex::Effects::IShader* shader = m_effects->CreateShader(className, &result);
  if (shader == nullptr) {
    error = std::string("cannot create a shader of the class ") + className + ": " + result.ToString();
    return nullptr;
  }
  m_shaders.push_back(shader);
  return shader;
}

// Chosen over the template below when the value is an IShader pointer, because a non-template wins
// an equal match. A null value counts as refused and never reaches SetParameter.
bool HandBuiltScene::Set(Orvex::Effects::IShader* shader, const char* name, Orvex::Effects::IShader* value,
                         std::string& error) {
  Orvex::Result result;
  if (value != nullptr && shader->SetParameter(&result, name, value)) return true;
  error = shader->GetClassName() + "." + name + " refused its shader: " + result.ToString();
  return false;
}

// The definition can stay in this source because the member is private and its callers are all
// here.
template <class T>
bool HandBuiltScene::Set(Orvex::Effects::IShader* shader, const char* name, const T& value, std::string& error) {
  Orvex::Result result;
  if (shader->SetParameter(&result, name, value)) return true;
  error = shader->GetClassName() + "." + name + " refused its value: " + result.ToString();
  return false;
}

bool HandBuiltScene::Build(const SceneLayout& layout, Orvex::IQuarvelContext* context,
                           Orvex::Effects::IMgrEffects* effects, Orvex::Render::IMgrIntegrators* integrators,
                           int width, int height, std::string& error) {
  // Has to run before the new pointers are stored: the old scene's shaders and integrator must go
  // back to the managers that made them. On a first Build the list is empty and the integrator
  // null, so the null managers are not touched.
  Shutdown();
  m_context = context;
  m_effects = effects;
  m_integrators = integrators;

  // Shadow rays end at this primitive when nothing blocks them.
  if (!m_shadowTarget.Init(context, effects, "Shadow") || !m_shadowTarget.ApplyShader("SurfaceAccumulator")) {
    error = "cannot make the shadow rays' target";
    return false;
  }
  // The sky: camera rays that miss and indirect rays that escape see its colour.
  if (!m_environment.Init(context, effects, "Background") || !m_environment.ApplyShader("SurfaceConstantColor") ||
      !Set(m_environment.GetShader(), "m_vColor", ToVector(layout.skyColor), error)) {
    // A failed Set has already written a more exact reason, which this keeps. The caller should
    // pass error in empty for the general text to appear when Init or ApplyShader fails.
    if (error.empty()) error = "cannot make the environment";
    return false;
  }

  m_camera.SetStandardLens(Orvex::Entities::Camera::kLensType_Perspective);
  m_camera.SetFieldOfView(layout.fieldOfView);
  m_camera.SetRenderDimensions(static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!m_camera.Init(effects)) {
    error = "cannot initialise the camera";
    return false;
  }
  m_cameraInstance.SetCamera(&m_camera);
  m_cameraInstance.SetCameraToWorldMatrix(ToWorld(layout.CameraFrame()));
  m_camera.AddCameraInstanceReference(&m_cameraInstance);

  m_giIntegrator = integrators->AcquireIntegrator(Orvex::Render::IMgrIntegrators::kIntegrator_CosineLobe);
  if (m_giIntegrator == nullptr) {
    error = "cannot acquire a cosine-lobe integrator";
    return false;
  }
  m_giIntegrator->SetName("GI");
  // Matches the m_iMaxGIRays of 1 that BuildMaterialRoot sets on each root.
  integrators->RequestNumSamplesPerPass(m_giIntegrator, 1);

  // The light comes first because BuildMaterialRoot hands m_lightManager to both surfaces; the
  // integrator acquired above is needed there too. The chain stops at the first failure, so its
  // reason is not overwritten by a later part.
  return BuildLight(layout, error) &&
         BuildPart(m_ground, "Ground", MakeGroundSquare(layout.groundHalfSize), layout.groundColor, error) &&
         BuildPart(m_box, "Box", MakeBox(layout.boxHalfSize, layout.boxHeight), layout.boxColor, error);
}

// Links the shaders from the inside out: the shadow goes into the light, the light into its
// instance, and the instance into the manager's array. All four are created before the null check,
// and those that succeeded stay in m_shaders for Shutdown.
bool HandBuiltScene::BuildLight(const SceneLayout& layout, std::string& error) {
  Orvex::Effects::IShader* shadow = Make("ShadowSharp", error);
  Orvex::Effects::IShader* light = Make("LightDirect", error);
  Orvex::Effects::IShader* instance = Make("LightInstanceStandard", error);
  m_lightManager = Make("LightManager", error);
  if (shadow == nullptr || light == nullptr || instance == nullptr || m_lightManager == nullptr) return false;
  // The light's frame has its origin at zero, so this transform only rotates. With the default
  // direction the light's z axis is (-0.6, -1, 1.2) divided by its length of about 1.67.
  const Orvex::Matrix34f lightToWorld = ToWorld(layout.LightFrame());
  Orvex::Matrix34f worldToLight;
  if (!lightToWorld.Inverse(worldToLight)) {
    error = "the light's direction gives no transform";
    return false;
  }
  if (!Set(shadow, "m_hAccumulator", m_shadowTarget.GetIQVPrimitive(), error) ||
      !Set(light, "m_vColor", ToVector(layout.lightColor), error) || !Set(light, "m_rShadow", shadow, error) ||
      !Set(instance, "m_rLight", light, error) ||
      !Set(instance, "m_mLightToWorld", Orvex::Matrix44f(lightToWorld), error) ||
      !Set(instance, "m_mWorldToLight", Orvex::Matrix44f(worldToLight), error))
    return false;
  Orvex::Result result;
  // The array gets its length of one before the single instance is written into it.
  if (!m_lightManager->GetParameter("m_aLightInstances")->SetLength(1) ||
      !m_lightManager->SetParameter(&result, "m_aLightInstances", &instance, 1)) {
    error = "the light manager refused its light instance: " + result.ToString();
    return false;
  }
  return true;
}

// SurfaceRoot over a layered surface whose base is a Lambert lobe of the
// colour, lit by the shared light manager, with one indirect ray per hit.
Orvex::Effects::IShader* HandBuiltScene::BuildMaterialRoot(Point3 color, std::string& error) {
  Orvex::Effects::IShader* texture = Make("TextureConstantColor", error);
  Orvex::Effects::IShader* lambert = Make("BRDFLambert", error);
  Orvex::Effects::IShader* surface = Make("SurfaceAssembly", error);
  Orvex::Effects::IShader* root = Make("SurfaceRoot", error);
  if (texture == nullptr || lambert == nullptr || surface == nullptr || root == nullptr) return nullptr;
  // Wires from the leaves up to the root and stops at the first refusal, so error names the
  // parameter that failed. m_giIntegrator is dereferenced here and must already be acquired.
  const bool set = Set(texture, "m_vColor", ToVector(color), error) && Set(lambert, "m_rColor", texture, error) &&
                   Set(surface, "m_rBRDFBase", lambert, error) &&
                   Set(surface, "m_rLightManager", m_lightManager, error) &&
                   Set(root, "m_rSurfaceShader", surface, error) &&
                   Set(root, "m_rGIIntegrator", m_giIntegrator->GetIntegratorShader(), error) &&
                   Set(root, "m_iMaxGIRays", 1, error) && Set(root, "m_iMaxRayDepthGI", 1, error);
  return set ? root : nullptr;
}

// The order of calls a client uses for a new instance of a mesh.
bool HandBuiltScene::BuildPart(Part& part, const char* name, ShapeData shape, Point3 color, std::string& error) {
  Orvex::Effects::IShader* root = BuildMaterialRoot(color, error);
  if (root == nullptr) return false;
  if (!part.material.Init(m_effects, root, name)) {
    error = std::string("cannot make the material of the ") + name;
    return false;
  }
  // The server's DeleteThis is a plain delete of itself, so it has to be allocated with new. The
  // shape is moved into it and must not be read afterwards.
  if (!part.mesh.Init(m_context, new ShapeMeshServer(std::move(shape)), true) || !part.mesh.BuildBuffers()) {
    error = std::string("cannot build the mesh of the ") + name;
    return false;
  }
  auto* instance = new Orvex::Entities::PrimitiveInstance();
  // Stored before anything can fail, so that Shutdown finds and deletes the instance even if Init
  // refuses it.
  part.instance = instance;
  instance->SetIMeshPrimitive(&part.mesh);
  if (!instance->Init(m_context, new Orvex::Entities::PrimitiveInstanceServerBase(), true, 1) ||
      !m_storage.AddPrimitiveInstance(instance)) {
    error = std::string("cannot make the instance of the ") + name;
    return false;
  }
  part.mesh.AddPrimitiveInstanceReference(instance);
  // A failure in this chain is only remembered: the occluder flag and the animation hint are still
  // set, and the check after them reports it.
  const bool placed = instance->AssignMaterial(&part.material, 0) &&
                      part.material.AddPrimitiveInstanceReference(instance, 0) && instance->UpdateTransform() &&
                      part.material.Apply(instance, 0);
  // Shadow rays skip the program of an occluder: only a surface that lets
  // none through is one.
  instance->SetIsOccluder(part.material.GetIsOccluder() && !part.material.LetsShadowRaysThrough(), 0);
  instance->SetAnimationHint(Orvex::Entities::IPrimitiveInstance::kAnimation_Static);
  if (!placed || !instance->ApplyPrimitives() || !instance->ApplyMaterials() || !instance->ApplyProgramAttributes(0)) {
    error = std::string("cannot place the instance of the ") + name;
    return false;
  }
  return true;
}

// Requires an earlier Build, since m_effects is used without a check. Effects go first, then the
// two instances, then the shadow target and the environment; the first failure ends the update.
bool HandBuiltScene::Update(std::string& error) {
  Orvex::Result result;
  if (!m_effects->Update(&result)) {
    error = "the effects did not compile: " + result.ToString();
    return false;
  }
  for (Part* part : {&m_ground, &m_box})
    if (part->instance == nullptr || !part->instance->Update()) {
      error = "an instance did not update";
      return false;
    }
  if (!m_shadowTarget.Update() || !m_environment.Update()) {
    error = "the environment or the shadow rays' target did not update";
    return false;
  }
  return true;
}

// Also runs from the destructor and at the start of Build, so the managers given to Build must
// outlive the scene or an explicit Shutdown. Cleared pointers and an emptied list make a second
// call skip the deletions.
void HandBuiltScene::Shutdown() {
  for (Part* part : {&m_box, &m_ground}) {
    if (part->instance != nullptr) {
      // The instance is detached from its material, its mesh and the storage before it is deleted,
      // so none of them is left with a pointer to freed memory.
      part->instance->AssignMaterial(nullptr, 0);
      part->mesh.RemovePrimitiveInstanceReference(part->instance);
      m_storage.RemovePrimitiveInstance(part->instance);
      delete part->instance;
      part->instance = nullptr;
    }
    part->material.Shutdown();
    part->mesh.Shutdown();
  }
  m_camera.ClearCameraInstanceReferences();
  m_camera.Shutdown();
  m_environment.Shutdown();
  m_shadowTarget.Shutdown();
  // Parents were made after their children.
  for (auto shader = m_shaders.rbegin(); shader != m_shaders.rend(); ++shader) m_effects->DestroyShader(*shader);
  m_shaders.clear();
  // The manager itself was destroyed in the loop above, being one of m_shaders; this only drops
  // the extra pointer to it.
  m_lightManager = nullptr;
  // Released after the shaders, because the material roots were given this integrator's shader.
  if (m_giIntegrator != nullptr) m_integrators->ReleaseIntegrator(m_giIntegrator);
  m_giIntegrator = nullptr;
}

}  // namespace SdkRender
