// Mesh, sprite, bone and surface wrappers: mirrors that follow the engine lists, the plane
// builder, the surface and bone lifetimes, the mesh counts and the local transform from a matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "binding/api.h"
#include "binding/draw2d.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/sprite.h"

using namespace bindingtest;

namespace {

using MeshWrapperTest = BindingTest;

// Maps a mirror's wrappers to their engine surfaces in mirror order, for direct comparison with
// the engine's lists.
std::vector<Surface*> Items(const SurfaceMirror& mirror) {
  std::vector<Surface*> out;
  for (const auto& s : mirror) out.push_back(s->instance);
  return out;
}

// Every mirror of the mesh holds the wrapper of each engine element, in engine order.
void ExpectMeshMirrors(const std::shared_ptr<TMesh>& mesh) {
  Mesh* m = EngineOf<Mesh>(mesh);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Items(*mesh->surf_list), m->surf_list);
  EXPECT_EQ(Items(*mesh->anim_surf_list), m->anim_surf_list);
  std::vector<Bone*> bones;
  // Bone wrappers hold the base entity pointer, so it is cast to Bone* to compare with the
  // engine's list.
  for (const auto& b : *mesh->bones) bones.push_back(static_cast<Bone*>(b->instance));
  std::vector<Bone*> engine_bones;
  // The engine's bone list may hold null entries, and the mirror has no wrapper for them.
  for (Bone* b : m->bones)
    if (b) engine_bones.push_back(b);
  EXPECT_EQ(bones, engine_bones);
  // The reverse lookup must lead from each engine surface back to the same wrapper the mirror
  // holds.
  for (const auto& s : *mesh->surf_list) EXPECT_EQ(TSurface::GetObject(s->instance), s);
}

TEST_F(MeshWrapperTest, PlaneOfOneDivisionSpansFiftyThousandUnits) {
  for (int divisions : {1, 0, -5}) {  // below 1 counts as 1
    SCOPED_TRACE(divisions);
    auto plane = api::CreatePlane(divisions);
    ASSERT_TRUE(plane);
    EXPECT_EQ(api::CountSurfaces(plane), 1);
    auto s = api::GetSurface(plane, 1);
    EXPECT_EQ(api::CountVertices(s), 4);
    EXPECT_EQ(api::CountTriangles(s), 2);
    // Both X and Z feed one min and max, so a single span check covers both axes with corners at
    // -25000 and 25000.
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < 4; ++v) {
      lo = std::min({lo, api::VertexX(s, v), api::VertexZ(s, v)});
      hi = std::max({hi, api::VertexX(s, v), api::VertexZ(s, v)});
      EXPECT_EQ(api::VertexY(s, v), 0);
      // Every vertex lies at height 0 with its normal pointing straight up.
      EXPECT_NEAR(api::VertexNY(s, v), 1, 1e-5);
    }
    EXPECT_NEAR(lo, -25000, 0.5);
    EXPECT_NEAR(hi, 25000, 0.5);
    api::FreeEntity(plane);
  }
}

TEST_F(MeshWrapperTest, PlaneStepIsAnIntegerDivision) {
  // Three divisions give a 4 x 4 grid, 16 vertices, and 3 x 3 cells of two triangles each, 18
  // triangles. The step is 50000 / 3 = 16666 in integer terms.
  auto plane = api::CreatePlane(3);
  auto s = api::GetSurface(plane, 1);
  ASSERT_EQ(api::CountVertices(s), 16);
  EXPECT_EQ(api::CountTriangles(s), 18);
  float lo = 1e9f, hi = -1e9f;
  for (int v = 0; v < 16; ++v) {
    lo = std::min(lo, api::VertexX(s, v));
    hi = std::max(hi, api::VertexX(s, v));
  }
  EXPECT_NEAR(hi - lo, 49998, 0.5);  // 3 x 16666
  EXPECT_NEAR(api::VertexU(s, 5, 0), 10, 1e-4);  // row 1, column 1: 10 x i, 10 x j
  // Vertex 6 is row 1, column 2 of the 4-wide grid, so its V is 10 x 2 = 20.
  EXPECT_NEAR(api::VertexV(s, 6, 0), 20, 1e-4);
}

