// The mesh primitive's life, instance references, drawing and the binding of
// its streams to vertex attributes. Building and refreshing the buffers is in
// MeshPrimitiveBuffers.cpp.
#include <Orvex/Entities/MeshPrimitive.h>

#include <algorithm>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Entities/AttributeDefault.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

namespace Orvex {
namespace Entities {

namespace {

// Feeds the attribute at location from the vertex stream through the
// partition's index buffer. False, with nothing bound, when either is missing.
bool AttachStream(const VertexStream* stream, const IndexStreams* indices, int location, int partition) {
  // GetBuffer answers null for a partition out of range as well as for one without triangles, so
  // the test below covers both.
  IQVBuffer* indexBuffer = indices == nullptr ? nullptr : indices->GetBuffer(partition);
  if (stream == nullptr || indexBuffer == nullptr) return false;
  // The two attribute calls name no buffer, just an offset of 0, so each must follow the bind it
  // reads from. Swapping the pairs would feed the attribute from the wrong buffer.
  qvBindBuffer(QV_ARRAY_BUFFER, stream->GetBuffer()->GetQVBuffer());
  qvVertexAttribBuffer(location, 3, QV_FLOAT, QV_FALSE, static_cast<QVsizei>(VertexStream::kElementBytes), 0);
  qvBindBuffer(QV_ELEMENT_ARRAY_BUFFER, indexBuffer->GetQVBuffer());
  qvVertexAttribIndicesBuffer(location, QV_UNSIGNED_INT, static_cast<QVsizei>(sizeof(unsigned)), 0);
  return true;
}

}  // namespace

// The streams give their buffers back through the context pointer they hold, so the context must
// outlive the primitive. The server is deleted here only if Init was told to hand over its
// ownership.
MeshPrimitive::~MeshPrimitive() {
  if (_bOwnsServer && _pServer != nullptr) _pServer->DeleteThis();
  _pServer = nullptr;
  _bOwnsServer = false;
  DestroyBuffers();
}

// The pointers and the ownership are stored even when the answer is false: a server passed with
// ownsServer and a null context is still deleted by the destructor, so the caller must not delete
// it too.
bool MeshPrimitive::Init(IQuarvelContext* context, IMeshPrimitiveServer* server, bool ownsServer) {
  _pContext = context;
  _pServer = server;
  _bOwnsServer = ownsServer;
  return context != nullptr && server != nullptr;
}

// Keeps the context, the server and the instance list, so BuildBuffers can run again afterwards.
void MeshPrimitive::Shutdown() { DestroyBuffers(); }

// Emptying the position pair also resets the built state: BuildBuffers and UpdateBuffers take a
// null position vertex stream to mean that nothing is built.
void MeshPrimitive::DestroyBuffers() {
  _sPositions = StreamPair();
  _sNormals = StreamPair();
  _mCoordSets.clear();
  _mTangentSets.clear();
}

IMgrConsole* MeshPrimitive::Console() {
  IMgrConsole* console = _pContext == nullptr ? nullptr : _pContext->GetConsole();
  return console != nullptr ? console : GetMgrConsole();
}

int MeshPrimitive::GetPartitionCount() { return _sPositions.indices ? _sPositions.indices->GetPartitionCount() : 0; }

// Counts from the position indices, three to a triangle: 36 indices are 12 faces. Before the
// build, or for a partition out of range, the answer is 0.
int MeshPrimitive::GetFaceCount(int partition) {
  return _sPositions.indices ? _sPositions.indices->GetIndexCount(partition) / 3 : 0;
}

// The list does not own its instances and does not look for duplicates: one added twice is
// counted, visited and applied twice. An instance must be removed before it dies, because the
// Dependents methods call through these pointers.
void MeshPrimitive::AddPrimitiveInstanceReference(IPrimitiveInstance* instance) { _vInstances.push_back(instance); }

// Drops every copy of the instance, however often it was added, and keeps the order of the rest.
// One that is not in the list changes nothing.
void MeshPrimitive::RemovePrimitiveInstanceReference(IPrimitiveInstance* instance) {
  _vInstances.erase(std::remove(_vInstances.begin(), _vInstances.end(), instance), _vInstances.end());
}

void MeshPrimitive::ClearPrimitiveInstanceReferences() { _vInstances.clear(); }

int MeshPrimitive::GetReferenceCount() { return static_cast<int>(_vInstances.size()); }

bool MeshPrimitive::HasReferences() { return !_vInstances.empty(); }

IPrimitiveInstance* MeshPrimitive::GetHeadPrimitiveInstanceReference() {
  return _vInstances.empty() ? nullptr : _vInstances.front();
}

// Stops with false at the first instance the visitor refuses. Null entries are passed over, and an
// empty list answers true.
bool MeshPrimitive::VisitPrimitiveInstanceReferences(InstanceVisitor& visitor) {
  // By index: a visited instance may change the list.
  for (size_t i = 0; i < _vInstances.size(); ++i)
    if (_vInstances[i] != nullptr && !visitor(_vInstances[i])) return false;
  return true;
}

bool MeshPrimitive::ApplyPrimitive(int partition) {
  // A partition without an index buffer (no triangles) draws nothing.
  const IndexStreams* indices = _sPositions.indices.get();
  const int count = indices != nullptr && indices->GetBuffer(partition) != nullptr ? indices->GetIndexCount(partition) : 0;
  // The position index count drives the draw, while each attribute reads through its own index
  // buffer. The attributes must therefore have been bound for this same partition beforehand.
  qvDrawVertexAttribIndices(QV_TRIANGLES, count);
  return true;
}

// Picks the stream pair for the semantic and binds it. When the pair, its vertices or the
// partition's indices are missing, the attribute gets a constant value instead, from the fallback
// or else zero, so the answer is true either way.
bool MeshPrimitive::ApplyAttribute(AttributeSemantic semantic, int set, int location, AttributeDefault* fallback,
                                   int partition) {
  const StreamPair* pair = nullptr;
  if (semantic == kAttribute_Position) {
    pair = &_sPositions;
  } else if (semantic == kAttribute_Normal) {
    pair = &_sNormals;
  } else if (semantic == kAttribute_Coord) {
    // Looked up with find, because operator[] would add an empty set that later loops over the map
    // would take for a real one.
    auto found = _mCoordSets.find(set);
    if (found != _mCoordSets.end()) pair = &found->second;
  }
  if (pair != nullptr && AttachStream(pair->vertices.get(), pair->indices.get(), location, partition)) return true;
  if (fallback != nullptr)
    fallback->Apply(location);
  else
    qvVertexAttrib3f(location, 0.0f, 0.0f, 0.0f);
  return true;
}

// The set number counts only for coordinates; other semantics ask the server for set 0.
// Dereferences the server, so callers check it first, as ApplyProgramAttribute does.
std::string MeshPrimitive::AttributeName(AttributeSemantic semantic, int set) {
  return "a_" + _pServer->GetAttributeName(semantic, semantic == kAttribute_Coord ? set : 0);
}

int MeshPrimitive::LocationOf(_QVprogram* program, const std::string& name) {
  return qvGetAttribLocation(program, name.c_str());
}

// A missing tangent stream is no failure: the attribute is set to the zero vector and the answer
// stays true.
bool MeshPrimitive::BindTangentStream(const TangentSet& tangents, const VertexStream* stream, int location,
                                      int partition) {
  if (!AttachStream(stream, tangents.indices.get(), location, partition))
    qvVertexAttrib3f(location, 0.0f, 0.0f, 0.0f);
  return true;
}

bool MeshPrimitive::ApplyProgramAttribute(_QVprogram* program, AttributeSemantic semantic, int set, int partition) {
  if (_pServer == nullptr) return false;
  if (semantic == kAttribute_Position || semantic == kAttribute_Normal) {
    const int location = LocationOf(program, AttributeName(semantic, 0));
    // Position and normal are required: a program without the attribute makes this fail, whereas a
    // missing coordinate or tangent attribute is merely skipped below.
    return location != -1 && ApplyAttribute(semantic, 0, location, nullptr, partition);
  }
  if (semantic != kAttribute_Coord) return false;

  // A coordinate set's attribute, and its tangent pair.
  auto applyCoords = [&](int s) {
    const int location = LocationOf(program, AttributeName(kAttribute_Coord, s));
    return location == -1 || ApplyAttribute(kAttribute_Coord, s, location, nullptr, partition);
  };
  auto applyTangents = [&](int s, const TangentSet& tangents) {
    const std::string name = AttributeName(kAttribute_Coord, s);
    // The tangent names extend the coordinate name: if the server calls the set uv0, the program
    // is asked for a_uv0, a_uv0Tangent and a_uv0BiTangent.
    const int tangentLocation = LocationOf(program, name + "Tangent");
    if (tangentLocation != -1 && !BindTangentStream(tangents, tangents.tangents.get(), tangentLocation, partition))
      return false;
    const int bitangentLocation = LocationOf(program, name + "BiTangent");
    return bitangentLocation == -1 ||
           BindTangentStream(tangents, tangents.bitangents.get(), bitangentLocation, partition);
  };
  // A set of -1 stands for all sets and succeeds even when there are none; a set asked for by
  // number must exist.
  if (set != -1) {
    if (_mCoordSets.count(set) == 0 || !applyCoords(set)) return false;
    // A set without tangent streams is complete once its coordinates are bound.
    auto tangents = _mTangentSets.find(set);
    return tangents == _mTangentSets.end() || applyTangents(set, tangents->second);
  }
  for (const auto& entry : _mCoordSets)
    if (!applyCoords(entry.first)) return false;
  for (const auto& entry : _mTangentSets)
    if (!applyTangents(entry.first, entry.second)) return false;
  return true;
}

// The chain ends at the first failure, so a program without a position attribute gets neither
// normals nor coordinates bound.
bool MeshPrimitive::ApplyProgramAttributes(_QVprogram* program, int partition) {
  return ApplyProgramAttribute(program, kAttribute_Position, -1, partition) &&
         ApplyProgramAttribute(program, kAttribute_Normal, -1, partition) &&
         ApplyProgramAttribute(program, kAttribute_Coord, -1, partition);
}

// Ends at the first instance that fails, after having the context check for an error; the
// instances behind it are not drawn.
bool MeshPrimitive::DependentsApplyPrimitive() {
  for (size_t i = 0; i < _vInstances.size(); ++i) {
    if (_vInstances[i] != nullptr && !_vInstances[i]->ApplyPrimitives()) {
      if (_pContext != nullptr) _pContext->CheckError();
      return false;
    }
  }
  return true;
}

bool MeshPrimitive::DependentsApplyProgramAttribute(AttributeSemantic semantic, int set) {
  for (size_t i = 0; i < _vInstances.size(); ++i) {
    IPrimitiveInstance* instance = _vInstances[i];
    if (instance == nullptr) continue;
    // The partition count is the instance's own, not this primitive's, and is asked for again on
    // each turn.
    for (int p = 0; p < instance->GetPartitionCount(); ++p)
      if (!instance->ApplyProgramAttribute(semantic, set, p)) return false;
  }
  return true;
}

// Binds all attributes of each partition of each instance. BuildBuffers ends with this call, so
// its answer also depends on the instances.
bool MeshPrimitive::DependentsApplyProgramAttributes() {
  for (size_t i = 0; i < _vInstances.size(); ++i) {
    IPrimitiveInstance* instance = _vInstances[i];
    if (instance == nullptr) continue;
    for (int p = 0; p < instance->GetPartitionCount(); ++p)
      if (!instance->ApplyProgramAttributes(p)) return false;
  }
  return true;
}

}  // namespace Entities
}  // namespace Orvex
