// Field access: every member code of every accessor, on live engine objects, answers that member
// (a value written through the answer lands in the member; object-valued members answer the object
// itself), while the neighbouring codes answer null; the list size and element functions; the
// constructors; the child-list mirror functions and what freeing does to them.
#include "engine/commands/field_access.h"
#include "engine/commands/pending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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
#include "engine/render/light.h"
#include "engine/render/shader.h"
#include "engine/render/shadow_object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/action.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"
#include "engine/scene/matrix.h"
#include "engine/scene/pivot.h"
#include "engine/scene/quaternion.h"
#include "engine/terrain/terrain.h"
#include "render/render_fixture.h"

namespace {

using namespace commands;

// ---- Names -------------------------------------------------------------------------------------

TEST(FieldAccessNames, ListedAndPendingFunctionsMakeUpTheTable) {
  // The names come from two X-macro lists: one expands LISTED once per implemented accessor, the
  // other PENDING once per accessor still waiting on an engine feature.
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
// Expands DEFINED once per listed accessor, so a function whose declared type differs from its
// table entry breaks the build here rather than at a call site.
COMMANDS_FIELD_ACCESS_FUNCTIONS(DEFINED)
#undef DEFINED

// ---- Code tables -------------------------------------------------------------------------------

template <class T>
struct Row {
  // Accessor code that should answer this row's member.
  int code;
  T* where;  // the member itself, or for object-valued members the object it holds
};

// Every code from -1 to three past the highest row: a row's code answers the row's member, every
// other code null. Then a distinct value written through each answer must land in the member
// (the old value is put back afterwards).
template <class T, class Accessor>
void ExpectCodes(const std::string& what, Accessor accessor, const std::vector<Row<T>>& rows) {
  // top is the highest code in the table; probing -1 to top + 3 also covers the codes just past
  // the table, so rows {1, 7, 8} probe -1 to 11.
  int top = 0;
  for (const auto& row : rows) top = std::max(top, row.code);
  for (int code = -1; code <= top + 3; ++code) {
    // Finds the row for this code by projecting on Row::code; a code with no row must answer null.
    const auto row = std::ranges::find(rows, code, &Row<T>::code);
    T* want = row != rows.end() ? row->where : nullptr;
    EXPECT_EQ(accessor(code), want) << what << " code " << code;
  }
  // The write-through check runs only for mutable numbers; strings, matrices, lists and objects
  // are compared by address alone.
  if constexpr (std::is_arithmetic_v<T> && !std::is_const_v<T>) {
    for (const auto& row : rows) {
      T* got = accessor(row.code);
      // A null answer has already failed the address check above; skipping it avoids dereferencing
      // null.
      if (got == nullptr || row.where == nullptr) continue;
      const T kept = *got;
      // 100 + code differs from row to row: code 20 writes 120 and code 6 writes 106, both of
      // which fit even a byte field.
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
  // Builds one live object of each kind the accessors read; when the render fixture skips (no GL),
  // nothing is made and TearDown meets null members.
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    mesh = Mesh::CreateMesh();
    bone = mesh->CreateBone(mesh);
    surface = mesh->CreateSurface();
    // Three vertices at x = 0, 1 and 2 and one triangle give the vertex and triangle arrays data,
    // since an array that holds nothing answers null.
    for (int i = 0; i < 3; ++i) surface->AddVertex(float(i), 1, 2, 0.5f, 0.25f);
    surface->AddTriangle(0, 1, 2);
    // The bone index, weight, second texture coordinate and colour arrays are sized by hand so
    // they too hold data and their codes answer.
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
    // Frames and a framebuffer are given so codes 4 and 17 answer; the framebuffer is the
    // fixture's own framebuffer_names array.
    texture->frames = {11, 12, 13};
    texture->framebuffer = framebuffer_names;
    shader = Shader::CreateShaderMaterial("field");
    action = Action::CreateAction(mesh, 1, pivot, 1, 2, 3, 0.5f);
    brush = Brush::CreateBrush(10, 20, 30);
    // Three keys give every key array data, so AnimationKeys codes answer non-null.
    bone->keys->Resize(3);
  }
  void TearDown() override {
    // The action refers to mesh and pivot, and is freed first of the objects torn down.
    if (action != nullptr) action->FreeAction();
    Brush::FreeBrush(brush);
    if (shader != nullptr) shader->FreeShader();
    if (texture != nullptr) {
      // The framebuffer pointer refers to framebuffer_names, a member of this fixture, and is
      // cleared before FreeTexture runs.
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
  // Values texture->framebuffer points at during each test; TextureUIntField code 17 answers this
  // array.
  unsigned int framebuffer_names[2] = {21, 22};
};

TEST_F(FieldAccessTest, EntityCodesReachTheirMembers) {
  // Read through an Entity pointer, so the entity accessors are exercised on the base type.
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
  // A string code answers the std::string's own buffer, so the c_str() pointers must match
  // exactly.
  ExpectCodes<const char>("EntityStringField", [&](int c) { return EntityStringField(e, c); },
                          {{24, e->name.c_str()}, {25, e->class_name.c_str()}});
  EXPECT_STREQ(EntityStringField(e, 24), "a name");
  EXPECT_STREQ(EntityStringField(e, 25), "a class");
  // The bone was created under mesh, so on the bone code 3 answers the mesh object itself.
  ExpectCodes<Entity>("EntityEntityField", [&](int c) { return EntityEntityField(bone, c); },
                      {{3, mesh}});
  // Code 19 answers the address of the brush member held inside the entity.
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
  // A list code answers the vector itself, not its first element.
  ExpectCodes<std::vector<Bone*>>("MeshBoneListField",
                                  [&](int c) { return MeshBoneListField(mesh, c); },
                                  {{4, &mesh->bones}});

  ExpectCodes<int>("SpriteIntField", [&](int c) { return SpriteIntField(sprite, c); },
                   {{6, &sprite->view_mode}, {7, &sprite->render_mode}});
  ExpectCodes<float>("SpriteFloatField", [&](int c) { return SpriteFloatField(sprite, c); },
                     {{1, &sprite->angle}, {2, &sprite->scale_x}, {3, &sprite->scale_y},
                      {4, &sprite->handle_x}, {5, &sprite->handle_y}});

  Bone* b = bone;
  // Bone codes count from 1 on their own, separate from the entity codes.
  ExpectCodes<float>("BoneFloatField", [&](int c) { return BoneFloatField(b, c); },
                     {{1, &b->n_px},  {2, &b->n_py},  {3, &b->n_pz},  {4, &b->n_sx},
                      {5, &b->n_sy},  {6, &b->n_sz},  {7, &b->n_rx},  {8, &b->n_ry},
                      {9, &b->n_rz},  {10, &b->n_qw}, {11, &b->n_qx}, {12, &b->n_qy},
                      {13, &b->n_qz}, {18, &b->kx},   {19, &b->ky},   {20, &b->kz},
                      {21, &b->kqw},  {22, &b->kqx},  {23, &b->kqy},  {24, &b->kqz}});
  // Code 14 answers the keys object the bone owns, through get().
  ExpectCodes<AnimationKeys>("BoneAnimationKeysField",
                             [&](int c) { return BoneAnimationKeysField(b, c); },
                             {{14, b->keys.get()}});
  ExpectCodes<Matrix>("BoneMatrixField", [&](int c) { return BoneMatrixField(b, c); },
                      {{15, &b->mat2}, {16, &b->inv_mat}, {17, &b->tform_mat}});
}

TEST_F(FieldAccessTest, AnimationKeysAnswerTheirArrays) {
  AnimationKeys* k = bone->keys.get();
  // Code 2 answers the first element of the flags array, which holds data after the Resize(3) in
  // SetUp.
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
  // Code 8 answers the first index of the triangle array.
  ExpectCodes<uint16_t>("SurfaceUShortField", [&](int c) { return SurfaceUShortField(s, c); },
                        {{8, s->tris.data()}});
  ExpectCodes<int>("SurfaceIntField", [&](int c) { return SurfaceIntField(s, c); },
                   {{1, &s->no_verts}, {2, &s->no_tris}, {9, s->vert_bone1_no.data()},
                    {10, s->vert_bone2_no.data()}, {11, s->vert_bone3_no.data()},
                    {12, s->vert_bone4_no.data()}, {20, &s->vert_array_size},
                    {21, &s->tri_array_size}, {22, &s->vmin}, {23, &s->vmax},
                    {24, &s->vbo_enabled}, {25, &s->reset_vbo}, {26, &s->alpha_enable}});
  // Code 19 answers the first of the surface's buffer names.
  ExpectCodes<unsigned int>("SurfaceUIntField", [&](int c) { return SurfaceUIntField(s, c); },
                            {{19, &s->vbo_id[0]}});
  ExpectCodes<float>("SurfaceFloatField", [&](int c) { return SurfaceFloatField(s, c); },
                     {{3, s->vert_coords.data()}, {4, s->vert_norm.data()},
                      {5, s->vert_tex_coords0.data()}, {6, s->vert_tex_coords1.data()},
                      {7, s->vert_col.data()}, {13, s->vert_weight1.data()},
                      {14, s->vert_weight2.data()}, {15, s->vert_weight3.data()},
                      {16, s->vert_weight4.data()}});
  // Object-valued rows: the surface's brush and the shader set two lines above are answered as the
  // objects themselves.
  ExpectCodes<Brush>("SurfaceBrushField", [&](int c) { return SurfaceBrushField(s, c); },
                     {{17, s->brush}});
  ExpectCodes<Shader>("SurfaceShaderField", [&](int c) { return SurfaceShaderField(s, c); },
                      {{18, shader}});
  // The surface drops the shader again, so later code sees it without one.
  s->ShaderMat = nullptr;
}

TEST_F(FieldAccessTest, BrushCodesReachTheirMembers) {
  Brush* b = brush;
  b->NameBrush("brushed");
  // The texture goes into slot 3, so code 11 with slot 3 answers it while slot 0 stays empty.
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
  // BrushTextureField takes the slot as its third argument; only code 11 reads a texture.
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
  // Code 25 answers the first element of the viewport array.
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
  // Float codes for scale, position and angle run consecutively from 8 to 12.
  ExpectCodes<float>("TextureFloatField", [&](int c) { return TextureFloatField(t, c); },
                     {{8, &t->u_scale}, {9, &t->v_scale}, {10, &t->u_pos}, {11, &t->v_pos},
                      {12, &t->angle}});
  ExpectCodes<const char>("TextureStringField", [&](int c) { return TextureStringField(t, c); },
                          {{3, t->file.c_str()}, {13, t->file_abs.c_str()}});
  EXPECT_STREQ(TextureStringField(t, 13), "/abs/a/file.png");
  // A strip without frames answers null, as does a texture without framebuffer.
  t->frames.clear();
  t->framebuffer = nullptr;
  // With frames cleared and framebuffer null, codes 4 and 17 answer null rather than a pointer to
  // nothing.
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

  // A default Matrix; code 1 answers its grid, which begins at the start of the object.
  Matrix m;
  ExpectCodes<float>("MatrixFloatField", [&](int c) { return MatrixFloatField(&m, c); },
                     {{1, m.grid}});
  EXPECT_EQ(static_cast<void*>(MatrixFloatField(&m, 1)), static_cast<void*>(&m));
  Quaternion q;
  // Quaternion codes 1 to 4 answer x, y, z and w in that order.
  ExpectCodes<float>("QuaternionFloatField", [&](int c) { return QuaternionFloatField(&q, c); },
                     {{1, &q.x}, {2, &q.y}, {3, &q.z}, {4, &q.w}});
}

// ---- Statics -----------------------------------------------------------------------------------

TEST_F(FieldAccessTest, StaticCodesReachTheWorldStatics) {
  // Each factory fixes the class code and leaves the member code free for ExpectCodes to sweep.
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
  // The picker class has a single int static, code 11.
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
  // Object-valued statics are pointed at live objects so their answers can be compared; they are
  // set back to null at the end.
  Global::camera_in_use = camera;
  Picker::picked_ent = mesh;
  Picker::picked_surface = surface;
  ExpectCodes<Camera>("StaticObjectField 21",
                      [](int c) { return StaticObjectField(kGlobalClass, c); }, {{16, camera}});
  // The global class's pivot static answers the root entity.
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
  // Code 4 answers a pointer from which eight consecutive ints hold GL_LIGHT0 to GL_LIGHT0 + 7.
  int* names = StaticIntField(kLightClass, 4);
  ASSERT_NE(names, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(names[i], GL_LIGHT0 + i) << i;
}

TEST_F(FieldAccessTest, ClassesWithoutStaticsAnswerNothing) {
  // Class codes outside the table.
  for (int cls : {-1, 0, 2, 5, 7, 11, 13, 20, 22, 24, 26, 34, 36, 45, 47, 50, 53, 100}) {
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
  // Code 1 of the global class is an int, so the float accessor answers null for it.
  EXPECT_EQ(StaticFloatField(kGlobalClass, 1), nullptr);
  EXPECT_EQ(StaticFloatField(kGlobalClass, 9), nullptr);
  EXPECT_EQ(StaticIntField(kGlobalClass, 9), nullptr);
  EXPECT_EQ(StaticObjectField(kGlobalClass, 15), nullptr);
  EXPECT_EQ(StaticPivotField(kGlobalClass, 16), nullptr);
}

// ---- Codes the wrappers use --------------------------------------------------------------------

// Every (accessor, class, code) the wrapper classes bind, by wrapper, each of which must be
// answered on a live object; rows whose engine class does not stand yet are marked with what
// they wait for, and their accessors must be on the pending list.
struct Use {
  // Wrapper class name, used only to label failures.
  const char* wrapper;
  // Accessor name, looked up in the accessors map of the test below.
  const char* accessor;
  std::vector<int> codes;
  int cls = 0;                  // class code of a static accessor or list
  const char* waits_for = "";  // pending: the engine feature
};

// Inclusive range of codes: Span(8, 13) gives the six codes 8 to 13.
std::vector<int> Span(int first, int last) {
  std::vector<int> codes;
  for (int c = first; c <= last; ++c) codes.push_back(c);
  return codes;
}

// None of the rows here sets waits_for, so every code they list must answer on a live object;
// per-object rows leave cls at 0, which their accessors ignore.
const Use kUses[] = {
    // Static mirrors.
    {"TGlobal", "StaticIntField", {1, 2, 3, 4, 5, 10, 11, 12, 14, 17, 18, 19, 20}, 21},
    {"TGlobal", "StaticFloatField", {6, 7, 8, 13}, 21},
    {"TGlobal", "StaticPivotField", {15}, 21},
    {"TGlobal", "StaticObjectField", {16}, 21},
    {"TEntity", "StaticFloatField", {71, 72, 73}, 12},
    {"TCamera", "StaticFloatField", {26, 27, 28}, 6},
    {"TLight", "StaticIntField", {1, 2, 3, 4}, 25},
    {"TPick", "StaticFloatField", Span(2, 8), 35},
    {"TPick", "StaticEntityField", {9}, 35},
    {"TPick", "StaticSurfaceField", {10}, 35},
    {"TPick", "StaticIntField", {11}, 35},
    // Class-wide list mirrors (size functions).
    {"TEntity", "StaticListSize", {1, 26}, 12},
    {"TCamera", "StaticListSize", {1}, 6},
    {"TLight", "StaticListSize", {5}, 25},
    {"TPick", "StaticListSize", {1}, 35},
    {"TTexture", "StaticListSize", {2, 20}, 52},
    {"TAction", "StaticListSize", {1}, 1},
    {"TShadowObject", "StaticFloatField", {9, 12, 13, 14, 16, 17, 18, 19}, 46},
    {"TShadowObject", "StaticByteField", {10}, 46},
    {"TShadowObject", "StaticIntField", {11, 15}, 46},
    {"TShadowObject", "StaticListSize", {1}, 46},
    // Per-object fields.
    {"TEntity", "EntityIntField", {20, 22, 27, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39, 40, 49, 60, 62, 69, 70}},
    {"TEntity", "EntityFloatField", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 23, 30, 31,
                                     41, 42, 43, 44, 45, 46, 47, 48, 51, 52, 53, 54, 55, 56, 57, 58,
                                     59, 63, 64, 65, 66, 67, 68}},
    {"TEntity", "EntityStringField", {24, 25}},
    {"TEntity", "EntityEntityField", {3}},
    {"TEntity", "EntityMatrixField", {4, 5, 61}},
    {"TEntity", "EntityBrushField", {19}},
    {"TEntity", "EntityListSize", {2}},
    {"TCamera", "CameraByteField", {10, 11}},
    {"TCamera", "CameraIntField", {3, 4, 5, 6, 15, 16, 22, 25}},
    {"TCamera", "CameraFloatField", {7, 8, 9, 12, 13, 14, 17, 18, 19, 20, 21, 23, 24, 29}},
    {"TLight", "LightByteField", {6, 7}},
    {"TLight", "LightFloatField", Span(8, 13)},
    {"TMesh", "MeshIntField", {1, 7, 8}},
    {"TMesh", "MeshFloatField", Span(9, 14)},
    {"TMesh", "MeshMatrixField", {5}},
    {"TMesh", "MeshBoneListField", {4}},
    {"TMesh", "MeshListSize", {2, 3, 4}},
    {"TSprite", "SpriteFloatField", Span(1, 5)},
    {"TSprite", "SpriteIntField", {6, 7}},
    {"TBone", "BoneFloatField", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21, 22, 23, 24}},
    {"TBone", "BoneAnimationKeysField", {14}},
    {"TBone", "BoneMatrixField", {15, 16, 17}},
    {"TSurface", "SurfaceUShortField", {8}},
    {"TSurface", "SurfaceIntField", {1, 2, 9, 10, 11, 12, 20, 21, 22, 23, 24, 25, 26}},
    {"TSurface", "SurfaceUIntField", {19}},
    {"TSurface", "SurfaceFloatField", {3, 4, 5, 6, 7, 13, 14, 15, 16}},
    {"TSurface", "SurfaceBrushField", {17}},
    {"TSurface", "SurfaceShaderField", {18}},
    {"TTexture", "TextureUIntField", {1, 4, 17}},
    {"TTexture", "TextureStringField", {3, 13}},
    {"TTexture", "TextureIntField", {5, 6, 7, 14, 15, 16, 18, 19}},
    {"TTexture", "TextureFloatField", Span(8, 12)},
    {"TBrush", "BrushIntField", {1, 8, 9}},
    {"TBrush", "BrushStringField", {2}},
    {"TBrush", "BrushFloatField", Span(3, 7)},
    {"TBrush", "BrushUIntField", {10}},
    {"TBrush", "BrushTextureField", {11}},
    {"TAnimationKeys", "AnimationKeysIntField", {1, 2}},
    {"TAnimationKeys", "AnimationKeysFloatField", Span(3, 12)},
    {"TMatrix", "MatrixFloatField", {1}},
    {"TQuaternion", "QuaternionFloatField", Span(1, 4)},
    {"TAction", "ActionIntField", {2, 11, 12}},
    {"TAction", "ActionFloatField", Span(5, 8)},
    {"TAction", "ActionEntityField", {3, 4}},
    {"TShadowObject", "ShadowObjectByteField", {6, 7, 8}},
    {"TShadowObject", "ShadowObjectIntField", {3}},
    {"TShadowObject", "ShadowObjectMeshField", {2, 4}},
    {"TShadowObject", "ShadowObjectSurfaceField", {5}},
    {"TShadowObject", "StaticShadowObjectListAt", {1}, 46},
    {"TTerrain", "StaticIntField", {2}, 51},
    {"TTerrain", "StaticListSize", {1}, 51},
    {"TTerrain", "TerrainFloatField", {4, 5, 6, 7}},
    {"TTerrain", "TerrainCameraField", {9}},
    {"TTerrain", "TerrainShaderField", {10}},
    {"TTerrain", "StaticTerrainListAt", {1}, 51},
};

TEST_F(FieldAccessTest, EveryCodeTheWrappersBindIsAnswered) {
  // Object-valued members hold objects here, so that an answer is never null by chance.
  Global::camera_in_use = camera;
  Picker::picked_ent = mesh;
  Picker::picked_surface = surface;
  surface->ShaderMat = shader;
  // Slot 0 is filled because the BrushTextureField entry below reads slot 0.
  brush->BrushTexture(texture, 0, 0);
  Matrix matrix;
  Quaternion quaternion;
  // Animating the mesh, giving the pivot a pick mode and listing a surface in anim_surf_list fill
  // lists whose size functions would otherwise answer 0.
  pivot->EntityPickMode(1);
  mesh->Animate(1);
  mesh->anim_surf_list.push_back(surface);
  Texture::tex_list.push_back(texture);  // as a loaded texture; FreeTexture takes it off again
  Texture::tex_list_all.push_back(texture);
  // The terrain gets a camera and a shader, so its object-valued codes do not answer null.
  Terrain* terrain = Terrain::CreateTerrain(4);
  terrain->eyepoint = camera;
  terrain->ShaderMat = shader;
  ShadowObject* shadow = ShadowObject::CreateShadow(mesh, 0);
  // Turns any pointer into const void*, so every accessor fits the one map type.
  const auto as = [](auto* p) { return static_cast<const void*>(p); };
  // A size function answers when the list it names is there and holds something.
  static const int kSomething = 0;
  // A count becomes a non-null marker only when positive, so an empty list counts as unanswered: 3
  // answers &kSomething, 0 answers null.
  const auto size = [](int n) { return n > 0 ? static_cast<const void*>(&kSomething) : nullptr; };
  using Answer = std::function<const void*(int cls, int code)>;
  // Maps each accessor name in kUses to a call on the fixture's objects; entity fields are read on
  // the bone and EntityListSize on the mesh, and only the static accessors use the class code.
  const std::map<std::string, Answer> accessors = {
      {"StaticIntField", [&](int k, int c) { return as(StaticIntField(k, c)); }},
      {"StaticFloatField", [&](int k, int c) { return as(StaticFloatField(k, c)); }},
      {"StaticByteField", [&](int k, int c) { return as(StaticByteField(k, c)); }},
      {"StaticPivotField", [&](int k, int c) { return as(StaticPivotField(k, c)); }},
      {"StaticObjectField", [&](int k, int c) { return as(StaticObjectField(k, c)); }},
      {"StaticEntityField", [&](int k, int c) { return as(StaticEntityField(k, c)); }},
      {"StaticSurfaceField", [&](int k, int c) { return as(StaticSurfaceField(k, c)); }},
      {"StaticListSize", [&](int k, int c) { return size(StaticListSize(k, c)); }},
      {"EntityIntField", [&](int, int c) { return as(EntityIntField(bone, c)); }},
      {"EntityFloatField", [&](int, int c) { return as(EntityFloatField(bone, c)); }},
      {"EntityStringField", [&](int, int c) { return as(EntityStringField(bone, c)); }},
      {"EntityEntityField", [&](int, int c) { return as(EntityEntityField(bone, c)); }},
      {"EntityMatrixField", [&](int, int c) { return as(EntityMatrixField(bone, c)); }},
      {"EntityBrushField", [&](int, int c) { return as(EntityBrushField(bone, c)); }},
      {"EntityListSize", [&](int, int c) { return size(EntityListSize(mesh, c)); }},
      {"CameraByteField", [&](int, int c) { return as(CameraByteField(camera, c)); }},
      {"CameraIntField", [&](int, int c) { return as(CameraIntField(camera, c)); }},
      {"CameraFloatField", [&](int, int c) { return as(CameraFloatField(camera, c)); }},
      {"LightByteField", [&](int, int c) { return as(LightByteField(light, c)); }},
      {"LightFloatField", [&](int, int c) { return as(LightFloatField(light, c)); }},
      {"MeshIntField", [&](int, int c) { return as(MeshIntField(mesh, c)); }},
      {"MeshFloatField", [&](int, int c) { return as(MeshFloatField(mesh, c)); }},
      {"MeshMatrixField", [&](int, int c) { return as(MeshMatrixField(mesh, c)); }},
      {"MeshBoneListField", [&](int, int c) { return as(MeshBoneListField(mesh, c)); }},
      {"MeshListSize", [&](int, int c) { return size(MeshListSize(mesh, c)); }},
      {"SpriteFloatField", [&](int, int c) { return as(SpriteFloatField(sprite, c)); }},
      {"SpriteIntField", [&](int, int c) { return as(SpriteIntField(sprite, c)); }},
      {"BoneFloatField", [&](int, int c) { return as(BoneFloatField(bone, c)); }},
      {"BoneAnimationKeysField", [&](int, int c) { return as(BoneAnimationKeysField(bone, c)); }},
      {"BoneMatrixField", [&](int, int c) { return as(BoneMatrixField(bone, c)); }},
      {"SurfaceUShortField", [&](int, int c) { return as(SurfaceUShortField(surface, c)); }},
      {"SurfaceIntField", [&](int, int c) { return as(SurfaceIntField(surface, c)); }},
      {"SurfaceUIntField", [&](int, int c) { return as(SurfaceUIntField(surface, c)); }},
      {"SurfaceFloatField", [&](int, int c) { return as(SurfaceFloatField(surface, c)); }},
      {"SurfaceBrushField", [&](int, int c) { return as(SurfaceBrushField(surface, c)); }},
      {"SurfaceShaderField", [&](int, int c) { return as(SurfaceShaderField(surface, c)); }},
      {"TextureUIntField", [&](int, int c) { return as(TextureUIntField(texture, c)); }},
      {"TextureStringField", [&](int, int c) { return as(TextureStringField(texture, c)); }},
      {"TextureIntField", [&](int, int c) { return as(TextureIntField(texture, c)); }},
      {"TextureFloatField", [&](int, int c) { return as(TextureFloatField(texture, c)); }},
      {"BrushIntField", [&](int, int c) { return as(BrushIntField(brush, c)); }},
      {"BrushStringField", [&](int, int c) { return as(BrushStringField(brush, c)); }},
      {"BrushFloatField", [&](int, int c) { return as(BrushFloatField(brush, c)); }},
      {"BrushUIntField", [&](int, int c) { return as(BrushUIntField(brush, c)); }},
      {"BrushTextureField", [&](int, int c) { return as(BrushTextureField(brush, c, 0)); }},
      {"AnimationKeysIntField", [&](int, int c) { return as(AnimationKeysIntField(bone->keys.get(), c)); }},
      {"AnimationKeysFloatField", [&](int, int c) { return as(AnimationKeysFloatField(bone->keys.get(), c)); }},
      {"MatrixFloatField", [&](int, int c) { return as(MatrixFloatField(&matrix, c)); }},
      {"QuaternionFloatField", [&](int, int c) { return as(QuaternionFloatField(&quaternion, c)); }},
      {"ActionIntField", [&](int, int c) { return as(ActionIntField(action, c)); }},
      {"ActionFloatField", [&](int, int c) { return as(ActionFloatField(action, c)); }},
      {"ActionEntityField", [&](int, int c) { return as(ActionEntityField(action, c)); }},
      {"TerrainFloatField", [&](int, int c) { return as(TerrainFloatField(terrain, c)); }},
      {"TerrainCameraField", [&](int, int c) { return as(TerrainCameraField(terrain, c)); }},
      {"TerrainShaderField", [&](int, int c) { return as(TerrainShaderField(terrain, c)); }},
      {"StaticTerrainListAt", [&](int k, int c) {
         // The index starts at 0, so the element function answers the first element.
         int index = 0;
         return as(StaticTerrainListAt(k, c, &index));
       }},
      {"ShadowObjectByteField", [&](int, int c) { return as(ShadowObjectByteField(shadow, c)); }},
      {"ShadowObjectIntField", [&](int, int c) { return as(ShadowObjectIntField(shadow, c)); }},
      {"ShadowObjectMeshField", [&](int, int c) { return as(ShadowObjectMeshField(shadow, c)); }},
      {"ShadowObjectSurfaceField", [&](int, int c) { return as(ShadowObjectSurfaceField(shadow, c)); }},
      {"StaticShadowObjectListAt", [&](int k, int c) {
         int index = 0;
         return as(StaticShadowObjectListAt(k, c, &index));
       }},
  };
  // Names of pending accessors, from the same X-macro list the names test reads.
  std::vector<std::string> pending;
#define PENDING(name, waits_for) pending.push_back(#name);
  PENDING_FIELD_ACCESS(PENDING)
#undef PENDING

  for (const Use& use : kUses) {
    SCOPED_TRACE(std::string(use.wrapper) + " " + use.accessor);
    // An empty waits_for marks a row that must already work.
    const bool waits = *use.waits_for != '\0';
    const auto accessor = accessors.find(use.accessor);
    // A name missing from the map is allowed only for a waiting row whose accessor is on the
    // pending list.
    if (accessor == accessors.end()) {
      // Only an accessor of a class still to come may be missing, and it must wait on the list.
      EXPECT_TRUE(waits) << "no such accessor";
      EXPECT_NE(std::ranges::find(pending, use.accessor), pending.end()) << "not pending";
      continue;
    }
    for (int code : use.codes) {
      // answered must equal !waits, so a pending row that does answer fails as well.
      const bool answered = accessor->second(use.cls, code) != nullptr;
      EXPECT_EQ(answered, !waits) << "code " << code << (waits ? " waits for " : "") << use.waits_for;
    }
  }
  // Puts back what this test changed; the texture it pushed onto both lists is left for
  // FreeTexture in TearDown.
  shadow->FreeShadow();
  mesh->anim_surf_list.pop_back();
  surface->ShaderMat = nullptr;
  Global::camera_in_use = nullptr;
  Picker::picked_ent = nullptr;
  Picker::picked_surface = nullptr;
}

// ---- Lists -------------------------------------------------------------------------------------

// Walks an element function from index 0 once per element, as a list mirror does.
template <class T, class At>
std::vector<T*> Mirror(int size, At at) {
  // The element function takes the index by pointer and advances it, so after size calls it must
  // equal size.
  std::vector<T*> out;
  int index = 0;
  for (int i = 0; i < size; ++i) out.push_back(at(&index));
  EXPECT_EQ(index, size);
  return out;
}

TEST_F(FieldAccessTest, ElementFunctionsWalkTheirListsAndClampTheIndex) {
  // List code 2 is the child list.
  const auto children = [&](int* i) { return EntityListAt(mesh, 2, i); };
  // Two pivots created under mesh join the bone, which has been its child since SetUp.
  Pivot* a = Pivot::CreatePivot(mesh);
  Pivot* b = Pivot::CreatePivot(mesh);
  // mesh's children: bone, a, b.
  ASSERT_EQ(EntityListSize(mesh, 2), 3);
  EXPECT_EQ(Mirror<Entity>(3, children), (std::vector<Entity*>{bone, a, b}));

  // Each call advances the index by one whatever element the clamp picks: 5 becomes 6 and answers
  // b, -1000 becomes -999 and answers bone.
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
  // Pivot a has no children: null, yet the index still moves from 5 to 6.
  EXPECT_EQ(EntityListAt(a, 2, &index), nullptr);
  EXPECT_EQ(index, 6);
  index = 5;
  // Code 1 names no list: null, and the index stays at 5.
  EXPECT_EQ(EntityListAt(mesh, 1, &index), nullptr);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(EntityListSize(mesh, 1), 0);
  EXPECT_EQ(EntityListSize(mesh, 3), 0);
}

TEST_F(FieldAccessTest, StaticListsAreTheRegistries) {
  // The only entity given a pick mode, so the picker's list holds just this pivot.
  Pivot* picked = Pivot::CreatePivot(nullptr);
  picked->EntityPickMode(1);
  mesh->Animate(1);
  // Mirrors a static entity list of the given class and list code, using its size function for the
  // count.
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
  // Two shadow objects are listed in creation order.
  ShadowObject* first = ShadowObject::CreateShadow(mesh, 0);
  ShadowObject* second = ShadowObject::CreateShadow(mesh, 1);
  EXPECT_EQ(Mirror<ShadowObject>(StaticListSize(kShadowObjectClass, 1),
                                 [](int* i) { return StaticShadowObjectListAt(kShadowObjectClass, 1, i); }),
            (std::vector<ShadowObject*>{first, second}));
  first->FreeShadow();
  second->FreeShadow();
  // Code 2 answers tex_list even with a null texture; code 20 answers tex_list_all.
  EXPECT_EQ(TextureListField(nullptr, 2), &Texture::tex_list);
  EXPECT_EQ(TextureListField(texture, 20), &Texture::tex_list_all);
  EXPECT_EQ(TextureListField(nullptr, 1), nullptr);
  EXPECT_EQ(StaticListSize(kTextureClass, 20), static_cast<int>(Texture::tex_list_all.size()));

  // Pairs outside the table: null, the index untouched.
  EXPECT_EQ(StaticListSize(kLightClass, 1), 0);
  // Every pair below is outside the table, so none of the six calls may move the index from 0.
  int index = 0;
  EXPECT_EQ(StaticEntityListAt(kEntityClass, 2, &index), nullptr);
  EXPECT_EQ(StaticEntityListAt(kCameraClass, 1, &index), nullptr);
  EXPECT_EQ(StaticCameraListAt(kEntityClass, 1, &index), nullptr);
  EXPECT_EQ(StaticLightListAt(kLightClass, 1, &index), nullptr);
  EXPECT_EQ(StaticTextureListAt(kTextureClass, 3, &index), nullptr);
  EXPECT_EQ(StaticShadowObjectListAt(kShadowObjectClass, 2, &index), nullptr);
  EXPECT_EQ(index, 0);
}

TEST_F(FieldAccessTest, TerrainCodesReachTheirMembers) {
  // A terrain of size 4 and one of size 0; the empty one has no height samples.
  Terrain* t = Terrain::CreateTerrain(4);
  Terrain* empty = Terrain::CreateTerrain(0);
  t->eyepoint = camera;
  t->ShaderMat = shader;
  ExpectCodes<float>("TerrainFloatField", [&](int c) { return TerrainFloatField(t, c); },
                     {{4, &t->size}, {5, &t->vsize}, {6, t->level2dzsize}, {7, t->height.data()}});
  EXPECT_EQ(TerrainFloatField(empty, 7), nullptr);  // no samples, no height data
  ExpectCodes<Camera>("TerrainCameraField", [&](int c) { return TerrainCameraField(t, c); },
                      {{9, camera}});
  ExpectCodes<Shader>("TerrainShaderField", [&](int c) { return TerrainShaderField(t, c); },
                      {{10, shader}});
  ExpectCodes<int>("StaticIntField 51", [](int c) { return StaticIntField(kTerrainClass, c); },
                   {{2, &Terrain::tri_count}});
  // Both terrains are listed in creation order.
  EXPECT_EQ(Mirror<Terrain>(StaticListSize(kTerrainClass, 1),
                            [](int* i) { return StaticTerrainListAt(kTerrainClass, 1, i); }),
            (std::vector<Terrain*>{t, empty}));
  int index = 0;
  EXPECT_EQ(StaticTerrainListAt(kTerrainClass, 2, &index), nullptr);
  EXPECT_EQ(StaticTerrainListAt(kEntityClass, 1, &index), nullptr);
  EXPECT_EQ(index, 0);
  // Freeing takes a terrain off the list the accessors walk.
  empty->FreeEntity();
  // After the empty terrain is freed, only t is left on the list.
  EXPECT_EQ(StaticListSize(kTerrainClass, 1), 1);
}

TEST_F(FieldAccessTest, MeshListsAndTheirPushFunctions) {
  // A second surface; list code 2 holds the surfaces in creation order.
  Surface* second = mesh->CreateSurface();
  EXPECT_EQ(MeshListSize(mesh, 2), 2);
  EXPECT_EQ(Mirror<Surface>(2, [&](int* i) { return MeshSurfaceListAt(mesh, 2, i); }),
            (std::vector<Surface*>{surface, second}));
  // List code 3 grows by the pushed surface, which lands at the end: reading at index animated,
  // the old size, answers it.
  const int animated = MeshListSize(mesh, 3);
  MeshSurfaceListPushBack(mesh, 3, second);
  EXPECT_EQ(MeshListSize(mesh, 3), animated + 1);
  int last = animated;
  EXPECT_EQ(MeshSurfaceListAt(mesh, 3, &last), second);
  EXPECT_EQ(mesh->no_surfs, 2);  // counts are the caller's to keep

  // List code 4 is the bone list, holding the one bone from SetUp.
  EXPECT_EQ(MeshListSize(mesh, 4), 1);
  Bone* other = mesh->CreateBone(mesh);
  // CreateBone already appended the new bone; popping it lets MeshBoneListPushBack be seen adding
  // it back exactly once.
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
  // Eight added sequences enlarge the first and last arrays, moving their data, while the count is
  // a plain member that keeps its address.
  for (int i = 0; i < 8; ++i) mesh->AddAnimSeq(4);
  EXPECT_NE(EntityIntField(mesh, 35), first);
  EXPECT_NE(EntityIntField(mesh, 36), last);
  EXPECT_EQ(EntityIntField(mesh, 37), count);
  EXPECT_EQ(EntityIntField(mesh, 35), mesh->anim_seqs_first.data());

  // A hundred added vertices and triangles enlarge the coordinate and index arrays, so their
  // answers move to the new data.
  float* coords = SurfaceFloatField(surface, 3);
  uint16_t* tris = SurfaceUShortField(surface, 8);
  for (int i = 0; i < 100; ++i) surface->AddVertex(0, 0, 0);
  for (int i = 0; i < 100; ++i) surface->AddTriangle(0, 1, 2);
  EXPECT_NE(SurfaceFloatField(surface, 3), coords);
  EXPECT_NE(SurfaceUShortField(surface, 8), tris);
  EXPECT_EQ(SurfaceFloatField(surface, 3), surface->vert_coords.data());

  // An array that holds nothing answers null.
  Surface* empty = mesh->CreateSurface();
  // The new surface holds no vertices or triangles, so both arrays answer null.
  EXPECT_EQ(SurfaceFloatField(empty, 3), nullptr);
  EXPECT_EQ(SurfaceUShortField(empty, 8), nullptr);
  // Fresh keys have empty flag and float arrays, so both codes answer null; the caller owns the
  // object and deletes it.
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
  // NewMatrix starts as the identity, matching a default-constructed Matrix element by element.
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
  // Pushed twice, the child is listed twice: duplicates are kept, so the size is 2.
  EntityListPushBack(host, 2, child);
  EntityListPushBack(host, 2, child);
  // Listing does not reparent: the child's parent is still the root entity.
  EXPECT_EQ(child->parent, Global::root_ent);
  ASSERT_EQ(EntityListSize(host, 2), 2);
  // Freeing the child takes both listings off the host.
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
  // Removal takes kept off the host's list before the host is freed.
  EntityListRemove(host, 2, kept);
  EXPECT_EQ(EntityListSize(host, 2), 0);
  EntityListPushBack(host, 2, listed);
  // Freeing the host frees what it lists, as for any child; the entity taken off stays.
  host->FreeEntity();
  // Freeing the host freed the entity still listed under it and left the removed one alive.
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, listed) == Entity::entity_list.end());
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, kept) != Entity::entity_list.end());
  // The removed entity keeps no link to the freed host: freeing it touches no freed memory.
  kept->FreeEntity();

  // Another code pushes and removes nothing.
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  // A push under code 1 is ignored, so list code 2 stays empty.
  EntityListPushBack(a, 1, b);
  EXPECT_EQ(EntityListSize(a, 2), 0);
  EntityListPushBack(a, 2, b);
  // A remove under code 3 is ignored, so b stays listed once.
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
  // Parenting to the host and then to another entity takes the child off the host's list along the
  // way.
  child->EntityParent(host, 0);
  child->EntityParent(other, 0);
  EXPECT_EQ(EntityListSize(host, 2), 0);
  host->FreeEntity();
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, child) != Entity::entity_list.end());
  child->FreeEntity();
  // Freeing the child also takes it off the list of its real parent.
  EXPECT_EQ(EntityListSize(other, 2), 0);
}

}  // namespace
