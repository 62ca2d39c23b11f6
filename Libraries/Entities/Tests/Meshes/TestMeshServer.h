/*
 * Plays a mesh back to the code under test from a MeshData that the test fills and can edit
 * between calls. A caller brackets its reads with AcquireData and ReleaseData, and the flag these
 * two set decides whether a read counts as made without data. Count and flag queries pass through
 * Read, while face and array queries go through Copy and Fill, which call Read themselves. Misuse
 * is tallied rather than refused, so the test checks the public counters afterwards.
 */
#pragma once
// A mesh server over plain arrays that tests change at will. It records the
// masks it was asked to acquire, its releases, reads made while no data was
// acquired, the byte sizes it was handed, and its deletion.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include <Orvex/Vector.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>

namespace Orvex::Entities::Testing {

using Face = std::array<unsigned, 3>;
using Faces = std::vector<Face>;

struct CoordSetData {
  std::string name;
  std::vector<Vector3f> values;
  std::vector<Faces> faces;  // per partition
  bool tangents = false;
};

struct MeshData {
  std::vector<Vector3f> positions;
  std::vector<Vector3f> normals;
  std::vector<Faces> faces;        // position indices per partition
  std::vector<Faces> normalFaces;  // per partition
  std::map<int, CoordSetData> sets;
  // Independent of the size of the map, so gaps can be tested: with setCount 3 and sets 0 and 2
  // filled, HasCoordSet(1) answers false and GetCoordCount(1) throws from at().
  int setCount = 0;                // sets 0 .. setCount - 1 are asked for
  // Answers that replace the real counts when not zero.
  int vertexCountAnswer = 0;
  int normalCountAnswer = 0;
  // Applies to every partition and skips the lookup of the partition index. GetFace still reads
  // the real faces, so an index past them throws.
  int faceCountAnswer = 0;
};

class TestMeshServer : public IMeshPrimitiveServer {
 public:
  explicit TestMeshServer(MeshData mesh, int* deletions = nullptr) : data(std::move(mesh)), _deletions(deletions) {}

  // The server must come from new, and the deletions counter must outlive it. The count goes up
  // first because no member may be touched after the delete.
  void DeleteThis() override {
    if (_deletions != nullptr) ++*_deletions;
    delete this;
  }
  bool AcquireData(unsigned mask) override {
    masks.push_back(mask);
    // A refused acquire leaves no data held, so a ReleaseData after it counts as unbalanced, as
    // does a second release in a row.
    _held = acquireAnswer;
    return acquireAnswer;
  }
  void ReleaseData() override {
    ++releases;
    if (!_held) ++unbalancedReleases;
    _held = false;
  }
  int GetPartitionCount() override { return Read(static_cast<int>(data.faces.size())); }
  int GetFaceCount(int p) override {
    return Read(data.faceCountAnswer != 0 ? data.faceCountAnswer : static_cast<int>(data.faces.at(p).size()));
  }
  int GetVertexCount() override {
    return Read(data.vertexCountAnswer != 0 ? data.vertexCountAnswer : static_cast<int>(data.positions.size()));
  }
  void GetFace(int f, unsigned indices[3], int p) override { Copy(data.faces.at(p).at(f), indices); }
  void GetVertices(float* destination, size_t bytes) override { Fill(data.positions, destination, bytes); }
  int GetNormalCount() override {
    return Read(data.normalCountAnswer != 0 ? data.normalCountAnswer : static_cast<int>(data.normals.size()));
  }
  void GetNormalFace(int f, unsigned indices[3], int p) override { Copy(data.normalFaces.at(p).at(f), indices); }
  void GetNormals(float* destination, size_t bytes) override { Fill(data.normals, destination, bytes); }
  int GetCoordSetCount() override { return Read(data.setCount); }
  bool HasCoordSet(int s) override { return Read(data.sets.count(s) != 0); }
  int GetCoordCount(int s) override { return Read(static_cast<int>(data.sets.at(s).values.size())); }
  bool GetCoordFace(int s, int f, unsigned indices[3], int p) override {
    Copy(data.sets.at(s).faces.at(p).at(f), indices);
    return true;
  }
  void GetCoords(int s, float* destination, size_t bytes) override { Fill(data.sets.at(s).values, destination, bytes); }
  bool GetGenerateTangents(int s) override { return Read(data.sets.at(s).tangents); }
  std::string GetAttributeName(IMeshPrimitive::AttributeSemantic semantic, int s) override {
    if (semantic == IMeshPrimitive::kAttribute_Position) return "Position";
    if (semantic == IMeshPrimitive::kAttribute_Normal) return "Normal";
    return data.sets.at(s).name;
  }

  MeshData data;
  bool acquireAnswer = true;
  std::vector<unsigned> masks;
  int releases = 0;
  int unbalancedReleases = 0;
  int readsWithoutData = 0;
  std::vector<size_t> bytesHanded;

 private:
  template <class T>
  T Read(T value) {
    if (!_held) ++readsWithoutData;
    return value;
  }
  void Copy(const Face& face, unsigned indices[3]) {
    Read(0);
    for (int i = 0; i < 3; ++i) indices[i] = face[static_cast<size_t>(i)];
  }
  void Fill(const std::vector<Vector3f>& values, float* destination, size_t bytes) {
    Read(0);
    bytesHanded.push_back(bytes);
    // Rounds down to whole vectors and never writes past the given size: with a 12-byte Vector3f,
    // 30 bytes take two of three values. The rest of the destination stays untouched.
    const size_t count = std::min(values.size(), bytes / sizeof(Vector3f));
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c) destination[i * 3 + static_cast<size_t>(c)] = values[i][c];
  }

  int* _deletions;
  bool _held = false;
};

}  // namespace Orvex::Entities::Testing
