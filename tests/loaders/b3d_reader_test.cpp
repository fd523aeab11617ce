// The B3D reader on files made by the test writer: structure, vertices, brushes and textures,
// bones and keys, the hierarchy rules, and the poses that the stored transforms give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/render/texture.h"
#include "engine/scene/file.h"
#include "engine/scene/global.h"
#include "loaders/loader_fixture.h"
#include "loaders/model_writer.h"
#include "support/log_capture.h"

using namespace model_writer;

namespace {

Mesh* Read(const Bytes& bytes, Entity* parent = nullptr, B3D::TextureLoader loader = nullptr) {
  return B3D::ReadB3D(bytes, parent, loader);
}

bool Listed(const Entity* e) {
  return std::count(Entity::entity_list.begin(), Entity::entity_list.end(), e) == 1;
}

class B3DReaderTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    FakeTextures::calls.clear();
  }
};

TEST_F(B3DReaderTest, InstalledReadersLoadFilesByName) {
  const std::string b3d = WriteFile(TestDir("install"), "quad.b3d", QuadB3D());
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Mesh* m = Mesh::LoadAnimMesh(b3d, parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->parent, parent);
  EXPECT_EQ(m->CountSurfaces(), 1);
  Mesh* s = Mesh::LoadMesh(b3d);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSurface(1)->no_tris, 2);

  LogCapture log;
  EXPECT_EQ(Mesh::LoadAnimMesh(TestDir("install").string() + "/absent.b3d"), nullptr);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0], "Error: Cannot Find Resource File: " + TestDir("install").string() + "/absent.b3d");
}

TEST_F(B3DReaderTest, QuadKeepsItsVerticesInTheStoredFrame) {
  B3DWriter w;
  std::vector<Vertex> v = QuadVertices();
  v[2].z = 3;
  w.Header().Node("quad", {1, 2, 3}).Mesh().Vrts(b3d::kVertexNormal | b3d::kVertexColour, 1, 2, v).Tris(-1, kQuadCorners);
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "quad");
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_TRUE(Listed(m));
  EXPECT_EQ(m->parent, nullptr);
  EXPECT_EQ(std::count(Global::root_ent->child_list.begin(), Global::root_ent->child_list.end(), m), 1);
  Surface* s = m->GetSurface(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->no_verts, 4);
  EXPECT_FLOAT_EQ(s->VertexZ(2), 3);
  EXPECT_FLOAT_EQ(s->vert_coords[8], -3);
  EXPECT_FLOAT_EQ(s->VertexNZ(0), -1);
  EXPECT_FLOAT_EQ(s->VertexU(2), 1);
  EXPECT_FLOAT_EQ(s->VertexV(2), 0);
  EXPECT_FLOAT_EQ(s->VertexAlpha(1), 1);
  ASSERT_EQ(s->no_tris, 2);
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(0, 2), 2);
  EXPECT_EQ(s->vmin, 0);
  EXPECT_EQ(s->vmax, 3);
  // The node's position in the command frame, and its world matrix in the stored frame.
  EXPECT_FLOAT_EQ(m->EntityZ(), 3);
  EXPECT_FLOAT_EQ(m->mat.grid[14], -3);
}

