// The mesh's collision tree: built on first use and rebuilt after anything set reset_col_tree
// (on this mesh or on one that shares its surfaces).
// Corners go in through the 32-bit path, so meshes of any size collide right.
#include <algorithm>

#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

void Mesh::DestroyTree(CollisionTree* tree) { DeleteCollisionTree(tree); }

void Mesh::TreeCheck() {
  // A repeat and its source share surfaces: an edit through either leaves both trees stale.
  DropSharedTreesAfterEdits();
  if (col_tree) return;
  if (CollisionTree* twin = TwinTree()) {
    SetTree(twin);
    return;
  }

  CollisionMesh* cm = NewCollisionMesh();
  int32_t offset = 0;
  // A repeat (no_surfs -1) collides through every surface it lists, as its source does.
  const long long listed = static_cast<long long>(surf_list.size());
  const int count = static_cast<int>(no_surfs < 0 ? listed : std::min<long long>(no_surfs, listed));
  for (int i = 0; i < count; ++i) {
    const Surface& s = *surf_list[i];
    const int verts = std::min(s.no_verts, static_cast<int>(s.vert_coords.size() / 3));
    if (s.no_tris <= 0 || verts <= 0) continue;
    for (int t = 0; t < s.no_tris; ++t) {
      if (!s.TriangleValid(t)) continue;  // corners past the vertices: nothing to collide with
      // Back to the order the corners were given.
      CollisionMeshAddTriangle32(cm, t, s.tris[3 * t + 2] + offset, s.tris[3 * t + 1] + offset,
                                 s.tris[3 * t] + offset, i + 1);
    }
    for (int v = 0; v < verts; ++v)
      CollisionMeshAddVertex(cm, s.vert_coords[3 * v], s.vert_coords[3 * v + 1],
                             -s.vert_coords[3 * v + 2]);
    offset += verts;
  }
  SetTree(NewCollisionTree(cm));
  DeleteCollisionMesh(cm);
}
