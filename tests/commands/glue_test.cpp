// Glue: the name tables, the glue with work of its own (bone lists, key arrays, vertex arrays,
// names), the virtual glue running the object's own operation, and the forwarders that take
// several arguments of one type landing each argument where it belongs.
#include "engine/commands/glue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/name_list.h"
#include "engine/commands/field_access.h"
#include "engine/commands/pending.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_batch.h"
#include "engine/render/sprite.h"
#include "engine/scene/brush.h"
#include "engine/scene/matrix.h"
#include "engine/scene/pivot.h"
#include "engine/scene/quaternion.h"
#include "render/render_fixture.h"

namespace {

TEST(GlueNames, ListedAndPendingFunctionsMakeUpTheTables) {
  std::vector<std::string> glue, matrix_glue, pending;
// Each list macro hands every entry as (name, result, params); these three keep only the name,
// turned into a string by the # operator, in list order.
#define LISTED(name, result, params) glue.push_back(#name);
#define MATRIX(name, result, params) matrix_glue.push_back(#name);
#define PENDING(name, waits_for) pending.push_back(#name);
  // Expanding a list with its collector pushes one name per entry, so each vector ends up holding
  // exactly the functions that list declares.
  COMMANDS_GLUE_FUNCTIONS(LISTED)
  COMMANDS_MATRIX_GLUE_FUNCTIONS(MATRIX)
  PENDING_GLUE(PENDING)
#undef LISTED
#undef MATRIX
#undef PENDING
  commands_test::ExpectNamesCover("glue.txt", glue, pending);
  // The matrix glue has no pending entries, so it is checked against an empty pending list.
  commands_test::ExpectNamesCover("matrix_glue.txt", matrix_glue, {});
}

// Each listed function is defined with the listed type.
#define DEFINED(name, result, params)                                          \
  static_assert(std::is_same_v<decltype(&commands::name), result(*) params>); \
  [[maybe_unused]] constexpr auto k##name##Address = &commands::name;
// Every expansion emits a static_assert that the address of commands::name has the listed result
// and parameter types, so a signature that drifts from its list entry fails to compile rather than
// failing at run time.
COMMANDS_GLUE_FUNCTIONS(DEFINED)
COMMANDS_MATRIX_GLUE_FUNCTIONS(DEFINED)
#undef DEFINED

using namespace commands;

// The tests below read OpenGL state with glGetIntegerv and glGetFloatv, so they run under
// RenderTest's setup.
class GlueTest : public RenderTest {};

// ---- Bone lists --------------------------------------------------------------------------------

TEST_F(GlueTest, MeshSetBoneSizesTheListToTheBoneNumber) {
  Mesh* mesh = Mesh::CreateMesh();
  Bone* old = mesh->CreateBone(mesh);
  Bone* bone = mesh->CreateBone(mesh);
  mesh->bones.pop_back();  // made, but not yet in the list: the reader numbers it itself
  // Bone numbers are one-based: number 3 grows the list from {old} to three entries, puts the bone
  // at index 2 and pads index 1 with nullptr.
  MeshSetBone(mesh, bone, 3);
  EXPECT_EQ(mesh->bones, (std::vector<Bone*>{old, nullptr, bone}));

  Mesh* five = Mesh::CreateMesh();
  std::vector<Bone*> made;
  // Six bones are made and the last is popped, leaving five listed.
  for (int i = 0; i < 6; ++i) made.push_back(five->CreateBone(five));
  five->bones.pop_back();
  // A number smaller than the list cuts it: made[2] to made[4] are dropped and made[5] takes index
  // 2.
  MeshSetBone(five, made[5], 3);
  EXPECT_EQ(five->bones, (std::vector<Bone*>{made[0], made[1], made[5]}));  // cut to three
}

// For zero and negative numbers MeshSetBone must return before touching the list or the argument.
TEST_F(GlueTest, MeshSetBoneBelowOneDoesNothing) {
  Mesh* mesh = Mesh::CreateMesh();
  Bone* old = mesh->CreateBone(mesh);
  Pivot* loose = Pivot::CreatePivot(nullptr);
  // A copy of the entity list shows that none of the calls added or removed an entity.
  const auto listed = Entity::entity_list;
  for (int n : {0, -1, -100000}) {
    MeshSetBone(mesh, reinterpret_cast<Bone*>(loose), n);
    EXPECT_EQ(mesh->bones, (std::vector<Bone*>{old})) << n;
  }
  EXPECT_EQ(Entity::entity_list, listed);
}

// CreateBone has already put the bone on both the entity list and mesh->bones, so {bone} is the
// starting list.
TEST_F(GlueTest, MeshSetBoneCountsABoneOnTheEntityListOnce) {
  Mesh* mesh = Mesh::CreateMesh();
  Bone* bone = mesh->CreateBone(mesh);  // on the entity list already
  const int before = StaticListSize(kEntityClass, 1);
  MeshSetBone(mesh, bone, 1);
  // Number 2 puts the same bone in a second slot, giving {bone, bone}, yet the entity list still
  // holds it once.
  MeshSetBone(mesh, bone, 2);
  EXPECT_EQ(StaticListSize(kEntityClass, 1), before);
  EXPECT_EQ(std::ranges::count(Entity::entity_list, bone), 1);
  // Freed, it leaves no entry behind that a list mirror would read.
  bone->FreeEntity();
  EXPECT_EQ(std::ranges::count(Entity::entity_list, bone), 0);
  // Freeing the bone clears both of its slots in the mesh's list, leaving two nullptr entries
  // rather than shrinking the list.
  EXPECT_EQ(mesh->bones, (std::vector<Bone*>{nullptr, nullptr}));
}

// ---- Key and vertex arrays ---------------------------------------------------------------------

std::vector<std::vector<float>*> FrameArrays(AnimationKeys& k) {
  // The ten per-frame float arrays, so a test can check all of them together; the int flags array
  // is checked apart.
  return {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz};
}

TEST_F(GlueTest, AnimationKeysResizeKeepsFramesZeroToN) {
  AnimationKeys keys;
  keys.frames = 7;
  keys.Resize(3);
  keys.flags[2] = 4;
  keys.qw[2] = 0.5f;
  // Resizing to frame n keeps frames 0 to n, so n = 5 gives six entries; the values already at
  // index 2 survive and new entries are zero.
  AnimationKeysResize(&keys, 5);
  EXPECT_EQ(keys.flags, (std::vector<int>{0, 0, 4, 0, 0, 0}));
  for (auto* a : FrameArrays(keys)) EXPECT_EQ(a->size(), 6u);
  EXPECT_EQ(keys.qw[2], 0.5f);
  EXPECT_EQ(keys.frames, 7);  // not the glue's to change

  // Frame zero still needs an entry, so every array ends with exactly one element.
  AnimationKeysResize(&keys, 0);
  EXPECT_EQ(keys.flags.size(), 1u);
  for (auto* a : FrameArrays(keys)) EXPECT_EQ(a->size(), 1u);
  // A negative frame number would leave no entry at all: nothing changes.
  for (int n : {-1, -2, -1000}) {
    AnimationKeysResize(&keys, n);
    EXPECT_EQ(keys.flags.size(), 1u) << n;
    for (auto* a : FrameArrays(keys)) EXPECT_EQ(a->size(), 1u) << n;
  }
}

TEST_F(GlueTest, AnimationKeysCopyIsIndependent) {
  AnimationKeys keys;
  keys.frames = 2;
  keys.Resize(3);
  for (int i = 0; i < 3; ++i) {
    keys.flags[i] = i + 1;
    float v = 10.0f * i;
    // Frame i starts at 10 * i and counts up through the ten arrays, so each slot is distinct; px
    // comes first, so px[1] is 10.
    for (auto* a : FrameArrays(keys)) (*a)[i] = v++;
  }
  // The copy is a separate heap object that the test deletes itself.
  AnimationKeys* copy = AnimationKeysCopy(&keys);
  ASSERT_NE(copy, &keys);
  EXPECT_EQ(copy->frames, 2);
  EXPECT_EQ(copy->flags, keys.flags);
  for (size_t a = 0; a < 10; ++a) EXPECT_EQ(*FrameArrays(*copy)[a], *FrameArrays(keys)[a]) << a;
  // Changing the original's values and its size afterwards must leave the copy's arrays untouched,
  // which shows they share no storage.
  keys.px[1] = -1;
  keys.flags[0] = 9;
  AnimationKeysResize(&keys, 9);
  EXPECT_EQ(copy->px[1], 10);
  EXPECT_EQ(copy->flags[0], 1);
  EXPECT_EQ(copy->qz.size(), 3u);
  delete copy;
}

TEST_F(GlueTest, CopySurfaceVerticesTakesTheSourceLengths) {
  Mesh* mesh = Mesh::CreateMesh();
  Surface* dest = mesh->CreateSurface();
  Surface* source = mesh->CreateSurface();
  // The destination starts with five vertices and one triangle, more than the source's three, so
  // shrinking can be seen.
  for (int i = 0; i < 5; ++i) dest->AddVertex(1, 1, 1);
  dest->AddTriangle(0, 1, 2);
  for (int i = 0; i < 3; ++i) source->AddVertex(float(i), 2, 3, 0.5f, 0.25f);
  source->VertexColor(1, 255, 0, 0, 0.5f);
  // All five vertex arrays take the source's contents and length, here three vertices, while
  // no_verts and no_tris keep the destination's values.
  CopySurfaceVertices(dest, source);
  EXPECT_EQ(dest->vert_coords, source->vert_coords);
  EXPECT_EQ(dest->vert_col, source->vert_col);
  EXPECT_EQ(dest->vert_norm, source->vert_norm);
  EXPECT_EQ(dest->vert_tex_coords0, source->vert_tex_coords0);
  EXPECT_EQ(dest->vert_tex_coords1, source->vert_tex_coords1);
  EXPECT_EQ(dest->no_verts, 5);  // counts and triangles are the caller's
  EXPECT_EQ(dest->no_tris, 1);
  // Onto itself nothing changes.
  const auto coords = source->vert_coords;
  // Copying a surface onto itself must not clear its arrays before reading them.
  CopySurfaceVertices(source, source);
  EXPECT_EQ(source->vert_coords, coords);
}

TEST_F(GlueTest, ResizeSurfaceBoneArraysSizesEightArraysToTheSourceVertices) {
  Mesh* mesh = Mesh::CreateMesh();
  Surface* s = mesh->CreateSurface();
  for (int i = 0; i < 4; ++i) s->AddVertex(float(i), 0, 0);
  s->vert_bone1_no = {7, 8};
  // One bone array is shorter than needed and one is longer, so both padding and cutting are
  // exercised.
  s->vert_weight4 = {0.5f, 0.25f, 1, 1, 1, 1, 1, 1, 1};
  const auto coords = s->vert_coords;
  // With four vertices every bone and weight array ends with five entries: existing values are
  // kept, short arrays are padded with zero and vert_weight4 is cut from nine to five.
  ResizeSurfaceBoneArrays(s, s);
  EXPECT_EQ(s->vert_coords, coords);
  EXPECT_EQ(s->vert_bone1_no, (std::vector<int>{7, 8, 0, 0, 0}));
  EXPECT_EQ(s->vert_weight4, (std::vector<float>{0.5f, 0.25f, 1, 1, 1}));
  for (const auto* a : {&s->vert_bone2_no, &s->vert_bone3_no, &s->vert_bone4_no})
    EXPECT_EQ(*a, (std::vector<int>(5, 0)));
  for (const auto* a : {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3})
    EXPECT_EQ(*a, (std::vector<float>(5, 0)));

  Surface* twin = mesh->CreateSurface();
  // For a different, empty target the source's coordinates are copied across as well, and the bone
  // arrays again take five entries.
  ResizeSurfaceBoneArrays(twin, s);
  EXPECT_EQ(twin->vert_coords, s->vert_coords);
  EXPECT_EQ(twin->vert_bone3_no.size(), 5u);
  EXPECT_EQ(twin->vert_weight2.size(), 5u);
}

TEST_F(GlueTest, NamesCrossAsText) {
  Brush* brush = Brush::CreateBrush(1, 2, 3);
  // The text is stored as given on the brush's name and the entity's class_name; a later call
  // replaces the earlier value.
  NameBrush(brush, "stone");
  EXPECT_EQ(brush->name, "stone");
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  NameClass(pivot, "Door");
  EXPECT_EQ(pivot->class_name, "Door");
  NameClass(pivot, "");
  EXPECT_EQ(pivot->class_name, "");
  Brush::FreeBrush(brush);
}

TEST_F(GlueTest, TrimVertsKeepsTheVerticesTheTrianglesUse) {
  Mesh* mesh = Mesh::CreateMesh();
  Surface* s = mesh->CreateSurface();
  for (int i = 0; i < 6; ++i) s->AddVertex(float(i), 0, 0);
  s->AddTriangle(2, 3, 4);
  // vmin and vmax bound the vertices the triangles use; TrimVerts relies on them rather than
  // scanning the triangles.
  s->vmin = 2;  // as the reader tracks them
  s->vmax = 4;
  // Vertices 2 to 4 become 0 to 2, so three remain, and each triangle index drops by vmin: 2
  // becomes 0 and 4 becomes 2. The surface itself is returned.
  EXPECT_EQ(TrimVerts(s), s);
  EXPECT_EQ(s->no_verts, 3);
  EXPECT_EQ(s->VertexX(0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(0, 2), 2);
  // Without triangles nothing is trimmed.
  Surface* bare = mesh->CreateSurface();
  bare->AddVertex(1, 1, 1);
  // A surface with no triangles keeps its one vertex and is still returned.
  EXPECT_EQ(TrimVerts(bare), bare);
  EXPECT_EQ(bare->no_verts, 1);
}

// ---- Virtual glue ------------------------------------------------------------------------------

TEST_F(GlueTest, CameraAndLightUpdateRunTheirOwnOperation) {
  Camera* camera = Camera::CreateCamera();
  camera->CameraViewport(10, 20, 30, 40);
  // CameraUpdate applies the viewport that CameraViewport stored, which is read back from OpenGL
  // below.
  CameraUpdate(camera);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 10);
  EXPECT_EQ(viewport[1], 20);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 40);

