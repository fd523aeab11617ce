// The ready-made meshes: counts, the tables of positions, normals and texture coordinates, the
// segment limits, and the smoothing at seams and degenerate corners.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

// Deleter for MeshPtr: meshes are released through FreeEntity, and a null from a failed factory is
// skipped, so the null cases can still be held in a MeshPtr.
struct FreeMesh {
  void operator()(Mesh* m) const {
    if (m) m->FreeEntity();
  }
};
using MeshPtr = std::unique_ptr<Mesh, FreeMesh>;

// Expected vertex and triangle counts of one surface, in that order.
struct Shape {
  int verts, tris;
};

TEST(MeshPrimitives, SurfaceCountsAndLimits) {
  const struct {
    const char* what;
    std::function<Mesh*()> make;
    // Surfaces are listed in order, and an empty list means the factory should return null.
    std::vector<Shape> surfaces;  // empty: no mesh
  } cases[] = {
      {"quad", [] { return Mesh::CreateQuad(); }, {{4, 2}}},
      {"plane", [] { return Mesh::CreatePlane(99); }, {{4, 2}}},
      {"cube", [] { return Mesh::CreateCube(); }, {{24, 12}}},
      {"sphere 2", [] { return Mesh::CreateSphere(2); }, {}},
      {"sphere 101", [] { return Mesh::CreateSphere(101); }, {}},
      {"sphere 3", [] { return Mesh::CreateSphere(3); }, {{60, 24}}},
      {"sphere 8", [] { return Mesh::CreateSphere(8); }, {{480, 4 * 8 * 7}}},
      {"sphere 90", [] { return Mesh::CreateSphere(90); }, {{12 * 90 + 8 * 90 * 88, 4 * 90 * 89}}},
      {"cylinder 8 solid", [] { return Mesh::CreateCylinder(8, 1); }, {{18, 16}, {16, 12}}},
      {"cylinder 8 hollow", [] { return Mesh::CreateCylinder(8, 0); }, {{18, 16}}},
      {"cylinder 8 solid 2", [] { return Mesh::CreateCylinder(8, 2); }, {{18, 16}}},
      {"cylinder 2", [] { return Mesh::CreateCylinder(2, 1); }, {}},
      {"cone 8 solid", [] { return Mesh::CreateCone(8, 1); }, {{17, 8}, {9, 7}}},
      {"cone 3 hollow", [] { return Mesh::CreateCone(3, 0); }, {{7, 3}}},
      {"cone 101", [] { return Mesh::CreateCone(101, 1); }, {}},
  };
  // Sphere counts follow 12n + 8n(n - 2) vertices and 4n(n - 1) triangles: for n 8, 96 + 384 = 480
  // and 224. Spheres of 2 and 101 segments give null, cylinders of 2 and cones of 101 too. Caps
  // come only with solid 1, not 0 or 2. Cylinder 8 has a side of 2 rings of 9 points and 16
  // triangles, and caps of 16 points and 2 × 6 triangles. Cone 8 has 8 apexes plus 9 rim points
  // with 8 triangles, and a base of 9 points fanned into 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeshPtr m(c.make());
    if (c.surfaces.empty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->class_name, "Mesh");
    // Each fresh primitive is expected to have both flags raised.
    EXPECT_EQ(m->reset_bounds, 1);
    EXPECT_EQ(m->reset_col_tree, 1);
    ASSERT_EQ(m->CountSurfaces(), static_cast<int>(c.surfaces.size()));
    for (size_t i = 0; i < c.surfaces.size(); ++i) {
      // Surfaces are numbered from 1, so index i is surface i + 1.
      EXPECT_EQ(m->GetSurface(i + 1)->CountVertices(), c.surfaces[i].verts) << "surface " << i + 1;
      EXPECT_EQ(m->GetSurface(i + 1)->CountTriangles(), c.surfaces[i].tris) << "surface " << i + 1;
    }
  }
}

