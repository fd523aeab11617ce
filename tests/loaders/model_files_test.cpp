// The B3D and MD2 readers on real files from packages, checked against the independent reader's
// counts and bounds, and the animation sequences that LoadAnimSeq appends from a file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/md2_reader.h"
#include "loaders/loader_fixture.h"
#include "support/log_capture.h"

namespace {

using ModelFilesTest = LoaderTest;

// Reads the whole file into bytes. A missing or unreadable path gives an empty vector, because
// both stream iterators compare equal at once.
std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The box of every mesh's vertices in world space (command frame).
void WorldBounds(const Entity* e, float lo[3], float hi[3]) {
  // Only Mesh entities add vertices. Other entities are walked just for their children, so bones
  // and empty nodes add nothing to the box themselves.
  if (const auto* m = dynamic_cast<const Mesh*>(e))
    for (const Surface* s : m->surf_list)
      for (int v = 0; v < s->no_verts; ++v) {
        float p[3] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
        // Passing w = 1 makes the matrix's translation apply, so each point lands in world space
        // rather than being only turned.
        m->mat.TransformVec(p[0], p[1], p[2], 1);
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
      }
  // Children fold into the same lo and hi, so the box spans the whole hierarchy below the entity.
  for (const Entity* c : e->child_list) WorldBounds(c, lo, hi);
}

struct Box {
  // The box starts inside out, so the first vertex seen sets both ends. An entity tree with no
  // vertices keeps these values.
  float lo[3] = {1e9f, 1e9f, 1e9f};
  float hi[3] = {-1e9f, -1e9f, -1e9f};
};
Box BoundsOf(const Entity* e) {
  Box b;
  WorldBounds(e, b.lo, b.hi);
  return b;
}

TEST_F(ModelFilesTest, B3DFilesMatchTheIndependentReader) {
  const std::string files[] = {CharacterB3D(), CartB3D(), DoorB3D(), AssimpB3D()};
  int checked = 0;
  for (const std::string& file : files) {
    if (file.empty()) continue;
    SCOPED_TRACE(file);
    Mesh* m = B3D::ReadB3D(Slurp(file), nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    const auto oracle = OracleInfo(file);
    // GTEST_SKIP returns from the test body, so without the independent reader no file after the
    // first present one is read.
    if (!oracle) GTEST_SKIP() << "the independent reader (assimp-utils) is not installed";
    EXPECT_EQ(CountTriangles(m), oracle->counts.at("Faces"));
    EXPECT_EQ(CountEntities(m), oracle->counts.at("Nodes"));
    EXPECT_EQ(CountBones(m), oracle->counts.at("Bones"));
    // Bones are counted twice, once by walking the tree and once by the mesh's own bone list; both
    // must equal the independent count.
    EXPECT_EQ(static_cast<long>(m->bones.size()), oracle->counts.at("Bones"));
    // Its box in its own frame, z turned: the same box.
    const Box b = BoundsOf(m);
    for (int i = 0; i < 3; ++i) {
      // Negating z swaps the ends. For example, an independent z range of 0 to 2 becomes the
      // engine's -2 to 0.
      const float lo = i == 2 ? -oracle->max[2] : oracle->min[i];
      const float hi = i == 2 ? -oracle->min[2] : oracle->max[i];
      EXPECT_NEAR(b.lo[i], lo, 1e-3) << i;
      EXPECT_NEAR(b.hi[i], hi, 1e-3) << i;
    }
    m->FreeEntity();
    ++checked;
  }
  // checked counts only files that were present and compared. Skipping here reports a run in which
  // all four paths were empty.
  if (checked == 0) GTEST_SKIP() << "no B3D sample file: run tools/setup.sh";
}

TEST_F(ModelFilesTest, CharacterKeysPastItsFramesAreDropped) {
  const std::string file = CharacterB3D();
  SKIP_WITHOUT(file);
  Mesh* m = Mesh::LoadAnimMesh(file);
  ASSERT_NE(m, nullptr);
  // A B3D file loads as animation kind 1, and its single sequence ends at the file's last frame,
  // 220.
  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_seqs_last[0], 220);
  ASSERT_EQ(m->bones.size(), 6u);
  for (const Bone* b : m->bones) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->keys->frames, 220);
    // The flags hold one slot per frame from 0 to 220; keys written beyond frame 220 leave no
    // slot.
    EXPECT_EQ(b->keys->flags.size(), 221u);
    EXPECT_EQ(b->keys->flags[0], 0) << b->name;  // keys are numbered from 1
    EXPECT_NE(b->keys->flags[220], 0) << b->name;
  }
}