  Light* light = Light::CreateLight(2);
  ASSERT_EQ(Light::light_no, 0);
  // light_no counts the OpenGL lights handed out, so one update moves it from 0 to 1.
  LightUpdate(light);
  EXPECT_EQ(Light::light_no, 1);  // the light took the first OpenGL light
}

TEST_F(GlueTest, MeshRenderRunsTheSubclassRender) {
  // A particle batch's own Render drops the points of a trail of one after drawing them; the
  // mesh's would leave them.
  Camera* camera = Camera::CreateCamera();
  // The global camera is set for the render and cleared at the end so later tests do not find this
  // camera in use.
  Global::camera_in_use = camera;
  Sprite* sprite = Sprite::CreateSprite();
  sprite->SpriteRenderMode(3);
  // Adding the sprite twice puts two points into the batch's surface.
  ParticleBatch::AddSprite(*sprite);
  ParticleBatch::AddSprite(*sprite);
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*sprite);
  Surface* points = batch->surf_list.front();
  ASSERT_EQ(points->no_verts, 2);
  // The batch is passed as a plain mesh, so the points dropping to zero shows the call reached
  // ParticleBatch's own Render.
  MeshRender(batch);
  EXPECT_EQ(points->no_verts, 0);
  Global::camera_in_use = nullptr;
}