TEST(MeshPrimitives, QuadTable) {
  MeshPtr m(Mesh::CreateQuad());
  Surface* s = m->GetSurface(1);
  // Rows are x, y, z, u and v for vertices 0..3. v grows downwards, so the upper corner (-1, 1)
  // has v 0.
  const float want[4][5] = {{-1, -1, 0, 0, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(s->VertexX(v), want[v][0]);
    EXPECT_EQ(s->VertexY(v), want[v][1]);
    EXPECT_EQ(s->VertexZ(v), want[v][2]);
    EXPECT_EQ(s->VertexU(v), want[v][3]);
    EXPECT_EQ(s->VertexV(v), want[v][4]);
    // The normal reads -z through VertexNZ but is stored as +z, so the stored frame has z negated
    // against the command frame.
    EXPECT_EQ(s->VertexNZ(v), -1.0f);
    EXPECT_EQ(s->vert_norm[3 * v + 2], 1.0f) << "stored z of the normal";
  }
  // The stored corners are reversed against the order TriangleVertex reports, which is 0, 1, 2, 0,
  // 2, 3 in the table test below.
  EXPECT_EQ(s->tris, (std::vector<uint16_t>{2, 1, 0, 3, 2, 0}));
  // Front face towards the viewer: the face normal in the command frame points at -z.
  EXPECT_LT(s->TriangleNZ(0), 0.0f);
  EXPECT_LT(s->TriangleNZ(1), 0.0f);
}

TEST(MeshPrimitives, PlaneFacesUpWithTheQuadsNormals) {
  MeshPtr m(Mesh::CreatePlane(5));
  Surface* s = m->GetSurface(1);
  // The plane spans ±50000 on x and z.
  EXPECT_EQ(s->VertexX(0), -50000.0f);
  EXPECT_EQ(s->VertexZ(1), 50000.0f);
  EXPECT_EQ(s->VertexX(2), 50000.0f);
  EXPECT_EQ(s->VertexZ(3), -50000.0f);
  // Vertex normals keep the quad's -z, while each face normal points up the y axis.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(s->VertexNZ(v), -1.0f);
  EXPECT_GT(s->TriangleNY(0), 0.0f);
  EXPECT_GT(s->TriangleNY(1), 0.0f);
}

TEST(MeshPrimitives, CubeFacesPointOutwardsWithTheirNormals) {
  MeshPtr m(Mesh::CreateCube());
  Surface* s = m->GetSurface(1);
  // The second texture set is expected to equal the first.
  EXPECT_EQ(s->vert_tex_coords1, s->vert_tex_coords0);
  // This is u and v per vertex, four vertices per face, in the group order of the positions table.
  const float uv[24][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1},
                           {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0},
                           {0, 1}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}};
  for (int v = 0; v < 24; ++v) {
    EXPECT_EQ(s->VertexU(v), uv[v][0]) << v;
    EXPECT_EQ(s->VertexV(v), uv[v][1]) << v;
  }
  for (int t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    // Every face normal points away from the centre, and agrees with the vertex normals.
    float centre[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const int v = s->TriangleVertex(t, k);
      // This is the centroid of the triangle. The cube is centred on the origin, so a positive dot
      // product with it means the face looks outwards.
      centre[0] += s->VertexX(v) / 3;
      centre[1] += s->VertexY(v) / 3;
      centre[2] += s->VertexZ(v) / 3;
    }
    const float n[3] = {s->TriangleNX(t), s->TriangleNY(t), s->TriangleNZ(t)};
    EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f);
    for (int k = 0; k < 3; ++k) {
      const int v = s->TriangleVertex(t, k);
      // Each corner's vertex normal lies on the same side as the face normal.
      EXPECT_GT(n[0] * s->VertexNX(v) + n[1] * s->VertexNY(v) + n[2] * s->VertexNZ(v), 0.0f);
    }
  }
}

