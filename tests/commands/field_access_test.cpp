// Field access: every member code of every accessor, on live engine objects, answers that member
// (a value written through the answer lands in the member; object-valued members answer the object
// itself), while the neighbouring codes answer null; the list size and element functions; the
// constructors; the child-list mirror functions and what freeing does to them.
#include "engine/commands/field_access.h"
#include "engine/commands/pending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/name_list.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/global.h"
#include "engine/render/light.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/action.h"
#include "engine/scene/brush.h"
#include "engine/scene/matrix.h"
#include "engine/scene/pivot.h"
#include "engine/scene/quaternion.h"
#include "render/render_fixture.h"

namespace {

using namespace commands;

// ---- Names -------------------------------------------------------------------------------------

TEST(FieldAccessNames, ListedAndPendingFunctionsMakeUpTheTable) {
  std::vector<std::string> listed, pending;
#define LISTED(name, result, params) listed.push_back(#name);
#define PENDING(name, waits_for) pending.push_back(#name);
  COMMANDS_FIELD_ACCESS_FUNCTIONS(LISTED)
  PENDING_FIELD_ACCESS(PENDING)
#undef LISTED
#undef PENDING
  commands_test::ExpectNamesCover("field_access.txt", listed, pending);
}

// Each listed function is defined with the listed type (a definition of another type would
// make the name an overload set and stop this from compiling).
#define DEFINED(name, result, params)                                          \
  static_assert(std::is_same_v<decltype(&commands::name), result(*) params>); \
  [[maybe_unused]] constexpr auto k##name##Address = &commands::name;
COMMANDS_FIELD_ACCESS_FUNCTIONS(DEFINED)
#undef DEFINED

// ---- Code tables -------------------------------------------------------------------------------

template <class T>
struct Row {
  int code;
  T* where;  // the member itself, or for object-valued members the object it holds
};

// Every code from -1 to three past the highest row: a row's code answers the row's member, every
// other code null. Then a distinct value written through each answer must land in the member
// (the old value is put back afterwards).
template <class T, class Accessor>
void ExpectCodes(const std::string& what, Accessor accessor, const std::vector<Row<T>>& rows) {
  int top = 0;
  for (const auto& row : rows) top = std::max(top, row.code);
  for (int code = -1; code <= top + 3; ++code) {
    const auto row = std::ranges::find(rows, code, &Row<T>::code);
    T* want = row != rows.end() ? row->where : nullptr;
    EXPECT_EQ(accessor(code), want) << what << " code " << code;
  }
  if constexpr (std::is_arithmetic_v<T> && !std::is_const_v<T>) {
    for (const auto& row : rows) {
      T* got = accessor(row.code);
      if (got == nullptr || row.where == nullptr) continue;
      const T kept = *got;
      const T value = static_cast<T>(100 + row.code);
      *got = value;
      EXPECT_EQ(*row.where, value) << what << " code " << row.code;
      *got = kept;  // statics are shared by every later test
    }
  }
}

// A scene of one live object of every class the accessors read, made through the engine.
class FieldAccessTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    mesh = Mesh::CreateMesh();
    bone = mesh->CreateBone(mesh);
    surface = mesh->CreateSurface();
    for (int i = 0; i < 3; ++i) surface->AddVertex(float(i), 1, 2, 0.5f, 0.25f);
    surface->AddTriangle(0, 1, 2);
    for (auto* a : {&surface->vert_bone1_no, &surface->vert_bone2_no, &surface->vert_bone3_no,
                    &surface->vert_bone4_no})
      a->resize(4);
    for (auto* a : {&surface->vert_weight1, &surface->vert_weight2, &surface->vert_weight3,
                    &surface->vert_weight4, &surface->vert_tex_coords1, &surface->vert_col})
      a->resize(12);
    sprite = Sprite::CreateSprite();
    camera = Camera::CreateCamera();
    light = Light::CreateLight(2);
    pivot = Pivot::CreatePivot(nullptr);
    texture = Texture::CreateTexture(8, 8);
    texture->frames = {11, 12, 13};
    texture->framebuffer = framebuffer_names;
    shader = Shader::CreateShaderMaterial("field");
    action = Action::CreateAction(mesh, 1, pivot, 1, 2, 3, 0.5f);
    brush = Brush::CreateBrush(10, 20, 30);
    bone->keys->Resize(3);
  }
  void TearDown() override {
    if (action != nullptr) action->FreeAction();
    Brush::FreeBrush(brush);
    if (shader != nullptr) shader->FreeShader();
    if (texture != nullptr) {
      texture->framebuffer = nullptr;
      texture->FreeTexture();
    }
    RenderTest::TearDown();
  }

  Mesh* mesh = nullptr;
  Bone* bone = nullptr;
  Surface* surface = nullptr;
  Sprite* sprite = nullptr;
  Camera* camera = nullptr;
  Light* light = nullptr;
  Pivot* pivot = nullptr;
  Texture* texture = nullptr;
  Shader* shader = nullptr;
  Action* action = nullptr;
  Brush* brush = nullptr;
  unsigned int framebuffer_names[2] = {21, 22};
};