TEST_F(B3DReaderTest, StandardSkinnedFileListsItsBonesOnce) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Mesh* m = Read(TwoBoneArm(), parent);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->parent, parent);
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 10);
  ASSERT_EQ(m->bones.size(), 2u);
  Bone* upper = m->bones[0];
  Bone* lower = m->bones[1];
  EXPECT_EQ(upper->name, "upper");
  EXPECT_EQ(lower->name, "lower");
  EXPECT_EQ(upper->class_name, "Bone");
  EXPECT_EQ(upper->parent, m);
  EXPECT_EQ(lower->parent, upper);
  EXPECT_TRUE(Listed(upper));
  EXPECT_TRUE(Listed(lower));
  EXPECT_EQ(lower->keys->frames, 10);
  EXPECT_EQ(lower->keys->flags.size(), 11u);
  EXPECT_EQ(lower->keys->flags[10], b3d::kKeyRotation);
  EXPECT_EQ(upper->keys->flags[0], b3d::kKeyPosition);

  ASSERT_EQ(m->anim_surf_list.size(), 1u);
  const Surface* twin = m->anim_surf_list[0];
  EXPECT_EQ(twin->vert_bone1_no.size(), 21u);
  EXPECT_EQ(twin->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(twin->vert_weight1[0], 1);
  EXPECT_EQ(twin->vert_bone2_no[0], 0);
  // x = 2: equal weights, the later bone goes below the earlier one.
  EXPECT_EQ(twin->vert_bone1_no[8], 1);
  EXPECT_EQ(twin->vert_bone2_no[8], 2);
  EXPECT_FLOAT_EQ(twin->vert_weight2[8], 0.5f);
  EXPECT_EQ(twin->vert_bone1_no[16], 2);

  const int before = static_cast<int>(Entity::entity_list.size());
  m->FreeEntity();
  EXPECT_EQ(static_cast<int>(Entity::entity_list.size()), before - 3);
}

// Empty nodes among the bones (attachment points, armature groups) stay in the hierarchy as
// empty meshes, and the bones after them still belong to the mesh that carries their weights.
TEST_F(B3DReaderTest, EmptyNodesAmongTheBonesLeaveTheSkinOnItsMesh) {
  for (const SkeletonCase& c : SkeletonsWithEmptyNodes()) {
    SCOPED_TRACE(c.what);
    Mesh* m = Read(c.bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "body");
    EXPECT_EQ(CountBones(m), 2);
    ASSERT_EQ(m->bones.size(), 2u);
    EXPECT_EQ(m->bones[0]->name, "b1");
    EXPECT_EQ(m->bones[1]->name, "b2");
    EXPECT_TRUE(Listed(m->bones[0]));
    EXPECT_TRUE(Listed(m->bones[1]));
    ASSERT_EQ(m->anim_surf_list.size(), 1u);
    const Surface* twin = m->anim_surf_list[0];
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(twin->vert_bone1_no[v], 1) << v;
      EXPECT_FLOAT_EQ(twin->vert_weight1[v], 0.75f) << v;
      EXPECT_EQ(twin->vert_bone2_no[v], 2) << v;
      EXPECT_FLOAT_EQ(twin->vert_weight2[v], 0.25f) << v;
    }
    // The empty node is an empty mesh in its place, holding no bones.
    int empty = 0;
    for (Entity* e : Entity::entity_list)
      if (auto* node = dynamic_cast<Mesh*>(e); node && node != m && node->CountSurfaces() == 0) {
        ++empty;
        EXPECT_TRUE(node->bones.empty());
        EXPECT_TRUE(node->anim_surf_list.empty());
      }
    EXPECT_EQ(empty, 1);
    m->FreeEntity();
  }
  // Without any mesh, the first empty node holds the bones: an animation-only file.
  B3DWriter w;
  w.Header().Node("root").Anim(4).Node("b1").Bone({}).Node("tag").End().Node("b2").Bone({});
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(m->bones[0]->name, "b1");
  EXPECT_EQ(m->bones[1]->name, "b2");
  EXPECT_EQ(m->anim_seqs_last.at(0), 4);
}

TEST_F(B3DReaderTest, WeightsKeepTheLargestFourLargestFirst) {
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(1);
  const float weights[] = {0.2f, 0.0f, 0.2f, 0.5f, 0.1f, 0.3f};  // bones 1 to 6 on vertex 0
  for (float wt : weights) w.Node("b").Bone({{0, wt}, {3, wt}}).End();
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->bones.size(), 6u);
  const Surface* t = m->anim_surf_list[0];
  EXPECT_EQ(t->vert_bone1_no[0], 4);
  EXPECT_EQ(t->vert_bone2_no[0], 6);
  EXPECT_EQ(t->vert_bone3_no[0], 1);
  EXPECT_EQ(t->vert_bone4_no[0], 3);
  EXPECT_FLOAT_EQ(t->vert_weight4[0], 0.2f);
  EXPECT_EQ(t->vert_bone1_no[3], 4);
}

