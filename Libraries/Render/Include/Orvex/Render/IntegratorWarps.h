#pragma once
// The warps of sequence samples (both coordinates in [-1, 1]) into the
// integrators' domains, in single precision.
#include <Orvex/Vector.h>

namespace Orvex::Render {

// z = 1 - 2v, phi = 2 pi (1 - u): (r sin phi, -r cos phi, z).
Vector3f WarpSphere(const Vector2f& sample);
// theta = acos(y), phi = 2 pi x; y is not shifted, so z covers [-1, 1].
Vector3f WarpHemisphere(const Vector2f& sample);
// theta = acos(sqrt(1 - u)), phi = 2 pi v.
Vector3f WarpCosineLobe(const Vector2f& sample);
// Points of the cube for fill samples of n sequences: sequences 2k and 2k + 1
// share (x of 2k, y of 2k, x of 2k + 1); an odd last sequence takes its own
// x and y and x of sequence 0.
void WarpCube(const Vector2f* table, int numSequences, int fillLength, Vector3f* out);

}  // namespace Orvex::Render