TEST_F(MeshWrapperTest, LargePlaneContinuesInFurtherSurfacesWithinSixteenBits) {
  const int d = 300;  // 301 x 301 vertices would wrap 16-bit corners in one surface
  auto plane = api::CreatePlane(d);
  Mesh* m = EngineOf<Mesh>(plane);
  ASSERT_GT(api::CountSurfaces(plane), 1);
  int triangles = 0;
  for (Surface* s : m->surf_list) {
    // Each surface stays within 65535 vertices so that 16-bit corner indices cannot wrap.
    EXPECT_LE(s->CountVertices(), 65535);
    triangles += s->CountTriangles();
    // Every triangle of every split surface must pass the engine's own validity check.
    for (int t = 0; t < s->CountTriangles(); ++t) ASSERT_TRUE(s->TriangleValid(t)) << t;
  }
  // The split neither loses nor repeats cells: 2 x 300 x 300 = 180000 triangles in total, and the
  // wrapper's count gives the same sum.
  EXPECT_EQ(triangles, 2 * d * d);
  EXPECT_EQ(plane->CountTriangles(), 2 * d * d);
  ExpectMeshMirrors(plane);
}

TEST_F(MeshWrapperTest, SurfaceArraysAreReadAtEachCall) {
  auto mesh = api::CreateMesh();
  auto s = api::CreateSurface(mesh);
  for (int i = 0; i < 1000; ++i) api::AddVertex(s, float(i), float(2 * i), float(3 * i));
  EXPECT_EQ(*s->no_verts, 1000);
  // The last vertex has z = 3 x 999 = 2997, which is stored negated.
  EXPECT_EQ(s->vert_coords()[2999], -2997.0f);  // the stored z of the last vertex
  EXPECT_EQ(s->vert_coords(), s->instance->vert_coords.data());
  api::AddTriangle(s, 0, 1, 2);
  // Triangle corners are stored in reverse order: (0, 1, 2) reads back as 2, 1, 0.
  EXPECT_EQ(s->tris()[0], 2);
  EXPECT_EQ(s->tris()[1], 1);
  EXPECT_EQ(s->tris()[2], 0);
}

TEST_F(MeshWrapperTest, CreateSurfaceGrowsCountAndMirrorTogether) {
  auto mesh = api::CreateCube();
  const int before = api::CountSurfaces(mesh);
  EXPECT_EQ(mesh->surf_list->Count(), size_t(before));
  // The engine count and the mirror grow by one together. The new wrapper is last and is reached
  // by the 1-based index before + 1.
  auto s = api::CreateSurface(mesh);
  EXPECT_EQ(api::CountSurfaces(mesh), before + 1);
  EXPECT_EQ(mesh->surf_list->Count(), size_t(before + 1));
  EXPECT_EQ(mesh->surf_list->Last(), s);
  EXPECT_EQ(api::GetSurface(mesh, before + 1), s);
  ExpectMeshMirrors(mesh);
}

TEST_F(MeshWrapperTest, GetSurfaceBrushMakesANewBrushEachTime) {
  auto mesh = api::CreateCube();
  auto s = api::GetSurface(mesh, 1);
  // Each call builds a distinct brush wrapper around a distinct engine brush, so both must be
  // freed.
  auto a = api::GetSurfaceBrush(s);
  auto b = api::GetSurfaceBrush(s);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a->instance, b->instance);
  api::FreeBrush(a);
  api::FreeBrush(b);
}

TEST_F(MeshWrapperTest, PushOntoAnimatedSurfacesLeavesTheSurfaceCountAlone) {
  auto mesh = api::CreateMesh();
  auto other = api::CreateMesh();
  // A copy that belongs to no mesh. Pushing it with flag 0 files it in the surface list, and with
  // flag 1 in the animated list.
  auto s = api::SurfaceCopy(api::CreateSurface(other));  // on no mesh yet
  MeshListPushBack(mesh, s, 0);
  EXPECT_EQ(*mesh->no_surfs, 1);
  EXPECT_EQ(mesh->surf_list->Count(), 1u);
  // The push onto the animated list leaves the surface count at 1.
  MeshListPushBack(mesh, s, 1);
  EXPECT_EQ(*mesh->no_surfs, 1);
  EXPECT_EQ(api::CountSurfaces(mesh), 1);
  EXPECT_EQ(mesh->anim_surf_list->Count(), 1u);
  ExpectMeshMirrors(mesh);
}