TEST_F(B3DReaderTest, WeightReachesEveryTwinWhoseRangeHoldsIt) {
  B3DWriter w;
  std::vector<Vertex> v(6);
  for (int i = 0; i < 6; ++i) v[i].x = static_cast<float>(i);
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, v).Tris(-1, {0, 1, 2, 0, 2, 3}).Tris(1, {2, 3, 4, 3, 4, 5}).End().Anim(1);
  w.Node("b").Bone({{3, 1.0f}});
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  EXPECT_EQ(m->anim_surf_list[0]->vert_bone1_no[3], 1);
  EXPECT_EQ(m->anim_surf_list[1]->vert_bone1_no[1], 1);  // vertex 3 is entry 1 of range 2..5
}

TEST_F(B3DReaderTest, TriangleRunsMakeSurfacesTrimmedToTheirRange) {
  std::vector<Vertex> v(8);
  for (int i = 0; i < 8; ++i) v[i].x = static_cast<float>(i);
  B3DWriter w;
  w.Header().Brus(0, {{{.name = "red", .red = 1, .green = 0, .blue = 0}, {}}, {{.name = "blue", .blue = 1}, {}}});
  w.Node("m").Mesh(-1).Vrts(0, 0, 0, v);
  w.Tris(0, {4, 5, 6}).Tris(0, {5, 6, 7}).Tris(1, {1, 2, 3}).Tris(-1, {0, 1, 2});
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 3);
  Surface* a = m->GetSurface(1);
  EXPECT_EQ(a->no_tris, 2);
  EXPECT_EQ(a->no_verts, 4);
  EXPECT_EQ(a->vmin, 4);
  EXPECT_EQ(a->vmax, 7);
  EXPECT_FLOAT_EQ(a->VertexX(0), 4);
  EXPECT_EQ(a->TriangleVertex(1, 0), 1);  // 5 rebased to 4
  EXPECT_EQ(a->brush->name, "red");
  EXPECT_FLOAT_EQ(a->brush->green, 0);
  Surface* b = m->GetSurface(2);
  EXPECT_EQ(b->no_verts, 3);
  EXPECT_EQ(b->brush->name, "blue");
  Surface* c = m->GetSurface(3);
  EXPECT_EQ(c->brush->name, "");  // brush -1 keeps the default
  EXPECT_FLOAT_EQ(c->brush->red, 1);
  EXPECT_EQ(m->brush.name, "");  // MESH brush -1 keeps the mesh's brush
}

TEST_F(B3DReaderTest, VerticesWithoutNormalOrColourTakeTheLastReadAndNormalsAreRecomputed) {
  B3DWriter w;
  std::vector<Vertex> first(3);
  first[0].r = 0.5f, first[0].g = 0.25f, first[0].b = 1, first[0].a = 0.75f;
  first[0].nx = 1;
  for (int i = 0; i < 3; ++i) first[i] = first[0], first[i].x = static_cast<float>(i);
  first[2].y = 1;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, first).Tris(-1, {0, 1, 2}).End();
  w.Node("n").Mesh().Vrts(b3d::kVertexNormal | b3d::kVertexColour, 0, 0, first).Tris(-1, {0, 1, 2}).End().End();
  w.Node("o").Mesh().Vrts(0, 0, 0, first).Tris(-1, {0, 1, 2});
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  // Nothing read before the first chunk: colour 0 and alpha 0; the normal is recomputed.
  const Surface* s = m->GetSurface(1);
  EXPECT_FLOAT_EQ(s->VertexRed(0), 0);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 0);
  EXPECT_FLOAT_EQ(std::fabs(s->VertexNZ(0)), 1);
  const Mesh* o = static_cast<Mesh*>(m->GetChild(2));
  ASSERT_NE(o, nullptr);
  const Surface* t = o->GetSurface(1);
  EXPECT_NEAR(t->VertexRed(1), 127.5f, 1e-3);
  EXPECT_NEAR(t->VertexGreen(1), 63.75f, 1e-3);
  EXPECT_FLOAT_EQ(t->VertexAlpha(1), 0.75f);
  EXPECT_FLOAT_EQ(std::fabs(t->VertexNZ(0)), 1);  // recomputed, not the (1, 0, 0) last read
}

