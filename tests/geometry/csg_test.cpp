// Constructive solid geometry against independent oracles: the enclosed volume of the result
// (divergence theorem over its triangles) and the generalised winding number of sample points in
// the operands and in the result.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "engine/geometry/csg.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "scene/scene_fixture.h"

namespace {

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Every triangle of a mesh in world space (command frame), corners in drawing order.
std::vector<std::array<Vec, 3>> WorldTriangles(Mesh* mesh) {
  std::vector<std::array<Vec, 3>> out;
  for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
    Surface* surf = mesh->GetSurface(s);
    for (int t = 0; t < surf->CountTriangles(); ++t) {
      std::array<Vec, 3> tri;
      for (int c = 0; c < 3; ++c) {
        const int v = surf->TriangleVertex(t, c);
        Entity::TFormPoint(surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v), mesh, nullptr);
        tri[c] = {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
      }
      out.push_back(tri);
    }
  }
  return out;
}

// The sign that makes a primitive cube's volume positive, measured once.
double Orientation() {
  static const double sign = [] {
    Mesh* cube = Mesh::CreateCube();
    double v = 0;
    for (const auto& t : WorldTriangles(cube)) v += Dot(t[0], Cross(t[1], t[2])) / 6;
    cube->FreeEntity();
    return v > 0 ? 1.0 : -1.0;
  }();
  return sign;
}

// Signed volume: positive for a closed mesh whose faces point the way the primitives' do.
double Volume(Mesh* mesh) {
  double v = 0;
  for (const auto& t : WorldTriangles(mesh)) v += Dot(t[0], Cross(t[1], t[2])) / 6;
  return v * Orientation();
}

// Generalised winding number (solid angles / 4 pi): about 1 inside a closed mesh, 0 outside.
double Winding(const std::vector<std::array<Vec, 3>>& tris, Vec p) {
  double sum = 0;
  for (const auto& t : tris) {
    const Vec a = t[0] - p, b = t[1] - p, c = t[2] - p;
    const double la = Length(a), lb = Length(b), lc = Length(c);
    const double num = Dot(a, Cross(b, c));
    const double den = la * lb * lc + Dot(a, b) * lc + Dot(b, c) * la + Dot(c, a) * lb;
    sum += 2 * std::atan2(num, den);
  }
  return sum / (4 * std::numbers::pi) * Orientation();
}

int TriangleCount(Mesh* mesh) {
  int n = 0;
  for (int s = 1; s <= mesh->CountSurfaces(); ++s) n += mesh->GetSurface(s)->CountTriangles();
  return n;
}

class CsgTest : public SceneTest {
 protected:
  static Mesh* Cube(float x, float y, float z, float sx = 1, float sy = 1, float sz = 1) {
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(x, y, z);
    cube->ScaleEntity(sx, sy, sz);
    return cube;
  }
};

TEST_F(CsgTest, BoxesOverlappingByHalf) {
  const struct {
    int method;
    double volume;
  } cases[] = {{0, 5}, {1, 13}, {2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    Mesh* a = Cube(0, 0, 0);
    Mesh* b = Cube(1, 0.5f, 0);
    const int a_tris = TriangleCount(a);
    Mesh* result = Mesh::MeshCSG(a, b, c.method);
    EXPECT_NEAR(Volume(result), c.volume, 1e-3);
    EXPECT_EQ(result->parent, nullptr);
    EXPECT_EQ(TriangleCount(a), a_tris);  // the operands are not changed
    // Points away from the faces are where the operation puts them.
    const auto tris = WorldTriangles(result);
    for (Vec p : {Vec{-0.5, 0, 0}, Vec{0.5, 0.5, 0}, Vec{1.5, 0.5, 0}, Vec{3, 0, 0}}) {
      const bool in_a = std::fabs(p.x) < 1 && std::fabs(p.y) < 1 && std::fabs(p.z) < 1;
      const bool in_b = std::fabs(p.x - 1) < 1 && std::fabs(p.y - 0.5) < 1 && std::fabs(p.z) < 1;
      const bool want = c.method == 1 ? in_a || in_b : c.method == 2 ? in_a && in_b : in_a && !in_b;
      EXPECT_NEAR(Winding(tris, p), want ? 1 : 0, 1e-3) << p.x << " " << p.y;
    }
    for (Mesh* m : {a, b, result}) m->FreeEntity();
  }
}

// Any other method subtracts but leaves b's part facing out of b.
TEST_F(CsgTest, OtherMethodsLeaveTheCutPartUnflipped) {
  Mesh* a = Cube(0, 0, 0);
  Mesh* b = Cube(1, 0.5f, 0);
  Mesh* subtracted = Mesh::MeshCSG(a, b, 0);
  Mesh* other = Mesh::MeshCSG(a, b, 3);
  EXPECT_EQ(TriangleCount(other), TriangleCount(subtracted));
  // The same triangles with b's part turned the other way: it no longer closes a solid.
  EXPECT_GT(std::fabs(Volume(other) - Volume(subtracted)), 0.5);
  for (Mesh* m : {a, b, subtracted, other}) m->FreeEntity();
}

// A with A: the coincident faces are taken once (intersection, union) or not at all (subtract).
// A box inside another, flush on one face: the shared face is not lost.
TEST_F(CsgTest, CoincidentFacesAreTakenOnce) {
  const struct {
    int method;
    double volume;
    int triangles;
  } cases[] = {{0, 0, 0}, {1, 8, 12}, {2, 8, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    Mesh* a = Cube(0, 0, 0);
    Mesh* result = Mesh::MeshCSG(a, a, c.method);
    EXPECT_NEAR(Volume(result), c.volume, 1e-3);
    EXPECT_EQ(TriangleCount(result), c.triangles);
    a->FreeEntity();
    result->FreeEntity();
  }
  Mesh* big = Cube(0, 0, 0);
  Mesh* flush = Cube(0.5f, 0, 0, 0.5f, 1, 1);  // x from 0 to 1, every face but -x on big's
  Mesh* common = Mesh::MeshCSG(big, flush, 2);
  EXPECT_NEAR(Volume(common), 4, 1e-3);
  Mesh* rest = Mesh::MeshCSG(big, flush, 0);
  EXPECT_NEAR(Volume(rest), 4, 1e-3);
  for (Mesh* m : {big, flush, common, rest}) m->FreeEntity();
}

TEST_F(CsgTest, MirroredOperandGivesTheUnmirroredAnswer) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Mesh* a = Cube(0, 0, 0);
    Mesh* b = Cube(1, 0.5f, 0, -1, 1, 1);
    Mesh* mirrored_a = Cube(0, 0, 0, 1, 1, -1);
    const double want = method == 0 ? 5 : method == 1 ? 13 : 3;
    Mesh* r1 = Mesh::MeshCSG(a, b, method);
    Mesh* r2 = Mesh::MeshCSG(mirrored_a, b, method);
    EXPECT_NEAR(Volume(r1), want, 1e-3);
    EXPECT_NEAR(Volume(r2), want, 1e-3);
    for (Mesh* m : {a, b, mirrored_a, r1, r2}) m->FreeEntity();
  }
}

