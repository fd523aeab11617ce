// Constructive solid geometry on closed meshes: A minus B, A united with B, or their common part.
// Both operands are copied into world space; each copy's triangles are cut along the planes of
// the other operand's triangles until the count is stable, each piece is classed as inside or
// outside the other operand by rays from its centre, and the chosen pieces of both are joined
// into a new mesh (identity transform, no parent). The operands are not changed.
//
// Coincident faces that face the same way are taken once, from B, by union and intersection
// alike; a mirrored operand (negative scale) is turned right side out in its world copy; and a
// result surface that would pass 65,535 vertices continues in a new surface with the same brush.
#pragma once

class Mesh;

namespace CSG {

enum Method { kSubtract = 0, kUnion = 1, kIntersection = 2 };

// The world-space copy of a mesh (a registered mesh without parent), with the corners of every
// triangle reversed when the mesh's world matrix mirrors, so its faces still point outwards.
Mesh* WorldCopy(Mesh* mesh);

// Nearest distance from origin along direction to a triangle of mesh that faces against the
// direction (flip: taken with reversed corners, so the triangles facing along it); 65536 for none.
float NearestHit(Mesh* mesh, const float origin[3], const float direction[3], bool flip);

// Mesh::MeshCSG by the plain walk: every triangle tested against every cutter and every ray
// against every triangle. MeshCSG skips only pairs and triangles that cannot meet (a grid of
// boxes for the cuts, a tree of boxes for the rays), so both give the same triangles; this one
// is kept to check that and to measure the saving.
Mesh* MeshCSGAllPairs(Mesh* a, Mesh* b, int method);

}  // namespace CSG