// ---- Where the arguments land ------------------------------------------------------------------

// Each forwarder that takes several arguments of one type, called with distinct values, against
// the engine operation called directly on a twin of the same state. A forwarder that swaps or
// drops an argument fails its row.
using Values = std::vector<double>;

// One row per forwarder: its name, and a closure that builds fresh state, runs either the glue or
// the engine operation, and returns what can be observed.
struct Landing {
  const char* glue;
  std::function<Values(bool through_glue)> run;
};

// Flattens all of the matrix's grid cells into one list so two matrices compare as a whole.
Values Grid(const Matrix& m) { return Values(std::begin(m.grid), std::end(m.grid)); }

// Coordinates, both texture coordinate sets and colours in one list, so an argument landing in the
// wrong field changes some value.
Values SurfaceState(const Surface* s) {
  Values v(s->vert_coords.begin(), s->vert_coords.end());
  v.insert(v.end(), s->vert_tex_coords0.begin(), s->vert_tex_coords0.end());
  v.insert(v.end(), s->vert_tex_coords1.begin(), s->vert_tex_coords1.end());
  v.insert(v.end(), s->vert_col.begin(), s->vert_col.end());
  return v;
}

const Landing kLandings[] = {
    {"Quaternion_FromAngleAxis", [](bool glue) {
       float x, y, z, w;
       // The glue takes its outputs as pointers where the engine operation takes references.
       if (glue) Quaternion_FromAngleAxis(40, 1, 2, 3, &x, &y, &z, &w);
       else Quaternion::FromAngleAxis(40, 1, 2, 3, x, y, z, w);
       return Values{x, y, z, w};
     }},
    {"Quaternion_MultiplyQuat", [](bool glue) {
       float x, y, z, w;
       if (glue) Quaternion_MultiplyQuat(1, 2, 3, 4, 5, 6, 7, 8, &x, &y, &z, &w);
       else Quaternion::MultiplyQuat(1, 2, 3, 4, 5, 6, 7, 8, x, y, z, w);
       return Values{x, y, z, w};
     }},
    {"Slerp", [](bool glue) {
       float x, y, z, w;
       if (glue) Slerp(0.1f, 0.2f, 0.3f, 0.9f, 0.5f, -0.1f, 0.2f, 0.8f, &x, &y, &z, &w, 0.3f);
       else Quaternion::Slerp(0.1f, 0.2f, 0.3f, 0.9f, 0.5f, -0.1f, 0.2f, 0.8f, x, y, z, w, 0.3f);
       return Values{x, y, z, w};
     }},
    {"QuatToEuler", [](bool glue) {
       float p, y, r;
       if (glue) QuatToEuler(0.8f, 0.1f, 0.5f, 0.3f, &p, &y, &r);
       else Quaternion::QuatToEuler(0.8f, 0.1f, 0.5f, 0.3f, p, y, r);
       return Values{p, y, r};
     }},
    {"QuatToMat", [](bool glue) {
       Matrix m;
       if (glue) QuatToMat(0.8f, 0.1f, 0.5f, 0.3f, &m);
       else Quaternion::QuatToMat(0.8f, 0.1f, 0.5f, 0.3f, &m);
       return Grid(m);
     }},
    {"InterpolateMatrix", [](bool glue) {
       Matrix from, to;
       from.Rotate(10, 50, 20);
       to.RotateYaw(5);
       if (glue) InterpolateMatrix(&to, &from, 0.25f);
       else Matrix::InterpolateMatrix(&to, &from, 0.25f);
       return Grid(to);
     }},
    {"Pick", [](bool glue) {
       Mesh* cube = Mesh::CreateCube();
       cube->PositionEntity(1, 2, 8);
       cube->EntityPickMode(2);
       // Pick's result is whether the cube was hit plus Picker's static picked fields, so both the
       // hit and its position and time are compared.
       Entity* hit = glue ? Pick(0.5f, 1.5f, 0, 1.2f, 2.3f, 20, 0.1f)
                          : Picker::Pick(0.5f, 1.5f, 0, 1.2f, 2.3f, 20, 0.1f);
       Values v{hit == cube ? 1.0 : 0.0, Picker::picked_x, Picker::picked_y, Picker::picked_z,
                Picker::picked_time};
       cube->FreeEntity();
       return v;
     }},
    {"GetChildFromAll", [](bool glue) {
       Pivot* top = Pivot::CreatePivot(nullptr);
       Pivot* a = Pivot::CreatePivot(top);
       Pivot::CreatePivot(a);
       Pivot* b = Pivot::CreatePivot(top);
       Pivot::CreatePivot(b);
       int count = 0;
       // The glue takes the count through a pointer; the found entity is encoded as -1 for none, 1
       // for b and 2 for any other.
       Entity* got = glue ? GetChildFromAll(top, 4, &count, b) : top->GetChildFromAll(4, count, b);
       Values v{static_cast<double>(count), got == nullptr ? -1.0 : got == b ? 1.0 : 2.0};
       // Freeing the top pivot here leaves no pivots behind for the second run of the row.
       top->FreeEntity();
       return v;
     }},
    {"SpriteTexCoords", [](bool glue) {
       Sprite* sprite = Sprite::CreateSprite();
       if (glue) SpriteTexCoords(sprite, 1, 2, 3, 4, 64, 32, 1);
       else sprite->SpriteTexCoords(1, 2, 3, 4, 64, 32, 1);
       Values v = SurfaceState(sprite->surf_list.front());
       sprite->FreeEntity();
       return v;
     }},
    {"SpriteVertexColor", [](bool glue) {
       Sprite* sprite = Sprite::CreateSprite();
       if (glue) SpriteVertexColor(sprite, 2, 10, 20, 30);
       else sprite->SpriteVertexColor(2, 10, 20, 30);
       Values v = SurfaceState(sprite->surf_list.front());
       sprite->FreeEntity();
       return v;
     }},
    {"MeshColor", [](bool glue) {
       Mesh* cube = Mesh::CreateCube();
       if (glue) MeshColor(cube, 10, 20, 30, 0.4f);
       else cube->MeshColor(10, 20, 30, 0.4f);
       Values v = SurfaceState(cube->surf_list.front());
       cube->FreeEntity();
       return v;
     }},
    {"SurfaceColor", [](bool glue) {
       Mesh* cube = Mesh::CreateCube();
       if (glue) SurfaceColor(cube->surf_list.front(), 10, 20, 30, 0.4f);
       else cube->surf_list.front()->SurfaceColor(10, 20, 30, 0.4f);
       Values v = SurfaceState(cube->surf_list.front());
       cube->FreeEntity();
       return v;
     }},
    {"AlignToVector", [](bool glue) {
       Pivot* p = Pivot::CreatePivot(nullptr);
       if (glue) AlignToVector(p, 1, 2, 3, 2, 0.5f);
       else p->AlignToVector(1, 2, 3, 2, 0.5f);
       Values v = Grid(p->mat);
       p->FreeEntity();
       return v;
     }},
    {"MQ_Turn", [](bool glue) {
       Pivot* p = Pivot::CreatePivot(nullptr);
       p->RotateEntity(10, 20, 30);
       if (glue) MQ_Turn(p, 25, 1, 2, 3, 1);
       else p->MQ_Turn(25, 1, 2, 3, 1);
       Values v = Grid(p->rotmat);
       p->FreeEntity();
       return v;
     }},
    {"MQ_GetScaleXYZ", [](bool glue) {
       Pivot* p = Pivot::CreatePivot(nullptr);
       p->ScaleEntity(2, 3, 4);
       float x, y, z;
       if (glue) MQ_GetScaleXYZ(p, &x, &y, &z);
       else p->MQ_GetScaleXYZ(&x, &y, &z);
       p->FreeEntity();
       return Values{x, y, z};
     }},
    {"EntityDistanceSquared", [](bool glue) {
       Pivot* a = Pivot::CreatePivot(nullptr);
       Pivot* b = Pivot::CreatePivot(nullptr);
       a->PositionEntity(1, 2, 3);
       b->PositionEntity(-4, 6, 0);
       Values v{glue ? EntityDistanceSquared(a, b) : a->EntityDistanceSquared(b)};
       a->FreeEntity();
       b->FreeEntity();
       return v;
     }},
    {"AddTransformedSpriteToSurface", [](bool glue) {
       Camera* camera = Camera::CreateCamera();
       Sprite* sprite = Sprite::CreateSprite();
       sprite->PositionEntity(1, 2, 3);
       camera->UpdateSprite(sprite);
       Mesh* mesh = Mesh::CreateMesh();
       Surface* s = mesh->CreateSurface();
       if (glue) AddTransformedSpriteToSurface(camera, sprite, s);
       else camera->AddTransformedSpriteToSurface(sprite, s);
       Values v = SurfaceState(s);
       for (Entity* e : std::initializer_list<Entity*>{camera, sprite, mesh}) e->FreeEntity();
       return v;
     }},
    {"CollapseChildren", [](bool glue) {
       Pivot* top = Pivot::CreatePivot(nullptr);
       Mesh* child = Mesh::CreateCube(top);
       child->PositionEntity(3, 0, 0);
       Mesh* dest = Mesh::CreateMesh();
       // The glue takes an extra leading argument, passed nullptr here, that the static engine
       // call does not have.
       Mesh* got = glue ? CollapseChildren(nullptr, top, dest) : Mesh::CollapseChildren(top, dest);
       Values v{got == dest ? 1.0 : 0.0};
       for (Surface* s : dest->surf_list) {
         const Values state = SurfaceState(s);
         v.insert(v.end(), state.begin(), state.end());
       }
       top->FreeEntity();
       dest->FreeEntity();
       return v;
     }},
    {"accPerspective", [](bool glue) {
       Camera* camera = Camera::CreateCamera();
       // The projection is read back from OpenGL after the call, so the comparison covers what the
       // camera actually loaded.
       if (glue) accPerspective(camera, 0.9f, 1.5f, 2, 300, 0, 0, 0, 0, 1);
       else camera->accPerspective(0.9f, 1.5f, 2, 300, 0, 0, 0, 0, 1);
       GLfloat m[16];
       glGetFloatv(GL_PROJECTION_MATRIX, m);
       camera->FreeEntity();
       return Values(std::begin(m), std::end(m));
     }},
    {"accFrustum", [](bool glue) {
       Camera* camera = Camera::CreateCamera();
       if (glue) accFrustum(camera, -1, 2, -3, 4, 5, 600, 0, 0, 0, 0, 1);
       else camera->accFrustum(-1, 2, -3, 4, 5, 600, 0, 0, 0, 0, 1);
       GLfloat m[16];
       glGetFloatv(GL_PROJECTION_MATRIX, m);
       camera->FreeEntity();
       return Values(std::begin(m), std::end(m));
     }},
};

TEST_F(GlueTest, ArgumentsLandWhereTheEngineOperationTakesThem) {
  for (const Landing& row : kLandings) {
    SCOPED_TRACE(row.glue);
    // Each row runs through the glue first and then directly; every closure builds its own
    // objects, so both runs start from the same state.
    const Values through_glue = row.run(true);
    const Values direct = row.run(false);
    // An empty direct result would make the equality check pass without comparing anything.
    EXPECT_FALSE(direct.empty());
    // The comparison is exact: the same operation on the same inputs has to give the same floats.
    EXPECT_EQ(through_glue, direct);
  }
}

}  // namespace