TEST(MeshPrimitives, SphereIsAUnitSphereWithOutwardNormals) {
  // For n 8, du is 1/16, so the first pole sits half a step below u 1, at 1 - 1/32. Latitude steps
  // are 180/8 = 22.5 degrees.
  MeshPtr m(Mesh::CreateSphere(8));
  Surface* s = m->GetSurface(1);
  // The first cap step: poles at u 1 - du/2, ring points at latitude 22.5 degrees.
  EXPECT_EQ(s->VertexY(0), 1.0f);
  EXPECT_FLOAT_EQ(s->VertexU(0), 1 - 1.0f / 32);
  EXPECT_EQ(s->VertexV(1), 1.0f);
  EXPECT_NEAR(s->VertexY(2), std::cos(22.5 * M_PI / 180), 1e-6);
  EXPECT_NEAR(s->VertexX(2), 0, 1e-6);  // longitude 90: -cos 90
  EXPECT_NEAR(s->VertexZ(2), std::sin(22.5 * M_PI / 180), 1e-6);
  EXPECT_EQ(s->VertexU(2, 1), 0.0f) << "cap vertices keep set 1 at zero";
  // Vertex 96 = 12 × 8 is the first band vertex, after all cap vertices.
  EXPECT_FLOAT_EQ(s->VertexU(96, 1), s->VertexU(96, 0)) << "band vertices copy set 0";
  for (int v = 0; v < s->CountVertices(); ++v) {
    const float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
    // Every vertex lies on the unit sphere, with its normal within about 26 degrees of radial.
    ASSERT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5) << v;
    ASSERT_GT(x * s->VertexNX(v) + y * s->VertexNY(v) + z * s->VertexNZ(v), 0.9f) << v;
  }
  for (int t = 0; t < s->CountTriangles(); ++t) {
    const int v = s->TriangleVertex(t, 0);
    // The face normal is measured against corner 0's position and must point outward on every
    // triangle.
    ASSERT_GE(s->TriangleNX(t) * s->VertexX(v) + s->TriangleNY(t) * s->VertexY(v) +
                  s->TriangleNZ(t) * s->VertexZ(v),
              0.0f)
        << "triangle " << t << " faces inwards";
  }
}

TEST(MeshPrimitives, LargeSpheresContinueInNewSurfacesInsteadOfWrapping) {
  MeshPtr m(Mesh::CreateSphere(100));
  // For n 100 that is 1200 + 78400 = 79600 vertices, more than 16-bit corners reach in one
  // surface, and 39600 triangles.
  const int total_verts = 12 * 100 + 8 * 100 * 98;
  const int total_tris = 4 * 100 * 99;
  ASSERT_GT(m->CountSurfaces(), 1);
  int verts = 0, tris = 0;
  for (int i = 1; i <= m->CountSurfaces(); ++i) {
    Surface* s = m->GetSurface(i);
    EXPECT_LE(s->CountVertices(), 65536);
    for (int t = 0; t < s->CountTriangles(); ++t) ASSERT_TRUE(s->TriangleValid(t));
    verts += s->CountVertices();
    tris += s->CountTriangles();
    // Smoothed as one sphere: no seam in the normals where the surfaces split.
    for (int v = 0; v < s->CountVertices(); ++v) {
      const float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
      // A dot product above 0.99999 keeps each normal within about a quarter degree of radial,
      // also at the split.
      ASSERT_GT(x * s->VertexNX(v) + y * s->VertexNY(v) + z * s->VertexNZ(v), 0.99999f) << v;
    }
    // No corner wrapped: every triangle's corners are close together on the sphere.
    for (int t = 0; t < s->CountTriangles(); t += 97) {
      const int a = s->TriangleVertex(t, 0), b = s->TriangleVertex(t, 1);
      const float dx = s->VertexX(a) - s->VertexX(b), dy = s->VertexY(a) - s->VertexY(b),
                  dz = s->VertexZ(a) - s->VertexZ(b);
      ASSERT_LT(dx * dx + dy * dy + dz * dz, 0.01f);
    }
  }
  EXPECT_EQ(verts, total_verts);
  EXPECT_EQ(tris, total_tris);
}

