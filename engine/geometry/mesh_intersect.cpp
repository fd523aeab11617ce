// Mesh against mesh: every triangle of one, in world space, against every triangle of the other.
#include <algorithm>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/geometry/triangle_intersect.h"

namespace {

struct WorldTriangle {
  float c[3][3];
};

// The mesh's triangles (surfaces 1 to no_surfs, corners in the order given) in world space,
// command frame. Triangles naming missing vertices are left out.
std::vector<WorldTriangle> WorldTriangles(const Mesh& m) {
  std::vector<WorldTriangle> out;
  const float* g = m.mat.grid;
  const int count = std::min<long long>(m.no_surfs, static_cast<long long>(m.surf_list.size()));
  for (int i = 0; i < count; ++i) {
    const Surface& s = *m.surf_list[i];
    for (int t = 0; t < s.no_tris; ++t) {
      if (!s.TriangleValid(t)) continue;
      WorldTriangle w;
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(t, k);
        // Stored coordinates through the stored-frame world matrix, then z back.
        const float x = s.vert_coords[3 * v], y = s.vert_coords[3 * v + 1],
                    z = s.vert_coords[3 * v + 2];
        w.c[k][0] = g[0] * x + g[4] * y + g[8] * z + g[12];
        w.c[k][1] = g[1] * x + g[5] * y + g[9] * z + g[13];
        w.c[k][2] = -(g[2] * x + g[6] * y + g[10] * z + g[14]);
      }
      out.push_back(w);
    }
  }
  return out;
}

}  // namespace

int Mesh::MeshesIntersect(Mesh* other) {
  if (!other) return 0;
  const std::vector<WorldTriangle> mine = WorldTriangles(*this);
  const std::vector<WorldTriangle> theirs = WorldTriangles(*other);
  for (const WorldTriangle& a : mine)
    for (const WorldTriangle& b : theirs)
      if (TrianglesIntersect(a.c[0], a.c[1], a.c[2], b.c[0], b.c[1], b.c[2]) ||
          TrianglesIntersect(b.c[2], b.c[1], b.c[0], a.c[2], a.c[1], a.c[0]))
        return 1;
  return 0;
}
