// FreeSurface on a surface that meshes still list: the surface comes off every mesh that lists
// it (repeats and animated twins included) and is freed once, so drawing, picking, copying and
// freeing the meshes afterwards touch no freed memory (AddressSanitizer watches these tests).
#include "command_fixture.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/pivot.h"

namespace {

using namespace commands;
using CommandFreeSurfaceTest = CommandTest;

// A 2 x 2 quad facing the origin from depth 5, centred on x, in a surface of its own with
// `extra` vertices more than the four it draws (so that surfaces can be told apart by count).
Surface* AddQuad(Mesh* mesh, float x, int extra = 0) {
  Surface* surf = CreateSurface(mesh, nullptr);
  AddVertex(surf, x - 1, -1, 5, 0, 0, 0);
  AddVertex(surf, x - 1, 1, 5, 0, 0, 0);
  AddVertex(surf, x + 1, 1, 5, 0, 0, 0);
  AddVertex(surf, x + 1, -1, 5, 0, 0, 0);
  for (int i = 0; i < extra; ++i) AddVertex(surf, x, 0, 5, 0, 0, 0);
  AddTriangle(surf, 0, 1, 2);
  AddTriangle(surf, 0, 2, 3);
  return surf;
}

// Three quads side by side at x -3, 0 and 3, pickable by their triangles.
Mesh* ThreeQuads() {
  Mesh* mesh = CreateMesh(nullptr);
  for (int i = 0; i < 3; ++i) AddQuad(mesh, 3.0f * (i - 1), i);
  EntityPickMode(mesh, 2, 0);
  return mesh;
}

Entity* PickAt(float x) { return LinePick(x, 0, 0, 0, 0, 10, 0); }

// Draws everything once through a camera at the origin.
void Draw() {
  if (Camera::cam_list.empty()) CreateCamera(nullptr);
  RenderWorld();
}

TEST_F(CommandFreeSurfaceTest, ListedSurfaceLeavesItsMesh) {
  Mesh* mesh = ThreeQuads();
  Surface* first = GetSurface(mesh, 1);
  Surface* last = GetSurface(mesh, 3);
  EXPECT_EQ(PickAt(0), mesh);  // builds the collision tree with all three
  mesh->reset_bounds = 0;

  FreeSurface(GetSurface(mesh, 2));
  EXPECT_EQ(CountSurfaces(mesh), 2);
  EXPECT_EQ(GetSurface(mesh, 1), first);
  EXPECT_EQ(GetSurface(mesh, 2), last);
  EXPECT_EQ(mesh->reset_bounds, 1);
  EXPECT_FLOAT_EQ(MeshWidth(mesh), 8);

  Draw();
  EXPECT_EQ(PickAt(0), nullptr);  // the tree was rebuilt without it
  EXPECT_EQ(PickAt(3), mesh);
  EXPECT_EQ(PickedSurface(), last);
  Mesh* copy = static_cast<Mesh*>(CopyEntity(mesh, nullptr));
  Mesh* merged = CopyMesh(mesh, nullptr);
  EXPECT_EQ(CountSurfaces(copy), 2);
  EXPECT_EQ(CountVertices(GetSurface(merged, 1)), 4 + 4 + 2);
  FreeEntity(mesh);
  Draw();
  FreeEntity(copy);
  FreeEntity(merged);
}

TEST_F(CommandFreeSurfaceTest, RepeatsSharingTheSurfaceLoseItToo) {
  Mesh* mesh = ThreeQuads();
  Mesh* repeat = RepeatMesh(mesh, nullptr);
  EntityPickMode(mesh, 0, 0);
  EntityPickMode(repeat, 2, 0);
  EXPECT_EQ(PickAt(0), repeat);

  FreeSurface(GetSurface(mesh, 2));
  EXPECT_EQ(CountSurfaces(mesh), 2);
  EXPECT_EQ(repeat->no_surfs, -1);  // a repeat counts no surfaces of its own
  EXPECT_EQ(repeat->surf_list, mesh->surf_list);

  Draw();
  EXPECT_EQ(PickAt(0), nullptr);
  EXPECT_EQ(PickAt(-3), repeat);
  EXPECT_EQ(PickedSurface(), GetSurface(mesh, 1));
  FreeEntity(mesh);  // the repeat keeps the surfaces it shares
  Draw();
  EXPECT_EQ(PickAt(3), repeat);
  FreeEntity(repeat);
}

TEST_F(CommandFreeSurfaceTest, AnimatedTwinsGoWithTheirSurface) {
  Mesh* mesh = ThreeQuads();
  CreateBone(mesh, mesh);
  ASSERT_EQ(mesh->anim_surf_list.size(), 3u);

  FreeSurface(GetSurface(mesh, 1));
  ASSERT_EQ(mesh->anim_surf_list.size(), 2u);
  for (int i = 0; i < 2; ++i)  // still paired: each twin has its surface's vertices
    EXPECT_EQ(mesh->anim_surf_list[i]->no_verts, mesh->surf_list[i]->no_verts) << i;

  Animate(mesh, 1, 1, 0, 0);
  UpdateWorld(1);
  Draw();
  Mesh* copy = static_cast<Mesh*>(CopyEntity(mesh, nullptr));
  EXPECT_EQ(copy->anim_surf_list.size(), 2u);
  FreeEntity(mesh);
  UpdateWorld(1);
  Draw();
  FreeEntity(copy);
}

TEST_F(CommandFreeSurfaceTest, BakedFramesOfARepeatedAnimationGoToo) {
  Mesh* mesh = ThreeQuads();
  CreateBone(mesh, mesh);
  Mesh* repeat = RepeatMesh(mesh, nullptr);
  const size_t sets = mesh->anim_surf_list.size() / 3;
  ASSERT_GE(sets, 1u);  // one set per baked frame, the first of them drawn

  FreeSurface(GetSurface(mesh, 2));
  ASSERT_EQ(mesh->anim_surf_list.size(), sets * 2);
  EXPECT_EQ(repeat->anim_surf_list, mesh->anim_surf_list);
  for (size_t k = 0; k < mesh->anim_surf_list.size(); ++k)
    EXPECT_EQ(mesh->anim_surf_list[k]->no_verts, mesh->surf_list[k % 2]->no_verts) << k;

  Animate(repeat, 1, 1, 0, 0);
  UpdateWorld(1);
  Draw();
  FreeEntity(repeat);
  Draw();
  FreeEntity(mesh);
}

TEST_F(CommandFreeSurfaceTest, LastPickAndCollisionRecordsForgetIt) {
  Mesh* wall = ThreeQuads();
  Surface* middle = GetSurface(wall, 2);
  EXPECT_EQ(PickAt(0), wall);
  EXPECT_EQ(PickedSurface(), middle);

  Pivot* mover = CreatePivot(nullptr);
  EntityRadius(mover, 0.5f, 0.5f);
  PositionEntity(mover, 0, 0, 2, 0);
  EntityType(mover, 1, 0);
  EntityType(wall, 2, 0);
  Collisions(1, 2, 2, 1);
  PositionEntity(mover, 0, 0, 8, 0);
  UpdateWorld(1);
  ASSERT_GE(CountCollisions(mover), 1);
  EXPECT_EQ(CollisionSurface(mover, 1), middle);
  EXPECT_EQ(CollisionEntity(mover, 1), wall);

  FreeSurface(middle);
  EXPECT_EQ(PickedSurface(), nullptr);
  EXPECT_EQ(PickedEntity(), wall);
  EXPECT_EQ(CollisionSurface(mover, 1), nullptr);
  EXPECT_EQ(CollisionEntity(mover, 1), wall);
}

TEST_F(CommandFreeSurfaceTest, SurfaceOnNoMeshIsFreedAsGiven) {
  Mesh* mesh = ThreeQuads();
  Surface* copy = GetSurface(mesh, 1)->Copy();
  FreeSurface(copy);
  EXPECT_EQ(CountSurfaces(mesh), 3);
  Draw();
  EXPECT_EQ(PickAt(-3), mesh);
}

}  // namespace