TEST_F(MeshWrapperTest, MeshCountsSumTheEngineSurfacesWrappedOrNot) {
  auto mesh = api::CreateCube();
  Mesh* m = EngineOf<Mesh>(mesh);
  // A surface made straight through the engine commands has no wrapper. The mesh counts must still
  // include it: the cube's 24 vertices and 12 triangles, plus 3 and 1.
  Surface* unwrapped = commands::CreateSurface(m, nullptr);
  for (int i = 0; i < 3; ++i) commands::AddVertex(unwrapped, 0, 0, float(i), 0, 0, 0);
  commands::AddTriangle(unwrapped, 0, 1, 2);
  EXPECT_FALSE(TSurface::GetObject(unwrapped));
  EXPECT_EQ(mesh->CountVertices(), 24 + 3);
  EXPECT_EQ(mesh->CountTriangles(), 12 + 1);
}

TEST_F(MeshWrapperTest, FreeSurfaceLeavesTheMirrorAndASecondCallDoesNothing) {
  auto mesh = api::CreateCube();
  auto extra = api::CreateSurface(mesh);
  api::AddVertex(extra, 1, 2, 3);
  Surface* address = extra->instance;
  // After the free the wrapper has no instance, its address is dropped from the map and from the
  // mirror, and the cube is back to its single surface. Reads then answer 0 or null.
  api::FreeSurface(extra);
  EXPECT_EQ(extra->instance, nullptr);
  EXPECT_FALSE(TSurface::GetObject(address));
  EXPECT_FALSE(mesh->surf_list->Contains(extra));
  EXPECT_EQ(api::CountSurfaces(mesh), 1);
  EXPECT_EQ(api::CountVertices(extra), 0);
  EXPECT_EQ(extra->vert_coords(), nullptr);
  api::FreeSurface(extra);  // nothing
  // Adding a vertex to a freed wrapper must do nothing and leave the mirrors intact.
  api::AddVertex(extra, 0, 0, 0);
  ExpectMeshMirrors(mesh);
}

TEST_F(MeshWrapperTest, CreateBoneReturnsTheMirrorsWrapper) {
  auto mesh = api::CreateCube();
  // CreateBone returns the very wrapper the entity map files under its instance, and it marks the
  // mesh animated.
  auto bone = api::CreateBone(mesh, mesh);
  ASSERT_TRUE(bone);
  EXPECT_EQ(TEntity::GetObject(bone->instance), bone);
  EXPECT_EQ(mesh->bones->Count(), 1u);
  EXPECT_EQ(mesh->bones->First(), bone);
  EXPECT_EQ(mesh->is_anim, 1);
  // A bone parented to the first bone becomes last in the mesh's bone mirror and first child of
  // that bone.
  auto second = api::CreateBone(mesh, bone);
  EXPECT_EQ(mesh->bones->Last(), second);
  EXPECT_EQ(api::GetChild(bone, 1), second);
  ExpectMeshMirrors(mesh);
  ExpectMirrorsHold("bones");
}

TEST_F(MeshWrapperTest, FreeingABonedMeshRetiresEveryBoneAndSurfaceOnce) {
  auto mesh = api::CreateCube();
  auto b1 = api::CreateBone(mesh, mesh);
  auto b2 = api::CreateBone(mesh, b1);
  std::vector<std::shared_ptr<TSurface>> surfaces;
  for (const auto& s : *mesh->surf_list) surfaces.push_back(s);
  ASSERT_FALSE(surfaces.empty());
  // One free of the mesh must retire both bones and every surface, empty the surface map and the
  // mesh's mirrors, and clear the bone's mat2.
  api::FreeEntity(mesh);
  ExpectGone(mesh);
  ExpectGone(b1);
  ExpectGone(b2);
  for (const auto& s : surfaces) EXPECT_EQ(s->instance, nullptr);
  EXPECT_EQ(TSurface::surface_map.Count(), 0u);
  EXPECT_EQ(mesh->surf_list->Count(), 0u);
  EXPECT_EQ(mesh->bones->Count(), 0u);
  EXPECT_EQ(b1->mat2, nullptr);
  ExpectMirrorsHold("after free");
}

