#pragma once
// Turns every quad of a host mesh into triangles in place. A quad is cut
// along its shorter diagonal (A-C on a tie) into two triangles that stay
// adjacent in face order; a quad with an edge shorter than the rounding
// tolerance of its vertices becomes one triangle without that edge; a quad
// whose two diagonals are both zero stays as it is.

class KV_Mesh;

void TolvekSplitQuads(KV_Mesh& mesh);
