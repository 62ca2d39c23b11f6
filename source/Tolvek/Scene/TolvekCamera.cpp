/*
 * Holds the camera state that others set and read back, with no projection of its own. Update
 * changes nothing and only tells whether the lens and dimensions allow rendering, so after
 * Shutdown it stays false until both are given again. Instances are plain pointers in registration
 * order, and neither removal nor destruction deletes them.
 */
#include "Scene/TolvekCamera.h"

#include <algorithm>

CTolvekCamera::~CTolvekCamera() {
  CTolvekCamera::Shutdown();
  m_listInstances.clear();
  m_listInstances.shrink_to_fit();
}

bool CTolvekCamera::SetMgrEffects(Orvex::Effects::IMgrEffects* manager) {
  if (!manager) return false;
  m_pMgrEffects = manager;
  return true;
}

void CTolvekCamera::SetClipping(ClipMode mode, float nearClip, float farClip) {
  m_eClipMode = mode;
  m_fNear = nearClip;
  m_fFar = farClip;
}

void CTolvekCamera::SetRenderDimensions(unsigned int width, unsigned int height) {
  m_uWidth = width;
  m_uHeight = height;
}

void CTolvekCamera::Shutdown() {
  m_pLensShader = nullptr;
  m_pMgrEffects = nullptr;
  m_uWidth = 0;
  m_uHeight = 0;
}

bool CTolvekCamera::Update() { return m_uWidth != 0 && m_uHeight != 0 && m_pLensShader != nullptr; }

void CTolvekCamera::GetClipping(ClipMode& mode, float& nearClip, float& farClip) const {
  mode = m_eClipMode;
  nearClip = m_fNear;
  farClip = m_fFar;
}

void CTolvekCamera::AddCameraInstanceReference(Orvex::Entities::ICameraInstance* instance) {
  m_listInstances.push_back(instance);
}

void CTolvekCamera::RemoveCameraInstanceReference(Orvex::Entities::ICameraInstance* instance) {
  // Remove only moves the kept entries forward; erase cuts off the tail. From a, b, a, removing a
  // leaves b.
  m_listInstances.erase(std::remove(m_listInstances.begin(), m_listInstances.end(), instance), m_listInstances.end());
}

void CTolvekCamera::ClearCameraInstanceReferences() { m_listInstances.clear(); }

int CTolvekCamera::GetReferenceCount() { return static_cast<int>(m_listInstances.size()); }

bool CTolvekCamera::HasReferences() { return !m_listInstances.empty(); }

Orvex::Entities::ICameraInstance* CTolvekCamera::GetHeadCameraInstanceReference() const {
  // The head is the earliest registration still in the list.
  return m_listInstances.empty() ? nullptr : m_listInstances.front();
}