TEST_F(MeshWrapperTest, RepeatedMeshKeepsItsSurfacesWhenTheSourceGoes) {
  auto source = api::CreateCube();
  // The repeat shares the source's surfaces, so the shared surface keeps its 24 vertices after the
  // source goes and retires only with the repeat.
  auto repeat = api::RepeatMesh(source);
  ASSERT_TRUE(repeat);
  auto shared = api::GetSurface(repeat, 1);
  ASSERT_TRUE(shared);
  api::FreeEntity(source);
  EXPECT_NE(shared->instance, nullptr);
  EXPECT_EQ(api::CountVertices(shared), 24);
  api::FreeEntity(repeat);
  EXPECT_EQ(shared->instance, nullptr);
}

TEST_F(MeshWrapperTest, SetMatrixGivesTheMeshThatLocalTransform) {
  auto parent = api::CreatePivot();
  api::PositionEntity(parent, 10, 0, 0);
  auto mesh = api::CreateMesh(parent);
  auto matrix = api::CreateMatrix();
  Matrix* g = matrix->instance;
  g->LoadIdentity();
  g->Translate(15, 2, -3);  // the stored frame: (15, 2, 3) in command terms
  g->Rotate(0, 90, 0);
  g->Scale(2, 3, 4);
  // With the parent at x 10, the matrix's x of 15 reads back as 5 with flag 0 and 15 with flag 1.
  // Y and z are 2 and 3 in command terms, the scales 2 and 4, and the yaw magnitude 90.
  mesh->SetMatrix(matrix);
  EXPECT_NEAR(api::EntityX(mesh, 0), 5, 1e-4);
  EXPECT_NEAR(api::EntityY(mesh, 0), 2, 1e-4);
  EXPECT_NEAR(api::EntityZ(mesh, 0), 3, 1e-4);
  EXPECT_NEAR(api::EntityX(mesh, 1), 15, 1e-4);
  EXPECT_NEAR(api::EntityScaleX(mesh, 0), 2, 1e-4);
  EXPECT_NEAR(api::EntityScaleZ(mesh, 0), 4, 1e-4);
  EXPECT_NEAR(std::fabs(api::EntityYaw(mesh, 0)), 90, 1e-3);
}

TEST_F(MeshWrapperTest, SpriteCommandsReachTheSprite) {
  auto sprite = api::CreateSprite();
  // The sprite commands write through to the fields the wrapper points at. A copy carries scale_x
  // over.
  api::ScaleSprite(sprite, 3, 5);
  api::SpriteViewMode(sprite, 4);
  api::HandleSprite(sprite, 0.5f, -1);
  EXPECT_EQ(*sprite->scale_x, 3);
  EXPECT_EQ(*sprite->scale_y, 5);
  EXPECT_EQ(*sprite->view_mode, 4);
  EXPECT_EQ(*sprite->handle_y, -1);
  auto copy = std::dynamic_pointer_cast<TSprite>(api::CopyEntity(sprite));
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy->scale_x, 3);
}

