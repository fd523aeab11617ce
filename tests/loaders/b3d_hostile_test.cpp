// The B3D reader on files that break the format's limits, a row per fault: each file loads
// without reading or writing outside the reader's data (the suite runs under the address and
// undefined-behaviour sanitizers), and the row checks what the reader kept.
#include <gtest/gtest.h>

#include <functional>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_reader.h"
#include "loaders/loader_fixture.h"
#include "loaders/model_writer.h"

using namespace model_writer;

namespace {

using B3DHostileTest = LoaderTest;

// Makes n vertices laid along x with x equal to the vertex's index, so a vertex that was trimmed
// or rebased can still be identified by its X value. For example, rebased index 1 of the range
// 69999..70001 reads X = 70000.
std::vector<Vertex> Line(int n) {
  std::vector<Vertex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)].x = static_cast<float>(i);
  return v;
}

// Counts how often e appears in the global entity list. A bone that was registered twice would
// give 2, not 1.
int InEntityList(const Entity* e) {
  return static_cast<int>(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), e));
}

// One fault. The description becomes the trace message, file builds the bytes, and check receives
// whatever ReadB3D returned, which may be null, as it is in the row for TRIS with neither MESH nor
// VRTS.
struct Row {
  const char* what;
  std::function<Bytes()> file;
  std::function<void(Mesh*)> check;  // given the result (possibly none)
};

// Each of the 120 nodes is opened without an End, so each one nests inside the one before it. The
// row expects the tree to be cut at b3d::kMaxNodeLevels.
Bytes DeepNesting() {
  B3DWriter w;
  w.Header();
  for (int i = 0; i < 120; ++i) w.Node("n").Anim(0);
  return w.Finish();
}

// The two End calls close "first", so "second" starts at top level. The row expects it under the
// root, which is "first", as child 2.
Bytes TwoTopLevelNodes() {
  B3DWriter w;
  w.Header().Node("first").Anim(0).Node("child").Anim(0).End().End();
  w.Node("second").Anim(0).Node("grandchild").Anim(0);
  return w.Finish();
}

// k, l and a1 make no entity (a NODE followed by KEYS makes none), so when b closes a level the
// walk down the last children stops at a.
Bytes ClosingPastAnEmptyNode() {
  B3DWriter w;
  w.Header().Node("root").Anim(0);
  w.Node("k").Keys(b3d::kKeyPosition, {}).Node("l").Keys(b3d::kKeyPosition, {});
  w.Node("a").Anim(0).Node("a1").Keys(b3d::kKeyPosition, {}).End().End();
  w.Node("b").Anim(0);
  return w.Finish();
}

// Brush 0's slots name texture 0 (which fails to load), -1 and 2 (both outside the two-entry list)
// and texture 1. Mesh(0) paints the mesh with that brush, so only slot 3 should hold a texture.
Bytes BadTextureSlots() {
  B3DWriter w;
  w.Header().Texs({{.file = "missing.png"}, {.file = "ok.png"}});
  w.Brus(4, {{{.name = "br"}, {0, -1, 2, 1}}});
  w.Node("m").Mesh(0).Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners);
  return w.Finish();
}

// Two brushes each carry `indices` slots that all name texture 0. The second brush's name and red
// show whether the reader stayed aligned after the first brush's slots. Tris(1, ...) paints the
// surface with that second brush.
Bytes TextureCount(int32_t n_texs, int32_t indices) {
  B3DWriter w;
  w.Header().Texs({{.file = "ok.png"}});
  std::vector<int32_t> slots(static_cast<size_t>(indices), 0);
  w.Brus(n_texs, {{{.name = "one"}, slots}, {{.name = "two", .red = 0.5f}, slots}});
  w.Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(1, kQuadCorners);
  return w.Finish();
}

// A quad mesh whose root declares `frames` frames, and one bone weighting vertex 0 fully. The bone
// gets `repeat` copies of one position KEYS chunk, each key being frame, then x, y, z.
Bytes ArmWithFrames(int32_t frames, const std::vector<Key>& keys, int repeat = 1) {
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(frames);
  w.Node("b").Bone({{0, 1}});
  for (int i = 0; i < repeat; ++i) w.Keys(b3d::kKeyPosition, keys);
  return w.Finish();
}

// Node "n" has KEYS but no BONE, and "p" has ANIM followed by rotation KEYS. Only "b" is a bone,
// and with frames 0..2 its three flags must stay clear.
Bytes KeysOutsideABone() {
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(2);
  w.Node("b").Bone({{0, 1}}).End();
  w.Node("n").Keys(b3d::kKeyPosition, {{1, 5, 5, 5}}).End();
  w.Node("p").Anim(0).Keys(b3d::kKeyRotation, {{1}});
  return w.Finish();
}

