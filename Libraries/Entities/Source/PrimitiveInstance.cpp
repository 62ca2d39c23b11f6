// The primitive instance's life, its API primitives and their switches and
// transform. Material slots are in PrimitiveInstanceMaterials.cpp.
#include <Orvex/Entities/PrimitiveInstance.h>

#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Matrix.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/Entities/IPrimitiveInstanceServer.h>

namespace Orvex {
namespace Entities {

namespace {

// The API takes the transform as four rows of three floats.
void PackRows(const Matrix34f& matrix, QVfloat rows[12]) {
  // The source keeps four floats per row and the API wants three, so the fourth of each row is
  // dropped: m[4] goes to rows[3], m[12] to rows[9], and m[3] nowhere.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) rows[3 * row + column] = matrix.m[4 * row + column];
}

// Static and every value without a case of its own share the default branch.
QVint AnimationValue(IPrimitiveInstance::AnimationHint hint) {
  switch (hint) {
    case IPrimitiveInstance::kAnimation_Moving: return QV_ANIMATION_MOVING;
    case IPrimitiveInstance::kAnimation_Deforming: return QV_ANIMATION_DEFORMING;
    default: return QV_ANIMATION_STATIC;
  }
}

}  // namespace

// Shutdown leaves the server alone, so an owned one is deleted here, ahead of the primitives and
// materials. The qualified call names this class's Shutdown, the one that would run in a
// destructor anyway.
PrimitiveInstance::~PrimitiveInstance() {
  if (_bOwnsServer && _pServer != nullptr) _pServer->DeleteThis();
  _pServer = nullptr;
  _bOwnsServer = false;
  PrimitiveInstance::Shutdown();
}

void PrimitiveInstance::SetSceneID(int sceneID) {
  IPrimitiveInstance::SetSceneID(sceneID);
  if (_pServer != nullptr) _pServer->NotifySetSceneID(sceneID);
}

// A null context or server is refused before anything is stored. The four vectors grow in step,
// one entry each per partition, because the other methods use one index for all of them. Entries
// are appended, so a used instance needs a Shutdown before another Init.
bool PrimitiveInstance::Init(IQuarvelContext* context, IPrimitiveInstanceServer* server, bool ownsServer,
                             int partitionCount) {
  if (context == nullptr || server == nullptr) return false;
  _pContext = context;
  _pServer = server;
  _bOwnsServer = ownsServer;
  // The count follows the primitives actually made, so a partial Init never
  // leaves indices in range that have no primitive.
  for (int partition = 0; partition < partitionCount; ++partition) {
    IQVPrimitive* primitive = context->CreatePrimitive();
    // If the third of four primitives cannot be made, the first two stay in place with a count of
    // 2, and Shutdown or the destructor destroys them.
    if (primitive == nullptr) return false;
    _vPrimitives.push_back(primitive);
    _vMaterials.push_back(nullptr);
    _vDisplayMaterials.push_back(nullptr);
    _vOccluders.push_back(true);
    _iPartitionCount = static_cast<int>(_vPrimitives.size());
  }
  return true;
}

// The context is needed to destroy the primitives, so it is forgotten after them. The server
// pointer and its ownership are kept. A second call finds no partitions and no context and just
// resets the defaults.
void PrimitiveInstance::Shutdown() {
  // Both slot vectors must keep their entries during this loop, since Release looks at a
  // partition's other slot before it drops the material's reference.
  for (int partition = 0; partition < _iPartitionCount; ++partition) {
    Release(_vMaterials, partition);
    Release(_vDisplayMaterials, partition);
  }
  _vMaterials.clear();
  _vDisplayMaterials.clear();
  if (_pContext != nullptr)
    for (IQVPrimitive* primitive : _vPrimitives) _pContext->DestroyPrimitive(primitive);
  _vPrimitives.clear();
  _iPartitionCount = 0;
  _pContext = nullptr;
  _bVisible = true;
  _vOccluders.clear();
  _eAnimationHint = kAnimation_Static;
}

IQVPrimitive* PrimitiveInstance::GetIQVPrimitive(int partition) const {
  return InRange(partition) ? _vPrimitives[partition] : nullptr;
}

QVprimitive PrimitiveInstance::GetPrimitiveHandle(int partition) {
  IQVPrimitive* primitive = GetIQVPrimitive(partition);
  return primitive == nullptr ? 0 : primitive->GetHandle();
}

bool PrimitiveInstance::GetIsOccluder(int partition) const {
  return InRange(partition) && _vOccluders[partition];
}

void PrimitiveInstance::SetSourceName(const std::string& name, int partition) {
  if (IQVPrimitive* primitive = GetIQVPrimitive(partition)) primitive->SetName(name);
}

std::string PrimitiveInstance::GetSourceName(int partition) const {
  IQVPrimitive* primitive = GetIQVPrimitive(partition);
  return primitive == nullptr ? std::string() : primitive->GetName();
}

// Stops at the first partition the mesh refuses; the partitions before it stay applied.
bool PrimitiveInstance::ApplyPrimitives() {
  if (_pMesh == nullptr) return false;
  for (int partition = 0; partition < _iPartitionCount; ++partition) {
    AutoBindQVPrimitive bind(_vPrimitives[partition]);
    if (!_pMesh->ApplyPrimitive(partition)) return false;
  }
  return true;
}

// Materials go first, and a partition with no serving material makes UpdateMaterials fail, so the
// transform is then not uploaded.
bool PrimitiveInstance::Update() {
  if (!UpdateMaterials()) return false;
  return UpdateTransform();
}

bool PrimitiveInstance::UpdateTransform() {
  if (_pServer == nullptr) return false;
  const Matrix34f& matrix = _pServer->GetObjToWorldMatrix();
  // Winding and rows come from the same matrix and are worked out once, so all partitions of the
  // instance get equal values.
  const QVenum frontFace = matrix.Parity() ? QV_CW : QV_CCW;
  QVfloat rows[12];
  PackRows(matrix, rows);
  for (IQVPrimitive* primitive : _vPrimitives) {
    AutoBindQVPrimitive bind(primitive);
    qvFrontFace(frontFace);
    qvPrimitiveParameterMatrixf(QV_PRIMITIVE, QV_PRIMITIVE_TRANSFORM, rows);
  }
  return true;
}

// Binds by hand and ends with primitive 0 bound, so a primitive the caller had bound before is not
// restored.
void PrimitiveInstance::SetParameterEverywhere(QVenum parameter, QVint value) {
  for (IQVPrimitive* primitive : _vPrimitives) {
    primitive->Bind();
    qvPrimitiveParameter1i(QV_PRIMITIVE, parameter, value);
  }
  qvBindPrimitive(QV_PRIMITIVE, 0);
}

// An unchanged value costs no API calls; SetAnimationHint has no such test and uploads on every
// call.
void PrimitiveInstance::SetIsVisible(bool visible) {
  if (visible == _bVisible) return;
  SetParameterEverywhere(QV_PRIMITIVE_VISIBLE, visible ? 1 : 0);
  _bVisible = visible;
}

void PrimitiveInstance::SetAnimationHint(AnimationHint hint) {
  SetParameterEverywhere(QV_PRIMITIVE_ANIMATION_HINT, AnimationValue(hint));
  _eAnimationHint = hint;
}

void PrimitiveInstance::SetIsOccluder(bool occluder, int partition) {
  if (!InRange(partition)) return;
  _vPrimitives[partition]->Bind();
  qvPrimitiveParameter1i(QV_PRIMITIVE, QV_PRIMITIVE_OCCLUDER, occluder ? 1 : 0);
  qvBindPrimitive(QV_PRIMITIVE, 0);
  _vOccluders[partition] = occluder;
}

}  // namespace Entities
}  // namespace Orvex