// Commands on a null wrapper, or on one whose entity has gone, answer 0, empty or null and change
// nothing.
TEST_F(MeshWrapperTest, CommandsOnNoObjectOrAGoneWrapperDoNothing) {
  api::PositionEntity(nullptr, 1, 2, 3);
  EXPECT_EQ(api::EntityX(nullptr), 0);
  EXPECT_EQ(api::EntityName(nullptr), "");
  EXPECT_FALSE(api::GetSurface(nullptr, 1));
  EXPECT_EQ(api::CountVertices(nullptr), 0);
  EXPECT_EQ(api::AddVertex(nullptr, 1, 2, 3), 0);
  api::VertexColor(nullptr, 0, 1, 2, 3);
  api::SetFloat(nullptr, "x", 1);
  api::ShadeSurface(nullptr, nullptr);
  EXPECT_EQ(api::TextureWidth(nullptr), 0);
  EXPECT_EQ(api::Animating(nullptr), 0);
  auto mesh = api::CreateCube();
  auto s = api::GetSurface(mesh, 1);
  api::FreeEntity(mesh);
  EXPECT_EQ(api::CountSurfaces(mesh), 0);
  EXPECT_FALSE(api::GetSurface(mesh, 1));
  EXPECT_EQ(api::CountTriangles(s), 0);
  EXPECT_EQ(api::VertexX(s, 0), 0);
  api::VertexCoords(s, 0, 1, 1, 1);
  EXPECT_FALSE(api::CreateSurface(mesh));
  EXPECT_FALSE(api::CopyEntity(mesh));
}

TEST_F(MeshWrapperTest, PickedAndCollidedSurfacesAreTheMirrorsWrappers) {
  auto cube = api::CreateCube();
  api::PositionEntity(cube, 0, 0, 10);
  api::EntityPickMode(cube, 2);
  // Pick mode 2 on a cube at z 10 lets a line from the origin to z 20 hit it. The picked surface
  // must be the cube's mirrored wrapper, not a new one.
  ASSERT_EQ(api::LinePick(0, 0, 0, 0, 0, 20), cube);
  auto picked = api::PickedSurface();
  ASSERT_TRUE(picked);
  EXPECT_TRUE(cube->surf_list->Contains(picked));
}

TEST_F(MeshWrapperTest, AnimMeshEditsReachTheDescendantMeshesOnly) {
  auto root = api::CreateCube();
  auto pivot = api::CreatePivot(root);
  auto child = api::CreateCube(pivot);
  const float root_x = api::VertexX(api::GetSurface(root, 1), 0);
  const float child_x = api::VertexX(api::GetSurface(child, 1), 0);
  // Only meshes below the root, here the cube under the pivot, are moved. The root's own vertices
  // stay put. The later scale acts on the already moved value: 2 x (child_x + 5).
  root->PositionAnimMesh(5, 0, 0);
  EXPECT_EQ(api::VertexX(api::GetSurface(root, 1), 0), root_x);
  EXPECT_NEAR(api::VertexX(api::GetSurface(child, 1), 0), child_x + 5, 1e-5);
  root->ScaleAnimMesh(2, 2, 2);
  EXPECT_NEAR(api::VertexX(api::GetSurface(child, 1), 0), 2 * (child_x + 5), 1e-5);
}

TEST_F(MeshWrapperTest, TransformVerticesMovesTheStoredCoordinatesOnly) {
  auto mesh = api::CreateMesh();
  auto s = api::CreateSurface(mesh);
  api::AddVertex(s, 1, 2, 3);
  api::VertexNormal(s, 0, 0, 0, 1);
  auto matrix = api::CreateMatrix();
  matrix->instance->Translate(10, 20, -30);
  // The stored coordinates go through the matrix's command-frame transform and back in place,
  // so the matrix acts on the command coordinates as they are: (1, 2, 3) + (10, 20, -30).
  mesh->TransformVertices(matrix);
  EXPECT_NEAR(api::VertexX(s, 0), 11, 1e-5);
  EXPECT_NEAR(api::VertexY(s, 0), 22, 1e-5);
  EXPECT_NEAR(api::VertexZ(s, 0), -27, 1e-5);
  // A pure translation leaves the normal as set.
  EXPECT_NEAR(api::VertexNZ(s, 0), 1, 1e-5);
}

TEST(Utility, UpdateValueMovesByTheFactor) {
  // The value moves from 10 toward 20 by the factor: 10 + (20 - 10) x 0.25 = 12.5. Factor 1
  // reaches the target and factor 0 keeps the start.
  EXPECT_EQ(TUtility::UpdateValue(10, 20, 0.25f), 12.5f);
  EXPECT_EQ(TUtility::UpdateValue(10, 20, 1), 20);
  EXPECT_EQ(TUtility::UpdateValue(10, 20, 0), 10);
}

