// The mesh primitive's geometry pipeline: BuildBuffers copies the server's
// mesh into buffers (every attribute its own vertex stream and per-partition
// index streams, tangent streams derived from coordinate sets), UpdateBuffers
// refreshes their contents. Indices are checked against their stream while
// they are written, so nothing ever reads past a vertex stream.
#include <Orvex/Entities/MeshPrimitive.h>

#include <climits>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QVBuffer.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>

#include "MeshTangents.h"

namespace Orvex {
namespace Entities {

namespace {

const char kSource[] = "MeshPrimitive";

// Ends a read of the server's data exactly once, on every way out.
class DataRead {
 public:
  // Acquires on construction. When the server refuses, Held is false and nothing is released
  // later, so callers must test Held before reading any data.
  DataRead(IMeshPrimitiveServer* server, unsigned mask) : _pServer(server), _bHeld(server->AcquireData(mask)) {}
  ~DataRead() { Release(); }
  // A copy would release the same acquisition a second time.
  DataRead(const DataRead&) = delete;
  DataRead& operator=(const DataRead&) = delete;

  bool Held() const { return _bHeld; }
  // May be called early to let go of the data before the scope ends; clearing the flag turns the
  // destructor's call into a no-op.
  void Release() {
    if (_bHeld) _pServer->ReleaseData();
    _bHeld = false;
  }