TEST_F(FieldAccessTest, EntityCodesReachTheirMembers) {
  Entity* e = mesh;
  ExpectCodes<int>("EntityIntField", [&](int c) { return EntityIntField(e, c); },
                   {{20, &e->order}, {22, &e->hide}, {27, &e->anim}, {28, &e->anim_render},
                    {29, &e->anim_mode}, {32, &e->anim_seq}, {33, &e->anim_trans},
                    {34, &e->anim_dir}, {35, e->anim_seqs_first.data()},
                    {36, e->anim_seqs_last.data()}, {37, &e->no_seqs}, {38, &e->anim_update},
                    {39, &e->anim_list}, {40, &e->collision_type}, {49, &e->no_collisions},
                    {60, &e->new_no}, {62, &e->dynamic}, {69, &e->pick_mode}, {70, &e->obscurer}});
  ExpectCodes<float>(
      "EntityFloatField", [&](int c) { return EntityFloatField(e, c); },
      {{6, &e->px},          {7, &e->py},          {8, &e->pz},           {9, &e->sx},
       {10, &e->sy},         {11, &e->sz},         {12, &e->rx},          {13, &e->ry},
       {14, &e->rz},         {15, &e->qw},         {16, &e->qx},          {17, &e->qy},
       {18, &e->qz},         {21, &e->alpha_order}, {23, &e->cull_radius}, {30, &e->anim_time},
       {31, &e->anim_speed}, {41, &e->radius_x},   {42, &e->radius_y},    {43, &e->box_x},
       {44, &e->box_y},      {45, &e->box_z},      {46, &e->box_w},       {47, &e->box_h},
       {48, &e->box_d},      {51, &e->old_x},      {52, &e->old_y},       {53, &e->old_z},
       {54, &e->old_pitch},  {55, &e->old_yaw},    {56, &e->old_roll},    {57, &e->new_x},
       {58, &e->new_y},      {59, &e->new_z},      {63, &e->dynamic_x},   {64, &e->dynamic_y},
       {65, &e->dynamic_z},  {66, &e->dynamic_yaw}, {67, &e->dynamic_pitch},
       {68, &e->dynamic_roll}});
  e->NameEntity("a name");
  e->NameClass("a class");
  ExpectCodes<const char>("EntityStringField", [&](int c) { return EntityStringField(e, c); },
                          {{24, e->name.c_str()}, {25, e->class_name.c_str()}});
  EXPECT_STREQ(EntityStringField(e, 24), "a name");
  EXPECT_STREQ(EntityStringField(e, 25), "a class");
  ExpectCodes<Entity>("EntityEntityField", [&](int c) { return EntityEntityField(bone, c); },
                      {{3, mesh}});
  ExpectCodes<Brush>("EntityBrushField", [&](int c) { return EntityBrushField(e, c); },
                     {{19, &e->brush}});
  ExpectCodes<Matrix>("EntityMatrixField", [&](int c) { return EntityMatrixField(e, c); },
                      {{4, &e->mat}, {5, &e->rotmat}, {61, &e->old_mat}});
}

TEST_F(FieldAccessTest, MeshSpriteAndBoneNumberTheirOwnMembersFromOne) {
  ExpectCodes<int>("MeshIntField", [&](int c) { return MeshIntField(mesh, c); },
                   {{1, &mesh->no_surfs}, {7, &mesh->reset_col_tree}, {8, &mesh->reset_bounds}});
  ExpectCodes<float>("MeshFloatField", [&](int c) { return MeshFloatField(mesh, c); },
                     {{9, &mesh->min_x}, {10, &mesh->min_y}, {11, &mesh->min_z},
                      {12, &mesh->max_x}, {13, &mesh->max_y}, {14, &mesh->max_z}});
  ExpectCodes<Matrix>("MeshMatrixField", [&](int c) { return MeshMatrixField(mesh, c); },
                      {{5, &mesh->mat_sp}});
  ExpectCodes<std::vector<Bone*>>("MeshBoneListField",
                                  [&](int c) { return MeshBoneListField(mesh, c); },
                                  {{4, &mesh->bones}});

  ExpectCodes<int>("SpriteIntField", [&](int c) { return SpriteIntField(sprite, c); },
                   {{6, &sprite->view_mode}, {7, &sprite->render_mode}});
  ExpectCodes<float>("SpriteFloatField", [&](int c) { return SpriteFloatField(sprite, c); },
                     {{1, &sprite->angle}, {2, &sprite->scale_x}, {3, &sprite->scale_y},
                      {4, &sprite->handle_x}, {5, &sprite->handle_y}});

  Bone* b = bone;
  ExpectCodes<float>("BoneFloatField", [&](int c) { return BoneFloatField(b, c); },
                     {{1, &b->n_px},  {2, &b->n_py},  {3, &b->n_pz},  {4, &b->n_sx},
                      {5, &b->n_sy},  {6, &b->n_sz},  {7, &b->n_rx},  {8, &b->n_ry},
                      {9, &b->n_rz},  {10, &b->n_qw}, {11, &b->n_qx}, {12, &b->n_qy},
                      {13, &b->n_qz}, {18, &b->kx},   {19, &b->ky},   {20, &b->kz},
                      {21, &b->kqw},  {22, &b->kqx},  {23, &b->kqy},  {24, &b->kqz}});
  ExpectCodes<AnimationKeys>("BoneAnimationKeysField",
                             [&](int c) { return BoneAnimationKeysField(b, c); },
                             {{14, b->keys.get()}});
  ExpectCodes<Matrix>("BoneMatrixField", [&](int c) { return BoneMatrixField(b, c); },
                      {{15, &b->mat2}, {16, &b->inv_mat}, {17, &b->tform_mat}});
}

