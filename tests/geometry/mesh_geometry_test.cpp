// Whole-mesh geometry operations: merging by brush, flipping, painting, colouring, the vertex
// transforms with their examples, fitting, bounds, skin bindings and collapsing hierarchies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "geometry/anim_fixture.h"

namespace {

class MeshGeometryTest : public SceneTest {};

// One surface holding the given command-frame points as vertices and one triangle (0, 1, 2).
Mesh* PointMesh(std::initializer_list<std::array<float, 3>> points) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  for (const auto& p : points) s->AddVertex(p[0], p[1], p[2]);
  // With fewer than three points the surface keeps its vertices but gets no triangle, which the
  // single-point mesh in FitMeshExamples relies on.
  if (s->CountVertices() >= 3) s->AddTriangle(0, 1, 2);
  return m;
}

// The source has surface a with its default brush, surface b and an empty third. The first merge
// runs with b's blend changed, so b's brush differs from a's and lands in a surface of its own.
// The second merge runs with equal brushes, so a and b share one destination surface.
TEST_F(MeshGeometryTest, AddMeshMergesByBrushAndOffsetsCorners) {
  Mesh* src = Mesh::CreateMesh();
  Surface* a = src->CreateSurface();
  a->AddVertex(0, 0, 0, 0.5f, 0.25f);
  a->AddVertex(1, 0, 0);
  a->AddVertex(0, 1, 0);
  a->VertexColor(1, 255, 0, 0, 0.5f);
  a->VertexNormal(2, 0, 1, 0);
  a->VertexTexCoords(2, 0.75f, 0.5f, 0, 1);
  a->AddTriangle(0, 1, 2);
  Surface* b = src->CreateSurface();
  b->AddVertex(5, 5, 5);
  b->AddVertex(6, 5, 5);
  b->AddVertex(5, 6, 5);
  b->AddTriangle(2, 1, 0);
  src->CreateSurface();  // neither vertices nor triangles: skipped

  b->brush->blend = 3;
  Mesh* separate = Mesh::CreateMesh();
  src->AddMesh(separate);
  EXPECT_EQ(separate->CountSurfaces(), 2);
  EXPECT_EQ(separate->GetSurface(2)->brush->blend, 3);
  // The destination holds a copy, not b's own brush object.
  EXPECT_NE(separate->GetSurface(2)->brush, b->brush);

  b->brush->blend = 0;
  Mesh* merged = Mesh::CreateMesh();
  // Both flags are cleared beforehand so the expectations below show that AddMesh raises them.
  merged->reset_bounds = merged->reset_col_tree = 0;
  src->AddMesh(merged);
  ASSERT_EQ(merged->CountSurfaces(), 1);
  EXPECT_EQ(merged->reset_bounds, 1);
  EXPECT_EQ(merged->reset_col_tree, 1);
  Surface* d = merged->GetSurface(1);
  EXPECT_EQ(d->reset_vbo, -1);
  // Surface a gives 3 vertices and b gives 3. b's vertices become 3..5, so its triangle (2, 1, 0)
  // becomes (5, 4, 3), and vertex 4 is b's (6, 5, 5).
  EXPECT_EQ(d->CountVertices(), 6);
  ASSERT_EQ(d->CountTriangles(), 2);
  EXPECT_EQ(d->TriangleVertex(1, 0), 5);
  EXPECT_EQ(d->TriangleVertex(1, 2), 3);
  // Per-vertex data of a travels with the copy: the u given to AddVertex, vertex 1's colour and
  // alpha, and vertex 2's normal and second texture set.
  EXPECT_EQ(d->VertexU(0), 0.5f);
  EXPECT_NEAR(d->VertexRed(1), 255, 1e-3);
  EXPECT_EQ(d->VertexAlpha(1), 0.5f);
  EXPECT_EQ(d->VertexNY(2), 1.0f);
  EXPECT_EQ(d->VertexU(2, 1), 0.75f);
  ExpectVertex(d, 4, 6, 5, 5);

  // Merging again appends to the surface with the equal brush.
  src->AddMesh(merged);
  EXPECT_EQ(merged->CountSurfaces(), 1);
  // Triangle 3 is b's again. Its corner 2 is offset by a's 3 vertices plus the 6 already there: 2
  // + 3 + 6 = 11.
  EXPECT_EQ(merged->GetSurface(1)->TriangleVertex(3, 0), 6 + 5);
}