TEST(MeshPrimitives, CylinderSideNormalsPointStraightOutAlsoAtTheSeam) {
  // With 8 segments, the top ring is vertices 0..8 and the bottom ring 9..17, with the seam point
  // doubled in each.
  MeshPtr m(Mesh::CreateCylinder(8, 1));
  Surface* side = m->GetSurface(1);
  // Unit face normals summed per position: horizontal, and within half a segment (22.5
  // degrees) of the radial direction; the two seam columns share one normal.
  for (int v = 0; v < side->CountVertices(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(side->VertexNY(v), 0, 1e-5);
    const float along = side->VertexNX(v) * side->VertexX(v) + side->VertexNZ(v) * side->VertexZ(v);
    // cos 22.5 is about 0.924, the least radial part allowed for each normal.
    EXPECT_GT(along, std::cos(22.5 * M_PI / 180));
  }
  for (int ring : {0, 9}) {
    // Columns 0 and 8 share a position, so they get equal normals.
    EXPECT_EQ(side->VertexNX(ring), side->VertexNX(ring + 8));
    EXPECT_EQ(side->VertexNZ(ring), side->VertexNZ(ring + 8));
  }
  // The seam: first and last point of a ring share a position but not u.
  EXPECT_EQ(side->VertexU(0), 1.0f);
  // u runs from 1 at the first column to 0 at the last.
  EXPECT_NEAR(side->VertexU(8), 0.0f, 1e-6);
  EXPECT_NEAR(side->VertexX(8), side->VertexX(0), 1e-6);
  Surface* caps = m->GetSurface(2);
  // Cap points alternate top and bottom. Vertex 0 is on top at 90 degrees, with x = -cos 90 = 0
  // and z = sin 90 = 1.
  EXPECT_EQ(caps->VertexY(0), 1.0f);
  EXPECT_EQ(caps->VertexY(1), -1.0f);
  EXPECT_NEAR(caps->VertexU(0), 0.5f, 1e-6);  // (-cos 90 + 1) / 2
  EXPECT_NEAR(caps->VertexV(0), 1.0f, 1e-6);  // (sin 90 + 1) / 2
  for (int v = 0; v < caps->CountVertices(); ++v) {
    // Each cap normal is ±y, matching the point's side.
    EXPECT_NEAR(caps->VertexNY(v), caps->VertexY(v), 1e-5) << v;
  }
}

TEST(MeshPrimitives, ConeClosingTriangleLeavesNoBrokenNormals) {
  MeshPtr m(Mesh::CreateCone(8, 1));
  Surface* side = m->GetSurface(1);
  Surface* base = m->GetSurface(2);
  EXPECT_EQ(side->VertexY(0), 1.0f);
  // The side has one apex per triangle, so apex 0 sits half a step of 1/8 below u 1, and rim point
  // 1 sits at u 1 and v 1.
  EXPECT_FLOAT_EQ(side->VertexU(0), 1 - 1.0f / 16);
  EXPECT_EQ(side->VertexU(1), 1.0f);
  EXPECT_EQ(side->VertexV(1), 1.0f);
  EXPECT_EQ(side->vert_tex_coords1, side->vert_tex_coords0);
  // The last base triangle joins the closing point, which sits on cap point 0.
  EXPECT_NEAR(base->VertexX(8), base->VertexX(0), 1e-6);
  EXPECT_NEAR(base->VertexZ(8), base->VertexZ(0), 1e-6);
  for (Surface* s : {side, base})
    for (float n : s->vert_norm) ASSERT_TRUE(std::isfinite(n));
  for (int v = 0; v < base->CountVertices(); ++v) EXPECT_NEAR(base->VertexNY(v), -1, 1e-5) << v;
  // Every side triangle faces upwards.
  for (int t = 0; t < side->CountTriangles(); ++t) EXPECT_GT(side->TriangleNY(t), 0.0f);
}

}  // namespace