TEST_F(B3DReaderTest, TexturesTakeTheirRecordsSettings) {
  B3DWriter w;
  w.Header().Texs({{.file = "a.png", .flags = 0x10000 + 9, .blend = 3, .x_pos = 0.5f, .y_pos = 0.25f,
                    .x_scale = 2, .y_scale = 4, .rotation = 1.5707964f},
                   {.file = "b.png", .flags = 1}});
  w.Brus(2, {{{.name = "br"}, {1, 0}}});
  w.Node("m").Mesh(0).Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners);
  Mesh* m = Read(w.Finish(), nullptr, &FakeTextures::Load);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(FakeTextures::calls.size(), 2u);
  EXPECT_EQ(FakeTextures::calls[0], std::make_pair(std::string("a.png"), 9));
  Texture* a = FakeTextures::loaded[{"a.png", 9}];
  EXPECT_EQ(a->coords, 1);
  EXPECT_EQ(a->blend, 3);
  EXPECT_EQ(a->angle, 90.0f);
  EXPECT_FLOAT_EQ(a->u_scale, 2);
  EXPECT_FLOAT_EQ(a->v_pos, 0.25f);
  // The mesh is painted with the brush: slot 0 holds texture 1, slot 1 texture 0.
  EXPECT_EQ(m->brush.no_texs, 2);
  EXPECT_EQ(m->brush.tex[0], (FakeTextures::loaded[{"b.png", 1}]));
  EXPECT_EQ(m->brush.tex[1], a);
  EXPECT_EQ(m->brush.cache_frame[1], a->texture);
}

TEST_F(B3DReaderTest, RecordsOfOneSharedTextureOverwriteItsSettings) {
  B3DWriter w;
  w.Header().Texs({{.file = "same.png", .flags = 1, .blend = 1, .x_scale = 2}, {.file = "same.png", .flags = 1, .blend = 5, .x_scale = 3}});
  w.Brus(2, {{{.name = "br"}, {0, 1}}});
  w.Node("m").Mesh(0).Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners);
  Mesh* m = Read(w.Finish(), nullptr, &FakeTextures::Load);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->brush.tex[0], m->brush.tex[1]);
  EXPECT_EQ(m->brush.tex[0]->blend, 5);
  EXPECT_FLOAT_EQ(m->brush.tex[0]->u_scale, 3);
}

TEST_F(B3DReaderTest, StringsAndTagsReadFromAFile) {
  B3DWriter w;
  w.String("name").Tag("NODE").Raw("ab", 2);
  const std::string path = WriteFile(TestDir("strings"), "s.bin", w.bytes);
  File* f = File::ReadFile(path);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadB3DString(f), "name");
  EXPECT_EQ(ReadB3DTag(f), "NODE");
  EXPECT_EQ(ReadB3DTag(f), "NODE");  // a peek: the position stays
  EXPECT_EQ(IsB3DTag(ReadB3DTag(f)), 1);
  EXPECT_EQ(B3DTagId("NODE"), b3d::kNode);
  EXPECT_EQ(B3DTagId("PHYS"), 0);
  EXPECT_EQ(B3DTagId("node"), 0);
  f->SeekFile(f->FilePos() + 4);
  EXPECT_EQ(ReadB3DTag(f), "ab");  // fewer bytes at the end
  EXPECT_EQ(ReadB3DString(f), "ab");  // ends at the end of the file
  f->CloseFile();
}