Bytes TrisWithoutMesh(bool with_node_mesh) {
  B3DWriter w;
  w.Header().Node("n");
  if (with_node_mesh) w.Mesh();
  w.Tris(-1, kQuadCorners);
  return w.Finish();
}

// The bone node comes first, with nothing yet to deform, and the mesh hangs beneath it.
Bytes BoneFirst() {
  B3DWriter w;
  w.Header().Node("b").Bone({{0, 1}}).Keys(b3d::kKeyPosition, {{0}}).Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners);
  return w.Finish();
}

// `vertices` points along x and one TRIS chunk with the given corners and brush. Mesh(7) names a
// brush outside the one-brush list.
Bytes Corners(int vertices, const std::vector<int32_t>& corners, int32_t brush = -1) {
  B3DWriter w;
  w.Header().Brus(0, {{{.name = "only"}, {}}});
  w.Node("m").Mesh(7).Vrts(0, 0, 0, Line(vertices)).Tris(brush, corners);
  return w.Finish();
}

// Each vertex carries one texture-coordinate set of four components. The check reads U and V from
// the first two, so vertex 2 gives 0.2 and 0.4, and X = 2 shows the extra components were skipped
// without shifting the next vertex.
Bytes WideTexCoords() {
  std::vector<Vertex> v = Line(3);
  for (int i = 0; i < 3; ++i) v[static_cast<size_t>(i)].tc = {0.1f * i, 0.2f * i, 0.3f * i, 99};
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 1, 4, v).Tris(-1, {0, 1, 2});
  return w.Finish();
}

// A BRUS count near 2^31, and a VRTS whose set and component counts, 0x10000 × 0x8000 = 2^31,
// overflow a 32-bit int. Only six floats follow.
Bytes HugeCounts() {
  B3DWriter w;
  w.Header().Begin("BRUS").Int(0x7fffffff).String("b").Floats({1, 1, 1, 1, 0}).Int(0).Int(0).Int(0);
  w.End().Node("m").Mesh().Begin("VRTS").Int(0).Int(0x10000).Int(0x8000).Floats({1, 2, 3, 4, 5, 6});
  w.End().Tris(-1, {0, 0, 0});
  return w.Finish();
}

// Every TRIS chunk names the whole range of a long VRTS chunk with a new brush: each would copy
// all its vertices.
Bytes RepeatedWideRuns() {
  // There are 3000 runs, alternating brush 0 and 1, and each triangle spans vertices 0..999.
  // Trimming each run to its range would copy 3000 × 1000 vertices out of a small file.
  B3DWriter w;
  w.Header().Brus(0, {{{.name = "a"}, {}}, {{.name = "b"}, {}}});
  w.Node("m").Mesh().Vrts(0, 0, 0, Line(1000));
  for (int i = 0; i < 3000; ++i) w.Tris(i % 2, {0, 1, 999});
  return w.Finish();
}