TEST_F(FieldAccessTest, AnimationKeysAnswerTheirArrays) {
  AnimationKeys* k = bone->keys.get();
  ExpectCodes<int>("AnimationKeysIntField", [&](int c) { return AnimationKeysIntField(k, c); },
                   {{1, &k->frames}, {2, k->flags.data()}});
  ExpectCodes<float>("AnimationKeysFloatField",
                     [&](int c) { return AnimationKeysFloatField(k, c); },
                     {{3, k->px.data()}, {4, k->py.data()}, {5, k->pz.data()}, {6, k->sx.data()},
                      {7, k->sy.data()}, {8, k->sz.data()}, {9, k->qw.data()}, {10, k->qx.data()},
                      {11, k->qy.data()}, {12, k->qz.data()}});
}

TEST_F(FieldAccessTest, SurfaceCodesReachTheirArraysAndMembers) {
  Surface* s = surface;
  s->brush->NameBrush("surface brush");
  s->ShaderMat = shader;
  ExpectCodes<uint16_t>("SurfaceUShortField", [&](int c) { return SurfaceUShortField(s, c); },
                        {{8, s->tris.data()}});
  ExpectCodes<int>("SurfaceIntField", [&](int c) { return SurfaceIntField(s, c); },
                   {{1, &s->no_verts}, {2, &s->no_tris}, {9, s->vert_bone1_no.data()},
                    {10, s->vert_bone2_no.data()}, {11, s->vert_bone3_no.data()},
                    {12, s->vert_bone4_no.data()}, {20, &s->vert_array_size},
                    {21, &s->tri_array_size}, {22, &s->vmin}, {23, &s->vmax},
                    {24, &s->vbo_enabled}, {25, &s->reset_vbo}, {26, &s->alpha_enable}});
  ExpectCodes<unsigned int>("SurfaceUIntField", [&](int c) { return SurfaceUIntField(s, c); },
                            {{19, &s->vbo_id[0]}});
  ExpectCodes<float>("SurfaceFloatField", [&](int c) { return SurfaceFloatField(s, c); },
                     {{3, s->vert_coords.data()}, {4, s->vert_norm.data()},
                      {5, s->vert_tex_coords0.data()}, {6, s->vert_tex_coords1.data()},
                      {7, s->vert_col.data()}, {13, s->vert_weight1.data()},
                      {14, s->vert_weight2.data()}, {15, s->vert_weight3.data()},
                      {16, s->vert_weight4.data()}});
  ExpectCodes<Brush>("SurfaceBrushField", [&](int c) { return SurfaceBrushField(s, c); },
                     {{17, s->brush}});
  ExpectCodes<Shader>("SurfaceShaderField", [&](int c) { return SurfaceShaderField(s, c); },
                      {{18, shader}});
  s->ShaderMat = nullptr;
}

TEST_F(FieldAccessTest, BrushCodesReachTheirMembers) {
  Brush* b = brush;
  b->NameBrush("brushed");
  b->BrushTexture(texture, 0, 3);
  ExpectCodes<int>("BrushIntField", [&](int c) { return BrushIntField(b, c); },
                   {{1, &b->no_texs}, {8, &b->blend}, {9, &b->fx}});
  ExpectCodes<unsigned int>("BrushUIntField", [&](int c) { return BrushUIntField(b, c); },
                            {{10, &b->cache_frame[0]}});
  ExpectCodes<float>("BrushFloatField", [&](int c) { return BrushFloatField(b, c); },
                     {{3, &b->red}, {4, &b->green}, {5, &b->blue}, {6, &b->alpha},
                      {7, &b->shine}});
  ExpectCodes<const char>("BrushStringField", [&](int c) { return BrushStringField(b, c); },
                          {{2, b->name.c_str()}});
  EXPECT_STREQ(BrushStringField(b, 2), "brushed");
  ExpectCodes<Texture>("BrushTextureField slot 3",
                       [&](int c) { return BrushTextureField(b, c, 3); }, {{11, texture}});
  EXPECT_EQ(BrushTextureField(b, 11, 0), nullptr);
  // Slots outside the eight answer null instead of reading past the slot array.
  for (int slot : {-1, 8, 9, 1000, -1000}) EXPECT_EQ(BrushTextureField(b, 11, slot), nullptr) << slot;
}

