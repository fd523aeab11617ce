// Whole-mesh geometry: merging by brush, flipping, painting and colouring, the vertex
// transforms, normals, bounds and extents, skin bindings and collapsing hierarchies. Every
// operation works on the stored coordinates (z negated) of surfaces 1 to no_surfs, so a repeat,
// whose no_surfs is -1, is left alone.
#include <algorithm>
#include <cmath>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"
#include "engine/scene/maths.h"

namespace {

// Surfaces 1 to no_surfs (fewer when the list is shorter).
template <typename Fn>
void ForEachSurface(Mesh& m, Fn&& fn) {
  // The minimum is taken in long long so that a no_surfs of -1 is not turned into a huge unsigned
  // size; a repeat's count is then -1 and the loop never runs. Example: no_surfs 3 with two
  // entries visits two surfaces.
  const int count = std::min<long long>(m.no_surfs, static_cast<long long>(m.surf_list.size()));
  for (int i = 0; i < count; ++i) fn(*m.surf_list[i]);
}

int VertexCount(const Surface& s) {
  // Clamps to the positions actually stored: no_verts 10 with 27 floats in vert_coords gives 9
  // vertices.
  return std::min(s.no_verts, static_cast<int>(s.vert_coords.size() / 3));
}

// Applies fn(x, y, z) in place to every stored position, and to every stored normal when the
// surface has one.
template <typename Fn>
void ForEachStoredPoint(Surface& s, bool normals, Fn&& fn) {
  const int n = VertexCount(s);
  // Positions are visited first with false, then normals with true; normals are clamped by
  // vert_norm's own size, so a surface with fewer normals than positions is still read only within
  // its array.
  for (int v = 0; v < n; ++v) fn(&s.vert_coords[3 * v], false);
  if (!normals) return;
  const int nn = std::min(s.no_verts, static_cast<int>(s.vert_norm.size() / 3));
  for (int v = 0; v < nn; ++v) fn(&s.vert_norm[3 * v], true);
}

// Positions through m with its translation, normals through its 3x3 part (not normalised).
void TransformStored(Surface& s, const float* m) {
  ForEachStoredPoint(s, true, [m](float* p, bool normal) {
    // A w of 0 drops the translation column (m[12] to m[14]) for normals. Example: a matrix that
    // translates by (5, 0, 0) moves position (1, 2, 3) to (6, 2, 3) and leaves normal (0, 1, 0)
    // unchanged.
    const float w = normal ? 0.0f : 1.0f;
    const float x = p[0], y = p[1], z = p[2];
    p[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    p[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    p[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
  });
}

// Appends surface src's vertices and its usable triangles to dst, the corners moved up by the
// vertices dst held before.
void AppendSurface(const Surface& src, Surface& dst) {
  // Example: if dst already holds 8 vertices, src triangle (0, 1, 2) is added as (8, 9, 10).
  const int base = dst.no_verts;
  const int verts = VertexCount(src);
  const int tris = src.no_tris;
  for (int v = 0; v < verts; ++v) {
    // The vertex is added with texture coordinates 0, 0, and the loop below then writes both sets
    // from src.
    const int id = dst.AddVertex(src.VertexX(v), src.VertexY(v), src.VertexZ(v), 0, 0);
    dst.VertexColor(id, src.VertexRed(v), src.VertexGreen(v), src.VertexBlue(v),
                    src.VertexAlpha(v));
    dst.VertexNormal(id, src.VertexNX(v), src.VertexNY(v), src.VertexNZ(v));
    for (int set = 0; set < 2; ++set)
      dst.VertexTexCoords(id, src.VertexU(v, set), src.VertexV(v, set), src.VertexW(v, set), set);
  }
  for (int t = 0; t < tris; ++t) {
    if (!src.TriangleValid(t)) continue;  // would land on another surface's vertices
    dst.AddTriangle(src.TriangleVertex(t, 0) + base, src.TriangleVertex(t, 1) + base,
                    src.TriangleVertex(t, 2) + base);
  }
  dst.reset_vbo = -1;
}

}  // namespace

// ---- Merging and appearance ----

void Mesh::AddMesh(Mesh* dest) {
  // With no destination nothing is merged and no flag changes.
  if (!dest) return;
  // Counts are taken first so that adding a mesh to itself ends.
  const int count = std::min<long long>(no_surfs, static_cast<long long>(surf_list.size()));
  for (int i = 0; i < count; ++i) {
    Surface& src = *surf_list[i];
    // Surfaces with neither vertices nor triangles are skipped, so they create no empty surfaces
    // in dest.
    if (src.no_verts == 0 && src.no_tris == 0) continue;
    const int incoming = VertexCount(src);
    Surface* target = nullptr;
    // dest's count is re-read for each source surface, so a surface created for an earlier source
    // surface can take later ones with the same brush.
    const int dest_count =
        std::min<long long>(dest->no_surfs, static_cast<long long>(dest->surf_list.size()));
    // The first dest surface whose brush compares equal and that still has room for every incoming
    // vertex is used. Example: a matching surface 10 below kSurfaceMaxVertices cannot take 20
    // more, so a new surface with a copy of the brush is created.
    for (int d = 0; d < dest_count && !target; ++d) {
      Surface* candidate = dest->surf_list[d];
      if (Brush::CompareBrushes(candidate->brush, src.brush) == 1 &&
          candidate->no_verts + incoming <= kSurfaceMaxVertices)
        target = candidate;
    }
    if (!target) target = dest->CreateSurface(src.brush);
    AppendSurface(src, *target);
  }
  // Only dest's flags change; the source mesh's geometry is read, not altered.
  dest->reset_bounds = 1;
  dest->reset_col_tree = 1;
}

void Mesh::FlipMesh() {
  ForEachSurface(*this, [](Surface& s) {
    // Swapping the first and third corners reverses each triangle's winding. The loop stops at
    // no_tris or at the end of tris, whichever comes first.
    for (size_t t = 0; t < static_cast<size_t>(std::max(s.no_tris, 0)) && 3 * t + 2 < s.tris.size(); ++t)
      std::swap(s.tris[3 * t], s.tris[3 * t + 2]);
    for (float& c : s.vert_norm) c = -c;
    s.reset_vbo |= 20;
  });
  // Positions do not move, so the bounds stay valid; only the collision tree is marked.
  reset_col_tree = 1;
}

void Mesh::PaintMesh(const Brush* brush) {
  ForEachSurface(*this, [brush](Surface& s) { s.PaintSurface(brush); });
}

void Mesh::MeshColor(float r, float g, float b, float a) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceColor(r, g, b, a); });
}