TEST_F(B3DReaderTest, ATagAtTheStartOfATextureNameEndsTheList) {
  B3DWriter w;
  w.Header().Texs({{.file = "first.png"}, {.file = "MESHtex.png"}, {.file = "never.png"}});
  Read(w.Finish(), nullptr, &FakeTextures::Load);  // "MESH" then reads as a chunk
  ASSERT_EQ(FakeTextures::calls.size(), 1u);
  EXPECT_EQ(FakeTextures::calls[0].first, "first.png");
}

TEST_F(B3DReaderTest, HeaderIsNotCheckedAndUnknownChunksAreSkipped) {
  Bytes plain = QuadB3D();
  Bytes other = plain;
  std::copy_n("XXXX", 4, other.begin());
  // A PHYS chunk and an unknown one between the node record and its mesh.
  B3DWriter w;
  w.Header().Node("quad");
  w.Begin("PHYS").Int(7).Int(8);
  w.End().Begin("ABCD").Floats({1, 2, 3});
  w.End();
  w.Mesh().Vrts(b3d::kVertexNormal, 1, 2, QuadVertices()).Tris(-1, kQuadCorners);
  for (const Bytes& bytes : {plain, other, w.Finish()}) {
    Mesh* m = Read(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "quad");
    EXPECT_EQ(m->CountSurfaces(), 1);
    EXPECT_EQ(m->GetSurface(1)->no_tris, 2);
    m->FreeEntity();
  }
}

TEST_F(B3DReaderTest, NodeLengthsDecideChildrenAndSiblings) {
  B3DWriter w;
  w.Header().Node("root").Anim(0);
  w.Node("a").Anim(0).Node("a1").Anim(0).End().End();  // a1 ends where a ends
  w.Node("b").Anim(0).End();                            // starts exactly at a's end: a sibling
  w.Node("keys only").Keys(b3d::kKeyPosition, {{0}}).End();
  w.Node("c").Anim(0);
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountChildren(), 3);
  EXPECT_EQ(m->GetChild(1)->name, "a");
  EXPECT_EQ(m->GetChild(1)->GetChild(1)->name, "a1");
  EXPECT_EQ(m->GetChild(2)->name, "b");
  EXPECT_EQ(m->GetChild(2)->CountChildren(), 0);
  EXPECT_EQ(m->GetChild(3)->name, "c");  // the KEYS-only node made no entity
  EXPECT_EQ(CountEntities(m), 5);
}

// The node's turn is kept in rotmat, so the world matrix survives a rebuild and a move.
TEST_F(B3DReaderTest, TurnedNodeKeepsItsTurnThroughRebuilds) {
  const float s = 0.70710677f;
  B3DWriter w;
  w.Header().Node("door", {1, 0, 0}, {1, 1, 1}, {s, s, 0, 0}).Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners);
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  const Matrix loaded = m->mat;
  m->UpdateMat();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m->mat.grid[i], loaded.grid[i], 1e-6) << i;
  // The local y axis turned by 90 degrees about x lies along z.
  EXPECT_NEAR(std::fabs(loaded.grid[6]), 1, 1e-6);
  EXPECT_NEAR(std::fabs(m->EntityPitch()), 90, 1e-3);
  m->PositionEntity(5, 0, 0);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m->mat.grid[i], loaded.grid[i], 1e-6) << i;
}