TEST_F(MeshWrapperTest, MethodCommandsRunTheReceiversOverride) {
  auto camera = api::CreateCamera();
  ASSERT_TRUE(TCamera::camera_list->Contains(camera));
  // The free dispatches to the camera's override, which also removes it from the camera list.
  api::FreeEntity(camera);
  EXPECT_FALSE(TCamera::camera_list->Contains(camera));
}

TEST_F(MeshWrapperTest, AmbientShaderKeepsTheShaderFirst) {
  // A null shader leaves both the binding's and the engine's ambient shader empty.
  api::AmbientShader(nullptr);
  EXPECT_FALSE(TGlobal::ambient_shader);
  EXPECT_EQ(Global::ambient_shader, nullptr);
}

TEST_F(MeshWrapperTest, WorldClearLeavesNoWrapperOfAFreedObject) {
  auto mesh = api::CreateCube();
  auto child = api::CreateSphere(8, mesh);
  auto surface = api::GetSurface(child, 1);
  auto bone = api::CreateBone(mesh, mesh);
  // Clearing entities, brushes and textures retires the mesh, its child sphere with its surface,
  // and the bone, leaving the surface map empty.
  TGlobal::ClearWorld(1, 1, 1);
  ExpectGone(mesh);
  ExpectGone(child);
  ExpectGone(bone);
  EXPECT_EQ(surface->instance, nullptr);
  EXPECT_EQ(TSurface::surface_map.Count(), 0u);
  EXPECT_EQ(api::CountVertices(surface), 0);
  ExpectMirrorsHold("after clear");
}

// Two unit cubes side by side, the second one unit along x and under a pivot: the result is a
// new mesh at the root in world space, wrapped with its surfaces, and the operands stay as they were.
TEST_F(MeshWrapperTest, MeshCSGWrapsTheNewMeshInWorldSpace) {
  // The cube spans -1..1, and b spans 0..2 in world space under the pivot at x 1. Subtract leaves
  // -1..0 (width 1), union -1..2 (width 3), intersection 0..1 (width 1, min 0). The height is 2 in
  // every case.
  const struct {
    const char* what;
    int method;
    float width, min_x;
  } cases[] = {{"subtract", 0, 1, -1}, {"union", 1, 3, -1}, {"intersection", 2, 1, 0}};
  auto a = api::CreateCube();
  auto holder = api::CreatePivot();
  api::PositionEntity(holder, 1, 0, 0);
  auto b = api::CreateCube(holder);
  const int a_triangles = api::CountTriangles(api::GetSurface(a, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = api::MeshCSG(a, b, c.method);
    ASSERT_TRUE(result);
    // The result hangs under the root pivot, not under either operand's parent.
    EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(result));
    ExpectMeshMirrors(result);
    EXPECT_GE(api::CountSurfaces(result), 1);
    EXPECT_NEAR(api::MeshWidth(result), c.width, 1e-3);
    EXPECT_NEAR(api::MeshHeight(result), 2, 1e-3);
    Mesh* m = EngineOf<Mesh>(result);
    // GetBounds refreshes min_x before it is read.
    m->GetBounds();
    EXPECT_NEAR(m->min_x, c.min_x, 1e-3);
    ExpectMirrorsHold(c.what);
    api::FreeEntity(result);
  }
  // The operands must come out unchanged after all three operations.
  EXPECT_EQ(api::CountTriangles(api::GetSurface(a, 1)), a_triangles);
  EXPECT_NEAR(api::MeshWidth(b), 2, 1e-6);
  EXPECT_FALSE(api::MeshCSG(a, nullptr, 1));
  EXPECT_FALSE(api::MeshCSG(nullptr, b, 1));
  api::FreeEntity(holder);
  EXPECT_FALSE(api::MeshCSG(a, b, 1));  // b went with its parent
  api::FreeEntity(a);
}

}  // namespace