// The root declares kMaxAnimFrames frames, and 25 bones each claim a key array of that length.
Bytes ManyLongBones() {
  B3DWriter w;
  w.Header().Node("m").Mesh().Vrts(0, 0, 0, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(B3D::kMaxAnimFrames);
  for (int i = 0; i < 25; ++i) w.Node("b").Bone({{0, 1}}).End();
  return w.Finish();
}

const Row kRows[] = {
    {"nesting past level 99 drops the deeper nodes", DeepNesting,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(Depth(m), b3d::kMaxNodeLevels);
     }},
    {"a second top-level node hangs under the root", TwoTopLevelNodes,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(m->CountChildren(), 2);
       // GetChild counts from 1, so child 1 is "first".
       EXPECT_EQ(m->GetChild(2)->name, "second");
       EXPECT_EQ(m->GetChild(2)->GetChild(1)->name, "grandchild");
       // Freeing the root mesh must take "second" and its grandchild with it; an empty list shows
       // no node was left outside the tree.
       m->FreeEntity();
       EXPECT_TRUE(Entity::entity_list.empty());
     }},
    {"closing levels past a node that made no entity", ClosingPastAnEmptyNode,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(m->CountChildren(), 1);
       Entity* a = m->GetChild(1);
       EXPECT_EQ(a->name, "a");
       ASSERT_EQ(a->CountChildren(), 1);
       EXPECT_EQ(a->GetChild(1)->name, "b");
     }},
    {"a texture that does not load and indices outside the list leave slots empty", BadTextureSlots,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       // no_texs keeps the declared 4 even though only slot 3 is filled.
       EXPECT_EQ(m->brush.no_texs, 4);
       for (int i = 0; i < 3; ++i) {
         EXPECT_EQ(m->brush.tex[i], nullptr) << i;
         EXPECT_EQ(m->brush.cache_frame[i], 0u) << i;
       }
       ASSERT_NE(m->brush.tex[3], nullptr);
       EXPECT_EQ(m->brush.tex[3]->file, "ok.png");
     }},
    {"more than 8 texture indices: every index read, 8 kept", [] { return TextureCount(12, 12); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const Brush* b = m->GetSurface(1)->brush;
       EXPECT_EQ(b->name, "two");
       EXPECT_FLOAT_EQ(b->red, 0.5f);
       EXPECT_EQ(b->no_texs, 8);
       EXPECT_NE(b->tex[7], nullptr);
     }},
    {"a negative texture count reads no index", [] { return TextureCount(-3, 0); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const Brush* b = m->GetSurface(1)->brush;
       EXPECT_EQ(b->name, "two");
       EXPECT_EQ(b->no_texs, 0);
     }},
    {"negative frame count reads as 0", [] { return ArmWithFrames(-5, {{0, 1, 2, 3}}); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       // A count of -5 reads as 0 frames, so the flags cover frame 0 only, and the one key at
       // frame 0 sets the position flag.
       EXPECT_EQ(m->anim_seqs_last[0], 0);
       ASSERT_EQ(m->bones.size(), 1u);
       EXPECT_EQ(m->bones[0]->keys->flags.size(), 1u);
       EXPECT_EQ(m->bones[0]->keys->flags[0], 1);
     }},
    {"a huge frame count is capped", [] { return ArmWithFrames(0x7fffffff, {{2, 1, 2, 3}}); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->anim_seqs_last[0], B3D::kMaxAnimFrames);
       ASSERT_EQ(m->bones.size(), 1u);
       EXPECT_EQ(m->bones[0]->keys->frames, B3D::kMaxAnimFrames);
     }},
    {"key frames outside the animation are dropped",
     [] { return ArmWithFrames(3, {{-1, 9, 9, 9}, {0, 1, 0, 0}, {3, 2, 0, 0}, {4, 9, 9, 9}, {1 << 30, 9, 9, 9}}); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->anim_seqs_last[0], 3);
       const AnimationKeys& k = *m->bones.at(0)->keys;
       // Three frames make flags for frames 0..3. Keys at -1, 4 and 1 << 30 fall outside, which
       // leaves only frames 0 and 3 set.
       EXPECT_EQ(k.flags, (std::vector<int>{1, 0, 0, 1}));
       EXPECT_FLOAT_EQ(k.px[3], 2);
     }},
    {"a key kind given twice for one frame stays that kind", [] { return ArmWithFrames(3, {{2, 1, 2, 3}}, 2); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       // The same position key is given twice for frame 2.
       EXPECT_EQ(m->bones.at(0)->keys->flags[2], b3d::kKeyPosition);
     }},
    {"keys in a node that is no bone are dropped, bones registered once", KeysOutsideABone,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(m->bones.size(), 1u);
       Bone* b = m->bones[0];
       EXPECT_EQ(InEntityList(b), 1);
       EXPECT_EQ(b->keys->flags, (std::vector<int>{0, 0, 0}));
     }},
    {"TRIS without MESH and VRTS are dropped", [] { return TrisWithoutMesh(false); },
     [](Mesh* m) { EXPECT_EQ(m, nullptr); }},
    {"TRIS without VRTS are dropped", [] { return TrisWithoutMesh(true); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->CountSurfaces(), 0);
     }},
    {"a bone as first node makes nothing", BoneFirst,
     [](Mesh* m) {
       // The mesh after it becomes the root; the bone had no mesh to deform.
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->name, "m");
       EXPECT_TRUE(m->bones.empty());
       EXPECT_EQ(CountBones(m), 0);
     }},
    {"triangles naming vertices outside the chunk are dropped",
     [] { return Corners(4, {0, 1, 2, 0, 1, 4, -1, 0, 1, 3, 2, 1}); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(m->CountSurfaces(), 1);
       // With 4 vertices, {0,1,4} and {-1,0,1} name vertices outside the chunk. {0,1,2} and
       // {3,2,1} remain, so the highest vertex used is 3.
       EXPECT_EQ(m->GetSurface(1)->no_tris, 2);
       EXPECT_EQ(m->GetSurface(1)->vmax, 3);
     }},
    {"indices above 65535 are rebased before they are narrowed",
     [] { return Corners(70002, {70000, 70001, 69999}); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const Surface* s = m->GetSurface(1);
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(s->no_verts, 3);
       EXPECT_EQ(s->vmin, 69999);
       // vmin is 69999, so corner 70000 rebases to 1, and Line makes its X read 70000.
       EXPECT_EQ(s->TriangleVertex(0, 0), 1);
       EXPECT_FLOAT_EQ(s->VertexX(s->TriangleVertex(0, 0)), 70000);
     }},
    {"a range wider than 16-bit indices continues in a new surface with the same brush",
     [] { return Corners(70000, {0, 1, 2, 69997, 69998, 69999, 0, 69999, 1}, 0); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       // {0,1,2} and {69997,69998,69999} each fit 16-bit indices. {0,69999,1} would need 70000
       // vertices in one surface.
       ASSERT_EQ(m->CountSurfaces(), 2);  // the triangle spanning the whole range is dropped
       for (int i = 1; i <= 2; ++i) {
         EXPECT_EQ(m->GetSurface(i)->no_verts, 3);
         EXPECT_EQ(m->GetSurface(i)->brush->name, "only");
       }
       EXPECT_FLOAT_EQ(m->GetSurface(2)->VertexX(0), 69997);
     }},
    {"brush ids outside the list read as none", [] { return Corners(3, {0, 1, 2}, 5); },
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->brush.name, "");
       EXPECT_EQ(m->GetSurface(1)->brush->name, "");
     }},
    {"texture-coordinate components past the third are consumed", WideTexCoords,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const Surface* s = m->GetSurface(1);
       ASSERT_EQ(s->no_verts, 3);
       EXPECT_FLOAT_EQ(s->VertexX(2), 2);
       EXPECT_FLOAT_EQ(s->VertexU(2), 0.2f);
       EXPECT_FLOAT_EQ(s->VertexV(2), 0.4f);
     }},
    {"surfaces hold at most 4 vertices per byte of the file", RepeatedWideRuns,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const int64_t size = static_cast<int64_t>(RepeatedWideRuns().size());
       int64_t vertices = 0;
       for (const Surface* s : m->surf_list) vertices += s->no_verts;
       // Every run would copy 1000 vertices. The check only requires the total to stay within
       // kVerticesPerFileByte times the file's size, and some runs to be kept.
       EXPECT_LE(vertices, B3D::kVerticesPerFileByte * size);
       EXPECT_GT(m->CountSurfaces(), 100);
       EXPECT_LT(m->CountSurfaces(), 3000);
     }},
    {"key arrays of one load stay within what the file's size allows", ManyLongBones,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       const int64_t per_bone = B3D::kMaxAnimFrames + 1;
       // Each bone's keys take kMaxAnimFrames + 1 entries, so the budget that KeyBudget derives
       // from the file's size fixes how many bones keep their keys.
       EXPECT_EQ(static_cast<int64_t>(m->bones.size()), B3D::KeyBudget(ManyLongBones().size()) / per_bone);
       EXPECT_LT(m->bones.size(), 25u);
     }},
    {"counts near 2^31 stop at the end of the file", HugeCounts,
     [](Mesh* m) {
       ASSERT_NE(m, nullptr);
       // The huge counts run past the end of the data, so no surface is built.
       EXPECT_EQ(m->CountSurfaces(), 0);
     }},
};

