#pragma once
// The example's scene, built by hand with the entity library over the
// standard effect classes: a ground square and a box (each a mesh of the
// example's own mesh server, an instance and a material), a perspective
// camera, a constant-colour sky as the environment and one directional
// light with sharp shadows that both materials sample through a shared
// light manager. Indirect light from the sky reaches the surfaces through
// one cosine-lobe ray per hit.

#include <string>
#include <vector>

#include <Orvex/Entities/Camera.h>
#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/WorldStorageBase.h>

#include "SceneLayout.h"
#include "ShapeMeshServer.h"

namespace Orvex {
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
class IShader;
}  // namespace Effects
namespace Render {
class IIntegrator;
class IMgrIntegrators;
}  // namespace Render
}  // namespace Orvex

namespace SdkRender {

class HandBuiltScene {
 public:
  HandBuiltScene() = default;
  ~HandBuiltScene() { Shutdown(); }
  HandBuiltScene(const HandBuiltScene&) = delete;
  HandBuiltScene& operator=(const HandBuiltScene&) = delete;

  // Builds everything for images of width x height; false with the reason
  // in error at the first step that fails (what was built stays until
  // Shutdown).
  bool Build(const SceneLayout& layout, Orvex::IQuarvelContext* context, Orvex::Effects::IMgrEffects* effects,
             Orvex::Render::IMgrIntegrators* integrators, int width, int height, std::string& error);
  // Compiles the effects and brings every value to the ray-tracing context;
  // the render control repeats the effects' part before each pass.
  bool Update(std::string& error);
  // Releases everything in the reverse order of building; harmless twice.
  void Shutdown();

  Orvex::Entities::ICameraInstance* GetCameraInstance() { return &m_cameraInstance; }
  const Orvex::Entities::DefaultPrimitive* GetEnvironment() const { return &m_environment; }

 private:
  struct Part {
    Orvex::Entities::MeshPrimitive mesh;
    Orvex::Entities::MaterialEffect material;
    Orvex::Entities::IPrimitiveInstance* instance = nullptr;
  };

  Orvex::Effects::IShader* Make(const char* className, std::string& error);
  bool Set(Orvex::Effects::IShader* shader, const char* name, Orvex::Effects::IShader* value, std::string& error);
  template <class T>
  bool Set(Orvex::Effects::IShader* shader, const char* name, const T& value, std::string& error);
  bool BuildLight(const SceneLayout& layout, std::string& error);
  Orvex::Effects::IShader* BuildMaterialRoot(Point3 color, std::string& error);
  bool BuildPart(Part& part, const char* name, ShapeData shape, Point3 color, std::string& error);

  Orvex::IQuarvelContext* m_context = nullptr;
  Orvex::Effects::IMgrEffects* m_effects = nullptr;
  Orvex::Render::IMgrIntegrators* m_integrators = nullptr;
  Orvex::Render::IIntegrator* m_giIntegrator = nullptr;
  // Every shader made here, in the order made; destroyed parents first.
  std::vector<Orvex::Effects::IShader*> m_shaders;
  Orvex::Effects::IShader* m_lightManager = nullptr;
  Orvex::Entities::DefaultPrimitive m_shadowTarget;
  Orvex::Entities::DefaultPrimitive m_environment;
  Orvex::Entities::Camera m_camera;
  Orvex::Entities::CameraInstance m_cameraInstance;
  Orvex::Entities::WorldStorageBase m_storage;
  Part m_ground;
  Part m_box;
};

}  // namespace SdkRender