 private:
  IMeshPrimitiveServer* _pServer;
  bool _bHeld;
};

// The index count of a partition of faces; -1 for a negative or impossible count.
int IndexCount(int faces) { return faces < 0 || faces > INT_MAX / 3 ? -1 : faces * 3; }

// Fills a write mapping of the whole buffer; a buffer that cannot be mapped stays as it was.
void Fill(IQVBuffer* buffer, const std::function<void(float*, size_t)>& fill) {
  // The mapping ends with this function, so the buffer can be mapped again once it returns. The
  // fill is given the byte size of the whole buffer, not an element count.
  QVBufferMapping mapping(buffer, QVBufferMapping::kAccess_WriteOnly);
  if (mapping.GetMap() != nullptr) fill(static_cast<float*>(mapping.GetMap()), buffer->GetSize());
}

}  // namespace

// Writes one partition's triangles, three indices each, and checks every index against the element
// count on the way. A buffer that cannot be mapped is left as it was and does not count as a
// failure; an index out of range does.
bool MeshPrimitive::WriteFaces(IQVBuffer* buffer, int faces, int elements, int partition, const FaceReader& read) {
  QVBufferMapping mapping(buffer, QVBufferMapping::kAccess_WriteOnly);
  auto* out = static_cast<unsigned*>(mapping.GetMap());
  if (out == nullptr) return true;
  for (int f = 0; f < faces; ++f) {
    // Zeroed for each face, so a reader that leaves a corner untouched yields index 0 rather than
    // a leftover value.
    unsigned indices[3] = {0, 0, 0};
    read(f, indices, partition);
    for (int i = 0; i < 3; ++i) {
      // With 24 elements the indices 0 to 23 pass. With 0 elements even index 0 is refused, so a
      // stream without elements cannot have triangles. The cast relies on the callers having
      // turned away negative counts.
      if (indices[i] >= static_cast<unsigned>(elements)) {
        Console()->Error("MeshPrimitive: index %d out of range (%d elements) in partition %d\n",
                         static_cast<int>(indices[i]), elements, partition);
        // The indices before this one are already in the buffer. During a build that does no harm
        // to later use, since BuildBuffers drops all buffers after a failure.
        return false;
      }
      // Corner i of face f lands at 3f + i, so corner 2 of face 5 is entry 17. Widening to size_t
      // before multiplying keeps large face numbers from overflowing an int.
      out[static_cast<size_t>(f) * 3 + static_cast<size_t>(i)] = indices[i];
    }
  }
  return true;
}

// Chooses the server's count, face reader and fill for the semantic, then runs the same steps for
// all of them: vertices first, then one index buffer per partition. The server's data must be held
// by the caller. The set matters only for coordinates.
bool MeshPrimitive::BuildStreamPair(AttributeSemantic semantic, int set, StreamPair& pair) {
  int elements = -1;
  FaceReader read;
  std::function<void(float*, size_t)> fill;
  IMeshPrimitiveServer* server = _pServer;
  if (semantic == kAttribute_Position) {
    elements = server->GetVertexCount();
    read = [server](int f, unsigned indices[3], int p) { server->GetFace(f, indices, p); };
    fill = [server](float* data, size_t bytes) { server->GetVertices(data, bytes); };
  } else if (semantic == kAttribute_Normal) {
    elements = server->GetNormalCount();
    read = [server](int f, unsigned indices[3], int p) { server->GetNormalFace(f, indices, p); };
    fill = [server](float* data, size_t bytes) { server->GetNormals(data, bytes); };
  } else {
    elements = server->GetCoordCount(set);
    read = [server, set](int f, unsigned indices[3], int p) { server->GetCoordFace(set, f, indices, p); };
    fill = [server, set](float* data, size_t bytes) { server->GetCoords(set, data, bytes); };
  }
  // A negative count fails the build, while zero is allowed and gives a stream whose buffer has
  // room for one element.
  if (elements < 0) return false;
  std::unique_ptr<VertexStream> vertices = VertexStream::Create(_pContext, elements);
  if (!vertices) return false;
  // With no elements the buffer still has that room, but the server has nothing to put there.
  if (elements > 0) Fill(vertices->GetBuffer(), fill);

  const int partitions = server->GetPartitionCount();
  if (partitions < 0) return false;
  std::vector<int> counts;
  for (int p = 0; p < partitions; ++p) {
    // The face count of a partition is shared by all attributes, so corner k of a partition means
    // the same triangle corner in the position, normal and coordinate indices. The tangent code
    // relies on this.
    const int count = IndexCount(server->GetFaceCount(p));
    if (count < 0) return false;
    counts.push_back(count);
  }
  // A buffer that cannot be made leaves its partition without indices; the
  // building goes on.
  auto indices = std::make_unique<IndexStreams>(_pContext, counts);
  for (int p = 0; p < partitions; ++p) {
    IQVBuffer* buffer = indices->GetBuffer(p);
    // The division is exact, as the counts were made by multiplying faces by 3: 12 faces gave 36
    // indices and come back as 12.
    if (buffer != nullptr && !WriteFaces(buffer, counts[static_cast<size_t>(p)] / 3, elements, p, read))
      return false;
  }
  // The pair is filled only after everything has succeeded, so a failure leaves the caller's pair
  // as it was.
  pair.vertices = std::move(vertices);
  pair.indices = std::move(indices);
  return true;
}

// Needs the positions, the normals and this coordinate set to be built already, since it
// dereferences their streams. Works from the buffers, not from the server.
bool MeshPrimitive::BuildTangentSet(int set) {
  auto coords = _mCoordSets.find(set);
  if (coords == _mCoordSets.end()) return false;
  const IndexStreams& coordIndices = *coords->second.indices;
  std::vector<int> counts;
  // There is one tangent index per coordinate index, so the new index buffers copy the coordinate
  // counts.
  for (int p = 0; p < coordIndices.GetPartitionCount(); ++p) counts.push_back(coordIndices.GetIndexCount(p));
  TangentSet tangents;
  tangents.indices = std::make_unique<IndexStreams>(_pContext, counts);
  int count = 0;
  // The index map comes before the vertex streams because it finds out how many tangent vertices
  // there are: one for each distinct pair of coordinate and normal.
  if (!BuildTangentIndexMap(_sPositions.vertices->GetElementCount(), coords->second, *_sNormals.indices,
                            *tangents.indices, count))
    return false;
  tangents.tangents = VertexStream::Create(_pContext, count);
  tangents.bitangents = VertexStream::Create(_pContext, count);
  if (!tangents.tangents || !tangents.bitangents || !ComputeTangents(_sPositions, coords->second, tangents))
    return false;
  // Stored only when complete, so an entry in this map has its index and both vertex streams.
  _mTangentSets[set] = std::move(tangents);
  return true;
}

bool MeshPrimitive::BuildCoordSets() {
  const int sets = _pServer->GetCoordSetCount();
  for (int s = 0; s < sets; ++s) {
    // Set numbers may have gaps: with sets 0 and 2 present, the map holds the keys 0 and 2 and
    // nothing for 1.
    if (!_pServer->HasCoordSet(s)) continue;
    StreamPair pair;
    if (!BuildStreamPair(kAttribute_Coord, s, pair)) return false;
    // Must be stored before the tangents are built, because BuildTangentSet looks the set up in
    // this map.
    _mCoordSets[s] = std::move(pair);
    if (_pServer->GetGenerateTangents(s) && !BuildTangentSet(s)) return false;
  }
  return true;
}

bool MeshPrimitive::BuildBuffers() {
  // Already built: answers true without reading the server or binding the instances again.
  // DestroyBuffers has to come first to force a rebuild.
  if (_sPositions.vertices) return true;
  if (_pContext == nullptr || _pServer == nullptr) return false;
  DataRead read(_pServer, IMeshPrimitiveServer::kData_All);
  if (!read.Held()) return false;
  // The order matters: tangents are made along with the coordinate sets and read the position and
  // normal streams built before them.
  const bool built = BuildStreamPair(kAttribute_Position, 0, _sPositions) &&
                     BuildStreamPair(kAttribute_Normal, 0, _sNormals) && BuildCoordSets();
  // Everything needed is now in the buffers, so the server's data is let go before any instance is
  // called.
  read.Release();
  // A failed build leaves nothing behind, so a later one starts afresh
  // instead of finding the positions and answering true.
  if (!built) {
    DestroyBuffers();
    return false;
  }
  // A false answer from here means that an instance could not bind its attributes; the buffers
  // themselves stay built.
  return DependentsApplyProgramAttributes();
}

bool MeshPrimitive::RefreshVertices(VertexStream& stream, int elements, bool resize,
                                    const std::function<void(float*, size_t)>& fill) {
  // The comparison is in bytes, so an unchanged size skips the reallocation. Old contents need no
  // saving, as the fill below rewrites the whole buffer.
  if (resize && stream.GetBuffer()->GetSize() != VertexStream::BytesFor(elements) && !stream.Resize(elements))
    return false;
  Fill(stream.GetBuffer(), fill);
  return true;
}

// Overwrites the index buffers in place and never resizes them: every partition must have the
// triangle count it was built with. The new indices are checked against elements, the count the
// vertex stream is to have.
bool MeshPrimitive::RewriteFaces(const IndexStreams& indices, int elements, const FaceReader& read,
                                 const char* message, bool& ignoreAlways) {
  const int partitions = _pServer->GetPartitionCount();
  for (int p = 0; p < partitions; ++p) {
    const int count = IndexCount(_pServer->GetFaceCount(p));
    if (count < 0) return false;
    IQVBuffer* buffer = indices.GetBuffer(p);
    if (buffer == nullptr) {
      if (count == 0) continue;  // a partition without triangles has no indices
      // Also reached when the server has gained a partition since the build: GetBuffer has nothing
      // for it, and its triangles would have nowhere to go.
      return false;
    }
    // The triangle counts must not change: a buffer of another size is not
    // written past its end but refused.
    if (buffer->GetSize() != static_cast<size_t>(count) * sizeof(unsigned)) {
      // The flag is passed by reference, so a choice to ignore the assertion lasts beyond this
      // call. Ignoring silences only the report; the refresh is refused all the same.
      if (RaiseAssertion(ignoreAlways, "bufSize == reqBufSize", __LINE__, kSource, message)) ORVEX_DEBUG_BREAK();
      return false;
    }
    if (!WriteFaces(buffer, count / 3, elements, p, read)) return false;
  }
  return true;
}

bool MeshPrimitive::RecomputeTangents(int set) {
  auto tangents = _mTangentSets.find(set);
  // A set without tangent streams is complete once its coordinates are written.
  if (tangents == _mTangentSets.end()) return true;
  // Only the vectors are computed anew. The tangent index map made by the build is used as it
  // stands.
  return ComputeTangents(_sPositions, _mCoordSets[set], tangents->second);
}

bool MeshPrimitive::UpdatePositions() {
  IMeshPrimitiveServer* server = _pServer;
  DataRead read(server, IMeshPrimitiveServer::kData_Positions);
  if (!read.Held()) return false;
  const int elements = server->GetVertexCount();
  if (elements < 0) return false;
  // Not null here, because UpdateBuffers turns back when the position stream is missing.
  VertexStream& stream = *_sPositions.vertices;
  ORVEX_ASSERT_AT(stream.GetBuffer()->GetSize() == VertexStream::BytesFor(elements),
                  "(numVerts * sizeof(Vector3f)) == bufferSize", kSource, __LINE__,
                  "Vertex count doesn't match position buffer size");
  // The write mapping ends here, before the tangents map the positions to read them.
  RefreshVertices(stream, elements, false, [server](float* data, size_t bytes) { server->GetVertices(data, bytes); });
  // The tangents below are computed from the buffers, so the server's data is no longer needed.
  read.Release();
  // Every tangent set depends on the positions, so all are recomputed. A tangent set is made only
  // for a stored coordinate set, so the lookup finds an existing entry.
  for (const auto& entry : _mTangentSets)
    if (!ComputeTangents(_sPositions, _mCoordSets[entry.first], entry.second)) return false;
  return true;
}

// Without faces the old indices stay in use, so the normal count is expected to match the buffer.
// With faces the indices are rewritten too, and the vertex stream may change its size.
bool MeshPrimitive::UpdateNormals(bool withFaces) {
  IMeshPrimitiveServer* server = _pServer;
  DataRead read(server, withFaces ? IMeshPrimitiveServer::kData_Normals | IMeshPrimitiveServer::kData_NormalFaces
                                  : IMeshPrimitiveServer::kData_Normals);
  if (!read.Held()) return false;
  const int elements = server->GetNormalCount();
  if (elements < 0) return false;
  VertexStream& stream = *_sNormals.vertices;
  auto fill = [server](float* data, size_t bytes) { server->GetNormals(data, bytes); };
  if (!withFaces) {
    ORVEX_ASSERT_AT(stream.GetBuffer()->GetSize() == VertexStream::BytesFor(elements),
                    "(numVerts * sizeof(Vector3f)) == bufferSize", kSource, __LINE__,
                    "Normal count doesn't match normal buffer size");
    return RefreshVertices(stream, elements, false, fill);
  }
  // Static, so one choice to ignore the mismatch covers all mesh primitives. RefreshCoordSet keeps
  // a separate flag of its own.
  static bool ignoreAlways = false;
  // Indices go first: if they are refused, the normals are neither resized nor overwritten.
  return RewriteFaces(*_sNormals.indices, elements,
                      [server](int f, unsigned indices[3], int p) { server->GetNormalFace(f, indices, p); },
                      "Normal stream index buffer size / facecount mismatch", ignoreAlways) &&
         RefreshVertices(stream, elements, true, fill);
}

// The caller must hold the coordinate data and pass a set that exists, since operator[] would
// otherwise add an empty one. A pair with neither stream counts as done; a pair with just one is
// refused.
bool MeshPrimitive::RefreshCoordSet(int set) {
  StreamPair& pair = _mCoordSets[set];
  if (!pair.vertices && !pair.indices) return true;
  if (!pair.vertices || !pair.indices) return false;
  IMeshPrimitiveServer* server = _pServer;
  const int elements = server->GetCoordCount(set);
  if (elements < 0) return false;
  static bool ignoreAlways = false;
  // The tangents come last because they read the coordinate buffers that the two steps before them
  // have rewritten and unmapped.
  return RewriteFaces(*pair.indices, elements,
                      [server, set](int f, unsigned indices[3], int p) { server->GetCoordFace(set, f, indices, p); },
                      "Coord stream index buffer size / facecount mismatch", ignoreAlways) &&
         RefreshVertices(*pair.vertices, elements, true,
                         [server, set](float* data, size_t bytes) { server->GetCoords(set, data, bytes); }) &&
         RecomputeTangents(set);
}

bool MeshPrimitive::UpdateBuffers(AttributeSemantic semantic, int set, bool applyDependents, bool withFaces) {
  // Only built buffers can be refreshed.
  if (_pServer == nullptr || !_sPositions.vertices) return false;
  // Starts as true, so a coordinate set that does not exist is left alone without counting as a
  // failure of the refresh.
  bool refreshed = true;
  if (semantic == kAttribute_Position) {
    refreshed = UpdatePositions();
  } else if (semantic == kAttribute_Normal) {
    refreshed = UpdateNormals(withFaces);
  } else if (semantic == kAttribute_Coord) {
    // Unlike positions and normals, which acquire in their own methods, coordinates are acquired
    // once here for all sets. The scope ends before the instances are called.
    DataRead read(_pServer, IMeshPrimitiveServer::kData_CoordSets | IMeshPrimitiveServer::kData_CoordFaces);
    if (!read.Held()) return false;
    if (set == -1) {
      for (auto& entry : _mCoordSets)
        if (!(refreshed = RefreshCoordSet(entry.first))) break;
    } else if (_mCoordSets.count(set) != 0) {
      refreshed = RefreshCoordSet(set);
    }
  }
  if (!refreshed) return false;
  // The instances bind again only after a successful refresh, and their failure becomes the answer
  // although the buffers are already up to date.
  return applyDependents ? DependentsApplyProgramAttribute(semantic, set) : true;
}

}  // namespace Entities
}  // namespace Orvex
