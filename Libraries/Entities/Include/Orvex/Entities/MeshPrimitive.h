#pragma once
// The standard mesh primitive. Init stores the context and the server;
// BuildBuffers copies the mesh into buffers once (tangent streams included),
// UpdateBuffers refreshes them, Shutdown destroys them.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/MeshStreams.h>

namespace Orvex {

class IMgrConsole;

namespace Entities {

class MeshPrimitive : public IMeshPrimitive {
 public:
  MeshPrimitive() = default;
  // Deletes an owned server, then destroys the buffers.
  ~MeshPrimitive() override;

  bool Init(IQuarvelContext* context, IMeshPrimitiveServer* server, bool ownsServer) override;
  void Shutdown() override;
  IMeshPrimitiveServer* GetMeshPrimitiveServer() override { return _pServer; }
  bool BuildBuffers() override;
  bool UpdateBuffers(AttributeSemantic semantic, int set, bool applyDependents, bool withFaces) override;
  bool ApplyPrimitive(int partition) override;
  bool DependentsApplyPrimitive() override;
  bool ApplyAttribute(AttributeSemantic semantic, int set, int location, AttributeDefault* fallback,
                      int partition) override;
  bool ApplyProgramAttribute(_QVprogram* program, AttributeSemantic semantic, int set, int partition) override;
  bool ApplyProgramAttributes(_QVprogram* program, int partition) override;
  bool DependentsApplyProgramAttribute(AttributeSemantic semantic, int set) override;
  bool DependentsApplyProgramAttributes() override;
  void AddPrimitiveInstanceReference(IPrimitiveInstance* instance) override;
  void RemovePrimitiveInstanceReference(IPrimitiveInstance* instance) override;
  void ClearPrimitiveInstanceReferences() override;
  int GetReferenceCount() override;
  bool HasReferences() override;
  IPrimitiveInstance* GetHeadPrimitiveInstanceReference() override;
  bool VisitPrimitiveInstanceReferences(InstanceVisitor& visitor) override;
  int GetPartitionCount() override;
  int GetFaceCount(int partition) override;

 private:
  // Asks the server for one face's indices of an attribute.
  using FaceReader = std::function<void(int face, unsigned indices[3], int partition)>;

  bool BuildStreamPair(AttributeSemantic semantic, int set, StreamPair& pair);
  bool BuildCoordSets();
  bool BuildTangentSet(int set);
  bool WriteFaces(IQVBuffer* buffer, int faces, int elements, int partition, const FaceReader& read);
  // Rewrites every partition's indices; a buffer whose size does not match the
  // server's triangle count raises the assertion of that flag and fails.
  bool RewriteFaces(const IndexStreams& indices, int elements, const FaceReader& read, const char* message,
                    bool& ignoreAlways);
  bool RefreshVertices(VertexStream& stream, int elements, bool resize,
                       const std::function<void(float*, size_t)>& fill);
  bool UpdatePositions();
  bool UpdateNormals(bool withFaces);
  bool RefreshCoordSet(int set);
  bool RecomputeTangents(int set);
  void DestroyBuffers();
  // The attribute name of a stream: "a_" and the server's base name.
  std::string AttributeName(AttributeSemantic semantic, int set);
  int LocationOf(_QVprogram* program, const std::string& name);
  bool BindTangentStream(const TangentSet& tangents, const VertexStream* stream, int location, int partition);
  IMgrConsole* Console();

  IQuarvelContext* _pContext = nullptr;
  IMeshPrimitiveServer* _pServer = nullptr;
  bool _bOwnsServer = false;
  std::vector<IPrimitiveInstance*> _vInstances;
  StreamPair _sPositions;
  StreamPair _sNormals;
  std::map<int, StreamPair> _mCoordSets;
  std::map<int, TangentSet> _mTangentSets;
};

}  // namespace Entities
}  // namespace Orvex