TEST_F(CsgTest, EmptyAndDegenerateOperandsAddNothing) {
  Mesh* empty = Mesh::CreateMesh();
  Mesh* flat = Mesh::CreateMesh();
  Surface* s = flat->CreateSurface();
  s->AddTriangle(s->AddVertex(0, 0, 0), s->AddVertex(1, 0, 0), s->AddVertex(2, 0, 0));
  s->AddTriangle(s->AddVertex(0, 0, 0), s->AddVertex(1, 0.005f, 0), s->AddVertex(2, 0, 0));
  for (Mesh* nothing : {empty, flat}) {
    for (int method : {0, 1, 2}) {
      SCOPED_TRACE(method);
      Mesh* a = Cube(0, 0, 0);
      Mesh* result = Mesh::MeshCSG(a, nothing, method);
      EXPECT_NEAR(Volume(result), method == 2 ? 0 : 8, 1e-3);
      EXPECT_EQ(TriangleCount(result), method == 2 ? 0 : 12);
      Mesh* other_way = Mesh::MeshCSG(nothing, a, method);
      EXPECT_NEAR(Volume(other_way), method == 1 ? 8 : 0, 1e-3);
      for (Mesh* m : {a, result, other_way}) m->FreeEntity();
    }
  }
  empty->FreeEntity();
  flat->FreeEntity();
}

// Sphere and cylinder: sample points classify in the result as the operation says, checked by
// winding numbers of the operands and of the result.
TEST_F(CsgTest, CurvedOperandsClassifyLikeTheirOperands) {
  Mesh* sphere = Mesh::CreateSphere(12);
  Mesh* cylinder = Mesh::CreateCylinder(12);
  cylinder->PositionEntity(0.6f, 0.1f, 0.2f);
  cylinder->ScaleEntity(0.5f, 1.5f, 0.5f);
  const auto ta = WorldTriangles(sphere), tb = WorldTriangles(cylinder);
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Mesh* result = sphere->MeshCSG(cylinder, method);
    const auto tr = WorldTriangles(result);
    int checked = 0;
    for (double x = -1.3; x <= 1.3; x += 0.26)
      for (double y = -1.3; y <= 1.3; y += 0.26)
        for (double z = -1.3; z <= 1.3; z += 0.26) {
          const Vec p{x, y, z};
          const double wa = Winding(ta, p), wb = Winding(tb, p);
          // Skip points too near a surface for a clear answer.
          if (std::fabs(wa - std::round(wa)) > 0.02 || std::fabs(wb - std::round(wb)) > 0.02) continue;
          const bool in_a = wa > 0.5, in_b = wb > 0.5;
          const bool want = method == 1 ? in_a || in_b : method == 2 ? in_a && in_b : in_a && !in_b;
          const double wr = Winding(tr, p);
          if (std::fabs(wr - std::round(wr)) > 0.1) continue;  // near a cut face
          EXPECT_EQ(wr > 0.5, want) << x << " " << y << " " << z;
          ++checked;
        }
    EXPECT_GT(checked, 500);
    result->FreeEntity();
  }
  sphere->FreeEntity();
  cylinder->FreeEntity();
}

