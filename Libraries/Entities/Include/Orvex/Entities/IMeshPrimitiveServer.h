#pragma once
// The host side of a mesh primitive: hands out positions, normals and any
// number of coordinate sets (three floats per entry), and per partition the
// triangles' indices into each of them. A mesh primitive reads only between
// AcquireData and ReleaseData.

#include <cstddef>
#include <string>

#include <Orvex/Entities/IMeshPrimitive.h>

namespace Orvex {
namespace Entities {

class IMeshPrimitiveServer {
 public:
  // The data an AcquireData call prepares.
  enum DataMask : unsigned {
    kData_Positions = 0x01,
    kData_Normals = 0x02,
    kData_CoordSets = 0x04,
    kData_PositionFaces = 0x08,
    kData_NormalFaces = 0x10,
    kData_CoordFaces = 0x20,
    kData_All = 0x3F,
  };

  virtual ~IMeshPrimitiveServer() {}
  virtual void DeleteThis() = 0;
  // False: nothing may be read.
  virtual bool AcquireData(unsigned mask) = 0;
  virtual void ReleaseData() = 0;
  virtual int GetPartitionCount() = 0;
  // Triangles of the partition; negative for an error.
  virtual int GetFaceCount(int partition) = 0;
  // Positions; negative for an error.
  virtual int GetVertexCount() = 0;
  virtual void GetFace(int face, unsigned indices[3], int partition) = 0;
  // Writes at most bytes bytes.
  virtual void GetVertices(float* destination, size_t bytes) = 0;
  virtual int GetNormalCount() = 0;
  virtual void GetNormalFace(int face, unsigned indices[3], int partition) = 0;
  virtual void GetNormals(float* destination, size_t bytes) = 0;
  virtual int GetCoordSetCount() = 0;
  virtual bool HasCoordSet(int set) = 0;
  virtual int GetCoordCount(int set) = 0;
  virtual bool GetCoordFace(int set, int face, unsigned indices[3], int partition) = 0;
  virtual void GetCoords(int set, float* destination, size_t bytes) = 0;
  // Whether tangent and bitangent streams are derived from the set.
  virtual bool GetGenerateTangents(int set) = 0;
  // The base name of the shader attribute; set is 0 for positions and normals.
  virtual std::string GetAttributeName(IMeshPrimitive::AttributeSemantic semantic, int set) = 0;
};

}  // namespace Entities
}  // namespace Orvex