TEST_F(ModelFilesTest, TurnedDoorKeepsItsWorldBoundsWhenMoved) {
  const std::string file = DoorB3D();
  SKIP_WITHOUT(file);
  LogCapture quiet;  // the texture it names lies elsewhere
  Mesh* m = Mesh::LoadAnimMesh(file);
  ASSERT_NE(m, nullptr);
  const Box before = BoundsOf(m);
  // Positioning the entity at its own current coordinates should leave its world matrix, and so
  // every vertex's world position, unchanged to within 1e-5.
  m->PositionEntity(m->EntityX(), m->EntityY(), m->EntityZ());
  const Box after = BoundsOf(m);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(after.lo[i], before.lo[i], 1e-5) << i;
    EXPECT_NEAR(after.hi[i], before.hi[i], 1e-5) << i;
  }
  // The door stands upright: taller than it is deep.
  EXPECT_GT(before.hi[1] - before.lo[1], 4 * (before.hi[2] - before.lo[2]));
}

TEST_F(ModelFilesTest, LoadAnimSeqAppendsTheFilesFramesAfterTheLast) {
  const std::string file = CharacterB3D();
  SKIP_WITHOUT(file);
  Mesh* m = Mesh::LoadAnimMesh(file);
  ASSERT_NE(m, nullptr);
  // Poses at 1 to 220 before the call.
  std::vector<std::vector<float>> poses;
  // Records the posed vertex coordinates of the first animated surface at each frame of sequence
  // 0. These become the reference for the appended copy.
  for (int k = 1; k <= 220; ++k) {
    Animation::AnimateMesh(m, static_cast<float>(k), 0, 220);
    poses.push_back(m->anim_surf_list.at(0)->vert_coords);
  }
  // LoadAnimSeq returns the new sequence's index, 1. The new sequence runs from 220 to 440, and
  // sequence 0 is stretched to end at 440 as well.
  EXPECT_EQ(m->LoadAnimSeq(file), 1);
  EXPECT_EQ(m->anim_seqs_first[1], 220);
  EXPECT_EQ(m->anim_seqs_last[1], 440);
  EXPECT_EQ(m->anim_seqs_last[0], 440);
  for (const Bone* b : m->bones) {
    EXPECT_EQ(b->keys->flags.size(), 441u);
    EXPECT_EQ(b->keys->px.size(), 441u);
  }
  for (int k = 1; k <= 220; ++k) {
    // Frame 220 + k of the appended range must reproduce pose k. For example, frame 221 matches
    // the pose recorded at frame 1.
    Animation::AnimateMesh(m, static_cast<float>(220 + k), 220, 440);
    const std::vector<float>& now = m->anim_surf_list.at(0)->vert_coords;
    ASSERT_EQ(now.size(), poses[static_cast<size_t>(k - 1)].size());
    for (size_t i = 0; i < now.size(); ++i) ASSERT_NEAR(now[i], poses[static_cast<size_t>(k - 1)][i], 1e-4) << k;
  }
}

TEST_F(ModelFilesTest, MD2FilesMatchTheIndependentReader) {
  const std::string files[] = {FaerieMD2(), SydneyMD2()};
  int checked = 0;
  for (const std::string& file : files) {
    if (file.empty()) continue;
    SCOPED_TRACE(file);
    Mesh* m = Mesh::LoadAnimMesh(file);
    ASSERT_NE(m, nullptr);
    // MD2 loads as animation kind 2. Both sample files hold 198 frames, numbered 0 to 197, with
    // one vert_weight4 entry per frame.
    EXPECT_EQ(m->anim, 2);
    EXPECT_EQ(m->anim_seqs_last[0], 197);
    EXPECT_EQ(m->anim_surf_list.at(0)->vert_weight4.size(), 198u);
    const auto oracle = OracleInfo(file);
    if (!oracle) GTEST_SKIP() << "the independent reader (assimp-utils) is not installed";
    EXPECT_EQ(CountTriangles(m), oracle->counts.at("Faces"));
    // The tool reads the file's (x, y, z) as (x, z, -y); frame 0 bounds.
    m->GetBounds();
    EXPECT_NEAR(m->min_x, oracle->min[0], 1e-3);
    EXPECT_NEAR(m->max_x, oracle->max[0], 1e-3);
    // Under that mapping, engine y is the independent -z, so its minimum is the negated
    // independent maximum.
    EXPECT_NEAR(m->min_y, -oracle->max[2], 1e-3);
    EXPECT_NEAR(m->max_y, -oracle->min[2], 1e-3);
    EXPECT_NEAR(m->min_z, oracle->min[1], 1e-3);
    EXPECT_NEAR(m->max_z, oracle->max[1], 1e-3);
    m->FreeEntity();
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no MD2 sample file: run tools/setup.sh";
}

}  // namespace