TEST_F(FieldAccessTest, CameraAndLightCodesReachTheirMembers) {
  Camera* c = camera;
  ExpectCodes<uint8_t>("CameraByteField", [&](int k) { return CameraByteField(c, k); },
                       {{10, &c->cls_color}, {11, &c->cls_zbuffer}});
  ExpectCodes<int>("CameraIntField", [&](int k) { return CameraIntField(c, k); },
                   {{3, &c->vx}, {4, &c->vy}, {5, &c->vwidth}, {6, &c->vheight},
                    {15, &c->proj_mode}, {16, &c->fog_mode}, {22, &c->project_enabled},
                    {25, &c->Viewport[0]}});
  ExpectCodes<float>("CameraFloatField", [&](int k) { return CameraFloatField(c, k); },
                     {{7, &c->cls_r}, {8, &c->cls_g}, {9, &c->cls_b}, {12, &c->range_near},
                      {13, &c->range_far}, {14, &c->zoom}, {17, &c->fog_r}, {18, &c->fog_g},
                      {19, &c->fog_b}, {20, &c->fog_range_near}, {21, &c->fog_range_far},
                      {23, &c->mod_mat[0]}, {24, &c->proj_mat[0]}, {29, &c->frustum[0][0]}});

  Light* l = light;
  ExpectCodes<uint8_t>("LightByteField", [&](int k) { return LightByteField(l, k); },
                       {{6, &l->cast_shadow}, {7, reinterpret_cast<uint8_t*>(&l->light_type)}});
  ExpectCodes<float>("LightFloatField", [&](int k) { return LightFloatField(l, k); },
                     {{8, &l->Range}, {9, &l->red}, {10, &l->green}, {11, &l->blue},
                      {12, &l->inner_ang}, {13, &l->outer_ang}});
}

TEST_F(FieldAccessTest, TextureCodesReachTheirMembers) {
  Texture* t = texture;
  t->file = "a/file.png";
  t->file_abs = "/abs/a/file.png";
  ExpectCodes<int>("TextureIntField", [&](int c) { return TextureIntField(t, c); },
                   {{5, &t->flags}, {6, &t->blend}, {7, &t->coords}, {14, &t->width},
                    {15, &t->height}, {16, &t->no_frames}, {18, &t->cube_face},
                    {19, &t->cube_mode}});
  const unsigned int name = t->texture;
  ExpectCodes<unsigned int>("TextureUIntField", [&](int c) { return TextureUIntField(t, c); },
                            {{1, &t->texture}, {4, t->frames.data()}, {17, framebuffer_names}});
  t->texture = name;  // the GL name goes back for FreeTexture
  ExpectCodes<float>("TextureFloatField", [&](int c) { return TextureFloatField(t, c); },
                     {{8, &t->u_scale}, {9, &t->v_scale}, {10, &t->u_pos}, {11, &t->v_pos},
                      {12, &t->angle}});
  ExpectCodes<const char>("TextureStringField", [&](int c) { return TextureStringField(t, c); },
                          {{3, t->file.c_str()}, {13, t->file_abs.c_str()}});
  EXPECT_STREQ(TextureStringField(t, 13), "/abs/a/file.png");
  // A strip without frames answers null, as does a texture without framebuffer.
  t->frames.clear();
  t->framebuffer = nullptr;
  EXPECT_EQ(TextureUIntField(t, 4), nullptr);
  EXPECT_EQ(TextureUIntField(t, 17), nullptr);
}

TEST_F(FieldAccessTest, ActionMatrixAndQuaternionCodesReachTheirMembers) {
  Action* a = action;
  ExpectCodes<int>("ActionIntField", [&](int c) { return ActionIntField(a, c); },
                   {{2, &a->act}, {11, &a->endact}, {12, &a->lifetime}});
  ExpectCodes<float>("ActionFloatField", [&](int c) { return ActionFloatField(a, c); },
                     {{5, &a->rate}, {6, &a->a}, {7, &a->b}, {8, &a->c}});
  ExpectCodes<Entity>("ActionEntityField", [&](int c) { return ActionEntityField(a, c); },
                      {{3, mesh}, {4, pivot}});

  Matrix m;
  ExpectCodes<float>("MatrixFloatField", [&](int c) { return MatrixFloatField(&m, c); },
                     {{1, m.grid}});
  EXPECT_EQ(static_cast<void*>(MatrixFloatField(&m, 1)), static_cast<void*>(&m));
  Quaternion q;
  ExpectCodes<float>("QuaternionFloatField", [&](int c) { return QuaternionFloatField(&q, c); },
                     {{1, &q.x}, {2, &q.y}, {3, &q.z}, {4, &q.w}});
}

