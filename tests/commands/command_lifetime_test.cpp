// Call sequences that once left freed memory reachable through the engine's lists: freeing an
// animated twin or a surface listed twice, pushing another mesh's surface, pointing at nothing, a
// stencil mesh outliving its parent, an emitter inside the template it copies. AddressSanitizer
// watches every step; the checks say what the lists hold afterwards.
#include <algorithm>

#include "command_fixture.h"
#include "engine/commands/field_access.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/stencil.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/fluid.h"

namespace {

using namespace commands;
using CommandLifetimeTest = CommandTest;

constexpr int kSurfaces = 2;
constexpr int kAnimatedSurfaces = 3;

bool Lists(const std::vector<Surface*>& list, const Surface* s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// A mesh of n triangles in n surfaces, each its own size.
Mesh* Triangles(int n, Entity* parent = nullptr) {
  Mesh* mesh = CreateMesh(parent);
  for (int i = 0; i < n; ++i) {
    Surface* s = CreateSurface(mesh, nullptr);
    for (int v = 0; v < 3 + i; ++v) AddVertex(s, static_cast<float>(v), static_cast<float>(v % 2), 5, 0, 0, 0);
    AddTriangle(s, 0, 1, 2);
  }
  return mesh;
}

void Draw() {
  if (Camera::cam_list.empty()) CreateCamera(nullptr);
  RenderWorld();
}

TEST_F(CommandLifetimeTest, FreeingAnAnimatedTwinTakesItOffTheMeshAndItsRepeats) {
  for (bool repeated : {false, true}) {
    SCOPED_TRACE(repeated ? "with a repeat" : "alone");
    Mesh* mesh = Triangles(3);
    CreateBone(mesh, mesh);
    Mesh* repeat = repeated ? RepeatMesh(mesh, nullptr) : nullptr;
    int index = 1;
    Surface* twin = MeshSurfaceListAt(mesh, kAnimatedSurfaces, &index);  // the second twin
    ASSERT_NE(twin, nullptr);
    const size_t before = mesh->anim_surf_list.size();
    FreeSurface(twin);
    EXPECT_FALSE(Lists(mesh->anim_surf_list, twin));
    EXPECT_EQ(mesh->anim_surf_list.size(), before - 1);
    EXPECT_EQ(CountSurfaces(mesh), 3);  // its base stays
    if (repeat) {
      EXPECT_FALSE(Lists(repeat->anim_surf_list, twin));
    }
    Animate(mesh, 1, 1, 0, 0);
    UpdateWorld(1);
    Draw();
    FreeEntity(mesh);  // nothing freed twice
    if (repeat) {
      Animate(repeat, 1, 1, 0, 0);
      UpdateWorld(1);
      Draw();
      FreeEntity(repeat);
    }
  }
}

TEST_F(CommandLifetimeTest, ASurfaceListedTwiceLeavesEveryEntry) {
  Mesh* mesh = Triangles(2);
  Surface* first = GetSurface(mesh, 1);
  MeshSurfaceListPushBack(mesh, kSurfaces, first);
  ASSERT_EQ(std::count(mesh->surf_list.begin(), mesh->surf_list.end(), first), 2);
  FreeSurface(first);
  EXPECT_FALSE(Lists(mesh->surf_list, first));
  EXPECT_EQ(mesh->surf_list.size(), 1u);
  Draw();
  FreeEntity(mesh);
}

TEST_F(CommandLifetimeTest, PushingAnotherMeshsSurfaceIsRefused) {
  Mesh* a = Triangles(1);
  Mesh* b = Triangles(1);
  Mesh* repeat = RepeatMesh(a, nullptr);
  Surface* of_a = GetSurface(a, 1);
  for (int list : {kSurfaces, kAnimatedSurfaces}) MeshSurfaceListPushBack(b, list, of_a);
  EXPECT_FALSE(Lists(b->surf_list, of_a));
  EXPECT_FALSE(Lists(b->anim_surf_list, of_a));
  // The meshes that share a's surfaces may list them again; a loose copy joins whoever takes it.
  MeshSurfaceListPushBack(repeat, kSurfaces, of_a);
  EXPECT_EQ(std::count(repeat->surf_list.begin(), repeat->surf_list.end(), of_a), 2);
  Surface* loose = of_a->Copy();
  MeshSurfaceListPushBack(b, kSurfaces, loose);
  EXPECT_TRUE(Lists(b->surf_list, loose));
  FreeEntity(a);
  FreeEntity(b);  // frees the loose copy with it
  Draw();
  FreeEntity(repeat);
}

TEST_F(CommandLifetimeTest, PointingAtNothingChangesNothing) {
  Pivot* p = CreatePivot(nullptr);
  RotateEntity(p, 10, 20, 30, 0);
  PointEntity(p, nullptr, 45);
  EXPECT_NEAR(EntityYaw(p, 0), 20, 1e-3);
  EXPECT_NEAR(EntityRoll(p, 0), 30, 1e-3);
}

TEST_F(CommandLifetimeTest, AStencilMeshLeavesItsParentAndIsFreedWithTheWorld) {
  // Stencil meshes whose parents go with the world clear, one of them from a freed stencil,
  // then a collision pass that walks every collider's parents.
  Stencil* first = CreateStencil();
  Stencil* second = CreateStencil();
  Fluid* water = CreateFluid();
  Fluid* lake = CreateFluid();
  Mesh* mesh = Triangles(1, water);
  Bone* bone = CreateBone(mesh, nullptr);
  Mesh* sphere = CreateSphere(8, bone);
  PositionEntity(sphere, 1, 2, 3, 0);
  const float x = EntityX(sphere, 1);
  StencilMesh(second, lake, 0);
  StencilMesh(first, sphere, 0);
  EXPECT_EQ(GetParent(sphere), nullptr);
  EXPECT_EQ(CountChildren(bone), 0);
  EXPECT_NEAR(EntityX(sphere, 1), x, 1e-4);  // it stays where it was
  FreeStencil(first);  // back into the scene walk, under the root
  EXPECT_EQ(GetParent(sphere), nullptr);
  EXPECT_EQ(Global::root_ent->child_list.back(), sphere);
  EntityType(sphere, 1, 0);
  EntityType(CreateBone(lake, nullptr), 2, 0);
  ClearWorld(1, 1, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(second->meshes.empty());  // the lake went with the world
  Collisions(1, 2, 1, 1);
  UpdateWorld(1);
  FreeStencil(second);
}

TEST_F(CommandLifetimeTest, AnEmitterInsideItsOwnTemplateSpawnsNothing) {
  // Every copy of the template would carry another emitter copying it: unbounded growth.
  struct Case {
    const char* what;
    bool inside;  // the emitter is a child of its template (else its template is itself)
  };
  for (const Case& c : {Case{"child of its template", true}, Case{"its own template", false}}) {
    SCOPED_TRACE(c.what);
    Pivot* tmpl = CreatePivot(nullptr);
    ParticleEmitter* emitter = CreateParticleEmitter(tmpl, c.inside ? tmpl : nullptr);
    if (!c.inside) emitter->template_ent = emitter;
    EmitterRate(emitter, 1);
    EmitterParticleLife(emitter, 100);
    const size_t before = Entity::entity_list.size();
    for (int i = 0; i < 40; ++i) UpdateWorld(1);
    EXPECT_EQ(Entity::entity_list.size(), before);
    ClearWorld(1, 0, 0);
  }
  // A template that holds an emitter of something else still spawns: that growth is bounded.
  Pivot* spark = CreatePivot(nullptr);
  Pivot* rocket = CreatePivot(nullptr);
  EmitterRate(CreateParticleEmitter(spark, rocket), 1);
  ParticleEmitter* launcher = CreateParticleEmitter(rocket, nullptr);
  EmitterRate(launcher, 1);
  EmitterParticleLife(launcher, 3);
  UpdateWorld(1);
  UpdateWorld(1);  // a rate of 1 spawns on every second update
  EXPECT_FALSE(launcher->particles.empty());
}

}  // namespace