namespace {

// Triangle corners in the order they were given, surface by surface.
std::vector<std::vector<int>> Corners(Mesh* m) {
  // One flat corner list per surface, surface 1 first, so whole tables can be compared at once.
  std::vector<std::vector<int>> out;
  for (int i = 1; i <= m->CountSurfaces(); ++i) {
    Surface* s = m->GetSurface(i);
    std::vector<int> c;
    for (int t = 0; t < s->CountTriangles(); ++t)
      for (int k = 0; k < 3; ++k) c.push_back(s->TriangleVertex(t, k));
    out.push_back(c);
  }
  return out;
}

// Degree wrappers used by the rim tables below.
double Cos(double deg) { return std::cos(deg * M_PI / 180); }
double Sin(double deg) { return std::sin(deg * M_PI / 180); }

TEST(MeshPrimitives, TriangleTablesInTheOrderTheShapesAreBuilt) {
  const struct {
    const char* what;
    std::function<Mesh*()> make;
    std::vector<std::vector<int>> corners;  // per surface; a leading part when `prefix`
    bool prefix;
  } cases[] = {
      {"quad", [] { return Mesh::CreateQuad(); }, {{0, 1, 2, 0, 2, 3}}, false},
      {"cube", [] { return Mesh::CreateCube(); },
       {{0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4, 14, 13, 9, 10, 14, 9,
         8, 12, 15, 8, 15, 11, 22, 18, 19, 23, 22, 19, 16, 17, 21, 16, 21, 20}},
       false},
      // Side first (top ring 0-3, bottom ring 4-7), caps second (top and bottom points in turn).
      {"cylinder 3", [] { return Mesh::CreateCylinder(3, 1); },
       {{1, 0, 4, 5, 1, 4, 2, 1, 5, 6, 2, 5, 3, 2, 6, 7, 3, 6}, {0, 2, 4, 5, 3, 1}}, false},
      // One apex vertex per side triangle; the base fans from cap point 0.
      {"cone 3", [] { return Mesh::CreateCone(3, 1); },
       {{2, 0, 1, 4, 3, 2, 6, 5, 4}, {2, 1, 0, 3, 2, 0}}, false},
      // Two cap triangles per longitude step, then the first band quad at vertex 36.
      {"sphere 3", [] { return Mesh::CreateSphere(3); },
       {{0, 2, 4, 5, 3, 1, 6, 8, 10, 11, 9, 7}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeshPtr m(c.make());
    std::vector<std::vector<int>> got = Corners(m.get());
    ASSERT_EQ(got.size(), c.corners.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // With prefix set, only the listed leading corners are compared, since the sphere has 24
      // triangles.
      if (c.prefix) got[i].resize(c.corners[i].size());
      EXPECT_EQ(got[i], c.corners[i]) << "surface " << i + 1;
    }
  }
  // Sphere 3 has 4 × 3 = 12 cap triangles, so triangle 12 starts the first band quad, built from
  // vertex 36 = 12 × 3 onwards.
  MeshPtr sphere(Mesh::CreateSphere(3));
  Surface* s = sphere->GetSurface(1);
  // These are two triangles, (38, 36, 37) and (39, 38, 37).
  const int band[6] = {38, 36, 37, 39, 38, 37};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s->TriangleVertex(12 + k / 3, k % 3), band[k]) << k;
}

TEST(MeshPrimitives, CubePositionsAndNormalsTable) {
  MeshPtr m(Mesh::CreateCube());
  Surface* s = m->GetSurface(1);
  // The four vertices of every group share these x, y corners, while z and the normals come from
  // the group table.
  const float pos[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  // Per group of four: z of the positions, then the normals of the four vertices.
  const struct {
    float z;
    float n[4][3];
  } groups[6] = {
      {-1, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
      {1, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
      {1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}}},
      {-1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}}},
      {1, {{-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
      {-1, {{-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
  };
  for (int g = 0; g < 6; ++g) {
    for (int k = 0; k < 4; ++k) {
      // Group g, corner k.
      const int v = 4 * g + k;
      SCOPED_TRACE(v);
      EXPECT_EQ(s->VertexX(v), pos[k][0]);
      EXPECT_EQ(s->VertexY(v), pos[k][1]);
      EXPECT_EQ(s->VertexZ(v), groups[g].z);
      EXPECT_EQ(s->VertexNX(v), groups[g].n[k][0]);
      EXPECT_EQ(s->VertexNY(v), groups[g].n[k][1]);
      EXPECT_EQ(s->VertexNZ(v), groups[g].n[k][2]);
    }
  }
}

TEST(MeshPrimitives, CylinderAndConeRimsAndTextureCoordinates) {
  MeshPtr cyl(Mesh::CreateCylinder(3, 1));
  Surface* side = cyl->GetSurface(1);
  Surface* caps = cyl->GetSurface(2);
  for (int k = 0; k <= 3; ++k) {
    SCOPED_TRACE(k);
    // Points start at 90 degrees and step by 360/3 = 120, with x = -cos a and z = sin a. k 3, at
    // 450, repeats k 0's position with u 0.
    const double a = 90 + 120.0 * k;
    for (int ring = 0; ring < 2; ++ring) {
      const int v = ring * 4 + k;
      EXPECT_NEAR(side->VertexX(v), -Cos(a), 1e-6);
      EXPECT_EQ(side->VertexY(v), ring == 0 ? 1.0f : -1.0f);
      EXPECT_NEAR(side->VertexZ(v), Sin(a), 1e-6);
      // u = 1 - k/3, giving 1, 2/3, 1/3 and 0.
      EXPECT_NEAR(side->VertexU(v), 1 - k / 3.0, 1e-6);
      EXPECT_EQ(side->VertexV(v), ring == 0 ? 0.0f : 1.0f);
      // The side's second texture set equals the first.
      EXPECT_EQ(side->VertexU(v, 1), side->VertexU(v, 0));
      EXPECT_EQ(side->VertexV(v, 1), side->VertexV(v, 0));
    }
  }
  // Caps: top and bottom point at 90, 210 and 330 degrees with the planar mapping in both sets.
  for (int v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    // v / 2 picks the angle and v % 2 the top or bottom.
    const double a = 90 + 120.0 * (v / 2);
    EXPECT_NEAR(caps->VertexX(v), -Cos(a), 1e-6);
    EXPECT_EQ(caps->VertexY(v), v % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_NEAR(caps->VertexZ(v), Sin(a), 1e-6);
    // Planar cap mapping in set 1: u = (x + 1) / 2 and v = (z + 1) / 2.
    EXPECT_NEAR(caps->VertexU(v, 1), (-Cos(a) + 1) / 2, 1e-6);
    EXPECT_NEAR(caps->VertexV(v, 1), (Sin(a) + 1) / 2, 1e-6);
  }

  MeshPtr cone(Mesh::CreateCone(3, 1));
  Surface* cs = cone->GetSurface(1);
  // Apexes 0, 3, 5 at u 1 - (k + 0.5) du; base points 1, 2, 4, 6 at u 1 - k du.
  const struct {
    int v;
    double angle;  // < 0: the apex
    double u, vv;
  } side_table[] = {{0, -1, 1 - 0.5 / 3, 0}, {1, 90, 1, 1},        {2, 210, 1 - 1 / 3.0, 1},
                    {3, -1, 1 - 1.5 / 3, 0}, {4, 330, 1 - 2 / 3.0, 1}, {5, -1, 1 - 2.5 / 3, 0},
                    {6, 450, 0, 1}};
  // Apexes sit at (0, 1, 0) with v 0, and rim points at y -1 with v 1. Point 6, at 450 degrees,
  // repeats point 1's position with u 0 instead of 1.
  for (const auto& row : side_table) {
    SCOPED_TRACE(row.v);
    if (row.angle < 0) {
      EXPECT_EQ(cs->VertexX(row.v), 0.0f);
      EXPECT_EQ(cs->VertexY(row.v), 1.0f);
      EXPECT_EQ(cs->VertexZ(row.v), 0.0f);
    } else {
      EXPECT_NEAR(cs->VertexX(row.v), -Cos(row.angle), 1e-6);
      EXPECT_EQ(cs->VertexY(row.v), -1.0f);
      EXPECT_NEAR(cs->VertexZ(row.v), Sin(row.angle), 1e-6);
    }
    EXPECT_NEAR(cs->VertexU(row.v), row.u, 1e-6);
    EXPECT_NEAR(cs->VertexV(row.v), row.vv, 1e-6);
  }
  Surface* base = cone->GetSurface(2);
  for (int v = 0; v < 4; ++v) {
    // The base rim uses the same angles with y -1 and the planar mapping in set 1, and point 3, at
    // 450, repeats point 0.
    const double a = 90 + 120.0 * v;
    EXPECT_NEAR(base->VertexX(v), -Cos(a), 1e-6) << v;
    EXPECT_EQ(base->VertexY(v), -1.0f) << v;
    EXPECT_NEAR(base->VertexZ(v), Sin(a), 1e-6) << v;
    EXPECT_NEAR(base->VertexU(v, 1), (-Cos(a) + 1) / 2, 1e-6) << v;
  }
}

}  // namespace