void Mesh::MeshColor3(float r, float g, float b) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceColor3(r, g, b); });
}

void Mesh::MeshRed(float r) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceRed(r); });
}

void Mesh::MeshGreen(float g) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceGreen(g); });
}

void Mesh::MeshBlue(float b) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceBlue(b); });
}

void Mesh::MeshAlpha(float a) {
  ForEachSurface(*this, [=](Surface& s) { s.SurfaceAlpha(a); });
}

// ---- Vertex transforms ----

void Mesh::ScaleMesh(float sx, float sy, float sz) {
  ForEachSurface(*this, [=](Surface& s) {
    ForEachStoredPoint(s, false, [=](float* p, bool) {
      // Only positions are scaled; normals are left as they are.
      p[0] *= sx;
      p[1] *= sy;
      p[2] *= sz;
    });
    s.reset_vbo |= 1;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::PositionMesh(float px, float py, float pz) {
  ForEachSurface(*this, [=](Surface& s) {
    ForEachStoredPoint(s, false, [=](float* p, bool) {
      p[0] += px;
      p[1] += py;
      // Stored z is negated, so a command-frame move of pz is subtracted. Example: PositionMesh(0,
      // 0, 2) takes stored z -1 to -3, which is command-frame z 1 to 3.
      p[2] -= pz;
    });
    s.reset_vbo |= 1;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::RotateMesh(float pitch, float yaw, float roll) {
  const double cp = cosdeg(pitch), sp = sindeg(pitch);
  const double cy = cosdeg(yaw), sy = sindeg(yaw);
  const double cr = cosdeg(roll), sr = sindeg(roll);
  // The 3x3 rows are applied to stored positions and normals alike. Example: pitch, yaw and roll
  // all 0 give cp = cy = cr = 1 and the sines 0, so r is the identity.
  const float r[9] = {
      static_cast<float>(cy * cr + sy * sp * sr), static_cast<float>(sy * sp * cr - cy * sr),
      static_cast<float>(sy * cp),                static_cast<float>(cp * sr),
      static_cast<float>(cp * cr),                static_cast<float>(-sp),
      static_cast<float>(cy * sp * sr - sy * cr), static_cast<float>(sy * sr + cy * sp * cr),
      static_cast<float>(cy * cp)};
  ForEachSurface(*this, [&r](Surface& s) {
    ForEachStoredPoint(s, true, [&r](float* p, bool) {
      const float x = p[0], y = p[1], z = p[2];
      p[0] = r[0] * x + r[1] * y + r[2] * z;
      p[1] = r[3] * x + r[4] * y + r[5] * z;
      p[2] = r[6] * x + r[7] * y + r[8] * z;
    });
    s.reset_vbo |= 5;
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::FitMesh(float x, float y, float z, float width, float height, float depth,
                   int uniform) {
  float origin[3] = {x, y, z};
  float size[3] = {width, height, depth};
  // The extents come through GetBounds, which recomputes the box first when reset_bounds is 1.
  const float extent[3] = {MeshWidth(), MeshHeight(), MeshDepth()};
  // The axis with the largest extent/size ratio sets the scale, and the other axes are shrunk and
  // centred in their given sizes. Example: extent (2, 4, 2) and size (4, 4, 4) give ratios (0.5,
  // 1, 0.5), so y is chosen with r 1; x and z become size 2 with the origin moved by (4 - 2) / 2 =
  // 1. Ties go to x, and between y and z they go to z.
  if (uniform == 1) {
    float ratio[3];
    for (int a = 0; a < 3; ++a) ratio[a] = size[a] != 0.0f ? extent[a] / size[a] : 0.0f;
    const int chosen = (ratio[0] >= ratio[1] && ratio[0] >= ratio[2]) ? 0
                       : ratio[1] > ratio[2]                          ? 1
                                                                      : 2;
    const float r = ratio[chosen];
    if (r != 0.0f && std::isfinite(r)) {  // a point or an empty box keeps the given sizes
      for (int a = 0; a < 3; ++a) {
        if (a == chosen) continue;
        const float fitted = extent[a] / r;
        origin[a] += (size[a] - fitted) / 2;
        size[a] = fitted;
      }
    }
  }
  float factor[3];
  // A zero size gives a factor of 0, which zeroes that normal component below.
  for (int a = 0; a < 3; ++a) factor[a] = size[a] != 0.0f ? extent[a] / size[a] : 0.0f;

  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  ForEachSurface(*this, [&](Surface& s) {
    for (int v = 0; v < VertexCount(s); ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
    }
  });
  ForEachSurface(*this, [&](Surface& s) {
    for (int v = 0; v < VertexCount(s); ++v) {
      const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
      float q[3];
      for (int a = 0; a < 3; ++a) {
        const float span = hi[a] - lo[a];
        const bool flat = span > -0.0001f && span < 0.0001f;
        // Each axis maps lo to origin and hi to origin + size. Example: lo 0, hi 2, origin 1 and
        // size 4 send 1 to 1 + 1 * 4 / 2 = 3. On a flat axis (span under 0.0001) every vertex is
        // placed at origin.
        q[a] = origin[a] + (flat ? 0.0f : (p[a] - lo[a]) * size[a] / span);
      }
      s.VertexCoords(v, q[0], q[1], q[2]);
      // Normals are multiplied by extent/size per axis and are not renormalised. Example: extent 2
      // fitted to size 4 halves that component.
      s.VertexNormal(v, s.VertexNX(v) * factor[0], s.VertexNY(v) * factor[1],
                     s.VertexNZ(v) * factor[2]);
    }
  });
  reset_bounds = 1;
  reset_col_tree = 1;
}

void Mesh::TransformMesh(const Matrix& m) {
  ForEachSurface(*this, [&m](Surface& s) {
    TransformStored(s, m.grid);
    s.reset_vbo |= 5;  // the buffers must follow; bounds and tree flags stay as they are
  });
}

void Mesh::UpdateNormals() {
  // This walks the whole surf_list, not 1 to no_surfs, so a repeat's listed surfaces are smoothed
  // too.
  for (Surface* s : surf_list) s->UpdateNormals();
}

// ---- Bounds and extents ----

void Mesh::GetBounds() {
  // With no vertices the box keeps its sentinels, so MeshWidth then returns -2e9.
  if (reset_bounds != 1) return;
  reset_bounds = 0;
  min_x = min_y = min_z = 1e9f;
  max_x = max_y = max_z = -1e9f;
  ForEachSurface(*this, [this](Surface& s) {
    for (int v = 0; v < VertexCount(s); ++v) {
      const float x = s.VertexX(v), y = s.VertexY(v), z = s.VertexZ(v);
      min_x = std::min(min_x, x);
      min_y = std::min(min_y, y);
      min_z = std::min(min_z, z);
      max_x = std::max(max_x, x);
      max_y = std::max(max_y, y);
      max_z = std::max(max_z, z);
    }
  });
  // A negative cull_radius is left untouched. Otherwise the radius is the half-diagonal of a cube
  // whose side is the largest extent. Example: e = 2 gives sqrt(3), about 1.732.
  if (cull_radius >= 0) {
    const float e = std::max({max_x - min_x, max_y - min_y, max_z - min_z});
    cull_radius = std::sqrt(3 * (e / 2) * (e / 2));
  }
}

float Mesh::MeshWidth() {
  // Once reset_bounds is 0, this only reads the stored box.
  GetBounds();
  return max_x - min_x;
}

float Mesh::MeshHeight() {
  GetBounds();
  return max_y - min_y;
}

float Mesh::MeshDepth() {
  GetBounds();
  return max_z - min_z;
}

// ---- Bones ----

void Mesh::SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2,
                    int bone3, float weight3, int bone4, float weight4) {
  // Skinning writes only to animated surfaces; without any, or for a negative vertex, nothing
  // happens.
  if (anim_surf_list.empty() || vid < 0) return;
  const size_t count = anim_surf_list.size();
  // Example: with three entries, surf_no 0 or 7 selects entry 3, and surf_no 2 selects entry 2.
  Surface* s = surf_no >= 1 && static_cast<size_t>(surf_no) <= count ? anim_surf_list[surf_no - 1]
                                                                     : anim_surf_list.back();
  if (!s) return;
  const size_t i = static_cast<size_t>(vid);
  // Each array is bounds-checked on its own, so a shorter weight or bone array is simply not
  // written.
  auto set = [i](auto& vec, auto value) {
    if (i < vec.size()) vec[i] = value;
  };
  set(s->vert_bone1_no, bone1);
  set(s->vert_bone2_no, bone2);
  set(s->vert_bone3_no, bone3);
  set(s->vert_bone4_no, bone4);
  set(s->vert_weight1, weight1);
  set(s->vert_weight2, weight2);
  set(s->vert_weight3, weight3);
  set(s->vert_weight4, weight4);
}

// ---- Hierarchies ----

Mesh* Mesh::CollapseChildren(Entity* ent, Mesh* dest) {
  // A null entity adds nothing and returns dest as given.
  if (!ent) return dest;
  const int children = ent->CountChildren();
  // Children are numbered from 1 to CountChildren.
  for (int c = 1; c <= children; ++c) {
    Entity* child = ent->GetChild(c);
    if (Mesh* mesh = dynamic_cast<Mesh*>(child)) {
      // The child's own stored vertices are rewritten in place by its mat, so the child keeps the
      // moved coordinates afterwards. The recursion below runs for non-mesh children too, so
      // meshes under plain entities are reached.
      ForEachSurface(*mesh, [mesh](Surface& s) { TransformStored(s, mesh->mat.grid); });
      mesh->AddMesh(dest);
    }
    CollapseChildren(child, dest);
  }
  return dest;
}

Mesh* Mesh::CollapseAnimMesh(Mesh* dest) {
  // The new mesh is registered nowhere; the caller owns it.
  if (!dest) dest = new Mesh();
  // This mesh's own surfaces are rewritten in place as well, before they are merged.
  ForEachSurface(*this, [this](Surface& s) { TransformStored(s, mat.grid); });
  AddMesh(dest);
  // Child geometry is merged after this mesh's own, so it fills dest surfaces that the parent has
  // already started.
  CollapseChildren(this, dest);
  return dest;
}
