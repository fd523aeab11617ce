// Where the arguments of the forwarders land: every command that takes two or more arguments of
// one type is called with distinct values, and the engine members they reach are read back. A
// forwarder that swaps or drops an argument fails its row.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/collision_pair.h"
#include "engine/scene/pivot.h"

namespace {

using namespace commands;
using Values = std::vector<double>;

// The objects a row works on, made fresh for each row.
struct Stage {
  Camera* cam = CreateCamera(nullptr);
  Light* light = CreateLight(2, nullptr);
  Pivot* pivot = CreatePivot(nullptr);
  Mesh* cube = CreateCube(nullptr);
  Mesh* mesh = CreateMesh(nullptr);
  // The mesh member is declared above surf, so it is already built when this initializer runs;
  // moving surf above mesh would hand CreateSurface an unset pointer.
  Surface* surf = CreateSurface(mesh, nullptr);
  Sprite* sprite = CreateSprite(nullptr);
  Brush* brush = CreateBrush(255, 255, 255);
  Texture* tex = CreateTexture(8, 8, 0, 1);

  // Two vertices at zero give the surface indices 0 and 1. The AddVertex row therefore expects
  // index 2 for the next one, and the vertex rows write vertex 1 while checking that vertex 0
  // stays at zero.
  Stage() {
    AddVertex(surf, 0, 0, 0, 0, 0, 0);
    AddVertex(surf, 0, 0, 0, 0, 0, 0);
  }
  // Only the brush and texture are freed here; after each row the test loop calls ClearScene and
  // ClearCollisions and frees everything left in Texture::tex_list.
  ~Stage() {
    FreeBrush(brush);
    FreeTexture(tex);
  }