TEST_F(B3DHostileTest, EachFaultIsContained) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    // Each row reads with no parent and with the fake texture loader, so texture files resolve
    // without disk access.
    Mesh* m = B3D::ReadB3D(r.file(), nullptr, &FakeTextures::Load);
    r.check(m);
    // Freeing the global root clears everything the row built. The expectation shows the reader
    // registered nothing outside that tree, and it gives the next row an empty list to start from.
    Global::root_ent->FreeEntity();
    EXPECT_TRUE(Entity::entity_list.empty());
  }
}

// Every prefix of a skinned file, its skeleton below the mesh or beside it: the end of the file
// may fall anywhere in a record.
TEST_F(B3DHostileTest, CutAnywhere) {
  // n runs from 0 to the full size inclusive, so both the empty span and the whole file are read.
  for (const Bytes& whole : {TwoBoneArm(), SkeletonBesideItsMesh()}) {
    for (size_t n = 0; n <= whole.size(); ++n) {
      Mesh* m = B3D::ReadB3D(std::span(whole.data(), n), nullptr, nullptr);
      // A cut file may give null or a partial mesh. Either way, nothing may stay in the entity
      // list once it is freed.
      if (m) m->FreeEntity();
      ASSERT_TRUE(Entity::entity_list.empty()) << n;
    }
  }
}

}  // namespace
