// The light-shader manager's life: the process-wide instance, the class-name
// sets, the null shaders of Init and the release of everything at Shutdown.

#include <Orvex/Effects/MgrLightShaders.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Shader_LightShader.h>
#include <Orvex/Effects/Shader_LightShaderReceiver.h>

#include <iterator>
#include <vector>

namespace Orvex {
namespace Effects {

namespace {

const char kMgrLightShadersSource[] = "MgrLightShaders";

// The classes whose shaders are made as elements of one array shader per class.
const char* const kArrayNames[] = {
    "LightInstanceNullArray", "LightInstanceStandardArray", "LightNullArray",
    "LightPointArray", "LightDirectArray", "LightAmbientArray",
    "LightLinearArray", "LightPlanarAreaArray", "LightPlanarAreaFacingArray",
    "LightSphereAreaBruteArray", "LightSphereAreaImportanceArray", "LightDome_ConstantArray",
    "LightDomeArray", "LightPortalRectArray", "LightCylindricalArray",
    "LightCylindricalCappedArray", "LightFocusNullArray", "LightFocusConeArray",
    "LightFocusPyramidArray", "LightFocusCylinderArray", "LightFocusBoxArray",
    "LightFocusDiscAreaArray", "LightFocusRectAreaArray", "LightDecayNullArray",
    "LightDecayDoubleArray", "LightDecayInverseArray", "LightDecayInvSquareArray",
    "LightDecayNearFarArray", "EmissionNullArray", "EmissionSurfaceDiffuseArray",
    "EmissionLinearDiffuseArray", "EmissionGoniophotometricArray", "ProjectorMapNullArray",
    "ProjectorMapConeArray", "ProjectorMapOmniArray", "ProjectorMapDirectBoxArray",
    "ProjectorMapDirectCylinderArray", "ShadowNullArray", "ShadowSharpArray",
    "ShadowBlurredArray", "ShadowAreaPlanarArray", "ShadowAreaPlanarAngularArray",
    "ShadowAreaSphereBruteArray", "ShadowAreaBoxArray",
};

// Shaders of this class are wrapped in a receiver, one array shader per receiver, instead of
// sharing one array shader as elements.
const char kReceiverName[] = "LightManagerArray";

// In dependency order: each null shader's unset interface inputs are filled
// from those registered before it.
const char* const kNullNames[] = {
    "LightDecayNullArray", "LightFocusNullArray", "EmissionNullArray", "ProjectorMapNullArray",
    "ShadowNullArray",     "LightNullArray",      "Integrator2Null",   "Integrator3Null",
    "Integrator6Null",     "TextureBlack",        "LightInstanceNullArray",
};

// Set by CreateMgrLightShaders and cleared by the destructor, so it does not outlive the object
// whichever way that is deleted.
IMgrLightShaders* g_pInstance = nullptr;

}  // namespace

IMgrLightShaders* CreateMgrLightShaders() {
  // Later calls return the existing manager. It still has to be given its effects manager and
  // console through Init.
  if (g_pInstance == nullptr) g_pInstance = new MgrLightShaders();
  return g_pInstance;
}

void DestroyMgrLightShaders() {
  // The destructor forgets the instance.
  delete g_pInstance;
}

MgrLightShaders::~MgrLightShaders() {
  Shutdown();
  // A manager that is not the process-wide instance leaves the pointer alone.
  if (g_pInstance == this) g_pInstance = nullptr;
}

void MgrLightShaders::Release() { delete this; }

bool MgrLightShaders::Init(IMgrEffects* manager, IMgrConsole* console) {
  if (manager == nullptr || console == nullptr) return false;
  // A second Init first releases the shaders made through the previous manager. Class names added
  // by callers stay, since Shutdown does not clear the name sets.
  if (_pMgrEffects != nullptr) Shutdown();
  _pMgrEffects = manager;
  _pConsole = console;
  _setArrayNames.insert(std::begin(kArrayNames), std::end(kArrayNames));
  _setReceiverNames.insert(kReceiverName);
  return _AddNullShaders();
}

bool MgrLightShaders::AddArrayShaderName(const std::string& className) {
  _setArrayNames.insert(className);
  return true;
}

bool MgrLightShaders::AddReceiverShaderName(const std::string& className) {
  _setReceiverNames.insert(className);
  return true;
}

bool MgrLightShaders::_AddNullShaders() {
  // Stops at the first failure, because a later null shader may need an earlier one for its own
  // inputs.
  for (const char* name : kNullNames)
    if (!_AddNullShader(name)) return false;
  return true;
}

bool MgrLightShaders::_AddNullShader(const std::string& className) {
  // Goes through the ordinary creation path, so an array class also gets its record, and its unset
  // interface inputs are filled from the null shaders filed so far.
  IShader* shader = CreateShader(className, nullptr);
  if (shader == nullptr) {
    _pConsole->Error("MgrLightShaders::Init cannot create the null shader %s\n", className.c_str());
    return false;
  }
  const std::string interfaceName = shader->GetInterfaceName();
  // One null shader per interface: a second one would make the choice for an unset input
  // ambiguous, so it is destroyed and Init fails.
  if (_mapNullShaders.count(interfaceName) != 0) {
    _pConsole->Error("MgrLightShaders::Init the null shader %s implements %s, which has a null shader already\n",
                     className.c_str(), interfaceName.c_str());
    DestroyShader(shader);
    return false;
  }
  _mapNullShaders[interfaceName] = shader;
  return true;
}

// Must run before a shader is destroyed, or _SetNullShaders could later bind a dead pointer.
// Erasing yields the next entry, so the loop goes on safely over the map.
void MgrLightShaders::_ForgetNullShader(IShader* shader) {
  for (auto entry = _mapNullShaders.begin(); entry != _mapNullShaders.end();)
    entry = entry->second == shader ? _mapNullShaders.erase(entry) : std::next(entry);
}

// Order matters here: sort out the null shaders, delete elements, delete receivers, destroy the
// array shaders, then destroy the plain null shaders. Without an effects manager there is nothing
// to destroy and just the containers are cleared.
void MgrLightShaders::Shutdown() {
  if (_pMgrEffects != nullptr) {
    // The plain null shaders, told apart while the element ones still live.
    std::vector<IShader*> plainNullShaders;
    // The cast reads the object itself, so it cannot wait until the elements have been deleted
    // below.
    for (auto& [interfaceName, shader] : _mapNullShaders)
      if (dynamic_cast<Shader_LightShader*>(shader) == nullptr) plainNullShaders.push_back(shader);
    // Elements first: whoever follows an element lets go of it when it goes.
    for (auto& [name, record] : _mapRecords) {
      for (Shader_LightShader* wrapper : record.vWrappers) {
        ORVEX_ASSERT_AT(wrapper != nullptr, "false", kMgrLightShadersSource, __LINE__, "null shader in the records");
        delete wrapper;
      }
      // Emptied at once so that no deleted element can be reached through the record while the
      // rest goes away.
      record.vWrappers.clear();
      ORVEX_ASSERT_AT(record.pShader != nullptr, "false", kMgrLightShadersSource, __LINE__,
          "null shader in the records");
    }
    for (Shader_LightShaderReceiver* receiver : _vReceivers) {
      // A receiver whose shader went elsewhere still goes, so nothing leaks.
      ORVEX_ASSERT_AT(receiver->GetWrappedShader() != nullptr, "false", kMgrLightShadersSource, __LINE__,
                      "null shader in the wrapper");
      delete receiver;
    }
    _vReceivers.clear();
    // The array shaders outlast their elements because a parameter wrapper that goes away may
    // still write to its index entry in the array shader.
    for (auto& [name, record] : _mapRecords) {
      if (record.pShader != nullptr) _pMgrEffects->DestroyShader(record.pShader);
      record.pShader = nullptr;
    }
    // The element null shaders went with their records.
    for (IShader* shader : plainNullShaders) _pMgrEffects->DestroyShader(shader);
  }
  _mapRecords.clear();
  _vReceivers.clear();
  _mapNullShaders.clear();
  _pMgrEffects = nullptr;
  _pConsole = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