// A bone without rotation keys holds its bind pose: skinning leaves its vertices where they are.
TEST_F(B3DReaderTest, BoneWithoutRotationKeysHoldsItsBindPose) {
  const float s = 0.38268343f, c = 0.9238795f;  // a 45-degree bind turn about y
  std::vector<Vertex> v = QuadVertices();
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, v).Tris(-1, kQuadCorners).End().Anim(4);
  w.Node("b", {0.5f, 0.25f, 2}, {1, 1, 1}, {c, 0, s, 0}).Bone({{0, 1}, {1, 1}, {2, 1}, {3, 1}}).Keys(b3d::kKeyPosition, {{0, 0.5f, 0.25f, 2}, {4, 0.5f, 0.25f, 2}});
  Mesh* m = Read(w.Finish());
  ASSERT_NE(m, nullptr);
  Bone* b = m->bones.at(0);
  EXPECT_FLOAT_EQ(b->n_qw, -c);
  EXPECT_FLOAT_EQ(b->n_qy, s);
  EXPECT_FLOAT_EQ(b->n_pz, -2);
  // The bone's world matrix is its node's: the rule rebuilds the same.
  const Matrix loaded = b->mat;
  b->UpdateMat();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(b->mat.grid[i], loaded.grid[i], 1e-6) << i;
  for (float t : {0.0f, 2.0f, 4.0f}) {
    Animation::AnimateMesh(m, t, 0, 4);
    const Surface* base = m->GetSurface(1);
    const Surface* posed = m->anim_surf_list[0];
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(posed->vert_coords[i], base->vert_coords[i], 1e-5) << t << " " << i;
  }
}

TEST_F(B3DReaderTest, TwoBoneArmBendsAtTheLowerBone) {
  Mesh* m = Read(TwoBoneArm());
  ASSERT_NE(m, nullptr);
  Animation::AnimateMesh(m, 10, 0, 10);
  const Surface* posed = m->anim_surf_list[0];
  // Vertex 16 (x = 4, y = 0, z = 0) turns about the lower bone at x = 2 by 90 degrees about z.
  const float x = posed->vert_coords[48], y = posed->vert_coords[49], z = posed->vert_coords[50];
  EXPECT_NEAR(x, 2, 1e-4);
  EXPECT_NEAR(std::fabs(y), 2, 1e-4);
  EXPECT_NEAR(z, 0, 1e-4);
  // The upper part stays.
  EXPECT_NEAR(posed->vert_coords[0], 0, 1e-5);
  EXPECT_NEAR(posed->vert_coords[1], 0, 1e-5);
}

// The far end of the arm (vertex 16, at x = 4) as posed, and whether it has turned about x = 2.
bool FarEndTurned(const Mesh& m) {
  const float* p = &m.anim_surf_list.at(0)->vert_coords.at(48);
  return std::fabs(p[0] - 2) < 1e-4f && std::fabs(std::fabs(p[1]) - 2) < 1e-4f && std::fabs(p[2]) < 1e-4f;
}

// An armature beside the skinned mesh under one scene node: its bones go to the mesh of the last
// MESH chunk, numbered in file order, and hang under their own node's parent.
TEST_F(B3DReaderTest, SkeletonBesideItsMeshSkinsIt) {
  Mesh* scene = Read(SkeletonBesideItsMesh());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->name, "scene");
  ASSERT_EQ(scene->CountChildren(), 3);
  auto* body = dynamic_cast<Mesh*>(scene->GetChild(1));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->name, "body");
  EXPECT_TRUE(scene->bones.empty());
  ASSERT_EQ(body->bones.size(), 2u);
  Bone* b1 = body->bones[0];
  Bone* b2 = body->bones[1];
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(b1->name, "b1");
  EXPECT_EQ(b2->name, "b2");
  EXPECT_EQ(b1->parent, scene);
  EXPECT_EQ(b2->parent, scene);
  EXPECT_TRUE(Listed(b1));
  EXPECT_TRUE(Listed(b2));
  EXPECT_EQ(b1->keys->flags[10], b3d::kKeyPosition);
  EXPECT_EQ(b2->keys->flags[10], b3d::kKeyRotation);
  EXPECT_EQ(body->anim, 1);
  EXPECT_EQ(scene->anim, 0);

  ASSERT_EQ(body->anim_surf_list.size(), 1u);
  const Surface* twin = body->anim_surf_list[0];
  EXPECT_EQ(twin->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(twin->vert_weight1[0], 1);
  EXPECT_EQ(twin->vert_bone2_no[0], 0);
  EXPECT_EQ(twin->vert_bone1_no[8], 1);
  EXPECT_EQ(twin->vert_bone2_no[8], 2);
  EXPECT_FLOAT_EQ(twin->vert_weight2[8], 0.5f);
  EXPECT_EQ(twin->vert_bone1_no[16], 2);
  EXPECT_FLOAT_EQ(twin->vert_weight1[16], 1);

  Animation::AnimateMesh(body, 10, 0, 10);
  EXPECT_TRUE(FarEndTurned(*body));
  EXPECT_NEAR(twin->vert_coords[0], 0, 1e-5);
  EXPECT_NEAR(twin->vert_coords[1], 0, 1e-5);
}

