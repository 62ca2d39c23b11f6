// Switching display modes: the display material of a mode assigned to every
// partition of every primitive instance under the session's render lock, the
// instances' own materials held while it serves, and the frame restarted.
#include <Orvex/Render/MgrDisplayModes.h>

#include <set>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/IMaterial.h>
#include <Orvex/Entities/IPrimitiveInstance.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Render/MgrRender.h>

namespace Orvex::Render {

namespace {

constexpr unsigned long kNoTimeout = static_cast<unsigned long>(-1);

// Holds the open session's render lock for a scope: released on every way
// out, and only when it was taken.
class RenderLockGuard {
 public:
  explicit RenderLockGuard(MgrRender* manager)
      : m_manager(manager != nullptr && manager->GetView() != nullptr ? manager : nullptr),
        m_held(m_manager != nullptr && m_manager->AcquireRenderLock(kNoTimeout)) {}
  ~RenderLockGuard() {
    if (m_held) m_manager->ReleaseRenderLock();
  }
  RenderLockGuard(const RenderLockGuard&) = delete;
  RenderLockGuard& operator=(const RenderLockGuard&) = delete;

 private:
  MgrRender* m_manager;
  bool m_held;
};

// The instances a display material's references name, each once.
struct ServedInstances {
  std::set<Entities::IPrimitiveInstance*> instances;
  bool Add(Entities::IPrimitiveInstance* instance, int) {
    instances.insert(instance);
    return true;
  }
};

}  // namespace

bool MgrDisplayModes::SessionOpen() const { return _pMgrRender != nullptr && _pMgrRender->GetView() != nullptr; }

bool MgrDisplayModes::SetDisplayMode(DisplayMode mode, bool restart) {
  if (mode == _eDisplayMode) return true;
  return _SetDisplayMode(mode, restart);
}

void MgrDisplayModes::NotifySceneChanged(bool restart) { _SetDisplayMode(_eDisplayMode, restart); }

void MgrDisplayModes::NotifyShadersChanged(bool restart) {
  _UpdateMaterials();
  if (restart && SessionOpen()) _pMgrRender->UpdateAndRestartRenderer();
}

bool MgrDisplayModes::_SetDisplayMode(int mode, bool restart) {
  // An unknown mode changes nothing, not even the shaders' values.
  if (mode < kDisplayMode_Own || mode >= kDisplayModeCount) return false;
  Entities::MaterialEffect* material = mode == kDisplayMode_Own ? nullptr : _apMaterials[mode - 1];
  // Without its material a mode would only freeze the own materials.
  if (mode != kDisplayMode_Own && material == nullptr) return false;
  _UpdateMaterials();
  _Switch(static_cast<DisplayMode>(mode), restart, [&] { _ApplyDisplayMaterial(material); });
  return true;
}

void MgrDisplayModes::_ReturnToOwnMaterials(bool restart) {
  // Each display material knows the partitions it serves, and an instance
  // drops its references when it is destroyed, so these are the live
  // instances that still show a display material.
  ServedInstances served;
  Entities::IMaterial::VisitorReference visitor(&served, &ServedInstances::Add);
  for (Entities::MaterialEffect* material : _apMaterials)
    if (material != nullptr) material->VisitPrimInstanceReferences(visitor);
  _Switch(kDisplayMode_Own, restart, [&] {
    _pApplying = nullptr;
    for (Entities::IPrimitiveInstance* instance : served.instances) _ApplyToInstance(instance);
  });
}

void MgrDisplayModes::_Switch(DisplayMode mode, bool restart, const std::function<void()>& assign) {
  {
    RenderLockGuard lock(_pMgrRender);
    assign();
    _eDisplayMode = mode;
  }
  if (restart && SessionOpen()) _pMgrRender->UpdateAndRestartRenderer();
}

void MgrDisplayModes::_ApplyDisplayMaterial(Entities::MaterialEffect* material) {
  if (_pInstances == nullptr) return;
  _pApplying = material;
  PrimInstanceIterator::Visitor visitor(this, &MgrDisplayModes::_ApplyToInstance);
  _pInstances->Visit(visitor);
}

bool MgrDisplayModes::_ApplyToInstance(Entities::IPrimitiveInstance* instance) {
  if (instance == nullptr) return true;
  for (int partition = 0; partition < instance->GetPartitionCount(); ++partition) {
    instance->AssignDisplayMaterial(_pApplying, partition);
    if (Entities::IMaterial* own = instance->GetMaterial(partition)) own->SetStopUpdate(_pApplying != nullptr);
  }
  instance->ApplyMaterials();
  return true;
}

bool MgrDisplayModes::SetTransparencyAccumulatorShader(Effects::IShader* shader) {
  for (Effects::IShader* display : _apShaders)
    if (display != nullptr && !display->SetParameter(nullptr, "m_rTransparencyAccumulator", shader)) return false;
  return true;
}

}  // namespace Orvex::Render