TEST_F(MeshGeometryTest, AddMeshOpensANewSurfaceBeforeTheCornersWouldWrap) {
  Mesh* big = Mesh::CreateMesh();
  Surface* s = big->CreateSurface();
  // Each copy brings 40000 vertices, so two copies (80000) pass the 65536 a 16-bit corner can
  // name.
  for (int i = 0; i < 40000; ++i) s->AddVertex(static_cast<float>(i), 0, 0);
  s->AddTriangle(39997, 39998, 39999);
  Mesh* dest = Mesh::CreateMesh();
  big->AddMesh(dest);
  big->AddMesh(dest);  // 80000 vertices with one brush
  // The second copy goes into a new surface instead of appending with corners offset by 40000,
  // since 39997 + 40000 would not fit in 16 bits.
  ASSERT_EQ(dest->CountSurfaces(), 2);
  for (int i = 1; i <= 2; ++i) {
    Surface* d = dest->GetSurface(i);
    EXPECT_EQ(d->CountVertices(), 40000);
    // Corners are not offset in either surface, and they still name the vertex at x 39999.
    EXPECT_EQ(d->TriangleVertex(0, 0), 39997);
    EXPECT_EQ(d->VertexX(d->TriangleVertex(0, 2)), 39999.0f);
  }
}