// A posed bone carries what hangs on it, beside its mesh as under it: at frame 5 of keys rising
// from y 0 to y 3 the bone, a pivot hung on it and the skin stand at y 1.5, at frame 10 at y 3,
// whether the time is set or the world's update plays it.
TEST_F(B3DReaderTest, PosedBonesCarryWhatHangsOnThemBesideAndUnderTheirMesh) {
  for (bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "beside the mesh" : "under the mesh");
    Mesh* top = Read(RisingBone(beside));
    ASSERT_NE(top, nullptr);
    auto* body = beside ? dynamic_cast<Mesh*>(top->GetChild(1)) : top;
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->bones.size(), 1u);
    Bone* b1 = body->bones[0];
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->parent, beside ? top : body);
    Pivot* tag = Pivot::CreatePivot(b1);
    tag->PositionEntity(1, 0, 0);
    const auto expect_at = [&](float y) {
      EXPECT_NEAR(b1->EntityY(1), y, 1e-5);
      EXPECT_NEAR(tag->EntityY(1), y, 1e-5);
      EXPECT_NEAR(tag->EntityX(1), 1, 1e-5);
      EXPECT_NEAR(body->anim_surf_list.at(0)->vert_coords.at(1), y, 1e-5);  // vertex 0 starts at y 0
    };
    for (float frame : {5.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << "time set to " << frame);
      body->SetAnimTime(frame);
      Global::UpdateWorld();
      expect_at(0.3f * frame);
    }
    // Played at 5 frames a step: the first update poses frame 0, the next ones 5 and 10.
    body->Animate(1, 5);
    Global::UpdateWorld();
    expect_at(0);
    Global::UpdateWorld();
    expect_at(1.5f);
    Global::UpdateWorld();
    expect_at(3);
    top->FreeEntity();
  }
}