// More kept triangles than 16-bit corners allow in one surface: the rest goes on in a new
// surface with the same brush.
TEST_F(CsgTest, LargeResultsContinueInNewSurfaces) {
  // A grid of 22,050 triangles in one surface: 66,150 corners once split apart.
  Mesh* plane = Mesh::CreateMesh();
  Surface* grid = plane->CreateSurface();
  constexpr int kSide = 106;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) grid->AddVertex(i * 0.1f, 0, j * 0.1f);
  for (int i = 0; i + 1 < kSide; ++i)
    for (int j = 0; j + 1 < kSide; ++j) {
      const int v = i * kSide + j;
      grid->AddTriangle(v, v + 1, v + kSide + 1);
      grid->AddTriangle(v, v + kSide + 1, v + kSide);
    }
  ASSERT_EQ(TriangleCount(plane), 22050);
  Mesh* empty = Mesh::CreateMesh();
  Mesh* result = Mesh::MeshCSG(plane, empty, 0);
  EXPECT_EQ(TriangleCount(result), TriangleCount(plane));
  ASSERT_GE(result->CountSurfaces(), 2);
  for (int s = 1; s <= result->CountSurfaces(); ++s) {
    Surface* surf = result->GetSurface(s);
    EXPECT_LE(surf->CountVertices(), 65535);
    for (int t = 0; t < surf->CountTriangles(); ++t)
      for (int c = 0; c < 3; ++c) ASSERT_LT(surf->TriangleVertex(t, c), surf->CountVertices());
  }
  for (Mesh* m : {plane, empty, result}) m->FreeEntity();
}

// The grid and the tree only skip what cannot meet: the result is the plain walk's, triangle for
// triangle, corner for corner, in the same order.
TEST_F(CsgTest, SameTrianglesAsThePlainWalk) {
  const struct {
    const char* what;
    std::function<std::pair<Mesh*, Mesh*>()> make;
  } cases[] = {
      {"spheres overlapping by half",
       [] {
         Mesh* a = Mesh::CreateSphere(10);
         Mesh* b = Mesh::CreateSphere(10);
         b->PositionEntity(1, 0.1f, 0.05f);
         return std::pair{a, b};
       }},
      {"boxes flush on a face, one turned",
       [] {
         Mesh* a = Mesh::CreateCube();
         Mesh* b = Mesh::CreateCube();
         b->PositionEntity(2, 0.5f, 0);
         b->TurnEntity(0, 0, 30);
         return std::pair{a, b};
       }},
      {"cylinder through a mirrored sphere",
       [] {
         Mesh* a = Mesh::CreateSphere(8);
         a->ScaleEntity(-1.5f, 1, 1);
         Mesh* b = Mesh::CreateCylinder(12, 1);
         b->ScaleEntity(0.5f, 3, 0.5f);
         b->TurnEntity(40, 10, 0);
         return std::pair{a, b};
       }},
      // The far part stretches the second operand's grid over 3e9 while the first's spans 2: the
      // far triangles lie outside the first's grid by more than an int counts cells.
      {"a part added far out along x",
       [] {
         Mesh* a = Mesh::CreateCube();
         Mesh* b = Mesh::CreateCube();
         b->PositionEntity(0.5f, 0.25f, 0);
         Mesh* far = Mesh::CreateCube();
         far->PositionMesh(3e9f, 0, 0);
         far->AddMesh(b);
         far->FreeEntity();
         return std::pair{a, b};
       }},
      {"a part added far out on every axis, both ways",
       [] {
         Mesh* a = Mesh::CreateSphere(6);
         Mesh* b = Mesh::CreateCube();
         b->PositionEntity(0.5f, 0.25f, 0);
         for (float at : {-3e9f, 3e9f, 1e30f}) {
           Mesh* far = Mesh::CreateCube();
           far->PositionMesh(at, -at, at);
           far->AddMesh(a);
           far->AddMesh(b);
           far->FreeEntity();
         }
         return std::pair{a, b};
       }},
  };
  for (const auto& c : cases) {
    for (int method : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
      auto [a, b] = c.make();
      Mesh* fast = Mesh::MeshCSG(a, b, method);
      Mesh* plain = CSG::MeshCSGAllPairs(a, b, method);
      ASSERT_EQ(fast->CountSurfaces(), plain->CountSurfaces());
      EXPECT_GT(plain->GetSurface(1)->CountTriangles(), 0);
      for (int s = 1; s <= fast->CountSurfaces(); ++s) {
        EXPECT_EQ(fast->GetSurface(s)->vert_coords, plain->GetSurface(s)->vert_coords);
        EXPECT_EQ(fast->GetSurface(s)->tris, plain->GetSurface(s)->tris);
        EXPECT_EQ(fast->GetSurface(s)->vert_tex_coords0, plain->GetSurface(s)->vert_tex_coords0);
      }
      for (Mesh* m : {a, b, fast, plain}) m->FreeEntity();
    }
  }
}

}  // namespace
