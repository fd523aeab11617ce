// The ready-made meshes: quad, plane, cube, sphere, cylinder and cone. Positions and normals
// are given in the command frame, triangle corners in the order AddTriangle takes them.
#include <initializer_list>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"
#include "engine/scene/maths.h"

namespace {

bool SegmentsValid(int segments) { return segments >= 3 && segments <= 100; }

// Adds a vertex with the same (u, v) in both texture sets.
int AddBoth(Surface* s, double x, double y, double z, double u, double v) {
  const int id = s->AddVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                              static_cast<float>(u), static_cast<float>(v));
  s->VertexTexCoords(id, static_cast<float>(u), static_cast<float>(v), 0, 1);
  return id;
}

int AddSet0(Surface* s, double x, double y, double z, double u, double v) {
  return s->AddVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                      static_cast<float>(u), static_cast<float>(v));
}

struct FlatVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// One surface of flat vertices with explicit normals; set 1 copies set 0 when both_sets is set.
Mesh* BuildFlat(Entity* parent, std::initializer_list<FlatVertex> verts,
                std::initializer_list<int> corners, bool both_sets) {
  Mesh* mesh = Mesh::CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  for (const FlatVertex& fv : verts) {
    const int id = s->AddVertex(fv.x, fv.y, fv.z, fv.u, fv.v);
    s->VertexNormal(id, fv.nx, fv.ny, fv.nz);
    if (both_sets) s->VertexTexCoords(id, fv.u, fv.v, 0, 1);
  }
  const int* c = corners.begin();
  for (size_t t = 0; t + 2 < corners.size(); t += 3) s->AddTriangle(c[t], c[t + 1], c[t + 2]);
  return mesh;
}

// A point on the unit sphere at longitude a and latitude phi (from the top pole).
struct SpherePoint {
  double x, y, z;
};
SpherePoint OnSphere(double a, double phi) {
  return {-cosdeg(a) * sindeg(phi), cosdeg(phi), sindeg(a) * sindeg(phi)};
}

// The surface the next `needed` vertices go into: the current one, or a new one with the same
// brush when the current one would pass the 16-bit corner range.
Surface* Room(Mesh* mesh, Surface* current, int needed) {
  if (current->no_verts + needed <= kSurfaceMaxVertices) return current;
  return mesh->CreateSurface(current->brush);
}

// Smooths each surface on its own, as the shapes' separate parts (a cylinder's caps) want; a
// sphere split over several surfaces is smoothed as one.
void SmoothAll(Mesh* mesh) {
  for (Surface* s : mesh->surf_list) s->UpdateNormals();
}

void SmoothAsOne(Mesh* mesh) { SmoothNormalsTogether(mesh->surf_list); }

}  // namespace

Mesh* Mesh::CreateQuad(Entity* parent) {
  return BuildFlat(parent,
                   {{-1, -1, 0, 0, 0, -1, 0, 1},
                    {-1, 1, 0, 0, 0, -1, 0, 0},
                    {1, 1, 0, 0, 0, -1, 1, 0},
                    {1, -1, 0, 0, 0, -1, 1, 1}},
                   {0, 1, 2, 0, 2, 3}, false);
}

Mesh* Mesh::CreatePlane(int /*divisions*/, Entity* parent) {
  // The normals are the quad's (0, 0, -1) although the plane faces up.
  return BuildFlat(parent,
                   {{-50000, 0, -50000, 0, 0, -1, 0, 1},
                    {-50000, 0, 50000, 0, 0, -1, 0, 0},
                    {50000, 0, 50000, 0, 0, -1, 1, 0},
                    {50000, 0, -50000, 0, 0, -1, 1, 1}},
                   {0, 1, 2, 0, 2, 3}, false);
}

Mesh* Mesh::CreateCube(Entity* parent) {
  return BuildFlat(
      parent,
      {
          {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0},
          {1, 1, -1, 0, 0, -1, 1, 0},   {1, -1, -1, 0, 0, -1, 1, 1},
          {-1, -1, 1, 0, 0, 1, 1, 1},   {-1, 1, 1, 0, 0, 1, 1, 0},
          {1, 1, 1, 0, 0, 1, 0, 0},     {1, -1, 1, 0, 0, 1, 0, 1},
          {-1, -1, 1, 0, -1, 0, 0, 1},  {-1, 1, 1, 0, 1, 0, 0, 0},
          {1, 1, 1, 0, 1, 0, 1, 0},     {1, -1, 1, 0, -1, 0, 1, 1},
          {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},
          {1, 1, -1, 0, 1, 0, 1, 1},    {1, -1, -1, 0, -1, 0, 1, 0},
          {-1, -1, 1, -1, 0, 0, 0, 1},  {-1, 1, 1, -1, 0, 0, 0, 0},
          {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},
          {-1, -1, -1, -1, 0, 0, 1, 1}, {-1, 1, -1, -1, 0, 0, 1, 0},
          {1, 1, -1, 1, 0, 0, 0, 0},    {1, -1, -1, 1, 0, 0, 0, 1},
      },
      {0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4, 14, 13, 9, 10, 14, 9,
       8, 12, 15, 8, 15, 11, 22, 18, 19, 23, 22, 19, 16, 17, 21, 16, 21, 20},
      true);
}