// ---- Statics -----------------------------------------------------------------------------------

TEST_F(FieldAccessTest, StaticCodesReachTheWorldStatics) {
  const auto ints = [](int cls) { return [cls](int c) { return StaticIntField(cls, c); }; };
  const auto floats = [](int cls) { return [cls](int c) { return StaticFloatField(cls, c); }; };
  ExpectCodes<int>("StaticIntField 21", ints(kGlobalClass),
                   {{1, &Global::width}, {2, &Global::height}, {3, &Global::depth},
                    {4, &Global::mode}, {5, &Global::rate}, {10, &Global::vbo_enabled},
                    {11, &Global::vbo_min_tris}, {12, &Global::shadows_enabled},
                    {14, &Global::fog_enabled}, {17, &Global::blend_enabled_cache},
                    {18, &Global::blend_mode_cache}, {19, &Global::fullbright_cache},
                    {20, &Global::vertex_colour_cache}});
  ExpectCodes<int>("StaticIntField 25", ints(kLightClass),
                   {{1, &Light::light_no}, {2, &Light::no_lights}, {3, &Light::max_lights},
                    {4, &Light::gl_light[1]}});
  ExpectCodes<int>("StaticIntField 35", ints(kPickerClass), {{11, &Picker::picked_triangle}});
  ExpectCodes<float>("StaticFloatField 6", floats(kCameraClass),
                     {{26, &Camera::projected_x}, {27, &Camera::projected_y},
                      {28, &Camera::projected_z}});
  ExpectCodes<float>("StaticFloatField 12", floats(kEntityClass),
                     {{71, &Entity::tformed_x}, {72, &Entity::tformed_y},
                      {73, &Entity::tformed_z}});
  ExpectCodes<float>("StaticFloatField 21", floats(kGlobalClass),
                     {{6, &Global::ambient_red}, {7, &Global::ambient_green},
                      {8, &Global::ambient_blue}, {13, &Global::anim_speed_factor}});
  ExpectCodes<float>("StaticFloatField 35", floats(kPickerClass),
                     {{2, &Picker::picked_x}, {3, &Picker::picked_y}, {4, &Picker::picked_z},
                      {5, &Picker::picked_nx}, {6, &Picker::picked_ny}, {7, &Picker::picked_nz},
                      {8, &Picker::picked_time}});
  Global::camera_in_use = camera;
  Picker::picked_ent = mesh;
  Picker::picked_surface = surface;
  ExpectCodes<Camera>("StaticObjectField 21",
                      [](int c) { return StaticObjectField(kGlobalClass, c); }, {{16, camera}});
  ExpectCodes<Pivot>("StaticPivotField 21",
                     [](int c) { return StaticPivotField(kGlobalClass, c); },
                     {{15, Global::root_ent}});
  ExpectCodes<Entity>("StaticEntityField 35",
                      [](int c) { return StaticEntityField(kPickerClass, c); }, {{9, mesh}});
  ExpectCodes<Surface>("StaticSurfaceField 35",
                       [](int c) { return StaticSurfaceField(kPickerClass, c); },
                       {{10, surface}});
  Global::camera_in_use = nullptr;
  Picker::picked_ent = nullptr;
  Picker::picked_surface = nullptr;
}

