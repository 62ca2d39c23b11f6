#pragma once
// Tangent and bitangent streams derived from one coordinate set of a mesh
// primitive's buffers. Tangent vertices are made per distinct pair of
// (coordinate index, normal index) that the corners use, so that seams in
// either split the tangent space.

#include <Orvex/Entities/MeshStreams.h>

namespace Orvex {
namespace Entities {

// Writes the tangent vertex of every corner into the tangent index streams
// and gives the number of tangent vertices. A mesh without positions gets no
// map and no tangent vertices. False when a buffer cannot be mapped, a
// partition's streams disagree, or a coordinate meets more distinct normal
// indices than corners were counted for it.
bool BuildTangentIndexMap(int positionCount, const StreamPair& coords, const IndexStreams& normalIndices,
                          const IndexStreams& tangentIndices, int& tangentVertexCount);

// Computes the tangents and bitangents of every tangent vertex from the
// positions and the set's coordinates: the per-face vectors are normalised,
// summed per tangent vertex (the streams start from zero) and normalised
// again. False when a buffer cannot be mapped or an index leaves its stream.
bool ComputeTangents(const StreamPair& positions, const StreamPair& coords, const TangentSet& tangents);

}  // namespace Entities
}  // namespace Orvex