// The bones live beside their mesh, so either side may go first. A freed bone leaves a null at
// its number and the skin stops reaching it; a freed mesh leaves its bones where they hang;
// copies list only the bones below them. The world animates and updates after every step.
TEST_F(B3DReaderTest, SkeletonBesideItsMeshSurvivesEveryFreeOrder) {
  struct Model {
    Mesh* scene;
    Mesh* body;
    Bone* b1;
    Bone* b2;
  };
  const auto settle = [] { Global::UpdateWorld(); };
  const struct {
    const char* what;
    void (*act)(Model& m, void (*settle)());
  } cases[] = {
      {"a bone first",
       [](Model& m, void (*settle)()) {
         m.b1->FreeEntity();
         ASSERT_EQ(m.body->bones.size(), 2u);
         EXPECT_EQ(m.body->bones[0], nullptr);
         EXPECT_EQ(m.body->bones[1], m.b2);
         settle();
         // The vertices of the freed bone alone stay put; the other bone still turns its half.
         m.body->SetAnimTime(10, 0);
         EXPECT_TRUE(FarEndTurned(*m.body));
         EXPECT_NEAR(m.body->anim_surf_list[0]->vert_coords[0], 0, 1e-5);
         m.b2->FreeEntity();
         EXPECT_EQ(m.body->bones, (std::vector<Bone*>{nullptr, nullptr}));
         settle();
         m.body->FreeEntity();
         settle();
       }},
      {"the mesh first",
       [](Model& m, void (*settle)()) {
         m.body->FreeEntity();
         settle();
         EXPECT_EQ(m.b1->parent, m.scene);
         EXPECT_TRUE(Listed(m.b1));
         m.b1->Animate(1);
         settle();
         m.b1->FreeEntity();
         settle();
       }},
      {"the scene", [](Model& m, void (*settle)()) {
         m.scene->FreeEntity();
         settle();
       }},
      {"the world cleared", [](Model&, void (*settle)()) {
         Global::ClearWorld(1, 0, 0);
         settle();
       }},
      {"the mesh copied",
       [](Model& m, void (*settle)()) {
         Mesh* copy = m.body->CopyEntity(m.scene);
         EXPECT_TRUE(copy->bones.empty());  // none hangs below it
         copy->Animate(1);
         settle();
         m.body->FreeEntity();
         settle();
         m.b1->FreeEntity();
         settle();
         copy->SetAnimTime(10, 0);
         EXPECT_FALSE(FarEndTurned(*copy));
         copy->FreeEntity();
         settle();
       }},
      {"a bone copied",
       [](Model& m, void (*settle)()) {
         Bone* copy = m.b2->CopyEntity(m.scene);
         EXPECT_EQ(m.body->bones, (std::vector<Bone*>{m.b1, m.b2}));
         m.b2->FreeEntity();
         settle();
         EXPECT_EQ(m.body->bones, (std::vector<Bone*>{m.b1, nullptr}));
         m.body->FreeEntity();
         settle();
         copy->FreeEntity();
         settle();
       }},
      {"the scene copied",
       [](Model& m, void (*settle)()) {
         Mesh* copy = m.scene->CopyEntity(nullptr);
         auto* body = dynamic_cast<Mesh*>(copy->GetChild(1));
         ASSERT_NE(body, nullptr);
         body->Animate(1);
         m.scene->FreeEntity();
         settle();
         dynamic_cast<Bone*>(copy->GetChild(2))->FreeEntity();
         settle();
         body->FreeEntity();
         settle();
         copy->FreeEntity();
         settle();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model m{Read(SkeletonBesideItsMesh()), nullptr, nullptr, nullptr};
    ASSERT_NE(m.scene, nullptr);
    m.body = dynamic_cast<Mesh*>(m.scene->GetChild(1));
    ASSERT_NE(m.body, nullptr);
    ASSERT_EQ(m.body->bones.size(), 2u);
    m.b1 = m.body->bones[0], m.b2 = m.body->bones[1];
    m.body->Animate(1);
    settle();
    c.act(m, settle);
    Global::root_ent->FreeEntity();  // whatever the case left
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(Entity::animate_list.empty());
  }
}

TEST_F(B3DReaderTest, TrimVertsLeavesSurfacesItCannotTrim) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  for (int i = 0; i < 6; ++i) s->AddVertex(static_cast<float>(i), 0, 0);
  s->AddTriangle(2, 3, 4);
  EXPECT_EQ(B3D::TrimVerts(s), s);  // vmin 1000000: not fresh from the reader
  EXPECT_EQ(s->no_verts, 6);
  s->vmin = 2, s->vmax = 4;
  B3D::TrimVerts(s);
  EXPECT_EQ(s->no_verts, 3);
  EXPECT_FLOAT_EQ(s->VertexX(0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(0, 2), 2);
  B3D::TrimVerts(s);  // trimmed before: vmax is no longer inside the vertices
  EXPECT_EQ(s->no_verts, 3);
  EXPECT_EQ(s->TriangleVertex(0, 2), 2);
  Surface* empty = m->CreateSurface();
  empty->AddVertex(0, 0, 0);
  empty->vmin = 0, empty->vmax = 0;
  B3D::TrimVerts(empty);  // no triangle: left alone
  EXPECT_EQ(empty->no_verts, 1);
}

}  // namespace