Mesh* Mesh::CreateSphere(int segments, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  const double da = 180.0 / n, du = 1.0 / (2 * n), dv = 1.0 / n;
  Mesh* mesh = CreateMesh(parent);
  Surface* s = mesh->CreateSurface();

  // Polar caps: two poles and four ring points per longitude step.
  double a = 90, u = 1;
  for (int i = 1; i <= 2 * n; ++i) {
    s = Room(mesh, s, 6);
    const int top_pole = AddSet0(s, 0, 1, 0, u - du / 2, 0);
    const int bottom_pole = AddSet0(s, 0, -1, 0, u - du / 2, 1);
    const SpherePoint p0 = OnSphere(a, da);
    const int top0 = AddSet0(s, p0.x, p0.y, p0.z, u, dv);
    const int bottom0 = AddSet0(s, p0.x, -p0.y, p0.z, u, 1 - dv);
    a += da;
    u -= du;
    const SpherePoint p1 = OnSphere(a, da);
    const int top1 = AddSet0(s, p1.x, p1.y, p1.z, u, dv);
    const int bottom1 = AddSet0(s, p1.x, -p1.y, p1.z, u, 1 - dv);
    s->AddTriangle(top_pole, top0, top1);
    s->AddTriangle(bottom1, bottom0, bottom_pole);
  }

  // Bands between the caps, one quad of four vertices each.
  a = 90;
  u = 1;
  for (int i = 1; i <= 2 * n; ++i) {
    const double a1 = a + da, u1 = u - du;
    double v = dv;
    for (int j = 1; j <= n - 2; ++j) {
      s = Room(mesh, s, 4);
      const SpherePoint ta = OnSphere(a, j * da), ba = OnSphere(a, (j + 1) * da);
      const SpherePoint tb = OnSphere(a1, j * da), bb = OnSphere(a1, (j + 1) * da);
      const int top_a = AddBoth(s, ta.x, ta.y, ta.z, u, v);
      const int bottom_a = AddBoth(s, ba.x, ba.y, ba.z, u, v + dv);
      const int top_b = AddBoth(s, tb.x, tb.y, tb.z, u1, v);
      const int bottom_b = AddBoth(s, bb.x, bb.y, bb.z, u1, v + dv);
      s->AddTriangle(top_b, top_a, bottom_a);
      s->AddTriangle(bottom_b, top_b, bottom_a);
      v += dv;
    }
    a = a1;
    u = u1;
  }
  SmoothAsOne(mesh);
  return mesh;
}

namespace {

// A rim point of a cylinder cap or cone base at angle a, with the cap's planar mapping.
int AddRim(Surface* s, double a, double y) {
  return AddBoth(s, -cosdeg(a), y, sindeg(a), (-cosdeg(a) + 1) / 2, (sindeg(a) + 1) / 2);
}

}  // namespace

Mesh* Mesh::CreateCylinder(int segments, int solid, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  const double da = 360.0 / n, du = 1.0 / n;
  Mesh* mesh = CreateMesh(parent);
  Surface* side = mesh->CreateSurface();

  if (solid == 1) {
    Surface* caps = mesh->CreateSurface();
    double a = 90;
    const int top0 = AddRim(caps, a, 1);
    const int bottom0 = AddRim(caps, a, -1);
    a += da;
    int top_prev = AddRim(caps, a, 1);
    int bottom_prev = AddRim(caps, a, -1);
    for (int k = 1; k <= n - 2; ++k) {
      a += da;
      const int top = AddRim(caps, a, 1);
      const int bottom = AddRim(caps, a, -1);
      caps->AddTriangle(top0, top_prev, top);
      caps->AddTriangle(bottom, bottom_prev, bottom0);
      top_prev = top;
      bottom_prev = bottom;
    }
  }

  for (double y : {1.0, -1.0}) {
    for (int k = 0; k <= n; ++k) {
      const double a = 90 + k * da;
      AddBoth(side, -cosdeg(a), y, sindeg(a), 1 - k * du, y > 0 ? 0 : 1);
    }
  }
  for (int k = 1; k <= n; ++k) {
    const int top = k, top_prev = k - 1, bottom = n + 1 + k, bottom_prev = n + k;
    side->AddTriangle(top, top_prev, bottom_prev);
    side->AddTriangle(bottom, top, bottom_prev);
  }
  SmoothAll(mesh);
  return mesh;
}

Mesh* Mesh::CreateCone(int segments, int solid, Entity* parent) {
  if (!SegmentsValid(segments)) return nullptr;
  const int n = segments;
  const double da = 360.0 / n, du = 1.0 / n;
  Mesh* mesh = CreateMesh(parent);
  Surface* side = mesh->CreateSurface();
  Surface* base = solid == 1 ? mesh->CreateSurface() : nullptr;

  double a = 90;
  const int apex0 = AddBoth(side, 0, 1, 0, 1 - du / 2, 0);
  int base_prev = AddBoth(side, -cosdeg(a), -1, sindeg(a), 1, 1);
  const int cap0 = base ? AddRim(base, a, -1) : 0;
  a += da;
  const int base1 = AddBoth(side, -cosdeg(a), -1, sindeg(a), 1 - du, 1);
  int cap_prev = base ? AddRim(base, a, -1) : 0;
  side->AddTriangle(base1, apex0, base_prev);
  base_prev = base1;

  for (int k = 1; k <= n - 1; ++k) {
    const int apex = AddBoth(side, 0, 1, 0, 1 - (k + 0.5) * du, 0);
    a += da;
    const int base_new = AddBoth(side, -cosdeg(a), -1, sindeg(a), 1 - (k + 1) * du, 1);
    side->AddTriangle(base_new, apex, base_prev);
    base_prev = base_new;
    if (base) {
      // The last of these closes onto cap point 0 and has no area; smoothing skips it.
      const int cap = AddRim(base, a, -1);
      base->AddTriangle(cap, cap_prev, cap0);
      cap_prev = cap;
    }
  }
  SmoothAll(mesh);
  return mesh;
}
