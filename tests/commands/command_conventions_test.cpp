// The conventions every command follows: booleans count by their low byte, the appearance
// setters leave children alone, copies and frees go through the entity's own kind, text results
// hand back the engine's text, and the surface builders number as the engine does.
#include <cstring>
#include <vector>

#include "command_fixture.h"
#include "engine/commands/glue.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/pivot.h"

namespace {

using namespace commands;
using CommandConventionsTest = CommandTest;

// Only the low byte of each flag counts here, so 256 acts as false and 257 as true.
TEST_F(CommandConventionsTest, BooleansCountByTheirLowByte) {
  Pivot* parent = CreatePivot(nullptr);
  PositionEntity(parent, 10, 0, 0, 0);
  Pivot* child = CreatePivot(parent);
  // The parent sits at x 10, so positioning the child at world x 1 leaves a local x of 1 - 10 =
  // -9, while a local placement leaves 1.
  const struct { int global; float local_x; } cases[] = {{0, 1}, {1, -9}, {256, 1}, {257, -9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.global);
    PositionEntity(child, 1, 2, 3, c.global);
    EXPECT_FLOAT_EQ(child->px, c.local_x);
    // A set low byte reads world x, which is always 1; a clear one reads the local x the case
    // expects.
    EXPECT_FLOAT_EQ(EntityX(child, c.global), c.global % 256 ? 1 : c.local_x);
  }

  // ClearSurface: 257 clears like 1, 256 keeps like 0.
  Mesh* mesh = CreateMesh(nullptr);
  Surface* kept = CreateSurface(mesh, nullptr);
  Surface* cleared = CreateSurface(mesh, nullptr);
  for (Surface* s : {kept, cleared}) AddVertex(s, 0, 0, 0, 0, 0, 0);
  // The second argument is the flag that clears vertices: 256 behaves as 0 and keeps the one
  // vertex, 257 as 1 and drops it.
  ClearSurface(kept, 256, 0);
  ClearSurface(cleared, 257, 0);
  EXPECT_EQ(CountVertices(kept), 1);
  EXPECT_EQ(CountVertices(cleared), 0);

  // The recursive switch of EntityType.
  Pivot* typed_alone = CreatePivot(nullptr);
  Pivot* below_alone = CreatePivot(typed_alone);
  // With 256 the type goes on the named pivot only, while 257 also reaches the child below
  // typed_all.
  EntityType(typed_alone, 3, 256);
  Pivot* typed_all = CreatePivot(nullptr);
  Pivot* below_all = CreatePivot(typed_all);
  EntityType(typed_all, 3, 257);
  EXPECT_EQ(GetEntityType(typed_alone), 3);
  EXPECT_EQ(GetEntityType(below_alone), 0);
  EXPECT_EQ(GetEntityType(below_all), 3);

  // The glue's MQ_Turn: 256 turns in the parent's frame like 0, 257 in the world's like 1.
  const auto turned = [](int global) {
    Pivot* p = CreatePivot(nullptr);
    RotateEntity(p, 10, 20, 30, 0);
    MQ_Turn(p, 25, 1, 2, 3, global);
    std::vector<float> grid(p->rotmat.grid, p->rotmat.grid + 16);
    FreeEntity(p);
    return grid;
  };
  // Without this guard, the two comparisons below would pass even if the flag were ignored.
  ASSERT_NE(turned(0), turned(1));  // the two frames differ for this turn
  EXPECT_EQ(turned(256), turned(0));
  EXPECT_EQ(turned(257), turned(1));
}

TEST_F(CommandConventionsTest, CameraClsModePassesWholeInts) {
  Camera* cam = CreateCamera(nullptr);
  // Unlike the flags above, these are passed whole: 256 and 512 have a low byte of 0 yet both read
  // back as 1.
  CameraClsMode(cam, 256, 512);
  EXPECT_EQ(cam->cls_color, 1);
  EXPECT_EQ(cam->cls_zbuffer, 1);
  CameraClsMode(cam, 0, 0);
  EXPECT_EQ(cam->cls_color, 0);
  EXPECT_EQ(cam->cls_zbuffer, 0);
}

TEST_F(CommandConventionsTest, AppearanceSettersLeaveChildrenAlone) {
  Mesh* parent = CreateCube(nullptr);
  Mesh* child = CreateCube(parent);
  Texture* tex = CreateTexture(4, 4, 0, 1);
  // Colour components are scaled from 0 to 255 down to 0 to 1, so 51 becomes 0.2, 102 becomes 0.4
  // and 153 becomes 0.6.
  EntityColor(parent, 51, 102, 153);
  EntityAlpha(parent, 0.5f);
  EntityShininess(parent, 0.25f);
  EntityBlend(parent, 3);
  EntityFX(parent, 1);
  EntityTexture(parent, tex, 0, 0);
  EntityOrder(parent, 2);
  EXPECT_FLOAT_EQ(parent->brush.red, 0.2f);
  EXPECT_FLOAT_EQ(parent->brush.alpha, 0.5f);
  EXPECT_EQ(parent->brush.blend, 3);
  EXPECT_EQ(parent->order, 2);
  // A default-constructed brush supplies the values the child must still hold.
  const Brush plain;
  EXPECT_EQ(child->brush.red, plain.red);
  EXPECT_EQ(child->brush.alpha, plain.alpha);
  EXPECT_EQ(child->brush.shine, plain.shine);
  EXPECT_EQ(child->brush.blend, plain.blend);
  EXPECT_EQ(child->brush.fx, plain.fx);
  EXPECT_EQ(child->brush.tex[0], nullptr);
  EXPECT_EQ(child->order, 0);
  FreeTexture(tex);
}

TEST_F(CommandConventionsTest, PaintEntityTakesTheBrushAlone) {
  Mesh* mesh = CreateCube(nullptr);
  Brush* brush = CreateBrush(51, 102, 153);
  BrushAlpha(brush, 0.5f);
  // The mesh takes the brush's values, and GetEntityBrush hands back a new brush, so each one is
  // freed on its own.
  PaintEntity(mesh, brush);
  EXPECT_FLOAT_EQ(mesh->brush.green, 0.4f);
  EXPECT_FLOAT_EQ(mesh->brush.alpha, 0.5f);
  Brush* copy = GetEntityBrush(mesh);
  EXPECT_NE(copy, brush);
  EXPECT_FLOAT_EQ(copy->blue, 0.6f);
  FreeBrush(copy);
  FreeBrush(brush);
}

TEST_F(CommandConventionsTest, CopiesAreMadeByTheEntitysOwnKind) {
  Pivot* parent = CreatePivot(nullptr);
  // Each copy must keep its dynamic kind and be placed under the given parent, four children in
  // all.
  Entity* camera = CopyEntity(CreateCamera(nullptr), parent);
  Entity* light = CopyEntity(CreateLight(1, nullptr), parent);
  Entity* sprite = CopyEntity(CreateSprite(nullptr), parent);
  Entity* mesh = CopyEntity(CreateCube(nullptr), parent);
  EXPECT_NE(dynamic_cast<Camera*>(camera), nullptr);
  EXPECT_NE(dynamic_cast<Light*>(light), nullptr);
  EXPECT_NE(dynamic_cast<Sprite*>(sprite), nullptr);
  EXPECT_NE(dynamic_cast<Mesh*>(mesh), nullptr);
  EXPECT_EQ(CountChildren(parent), 4);
  EXPECT_EQ(GetParent(camera), parent);
  FreeEntity(camera);
  // Only the original camera stays listed, because freeing the copy takes it off both the camera
  // list and its parent.
  EXPECT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(CountChildren(parent), 3);
}

TEST_F(CommandConventionsTest, TextResultsAreTheEnginesText) {
  Pivot* pivot = CreatePivot(nullptr);
  EXPECT_STREQ(EntityName(pivot), "");
  NameEntity(pivot, "lamp post");
  const char* name = EntityName(pivot);
  EXPECT_STREQ(name, "lamp post");
  // A pivot created without a parent is found by name from the world's root entity.
  EXPECT_EQ(FindChild(Global::root_ent, "lamp post"), pivot);
  EXPECT_STREQ(EntityClass(CreateCube(nullptr)), "Mesh");
  EXPECT_STREQ(EntityClass(CreateCamera(nullptr)), "Camera");
  // An empty name clears the earlier one, so EntityName returns an empty string again.
  NameEntity(pivot, "");
  EXPECT_STREQ(EntityName(pivot), "");

  const std::string file = WritePng("command_name.png", 4, 4, [](int, int) {
    return std::array<unsigned char, 4>{1, 2, 3, 255};
  });
  Texture* tex = LoadTexture(file.c_str(), 0);
  ASSERT_NE(tex, nullptr);
  const char* text = TextureName(tex);
  // Pointer equality shows the command returns the engine's own text rather than a copy.
  EXPECT_EQ(text, tex->TextureName());
  // Only the file name is checked, because the folder in front of it depends on the process.
  EXPECT_NE(std::strstr(text, "command_name.png"), nullptr);
}

TEST_F(CommandConventionsTest, LastTransformationIsReadBack) {
  Pivot* pivot = CreatePivot(nullptr);
  // Turned 90 degrees about y, the local point (0, 0, 1) lands one unit along -x from x 5, giving
  // 4. The normal (0, 0, 2) is neither moved nor kept at length 2, so it reads -1.
  PositionEntity(pivot, 5, 0, 0, 0);
  TurnEntity(pivot, 0, 90, 0, 0);
  TFormPoint(0, 0, 1, pivot, nullptr);
  EXPECT_NEAR(TFormedX(), 4, 1e-5);
  EXPECT_NEAR(TFormedY(), 0, 1e-5);
  EXPECT_NEAR(TFormedZ(), 0, 1e-5);
  TFormNormal(0, 0, 2, pivot, nullptr);
  EXPECT_NEAR(TFormedX(), -1, 1e-5);
}

TEST_F(CommandConventionsTest, SurfaceBuildersNumberAsTheEngineDoes) {
  Mesh* mesh = CreateMesh(nullptr);
  Surface* surf = CreateSurface(mesh, nullptr);
  EXPECT_EQ(AddVertex(surf, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(AddVertex(surf, 1, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(AddVertex(surf, 0, 1, 0, 0, 0, 0), 2);
  // Vertices are numbered from 0, while AddTriangle returns 1 for the first triangle and 2 for the
  // second.
  EXPECT_EQ(AddTriangle(surf, 0, 1, 2), 1);
  // Only the low 16 bits of a corner count: 65536 names vertex 0.
  EXPECT_EQ(AddTriangle(surf, 65536, 1, 65538), 2);
  // Once 65538 wraps to 2, both triangles have corners 0, 1 and 2, so these reads hold whichever
  // triangle index 1 names.
  EXPECT_EQ(TriangleVertex(surf, 1, 0), 0);
  EXPECT_EQ(TriangleVertex(surf, 1, 1), 1);
  EXPECT_EQ(TriangleVertex(surf, 1, 2), 2);
  EXPECT_EQ(CountTriangles(surf), 2);

  // The divisions of CreatePlane are not read.
  Mesh* five = CreatePlane(5, nullptr);
  Mesh* none = CreatePlane(0, nullptr);
  // Equal vertex counts and matching x and z values show that 5 divisions build the same plane as
  // 0.
  ASSERT_EQ(CountVertices(GetSurface(five, 1)), CountVertices(GetSurface(none, 1)));
  for (int v = 0; v < CountVertices(GetSurface(five, 1)); ++v) {
    EXPECT_EQ(VertexX(GetSurface(five, 1), v), VertexX(GetSurface(none, 1), v));
    EXPECT_EQ(VertexZ(GetSurface(five, 1), v), VertexZ(GetSurface(none, 1), v));
  }
}

TEST_F(CommandConventionsTest, CollisionQueriesOutsideTheRecordsAnswerZero) {
  Pivot* pivot = CreatePivot(nullptr);
  EXPECT_EQ(CountCollisions(pivot), 0);
  // Records are numbered from 1 here, so 0 and -1 fall below them and 1 lies past the empty record
  // list; every query must still answer zero or null.
  for (int index : {0, 1, -1}) {
    EXPECT_EQ(CollisionX(pivot, index), 0);
    EXPECT_EQ(CollisionEntity(pivot, index), nullptr);
    EXPECT_EQ(CollisionSurface(pivot, index), nullptr);
    EXPECT_EQ(CollisionTriangle(pivot, index), 0);
  }
  // The pivot has no children, so asking for the first child answers null.
  EXPECT_EQ(GetChild(pivot, 1), nullptr);
  EXPECT_EQ(FindChild(pivot, "nothing"), nullptr);
}

}  // namespace