TEST_F(MeshGeometryTest, AddMeshDropsTrianglesNamingMissingVertices) {
  Mesh* src = PointMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // This triangle names vertex 7 of a three-vertex surface.
  src->GetSurface(1)->AddTriangle(0, 1, 7);
  // After the merge, dest has 9 vertices, so the bad corner offset to 7 + 6 = 13 names none of
  // them. Only src's good triangle is copied, next to dest's own.
  Mesh* dest = PointMesh({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  src->AddMesh(dest);
  EXPECT_EQ(dest->GetSurface(1)->CountTriangles(), 2);
}

TEST_F(MeshGeometryTest, AddMeshIntoItselfDoublesOnce) {
  Mesh* m = PointMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Adding a mesh to itself copies the three original vertices once. It does not keep copying what
  // it has just appended.
  m->AddMesh(m);
  ASSERT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(m->GetSurface(1)->CountVertices(), 6);
  EXPECT_EQ(m->GetSurface(1)->CountTriangles(), 2);
  // The copied triangle (0, 1, 2), offset by 3, gives (3, 4, 5).
  EXPECT_EQ(m->GetSurface(1)->TriangleVertex(1, 2), 5);
}

TEST_F(MeshGeometryTest, FlipMeshTwiceRestoresTrianglesAndNormals) {
  Mesh* m = Mesh::CreateCube();
  Surface* s = m->GetSurface(1);
  const auto tris = s->tris;
  const auto normals = s->vert_norm;
  // These are cleared so the values FlipMesh leaves can be checked. It is expected to raise
  // reset_col_tree but leave reset_bounds at 0.
  s->reset_vbo = 0;
  m->reset_col_tree = 0;
  m->reset_bounds = 0;
  m->FlipMesh();
  EXPECT_EQ(s->reset_vbo, 20);
  EXPECT_EQ(m->reset_col_tree, 1);
  EXPECT_EQ(m->reset_bounds, 0);
  // On a fresh cube, triangle 0 is (0, 1, 2), so its reversed corners give (2, 1, 0), and vertex
  // 0's normal (0, 0, -1) turns to (0, 0, 1).
  EXPECT_EQ(s->TriangleVertex(0, 0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 2), 0);
  EXPECT_EQ(s->VertexNZ(0), 1.0f);
  m->FlipMesh();
  // Two flips restore both arrays exactly.
  EXPECT_EQ(s->tris, tris);
  EXPECT_EQ(s->vert_norm, normals);
}

TEST_F(MeshGeometryTest, PaintAndColourReachEverySurface) {
  Mesh* m = Mesh::CreateCylinder(8, 1);
  Brush* b = Brush::CreateBrush(0, 255, 0);
  // The painting brush's colour reaches every surface, with 255 stored as 1.0. Its blend_src is
  // expected not to.
  b->blend_src = 9;
  m->PaintMesh(b);
  m->MeshColor(255, 0, 0, 0.5f);
  // MeshBlue changes only blue, so the red 255 and alpha 0.5 from MeshColor stay.
  m->MeshBlue(51);
  for (Surface* s : m->surf_list) {
    EXPECT_EQ(s->brush->green, 1.0f);
    EXPECT_EQ(s->brush->red, 0.0f);
    EXPECT_NE(s->brush->blend_src, 9);
    EXPECT_NEAR(s->VertexRed(3), 255, 1e-3);
    EXPECT_NEAR(s->VertexBlue(3), 51, 1e-3);
    EXPECT_EQ(s->VertexAlpha(3), 0.5f);
  }
  Brush::FreeBrush(b);
}

TEST_F(MeshGeometryTest, ScalePositionAndRotateExamples) {
  Mesh* m = PointMesh({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  Surface* s = m->GetSurface(1);
  s->VertexNormal(0, 1, 0, 0);
  // x spans 0..1, so the width is 1.
  const float width = m->MeshWidth();
  EXPECT_EQ(width, 1.0f);
  s->reset_vbo = 0;
  m->ScaleMesh(2, 2, 2);
  EXPECT_EQ(s->reset_vbo, 1);
  EXPECT_EQ(m->MeshWidth(), 2 * width);
  EXPECT_EQ(s->VertexNX(0), 1.0f) << "normals are not scaled";
  // Vertex 2 is (0, 0, 3) doubled.
  ExpectVertex(s, 2, 0, 0, 6);

  // PositionMesh adds (0, 0, 5) to every vertex: (2, 0, 0) becomes (2, 0, 5), and (0, 0, 6)
  // becomes (0, 0, 11).
  m->PositionMesh(0, 0, 5);
  ExpectVertex(s, 0, 2, 0, 5);
  ExpectVertex(s, 2, 0, 0, 11);

  Mesh* r = PointMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Surface* rs = r->GetSurface(1);
  rs->VertexNormal(0, 1, 0, 0);
  rs->reset_vbo = 0;
  // Both flags are cleared so RotateMesh can be seen to raise them, unlike TransformMesh below.
  r->reset_bounds = r->reset_col_tree = 0;
  // Yaw 90 turns (1, 0, 0) to (0, 0, 1) and (0, 0, 1) to (-1, 0, 0). Normals rotate too, so vertex
  // 0's x normal ends on z.
  r->RotateMesh(0, 90, 0);
  EXPECT_EQ(rs->reset_vbo, 5);
  EXPECT_EQ(r->reset_bounds, 1);
  EXPECT_EQ(r->reset_col_tree, 1);
  ExpectVertex(rs, 0, 0, 0, 1);
  ExpectVertex(rs, 2, -1, 0, 0);
  EXPECT_NEAR(rs->VertexNZ(0), 1, 1e-6);
  r->RotateMesh(90, 0, 0);  // pitch 90 turns +y to -z
  // Vertex 1 is still (0, 1, 0) after the yaw, so the pitch takes it to (0, 0, -1).
  ExpectVertex(rs, 1, 0, 0, -1);
}

TEST_F(MeshGeometryTest, TransformMeshMovesVerticesAndMarksBuffersOnly) {
  Mesh* m = PointMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Surface* s = m->GetSurface(1);
  s->VertexNormal(0, 1, 0, 0);
  EXPECT_EQ(m->MeshWidth(), 1.0f);
  Matrix t;
  // Scale x by 3, then translate. Vertex 0 (1, 0, 0) goes to (4, 0, 2), and vertex 2 (0, 0, 1)
  // goes to (1, 0, 3), with the stored -2 showing as z + 2 here.
  t.Scale(3, 1, 1);
  t.SetTranslate(1, 0, -2);  // stored frame: z 2 in the command frame
  s->reset_vbo = 0;
  m->reset_col_tree = 0;
  m->TransformMesh(t);
  ExpectVertex(s, 0, 4, 0, 2);
  ExpectVertex(s, 2, 1, 0, 3);
  EXPECT_EQ(s->VertexNX(0), 3.0f) << "normals go through the 3x3 part, not normalised";
  EXPECT_EQ(s->reset_vbo, 5);
  // Unlike RotateMesh, TransformMesh leaves reset_col_tree and reset_bounds as they were.
  EXPECT_EQ(m->reset_col_tree, 0);
  EXPECT_EQ(m->MeshWidth(), 1.0f) << "bounds wait for something to set reset_bounds";
  m->reset_bounds = 1;
  // After the recompute, x spans 1..4.
  EXPECT_EQ(m->MeshWidth(), 3.0f);
}

TEST_F(MeshGeometryTest, FitMeshExamples) {
  const struct {
    const char* what;
    int uniform;
    float lo[3], hi[3];
  } cases[] = {
      {"stretched", 0, {0, 0, 0}, {2, 2, 2}},
      {"uniform", 1, {0, 0.75f, 0.5f}, {2, 1.25f, 1.5f}},
      {"uniform flag 2 stretches", 2, {0, 0, 0}, {2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extents are 4, 1 and 2. Stretched, each axis maps onto 0..2. Uniform takes the smallest
    // ratio, min(2/4, 2/1, 2/2) = 0.5, giving sizes 2, 0.5 and 1 centred in the box: y 0.75..1.25
    // and z 0.5..1.5. Flag 2 is expected to act like 0.
    Mesh* m = PointMesh({{0, 0, 0}, {4, 1, 2}, {2, 0.5f, 1}});
    m->GetSurface(1)->VertexNormal(2, 1, 1, 1);
    m->FitMesh(0, 0, 0, 2, 2, 2, c.uniform);
    // The bound fields are read directly, so they are refreshed first.
    m->GetBounds();
    EXPECT_NEAR(m->min_x, c.lo[0], 1e-5);
    EXPECT_NEAR(m->min_y, c.lo[1], 1e-5);
    EXPECT_NEAR(m->min_z, c.lo[2], 1e-5);
    EXPECT_NEAR(m->max_x, c.hi[0], 1e-5);
    EXPECT_NEAR(m->max_y, c.hi[1], 1e-5);
    EXPECT_NEAR(m->max_z, c.hi[2], 1e-5);
    m->FreeEntity();
  }
  // A flat mesh: every vertex takes the box's y (centred in it when uniform), and nothing
  // divides by zero.
  for (int uniform : {0, 1}) {
    SCOPED_TRACE(uniform);
    Mesh* flat = PointMesh({{0, 3, 0}, {1, 3, 0}, {0, 3, 1}});
    flat->GetSurface(1)->VertexNormal(0, 0, 1, 0);
    // The box starts at (-1, 7, -1) with size 2. The points have no y extent: stretched, they take
    // the box's minimum 7; uniform, they sit at its middle, 8.
    flat->FitMesh(-1, 7, -1, 2, 2, 2, uniform);
    Surface* s = flat->GetSurface(1);
    const float y = uniform ? 8.0f : 7.0f;
    for (int v = 0; v < 3; ++v) EXPECT_EQ(s->VertexY(v), y);
    for (float n : s->vert_norm) EXPECT_TRUE(std::isfinite(n));
    for (float c : s->vert_coords) EXPECT_TRUE(std::isfinite(c));
    // For vertex 1 (1, 3, 0), x 0..1 maps onto -1..1 and z 0 maps to -1 in both modes; uniform
    // uses scale 2 from the x and z ratios.
    ExpectVertex(s, 1, 1, y, -1);
  }
  // A zero-sized box and a single point.
  Mesh* point = PointMesh({{5, 5, 5}});
  // With size 0 and a single vertex, the point lands on the box corner (1, 1, 1).
  point->FitMesh(1, 1, 1, 0, 0, 0, 1);
  ExpectVertex(point->GetSurface(1), 0, 1, 1, 1);
}

TEST_F(MeshGeometryTest, BoundsAndCullRadius) {
  Mesh* m = PointMesh({{-1, -2, 0}, {1, 2, 1}, {0, 0, 0.5f}});
  // The points span x -1..1, y -2..2 and z 0..1, giving width 2, height 4 and depth 1, and an
  // expected cull radius of sqrt(3) times 2.
  m->GetBounds();
  EXPECT_EQ(m->reset_bounds, 0);
  EXPECT_NEAR(m->cull_radius, std::sqrt(3.0f) * 2, 1e-5);
  EXPECT_EQ(m->MeshHeight(), 4.0f);
  EXPECT_EQ(m->MeshDepth(), 1.0f);
  m->GetSurface(1)->VertexCoords(0, -10, 0, 0);
  EXPECT_EQ(m->MeshWidth(), 2.0f) << "bounds are kept until reset_bounds is set";
  // Setting -1 shows that the recompute MeshWidth triggers leaves cull_radius untouched.
  m->cull_radius = -1;
  m->reset_bounds = 1;
  // Vertex 0 now has x -10, so x spans -10..1.
  EXPECT_EQ(m->MeshWidth(), 11.0f);
  EXPECT_EQ(m->cull_radius, -1.0f);
  Mesh* empty = Mesh::CreateMesh();
  // With no vertices, the expected width is negative and the radius huge, not zero.
  empty->GetBounds();
  EXPECT_EQ(empty->MeshWidth(), -2e9f);
  EXPECT_EQ(empty->cull_radius, 1732050816.0f);
}

TEST_F(MeshGeometryTest, UpdateNormalsWalksTheWholeListAlsoOnARepeat) {
  Mesh* m = Mesh::CreateCube();
  // The repeat works on m's surface, so m's normals are cleared and then rebuilt through rep.
  Mesh* rep = m->RepeatMesh(nullptr);
  for (float& n : m->GetSurface(1)->vert_norm) n = 0;
  rep->UpdateNormals();
  // Corner (-1, -1, -1) lies on both front triangles and on one of each of the other two faces.
  EXPECT_NEAR(m->GetSurface(1)->VertexNZ(0), -2 / std::sqrt(6.0f), 1e-5);
  EXPECT_NEAR(m->GetSurface(1)->VertexNX(0), -1 / std::sqrt(6.0f), 1e-5);
  rep->ScaleMesh(5, 5, 5);  // a repeat does not edit what it borrows
  EXPECT_EQ(m->GetSurface(1)->VertexX(0), -1.0f);
}

TEST_F(MeshGeometryTest, SkinMeshPicksTheSurfaceAndIgnoresMissingVertices) {
  Mesh* m = Mesh::CreateMesh();
  for (int i = 0; i < 2; ++i) {
    // These surfaces are built by hand with three-entry bone and weight arrays and go only into
    // anim_surf_list.
    Surface* twin = new Surface();
    twin->vert_bone1_no.assign(3, 0);
    twin->vert_weight1.assign(3, 0);
    twin->vert_bone2_no.assign(3, 0);
    twin->vert_weight4.assign(3, 0);
    m->anim_surf_list.push_back(twin);
  }
  m->SkinMesh(5, 2, 7, 0.5f, 8, 0.25f, 0, 0, 0, 0.125f);  // surface 5: the last one
  // The bone and weight arguments land on vertex 2 of the last animated surface.
  EXPECT_EQ(m->anim_surf_list[1]->vert_bone1_no[2], 7);
  EXPECT_EQ(m->anim_surf_list[1]->vert_weight1[2], 0.5f);
  EXPECT_EQ(m->anim_surf_list[1]->vert_bone2_no[2], 8);
  EXPECT_EQ(m->anim_surf_list[1]->vert_weight4[2], 0.125f);
  m->SkinMesh(1, 0, 3, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m->anim_surf_list[0]->vert_bone1_no[0], 3);
  m->SkinMesh(1, 3, 4, 1, 0, 0, 0, 0, 0, 0);   // no vertex 3
  m->SkinMesh(1, -1, 4, 1, 0, 0, 0, 0, 0, 0);  // nor -1
  // Only the first call on surface 1 changed anything.
  EXPECT_EQ(m->anim_surf_list[0]->vert_bone1_no, (std::vector<int>{3, 0, 0}));
  Mesh* bare = Mesh::CreateMesh();
  bare->SkinMesh(1, 0, 1, 1, 0, 0, 0, 0, 0, 0);  // no animated surfaces: nothing happens
}

TEST_F(MeshGeometryTest, CollapseAnimMeshGathersTheHierarchyInWorldSpace) {
  Mesh* root = PointMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  root->PositionEntity(0, 0, 10);
  // The root sits at z 10, and a pivot child at x 5. The leaf hangs off the pivot, yawed 90, and
  // needs its own surface because its brush red differs.
  Entity* pivot = Pivot::CreatePivot(root);
  pivot->PositionEntity(5, 0, 0);
  Mesh* leaf = PointMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  leaf->EntityParent(pivot, 0);
  leaf->RotateEntity(0, 90, 0);
  leaf->GetSurface(1)->brush->red = 0.5f;
  Mesh* same = Mesh::CreateMesh(root);  // a child mesh with the root's brush merges with it
  Surface* ss = same->CreateSurface();
  ss->AddVertex(0, 0, 0);
  ss->AddVertex(0, 0, 1);
  ss->AddVertex(1, 0, 0);
  ss->AddTriangle(0, 1, 2);

  // Surface 1 holds root's three vertices, then same's, all moved by root's z 10. Surface 2 holds
  // leaf's vertices, rotated, then moved by the pivot and the root.
  Mesh* out = root->CollapseAnimMesh(nullptr);
  ASSERT_EQ(out->CountSurfaces(), 2);
  EXPECT_EQ(out->GetParent(), nullptr);
  // The result stands alone, with no parent and no place on entity_list, and is released with
  // delete.
  EXPECT_FALSE(Contains(Entity::entity_list, out));
  Surface* a = out->GetSurface(1);
  EXPECT_EQ(a->CountVertices(), 6);
  EXPECT_EQ(a->CountTriangles(), 2);
  ExpectVertex(a, 1, 1, 0, 10);
  // This is same's vertex 1 (0, 0, 1) plus z 10.
  ExpectVertex(a, 4, 0, 0, 11);
  Surface* b = out->GetSurface(2);
  // Leaf's origin lands at the pivot's x 5 plus the root's z 10.
  ExpectVertex(b, 0, 5, 0, 10);
  ExpectVertex(b, 1, 5, 0, 11);  // yaw 90 turns +x to +z
  delete out;
}

}  // namespace