  // A mesh with one bone and sequences 1 (frames 0 to 10) and 2 (10 to 20).
  Mesh* Animated() {
    Mesh* m = CreateCube(nullptr);
    CreateBone(m, m);
    // Each 10-frame sequence follows the one before it, so the SetAnimTime and ExtractAnimSeq rows
    // can count from sequence 2's first frame, 10.
    AddAnimSeq(m, 10);
    AddAnimSeq(m, 10);
    return m;
  }
};

// Turns pointer identity into 1 or 0, so object checks sit in the same Values list as numbers and
// are compared with EXPECT_NEAR.
double Is(const void* a, const void* b) { return a == b ? 1 : 0; }

// The test checks that call returns as many values as want holds, then compares each pair within
// 1e-5.
struct Landing {
  const char* command;
  std::function<Values(Stage&)> call;  // calls the command, then reads where the values went
  Values want;
};

// strip: a 64 x 16 image file.
std::vector<Landing> Rows(const std::string& strip) {
  // Each lambda runs later against its own fresh Stage; the rows that load the image capture their
  // own copy of strip.
  return {
      // ---- Entities ----
      {"PositionEntity", [](Stage& s) {
         // Distinct values expose a swap: x and y exchanged would read back 2, 1, 3 instead of 1,
         // 2, 3.
         PositionEntity(s.pivot, 1, 2, 3, 0);
         return Values{s.pivot->px, s.pivot->py, s.pivot->pz};
       }, {1, 2, 3}},
      {"RotateEntity", [](Stage& s) {
         RotateEntity(s.pivot, 10, 20, 30, 0);
         // The angles are read back through the entity's own queries, so the row checks the round
         // trip of pitch 10, yaw 20 and roll 30.
         return Values{s.pivot->EntityPitch(0), s.pivot->EntityYaw(0), s.pivot->EntityRoll(0)};
       }, {10, 20, 30}},
      {"ScaleEntity", [](Stage& s) {
         ScaleEntity(s.pivot, 2, 3, 4, 0);
         return Values{s.pivot->sx, s.pivot->sy, s.pivot->sz};
       }, {2, 3, 4}},
      {"TranslateEntity", [](Stage& s) {
         TranslateEntity(s.pivot, 1, 2, 3, 0);
         // On an unrotated pivot at the origin, TranslateEntity and MoveEntity both end at 1, 2,
         // 3, so these two rows check only argument order.
         return Values{s.pivot->px, s.pivot->py, s.pivot->pz};
       }, {1, 2, 3}},
      {"MoveEntity", [](Stage& s) {
         MoveEntity(s.pivot, 1, 2, 3);
         return Values{s.pivot->px, s.pivot->py, s.pivot->pz};
       }, {1, 2, 3}},
      {"TFormPoint from an entity", [](Stage& s) {
         // The pivot is placed with its own method, leaving TFormPoint as the only command under
         // test. From the pivot at 10, 20, 30, the point 1, 2, 3 becomes 11, 22, 33.
         s.pivot->PositionEntity(10, 20, 30);
         TFormPoint(1, 2, 3, s.pivot, nullptr);
         return Values{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
       }, {11, 22, 33}},
      {"TFormPoint to an entity", [](Stage& s) {
         s.pivot->PositionEntity(10, 20, 30);
         // Into the pivot's space the same point becomes 1-10, 2-20, 3-30, which is -9, -18, -27.
         TFormPoint(1, 2, 3, nullptr, s.pivot);
         return Values{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
       }, {-9, -18, -27}},
      {"TFormVector", [](Stage& s) {
         s.pivot->ScaleEntity(2, 2, 2);
         // A vector is scaled but not moved, so a scale of 2 turns 1, 2, 3 into 2, 4, 6; reading
         // through TFormedX, TFormedY and TFormedZ covers those queries as well.
         TFormVector(1, 2, 3, s.pivot, nullptr);
         return Values{TFormedX(), TFormedY(), TFormedZ()};
       }, {2, 4, 6}},
      {"EntityColor", [](Stage& s) {
         // Colour bytes land divided by 255, so 51, 102 and 153 read back as 0.2, 0.4 and 0.6.
         EntityColor(s.cube, 51, 102, 153);
         return Values{s.cube->brush.red, s.cube->brush.green, s.cube->brush.blue};
       }, {0.2, 0.4, 0.6}},
      {"EntityTexture", [](Stage& s) {
         // The texture goes to slot 2; slot 0 staying empty shows that the frame and index
         // arguments were not exchanged.
         EntityTexture(s.cube, s.tex, 0, 2);
         return Values{Is(s.cube->brush.tex[2], s.tex), Is(s.cube->brush.tex[0], nullptr)};
       }, {1, 1}},
      {"EntityRadius", [](Stage& s) {
         EntityRadius(s.pivot, 2, 3);
         return Values{s.pivot->radius_x, s.pivot->radius_y};
       }, {2, 3}},
      {"EntityBox", [](Stage& s) {
         EntityBox(s.pivot, 1, 2, 3, 4, 5, 6);
         const Pivot& p = *s.pivot;
         return Values{p.box_x, p.box_y, p.box_z, p.box_w, p.box_h, p.box_d};
       }, {1, 2, 3, 4, 5, 6}},
      {"EntityPickMode", [](Stage& s) {
         EntityPickMode(s.pivot, 2, 1);
         return Values{double(s.pivot->pick_mode), double(s.pivot->obscurer)};
       }, {2, 1}},
      {"Animate", [](Stage& s) {
         Mesh* m = s.Animated();
         // Mode 2, speed 0.5, sequence 1 and transition 7 are all different, so each field can
         // only match its own argument.
         Animate(m, 2, 0.5f, 1, 7);
         return Values{double(m->anim_mode), m->anim_speed, double(m->anim_seq),
                       double(m->anim_trans)};
       }, {2, 0.5, 1, 7}},
      {"SetAnimTime", [](Stage& s) {
         Mesh* m = s.Animated();
         // Time 2.5 in sequence 2 reads back as 12.5 because that sequence starts at frame 10: 10
         // + 2.5.
         SetAnimTime(m, 2.5f, 2);
         return Values{double(m->anim_seq), m->anim_time};
       }, {2, 12.5}},
      {"ExtractAnimSeq", [](Stage& s) {
         Mesh* m = s.Animated();
         // The mesh already has sequences 1 and 2, so the new one is numbered 3; frames 2 to 5 of
         // sequence 2 become 10+2 = 12 to 10+5 = 15.
         const int seq = ExtractAnimSeq(m, 2, 5, 2);
         return Values{double(seq), double(m->anim_seqs_first[3]), double(m->anim_seqs_last[3])};
       }, {3, 12, 15}},
      // ---- Meshes ----
      {"CreateSphere", [](Stage& s) {
         Mesh* m = CreateSphere(12, s.pivot);
         // The engine's own sphere, built with the same 12 segments, must give the same vertex
         // count in surface 1, which shows the segment count reached the mesh.
         Mesh* ref = Mesh::CreateSphere(12);
         return Values{Is(m->GetParent(), s.pivot),
                       double(m->GetSurface(1)->no_verts - ref->GetSurface(1)->no_verts)};
       }, {1, 0}},
      {"CreateCylinder", [](Stage& s) {
         Mesh* open = CreateCylinder(12, 0, s.pivot);
         // An equal surface count against the engine's own build with the same arguments shows
         // that the second argument was passed through unchanged.
         Mesh* ref = Mesh::CreateCylinder(12, 0);
         return Values{Is(open->GetParent(), s.pivot),
                       double(open->CountSurfaces() - ref->CountSurfaces())};
       }, {1, 0}},
      {"CreateCone", [](Stage& s) {
         Mesh* open = CreateCone(12, 0, s.pivot);
         Mesh* ref = Mesh::CreateCone(12, 0);
         return Values{Is(open->GetParent(), s.pivot),
                       double(open->CountSurfaces() - ref->CountSurfaces())};
       }, {1, 0}},
      {"FitMesh", [](Stage& s) {
         // With x, y, z = 1, 2, 3 and width, height, depth = 4, 5, 6, the bounds become min 1, 2,
         // 3 and max 1+4, 2+5, 3+6, which is 5, 7, 9; GetBounds is called before the fields are
         // read.
         FitMesh(s.cube, 1, 2, 3, 4, 5, 6, 0);
         s.cube->GetBounds();
         const Mesh& m = *s.cube;
         return Values{m.min_x, m.min_y, m.min_z, m.max_x, m.max_y, m.max_z};
       }, {1, 2, 3, 5, 7, 9}},
      {"ScaleMesh", [](Stage& s) {
         // The cube is 2 across on each axis, so scales 2, 3, 4 give 4, 6, 8.
         ScaleMesh(s.cube, 2, 3, 4);
         return Values{s.cube->MeshWidth(), s.cube->MeshHeight(), s.cube->MeshDepth()};
       }, {4, 6, 8}},
      {"PositionMesh", [](Stage& s) {
         // The cube runs from -1 to 1, so moving it by 1, 2, 3 puts its minimum at 0, 1, 2.
         PositionMesh(s.cube, 1, 2, 3);
         s.cube->GetBounds();
         return Values{s.cube->min_x, s.cube->min_y, s.cube->min_z};
       }, {0, 1, 2}},
      {"SkinMesh", [](Stage& s) {
         Mesh* m = s.Animated();
         // The call names surface 1 and vertex 2, then four bone and weight pairs. Results are
         // read from the first animated surface at index 2, and every bone number and weight
         // differs, so a swap within a pair or across pairs shows.
         SkinMesh(m, 1, 2, 1, 0.1f, 2, 0.2f, 3, 0.3f, 4, 0.4f);
         const Surface& a = *m->anim_surf_list[0];
         return Values{double(a.vert_bone1_no[2]), a.vert_weight1[2], double(a.vert_bone2_no[2]),
                       a.vert_weight2[2], double(a.vert_bone3_no[2]), a.vert_weight3[2],
                       double(a.vert_bone4_no[2]), a.vert_weight4[2]};
       }, {1, 0.1, 2, 0.2, 3, 0.3, 4, 0.4}},
      // ---- Sprites ----
      {"ScaleSprite", [](Stage& s) {
         ScaleSprite(s.sprite, 2, 3);
         return Values{s.sprite->scale_x, s.sprite->scale_y};
       }, {2, 3}},
      {"HandleSprite", [](Stage& s) {
         HandleSprite(s.sprite, 0.25f, 0.5f);
         return Values{s.sprite->handle_x, s.sprite->handle_y};
       }, {0.25, 0.5}},
      {"LoadSprite", [strip](Stage& s) {
         // Flags 2 must survive onto the loaded texture's flags, and the sprite must hang under
         // the pivot.
         Sprite* sp = LoadSprite(strip.c_str(), 2, s.pivot);
         return Values{Is(sp->GetParent(), s.pivot), double(sp->brush.tex[0]->flags & 2)};
       }, {1, 2}},
      // ---- Surfaces ----
      {"AddVertex", [](Stage& s) {
         // u 0.4 and v 0.5 are read from coordinate set 0 of the new vertex.
         const int v = AddVertex(s.surf, 1, 2, 3, 0.4f, 0.5f, 0.6f);
         return Values{double(v), s.surf->VertexX(v), s.surf->VertexY(v), s.surf->VertexZ(v),
                       s.surf->VertexU(v, 0), s.surf->VertexV(v, 0)};
       }, {2, 1, 2, 3, 0.4, 0.5}},
      {"AddTriangle", [](Stage& s) {
         AddVertex(s.surf, 0, 0, 0, 0, 0, 0);
         // The triangle is read back as 2, 0, 1; a rotated or reversed order would not match.
         AddTriangle(s.surf, 2, 0, 1);
         return Values{double(s.surf->TriangleVertex(0, 0)), double(s.surf->TriangleVertex(0, 1)),
                       double(s.surf->TriangleVertex(0, 2))};
       }, {2, 0, 1}},
      {"VertexCoords", [](Stage& s) {
         // Only vertex 1 moves. Vertex 0 keeping x at 0 shows that the index was not taken as a
         // coordinate.
         VertexCoords(s.surf, 1, 1, 2, 3);
         return Values{s.surf->VertexX(1), s.surf->VertexY(1), s.surf->VertexZ(1),
                       s.surf->VertexX(0)};
       }, {1, 2, 3, 0}},
      {"VertexNormal", [](Stage& s) {
         VertexNormal(s.surf, 1, 0.2f, 0.3f, 0.4f);
         return Values{s.surf->VertexNX(1), s.surf->VertexNY(1), s.surf->VertexNZ(1)};
       }, {0.2, 0.3, 0.4}},
      {"VertexColor", [](Stage& s) {
         VertexColor(s.surf, 1, 51, 102, 153, 0.5f);
         const auto& c = s.surf->vert_col;
         // vert_col holds four floats per vertex, so vertex 1 sits at indices 4 to 7; the bytes
         // divide by 255 while alpha 0.5 lands as given.
         return Values{c[4], c[5], c[6], c[7]};
       }, {0.2, 0.4, 0.6, 0.5}},
      {"VertexTexCoords", [](Stage& s) {
         VertexTexCoords(s.surf, 1, 0.1f, 0.2f, 0.3f, 1);
         // Set 1 of vertex 1 gets 0.1 and 0.2, while set 0 of vertex 1 and set 1 of vertex 0 stay
         // 0, so the vertex and set numbers went to their own places.
         return Values{s.surf->VertexU(1, 1), s.surf->VertexV(1, 1), s.surf->VertexU(1, 0),
                       s.surf->VertexU(0, 1)};
       }, {0.1, 0.2, 0, 0}},
      // ---- Brushes ----
      {"CreateBrush", [](Stage&) {
         Brush* b = CreateBrush(51, 102, 153);
         // The values are copied out before FreeBrush, so nothing is read from the freed brush.
         const Values v{b->red, b->green, b->blue};
         FreeBrush(b);
         return v;
       }, {0.2, 0.4, 0.6}},
      {"BrushColor", [](Stage& s) {
         BrushColor(s.brush, 51, 102, 153);
         return Values{s.brush->red, s.brush->green, s.brush->blue};
       }, {0.2, 0.4, 0.6}},
      {"BrushGLColor", [](Stage& s) {
         // GL colour arguments are already 0 to 1 and land unscaled, alpha included.
         BrushGLColor(s.brush, 0.1f, 0.2f, 0.3f, 0.4f);
         return Values{s.brush->red, s.brush->green, s.brush->blue, s.brush->alpha};
       }, {0.1, 0.2, 0.3, 0.4}},
      {"BrushGLBlend", [](Stage& s) {
         BrushGLBlend(s.brush, GL_DST_COLOR, GL_SRC_ALPHA);
         // The two factors land in call order, and the brush's blend field reads 6 afterwards.
         return Values{double(s.brush->blend_src), double(s.brush->blend_dst),
                       double(s.brush->blend)};
       }, {GL_DST_COLOR, GL_SRC_ALPHA, 6}},
      {"BrushTexture", [](Stage& s) {
         BrushTexture(s.brush, s.tex, 0, 3);
         // Slot 3 is read both directly and through GetBrushTexture, so the query must read the
         // same slot that was written.
         return Values{Is(s.brush->tex[3], s.tex), Is(GetBrushTexture(s.brush, 3), s.tex)};
       }, {1, 1}},
      {"LoadBrush", [strip](Stage&) {
         Brush* b = LoadBrush(strip.c_str(), 0, 2, 4);
         const Values v{b->tex[0]->u_scale, b->tex[0]->v_scale};
         FreeBrush(b);
         return v;
       }, {2, 4}},
      // ---- Textures ----
      {"CreateTexture", [](Stage&) {
         Texture* t = CreateTexture(8, 4, 0, 1);
         const Values v{double(t->width), double(t->height)};
         FreeTexture(t);
         return v;
       }, {8, 4}},
      {"LoadAnimTexture", [strip](Stage&) {
         // The 64 x 16 strip is cut into 16 x 8 frames starting at frame 0, three taken. Width,
         // height and frame count all differ, so any swap shows.
         Texture* t = LoadAnimTexture(strip.c_str(), 0, 16, 8, 0, 3);
         return Values{double(t->width), double(t->height), double(t->no_frames)};
       }, {16, 8, 3}},
      {"LoadMaterial", [strip](Stage&) {
         Texture* t = LoadMaterial(strip.c_str(), 0, 16, 8, 0, 3);
         const Values v{double(t->width), double(t->height), double(t->no_frames)};
         FreeTexture(t);
         return v;
       }, {16, 8, 3}},
      {"ScaleTexture", [](Stage& s) {
         ScaleTexture(s.tex, 2, 4);
         // The scale is stored as its reciprocal: 2 and 4 read back as 1/2 = 0.5 and 1/4 = 0.25.
         return Values{s.tex->u_scale, s.tex->v_scale};
       }, {0.5, 0.25}},
      {"PositionTexture", [](Stage& s) {
         PositionTexture(s.tex, 0.25f, 0.5f);
         // Positions are stored negated: 0.25 and 0.5 read back as -0.25 and -0.5.
         return Values{s.tex->u_pos, s.tex->v_pos};
       }, {-0.25, -0.5}},
      {"TextureGLTexEnv", [](Stage& s) {
         TextureGLTexEnv(s.tex, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
         return Values{double(s.tex->texenv_target[0]), double(s.tex->texenv_pname[0]),
                       double(s.tex->texenv_param[0])};
       }, {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD}},
      // ---- World, cameras and lights ----
      {"AmbientLight", [](Stage&) {
         AmbientLight(51, 102, 153);
         return Values{Global::ambient_red, Global::ambient_green, Global::ambient_blue};
       }, {0.2, 0.4, 0.6}},
      {"Collisions", [](Stage&) {
         Collisions(1, 2, 3, 1);
         // The newest pair is at the back of cp_list.
         const CollisionPair& p = *CollisionPair::cp_list.back();
         return Values{double(p.src_type), double(p.des_type), double(p.col_method),
                       double(p.response)};
       }, {1, 2, 3, 1}},
      {"CameraViewport", [](Stage& s) {
         CameraViewport(s.cam, 1, 2, 3, 4);
         return Values{double(s.cam->vx), double(s.cam->vy), double(s.cam->vwidth),
                       double(s.cam->vheight)};
       }, {1, 2, 3, 4}},
      {"CameraRange", [](Stage& s) {
         CameraRange(s.cam, 2, 300);
         return Values{s.cam->range_near, s.cam->range_far};
       }, {2, 300}},
      {"CameraFogRange", [](Stage& s) {
         CameraFogRange(s.cam, 5, 60);
         return Values{s.cam->fog_range_near, s.cam->fog_range_far};
       }, {5, 60}},
      {"CameraClsColor", [](Stage& s) {
         CameraClsColor(s.cam, 51, 102, 153);
         return Values{s.cam->cls_r, s.cam->cls_g, s.cam->cls_b};
       }, {0.2, 0.4, 0.6}},
      {"CameraFogColor", [](Stage& s) {
         CameraFogColor(s.cam, 51, 102, 153);
         return Values{s.cam->fog_r, s.cam->fog_g, s.cam->fog_b};
       }, {0.2, 0.4, 0.6}},
      {"CameraClsMode", [](Stage& s) {
         CameraClsMode(s.cam, 0, 1);
         return Values{double(s.cam->cls_color), double(s.cam->cls_zbuffer)};
       }, {0, 1}},
      {"LightColor", [](Stage& s) {
         LightColor(s.light, 51, 102, 153);
         return Values{s.light->red, s.light->green, s.light->blue};
       }, {0.2, 0.4, 0.6}},
      {"LightConeAngles", [](Stage& s) {
         LightConeAngles(s.light, 20, 60);
         // Cone angles are stored halved: 20 and 60 read back as 10 and 30.
         return Values{s.light->inner_ang, s.light->outer_ang};
       }, {10, 30}},
      {"CreateLight", [](Stage& s) {
         Light* l = CreateLight(3, s.pivot);
         return Values{double(l->light_type), Is(l->GetParent(), s.pivot)};
       }, {3, 1}},
  };
}

using CommandLandingTest = CommandTest;

TEST_F(CommandLandingTest, EveryArgumentReachesItsOwnMember) {
  // Red is x*4 and green is y*16, which stay within a byte across the 64 x 16 image (at most 252
  // and 240).
  const std::string strip = WritePng("command_strip.png", 64, 16, [](int x, int y) {
    return std::array<unsigned char, 4>{static_cast<unsigned char>(x * 4),
                                        static_cast<unsigned char>(y * 16), 128, 255};
  });
  for (const Landing& row : Rows(strip)) {
    SCOPED_TRACE(row.command);
    Values got;
    {
      // The Stage lives only inside this block, so its destructor frees the brush and texture
      // before the checks and the scene clearing below; the results are already copied into got.
      Stage stage;
      got = row.call(stage);
    }
    // Checking the sizes first keeps the loop below from indexing past the shorter list.
    ASSERT_EQ(got.size(), row.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.want[i], 1e-5) << "value " << i;
    // Clearing after every row keeps entities and collision pairs from one row out of the next.
    ClearScene();
    ClearCollisions();
    // Loads share by file name: each row loads afresh.
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
  }
}

}  // namespace
