// The stencil-shadow commands, field access and glue reach the engine's shadow objects: each code
// names its own member or static, and each glue function does its engine operation.
#include <GL/glew.h>

#include "command_fixture.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/render/shadow_object.h"

namespace {

using ShadowCommandTest = CommandTest;

TEST_F(ShadowCommandTest, CreateResetAndFree) {
  Mesh* cube = Mesh::CreateCube();
  // The switch reaches the engine as its low byte.
  ShadowObject* shadow = commands::CreateShadow(cube, 0x101);
  ASSERT_NE(shadow, nullptr);
  // 0x101 arrives as 1.
  EXPECT_EQ(shadow->Static, 1);
  EXPECT_EQ(shadow->Parent, cube);
  // While this is the only shadow, the list holds just it and shadows are enabled. Freeing it
  // clears both.
  EXPECT_EQ(ShadowObject::shadow_list, std::vector<ShadowObject*>{shadow});
  EXPECT_EQ(Global::shadows_enabled, 1);
  // VCreated is set by hand so that ResetShadow's clearing is visible.
  shadow->VCreated = 1;
  commands::ResetShadow(shadow);
  EXPECT_EQ(shadow->VCreated, 0);
  commands::FreeShadow(shadow);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::shadows_enabled, 0);
}

TEST_F(ShadowCommandTest, FieldCodesNameTheirMembers) {
  using namespace commands;
  Mesh* cube = Mesh::CreateCube();
  ShadowObject* shadow = CreateShadow(cube, 0);
  const struct {
    int code;
    const float* want;
  } floats[] = {{9, &ShadowObject::volume_length}, {12, &ShadowObject::light_x},
                {13, &ShadowObject::light_y},      {14, &ShadowObject::light_z},
                {16, &ShadowObject::shadow_red},   {17, &ShadowObject::shadow_green},
                {18, &ShadowObject::shadow_blue},  {19, &ShadowObject::shadow_alpha}};
  // Codes 9 and 12-19 name float statics, 10 a byte static, 11 and 15 int statics. Codes 2-8 are
  // per-object fields.
  for (const auto& f : floats) EXPECT_EQ(StaticFloatField(kShadowObjectClass, f.code), f.want) << f.code;
  EXPECT_EQ(StaticByteField(kShadowObjectClass, 10), &ShadowObject::front_caps);
  EXPECT_EQ(StaticIntField(kShadowObjectClass, 11), &ShadowObject::light_push);
  EXPECT_EQ(StaticIntField(kShadowObjectClass, 15), &ShadowObject::stencil_clear);
  EXPECT_EQ(StaticListSize(kShadowObjectClass, 1), 1);
  EXPECT_EQ(ShadowObjectByteField(shadow, 6), &shadow->Render);
  EXPECT_EQ(ShadowObjectByteField(shadow, 7), &shadow->Static);
  EXPECT_EQ(ShadowObjectByteField(shadow, 8), &shadow->VCreated);
  EXPECT_EQ(ShadowObjectIntField(shadow, 3), &shadow->cnt_tris);
  // For the cube the test expects 11 in this field.
  EXPECT_EQ(*ShadowObjectIntField(shadow, 3), 11);
  EXPECT_EQ(ShadowObjectMeshField(shadow, 2), cube);
  EXPECT_EQ(ShadowObjectMeshField(shadow, 4), shadow->ShadowMesh);
  EXPECT_EQ(ShadowObjectSurfaceField(shadow, 5), shadow->ShadowVolume);
  // Codes outside each accessor's own set give nullptr, including 5, which only the surface
  // accessor knows.
  for (int code : {0, 1, 5, 9}) {
    EXPECT_EQ(ShadowObjectByteField(shadow, code), nullptr) << code;
    EXPECT_EQ(ShadowObjectIntField(shadow, code), nullptr) << code;
    EXPECT_EQ(ShadowObjectMeshField(shadow, code), nullptr) << code;
  }
  // Code 4 is a mesh code, so the surface accessor refuses it.
  EXPECT_EQ(ShadowObjectSurfaceField(shadow, 4), nullptr);
  FreeShadow(shadow);
}

TEST_F(ShadowCommandTest, GlueDoesTheEngineOperations) {
  using namespace commands;
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(0, 0, 10);
  ShadowObject* shadow = CreateShadow(cube, 0);
  // Channels are divided by 255, so 255 gives 1, 51 gives 0.2 and 127.5 gives 0.5.
  ShadowColor(255, 51, 0, 127.5f);
  EXPECT_FLOAT_EQ(ShadowObject::shadow_red, 1);
  EXPECT_FLOAT_EQ(ShadowObject::shadow_green, 0.2f);
  EXPECT_FLOAT_EQ(ShadowObject::shadow_alpha, 0.5f);
  // Zeroing first lets the 5 that ShadowInit sets show.
  ShadowObject::stencil_clear = 0;
  ShadowInit();
  EXPECT_EQ(ShadowObject::stencil_clear, 5);

  // Init builds the table again; UpdateCaster builds a volume for the light given.
  shadow->tris.back()->nb[0] = -1;
  Init(shadow);
  EXPECT_NE(shadow->tris.back()->nb[0], -1);
  InitShadow(shadow);
  // InitShadow fills each triangle's neighbour pointers from its neighbour indices.
  EXPECT_EQ(shadow->tris.back()->nb_tri[0], shadow->tris[shadow->tris.back()->nb[0]]);
  UpdateAnim(shadow);  // not animated: the corners stay
  // With the light at the origin and the cube at z 10, the volume extends 10 units away from the
  // light.
  ShadowObject::light_x = 0, ShadowObject::light_y = 0, ShadowObject::light_z = 0;
  ShadowObject::volume_length = 10;
  UpdateCaster(shadow);
  EXPECT_EQ(shadow->VCreated, 1);
  EXPECT_GT(shadow->ShadowVolume->CountTriangles(), 0);

  // The pass of one camera, and the volumes drawn bare.
  Camera* cam = Camera::CreateCamera();
  Light::CreateLight(2);
  ShadowObjectUpdate(cam);
  EXPECT_EQ(shadow->Render, 1);
  RenderVolume();
  ShadowRenderWorldZFail();
  // Drawing leaves the stencil test off.
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Removing the shadow from its mesh empties the list, but shadows stay enabled until FreeShadow.
  RemoveShadowfromMesh(shadow, cube);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
  EXPECT_EQ(Global::shadows_enabled, 1);
  FreeShadow(shadow);
  EXPECT_EQ(Global::shadows_enabled, 0);
}

}  // namespace