TEST_F(FieldAccessTest, GlLightAnswersEightNamesFromLightZero) {
  int* names = StaticIntField(kLightClass, 4);
  ASSERT_NE(names, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(names[i], GL_LIGHT0 + i) << i;
}

TEST_F(FieldAccessTest, ClassesWithoutStaticsAnswerNothing) {
  // Class codes outside the table, and those whose statics the engine does not have yet
  // (46 shadow objects, 51 terrains).
  for (int cls : {-1, 0, 2, 5, 7, 11, 13, 20, 22, 24, 26, 34, 36, 45, 46, 47, 50, 51, 53, 100}) {
    for (int code = -1; code <= 80; ++code) {
      EXPECT_EQ(StaticByteField(cls, code), nullptr) << cls << " " << code;
      if (cls != kCameraClass && cls != kEntityClass) {
        EXPECT_EQ(StaticIntField(cls, code), nullptr) << cls << " " << code;
        EXPECT_EQ(StaticFloatField(cls, code), nullptr) << cls << " " << code;
      }
      EXPECT_EQ(StaticObjectField(cls, code), nullptr);
      EXPECT_EQ(StaticPivotField(cls, code), nullptr);
      EXPECT_EQ(StaticEntityField(cls, code), nullptr);
      EXPECT_EQ(StaticSurfaceField(cls, code), nullptr);
      EXPECT_EQ(StaticListSize(cls, code), 0) << cls << " " << code;
    }
  }
  // The other statics' classes answer none of the kinds they do not have.
  EXPECT_EQ(StaticIntField(kCameraClass, 26), nullptr);
  EXPECT_EQ(StaticIntField(kEntityClass, 71), nullptr);
  EXPECT_EQ(StaticFloatField(kGlobalClass, 1), nullptr);
  EXPECT_EQ(StaticFloatField(kGlobalClass, 9), nullptr);
  EXPECT_EQ(StaticIntField(kGlobalClass, 9), nullptr);
  EXPECT_EQ(StaticObjectField(kGlobalClass, 15), nullptr);
  EXPECT_EQ(StaticPivotField(kGlobalClass, 16), nullptr);
}

// ---- Codes the wrappers use --------------------------------------------------------------------

// Every (accessor, class, code) the wrappers bind, answered: the statics of the world, entity,
// camera and light wrappers. Members of live objects are covered by the tables above, which
// hold every code the wrappers read.
TEST_F(FieldAccessTest, EveryStaticTheWrappersBindIsAnswered) {
  struct Use { const char* accessor; int cls; int code; bool answered; };
  const Use uses[] = {
      {"int", 21, 1, true},   {"int", 21, 2, true},   {"int", 21, 3, true},
      {"int", 21, 4, true},   {"int", 21, 5, true},   {"float", 21, 6, true},
      {"float", 21, 7, true}, {"float", 21, 8, true}, {"int", 21, 10, true},
      {"int", 21, 11, true},  {"int", 21, 12, true},  {"float", 21, 13, true},
      {"int", 21, 14, true},  {"pivot", 21, 15, true}, {"int", 21, 17, true},
      {"int", 21, 18, true},  {"int", 21, 19, true},  {"int", 21, 20, true},
      {"float", 12, 71, true}, {"float", 12, 72, true}, {"float", 12, 73, true},
      {"float", 6, 26, true}, {"float", 6, 27, true}, {"float", 6, 28, true},
      {"int", 25, 1, true},   {"int", 25, 2, true},   {"int", 25, 3, true},
      {"int", 25, 4, true},
      {"float", 35, 2, true}, {"float", 35, 3, true}, {"float", 35, 4, true},
      {"float", 35, 5, true}, {"float", 35, 6, true}, {"float", 35, 7, true},
      {"float", 35, 8, true}, {"int", 35, 11, true},
      // Pending: stencil shadows.
      {"byte", 46, 10, false}, {"float", 46, 9, false}, {"int", 46, 11, false},
      {"float", 46, 12, false}, {"float", 46, 13, false}, {"float", 46, 14, false},
      {"int", 46, 15, false}, {"float", 46, 16, false}, {"float", 46, 17, false},
      {"float", 46, 18, false}, {"float", 46, 19, false},
      // Pending: the height-map terrain.
      {"int", 51, 2, false},
  };
  for (const Use& use : uses) {
    const std::string accessor = use.accessor;
    const void* got = accessor == "int"     ? static_cast<const void*>(StaticIntField(use.cls, use.code))
                      : accessor == "float" ? static_cast<const void*>(StaticFloatField(use.cls, use.code))
                      : accessor == "byte"  ? static_cast<const void*>(StaticByteField(use.cls, use.code))
                                            : static_cast<const void*>(StaticPivotField(use.cls, use.code));
    EXPECT_EQ(got != nullptr, use.answered) << accessor << " " << use.cls << ":" << use.code;
  }
}

// ---- Lists -------------------------------------------------------------------------------------

// Walks an element function from index 0 once per element, as a list mirror does.
template <class T, class At>
std::vector<T*> Mirror(int size, At at) {
  std::vector<T*> out;
  int index = 0;
  for (int i = 0; i < size; ++i) out.push_back(at(&index));
  EXPECT_EQ(index, size);
  return out;
}

TEST_F(FieldAccessTest, ElementFunctionsWalkTheirListsAndClampTheIndex) {
  const auto children = [&](int* i) { return EntityListAt(mesh, 2, i); };
  Pivot* a = Pivot::CreatePivot(mesh);
  Pivot* b = Pivot::CreatePivot(mesh);
  // mesh's children: bone, a, b.
  ASSERT_EQ(EntityListSize(mesh, 2), 3);
  EXPECT_EQ(Mirror<Entity>(3, children), (std::vector<Entity*>{bone, a, b}));

  struct Case { int index; Entity* want; int after; };
  const Case cases[] = {
      {5, b, 6},          // past the end: the last element
      {2, b, 3},
      {0, bone, 1},
      {-1, bone, 0},      // before the start: the first element, zero steps
      {-1000, bone, -999},
  };
  for (const Case& c : cases) {
    int index = c.index;
    EXPECT_EQ(EntityListAt(mesh, 2, &index), c.want) << c.index;
    EXPECT_EQ(index, c.after) << c.index;
  }
  // An empty list answers null and still advances; an unknown code answers null and does not.
  int index = 5;
  EXPECT_EQ(EntityListAt(a, 2, &index), nullptr);
  EXPECT_EQ(index, 6);
  index = 5;
  EXPECT_EQ(EntityListAt(mesh, 1, &index), nullptr);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(EntityListSize(mesh, 1), 0);
  EXPECT_EQ(EntityListSize(mesh, 3), 0);
}

TEST_F(FieldAccessTest, StaticListsAreTheRegistries) {
  Pivot* picked = Pivot::CreatePivot(nullptr);
  picked->EntityPickMode(1);
  mesh->Animate(1);
  const auto entities = [](int cls, int list) {
    return Mirror<Entity>(StaticListSize(cls, list),
                          [&](int* i) { return StaticEntityListAt(cls, list, i); });
  };
  EXPECT_EQ(entities(kEntityClass, 1), Entity::entity_list);
  EXPECT_EQ(entities(kEntityClass, 26), Entity::animate_list);
  EXPECT_EQ(entities(kPickerClass, 1), (std::vector<Entity*>{picked}));
  EXPECT_EQ(Mirror<Camera>(StaticListSize(kCameraClass, 1),
                           [](int* i) { return StaticCameraListAt(kCameraClass, 1, i); }),
            Camera::cam_list);
  EXPECT_EQ(Mirror<Light>(StaticListSize(kLightClass, 5),
                          [](int* i) { return StaticLightListAt(kLightClass, 5, i); }),
            (std::vector<Light*>{light}));
  EXPECT_EQ(Mirror<Action>(StaticListSize(kActionClass, 1),
                           [](int* i) { return StaticActionListAt(kActionClass, 1, i); }),
            Action::action_list);
  EXPECT_EQ(TextureListField(nullptr, 2), &Texture::tex_list);
  EXPECT_EQ(TextureListField(texture, 20), &Texture::tex_list_all);
  EXPECT_EQ(TextureListField(nullptr, 1), nullptr);
  EXPECT_EQ(StaticListSize(kTextureClass, 20), static_cast<int>(Texture::tex_list_all.size()));

  // Pairs outside the table: null, the index untouched.
  EXPECT_EQ(StaticListSize(kLightClass, 1), 0);
  int index = 0;
  EXPECT_EQ(StaticEntityListAt(kEntityClass, 2, &index), nullptr);
  EXPECT_EQ(StaticEntityListAt(kCameraClass, 1, &index), nullptr);
  EXPECT_EQ(StaticCameraListAt(kEntityClass, 1, &index), nullptr);
  EXPECT_EQ(StaticLightListAt(kLightClass, 1, &index), nullptr);
  EXPECT_EQ(StaticTextureListAt(kTextureClass, 3, &index), nullptr);
  EXPECT_EQ(index, 0);
}

TEST_F(FieldAccessTest, MeshListsAndTheirPushFunctions) {
  Surface* second = mesh->CreateSurface();
  EXPECT_EQ(MeshListSize(mesh, 2), 2);
  EXPECT_EQ(Mirror<Surface>(2, [&](int* i) { return MeshSurfaceListAt(mesh, 2, i); }),
            (std::vector<Surface*>{surface, second}));
  const int animated = MeshListSize(mesh, 3);
  MeshSurfaceListPushBack(mesh, 3, second);
  EXPECT_EQ(MeshListSize(mesh, 3), animated + 1);
  int last = animated;
  EXPECT_EQ(MeshSurfaceListAt(mesh, 3, &last), second);
  EXPECT_EQ(mesh->no_surfs, 2);  // counts are the caller's to keep

  EXPECT_EQ(MeshListSize(mesh, 4), 1);
  Bone* other = mesh->CreateBone(mesh);
  mesh->bones.pop_back();
  MeshBoneListPushBack(mesh, 4, other);
  EXPECT_EQ(Mirror<Bone>(2, [&](int* i) { return MeshBoneListAt(mesh, 4, i); }),
            (std::vector<Bone*>{bone, other}));
  // Codes outside the table change nothing.
  MeshSurfaceListPushBack(mesh, 4, second);
  MeshBoneListPushBack(mesh, 2, other);
  EXPECT_EQ(MeshListSize(mesh, 2), 2);
  EXPECT_EQ(MeshListSize(mesh, 4), 2);
  EXPECT_EQ(MeshListSize(mesh, 1), 0);
  int index = 0;
  EXPECT_EQ(MeshBoneListAt(mesh, 2, &index), nullptr);
  EXPECT_EQ(MeshSurfaceListAt(mesh, 4, &index), nullptr);
  EXPECT_EQ(index, 0);
}

TEST_F(FieldAccessTest, GrowableArraysMoveWhenTheyGrow) {
  // The sequence bounds move when a sequence is added; the sequence count stays where it is.
  int* first = EntityIntField(mesh, 35);
  int* last = EntityIntField(mesh, 36);
  int* count = EntityIntField(mesh, 37);
  for (int i = 0; i < 8; ++i) mesh->AddAnimSeq(4);
  EXPECT_NE(EntityIntField(mesh, 35), first);
  EXPECT_NE(EntityIntField(mesh, 36), last);
  EXPECT_EQ(EntityIntField(mesh, 37), count);
  EXPECT_EQ(EntityIntField(mesh, 35), mesh->anim_seqs_first.data());

  float* coords = SurfaceFloatField(surface, 3);
  uint16_t* tris = SurfaceUShortField(surface, 8);
  for (int i = 0; i < 100; ++i) surface->AddVertex(0, 0, 0);
  for (int i = 0; i < 100; ++i) surface->AddTriangle(0, 1, 2);
  EXPECT_NE(SurfaceFloatField(surface, 3), coords);
  EXPECT_NE(SurfaceUShortField(surface, 8), tris);
  EXPECT_EQ(SurfaceFloatField(surface, 3), surface->vert_coords.data());

  // An array that holds nothing answers null.
  Surface* empty = mesh->CreateSurface();
  EXPECT_EQ(SurfaceFloatField(empty, 3), nullptr);
  EXPECT_EQ(SurfaceUShortField(empty, 8), nullptr);
  AnimationKeys* keys = NewAnimationKeys();
  EXPECT_EQ(AnimationKeysIntField(keys, 2), nullptr);
  EXPECT_EQ(AnimationKeysFloatField(keys, 3), nullptr);
  delete keys;
}

TEST(FieldAccessRecords, ConstructorsMakeFreshRecords) {
  AnimationKeys* keys = NewAnimationKeys();
  EXPECT_EQ(keys->frames, 0);
  for (const auto* a : {&keys->px, &keys->py, &keys->pz, &keys->sx, &keys->sy, &keys->sz,
                        &keys->qw, &keys->qx, &keys->qy, &keys->qz})
    EXPECT_TRUE(a->empty());
  EXPECT_TRUE(keys->flags.empty());
  delete keys;
  Matrix* m = NewMatrix();
  const Matrix identity;
  EXPECT_TRUE(std::equal(std::begin(m->grid), std::end(m->grid), std::begin(identity.grid)));
  delete m;
  Quaternion* q = NewQuaternion();
  EXPECT_EQ(q->x, 0);
  EXPECT_EQ(q->y, 0);
  EXPECT_EQ(q->z, 0);
  EXPECT_EQ(q->w, 0);  // all zero, not the identity
  delete q;
}

// ---- Child lists that are not the parent's -----------------------------------------------------

TEST_F(FieldAccessTest, PushedChildLeavesTheForeignListWhenFreed) {
  // An entity hung under another without becoming its child (the parent stays what it was).
  Pivot* host = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(nullptr);
  EntityListPushBack(host, 2, child);
  EntityListPushBack(host, 2, child);
  EXPECT_EQ(child->parent, Global::root_ent);
  ASSERT_EQ(EntityListSize(host, 2), 2);
  child->FreeEntity();
  // Walking the host no longer reaches the freed entity.
  EXPECT_EQ(EntityListSize(host, 2), 0);
  EXPECT_TRUE(std::ranges::find(Global::root_ent->child_list, child) ==
              Global::root_ent->child_list.end());
  host->FreeEntity();
}

TEST_F(FieldAccessTest, RemovedAndHostFreedListingsLeaveNothingBehind) {
  Pivot* host = Pivot::CreatePivot(nullptr);
  Pivot* kept = Pivot::CreatePivot(nullptr);
  Pivot* listed = Pivot::CreatePivot(nullptr);
  EntityListPushBack(host, 2, kept);
  EntityListRemove(host, 2, kept);
  EXPECT_EQ(EntityListSize(host, 2), 0);
  EntityListPushBack(host, 2, listed);
  // Freeing the host frees what it lists, as for any child; the entity taken off stays.
  host->FreeEntity();
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, listed) == Entity::entity_list.end());
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, kept) != Entity::entity_list.end());
  // The removed entity keeps no link to the freed host: freeing it touches no freed memory.
  kept->FreeEntity();

  // Another code pushes and removes nothing.
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  EntityListPushBack(a, 1, b);
  EXPECT_EQ(EntityListSize(a, 2), 0);
  EntityListPushBack(a, 2, b);
  EntityListRemove(a, 3, b);
  EXPECT_EQ(EntityListSize(a, 2), 1);
}

TEST_F(FieldAccessTest, EntityMovedAwayFromAListingHostOutlivesIt) {
  // Listed under the host, made its real child, then moved on: the host's list no longer holds it,
  // so freeing the host leaves it alive, and freeing it afterwards must not reach the host.
  Pivot* host = Pivot::CreatePivot(nullptr);
  Pivot* other = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(nullptr);
  EntityListPushBack(host, 2, child);
  child->EntityParent(host, 0);
  child->EntityParent(other, 0);
  EXPECT_EQ(EntityListSize(host, 2), 0);
  host->FreeEntity();
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, child) != Entity::entity_list.end());
  child->FreeEntity();
  EXPECT_EQ(EntityListSize(other, 2), 0);
}

}  // namespace
