// The groups of members that surface copies take over: Surface::Copy takes all three, a mesh's
// entity copy takes geometry and sizes, an animated twin its bone bindings and sizes.
#pragma once

class Surface;

namespace engine {

// Vertex and triangle counts, the vertex arrays (positions, normals, both coordinate sets,
// colours) and the triangles.
void CopySurfaceGeometry(const Surface& from, Surface& to);

// The four bone numbers and weights of every vertex.
void CopyBoneBindings(const Surface& from, Surface& to);

// Array capacities, the range of vertices touched since the last upload and the buffer switch.
void CopySurfaceSizes(const Surface& from, Surface& to);

}  // namespace engine
