// The MD2 reader on files made by the test writer: frames, triangles, texture coordinates,
// normals, the vertex animation it sets up, and the files it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/geometry/animation.h"
#include "engine/loaders/md2_format.h"
#include "engine/loaders/md2_reader.h"
#include "engine/scene/file.h"
#include "loaders/loader_fixture.h"
#include "loaders/model_writer.h"
#include "support/log_capture.h"

using namespace model_writer;

namespace {

using MD2ReaderTest = LoaderTest;

// Each non-blank, non-'#' row of the shared file must equal the matching entry of md2::kNormals
// exactly, in order; the final count check catches a file with fewer rows than the table, and the
// ASSERT_LT stops the loop before indexing past the table when it has more.
TEST(MD2Normals, TableMatchesTheSharedData) {
  std::ifstream in(std::string(SHARED_DATA_DIR) + "/md2-normals.txt");
  if (!in) GTEST_SKIP() << "md2-normals.txt not found under " << SHARED_DATA_DIR;
  std::string line;
  int i = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    float x, y, z;
    row >> x >> y >> z;
    ASSERT_LT(i, md2::kNormalCount);
    EXPECT_EQ(md2::kNormals[i][0], x) << i;
    EXPECT_EQ(md2::kNormals[i][1], y) << i;
    EXPECT_EQ(md2::kNormals[i][2], z) << i;
    ++i;
  }
  EXPECT_EQ(i, md2::kNormalCount);
}

// A three-frame model with frame 1 rescaled and shifted in x, so one stored coordinate can be
// traced to the scale-and-translate decoding.
TEST_F(MD2ReaderTest, FramesFollowOneAnother) {
  MD2Model model = SmallMD2(3);
  model.frames[1].scale[0] = 0.5f;
  model.frames[1].translate[0] = -10;
  model.frames[1].vertices[1].v[0] = 255;
  Mesh* m = ReadMD2(WriteMD2(model), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  // Three frames give one sequence running from frame 0 to frame 2.
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 2);
  EXPECT_EQ(m->no_surfs, 1);
  Surface* s = m->GetSurface(1);
  ASSERT_NE(s, nullptr);
  // Per-frame arrays hold every frame back to back: 4 vertices × 3 frames × 3 floats = 36
  // coordinates and normals, 48 colour values at 4 per vertex, and 24 texture floats against 8 for
  // the single set in slot 0.
  EXPECT_EQ(s->no_verts, 4);
  ASSERT_EQ(s->vert_coords.size(), 36u);
  EXPECT_EQ(s->vert_norm.size(), 36u);
  EXPECT_EQ(s->vert_col.size(), 48u);
  EXPECT_EQ(s->vert_tex_coords1.size(), 24u);
  EXPECT_EQ(s->vert_tex_coords0.size(), 8u);
  // Each frame takes 4 × 3 = 12 floats, so frame 1 starts at 12 and vertex 1's x is at 12 + 3.
  EXPECT_FLOAT_EQ(s->vert_coords[12 + 3], 117.5f);  // frame 1, vertex 1: 255 x 0.5 - 10
  EXPECT_FLOAT_EQ(s->vert_coords[11], -5);          // frame 0, vertex 3: z 5 stored negated
  EXPECT_FLOAT_EQ(s->vert_coords[24 + 1], 2);       // frame 2 moved up by 2
  // Normal 0 of the table, z negated; the last entry for vertex 3.
  EXPECT_FLOAT_EQ(s->vert_norm[0], -0.525731f);
  EXPECT_FLOAT_EQ(s->vert_norm[2], -0.850651f);
  EXPECT_FLOAT_EQ(s->vert_norm[9], -0.688191f);
  EXPECT_FLOAT_EQ(s->vert_norm[11], 0.425325f);
  // Triangle (0, 1, 2) is added as (2, 1, 0).
  ASSERT_EQ(s->no_tris, 2);
  EXPECT_EQ(s->TriangleVertex(0, 0), 2);
  EXPECT_EQ(s->TriangleVertex(0, 2), 0);
  // s 128 over 256 gives 0.5; a negative s a negative u.
  EXPECT_FLOAT_EQ(s->VertexU(1), 0.5f);
  EXPECT_FLOAT_EQ(s->VertexU(3), -0.25f);
  EXPECT_FLOAT_EQ(s->VertexV(3), 1);
  ASSERT_EQ(m->anim_surf_list.size(), 1u);
  const Surface* twin = m->anim_surf_list[0];
  EXPECT_EQ(twin->no_verts, 4);
  // The animated copy keeps the frame numbers 0, 1, 2 as its keys.
  EXPECT_EQ(twin->vert_weight4, (std::vector<float>{0, 1, 2}));
  // Posing half way between frames 1 and 2.
  Animation::AnimateMesh(m, 1.5f, 0, 2);
  EXPECT_FLOAT_EQ(twin->vert_coords[1], 1.5f);
}

TEST_F(MD2ReaderTest, OneFrameIsStatic) {
  Mesh* m = ReadMD2(WriteMD2(SmallMD2(1)), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->anim, 0);
  EXPECT_EQ(m->anim_seqs_last[0], 0);
  EXPECT_EQ(m->GetSurface(1)->vert_coords.size(), 12u);
}

// Forty frames of 100 vertices: 40 × 100 × 3 = 12000 coordinates, and one key per frame, 0 to 39.
TEST_F(MD2ReaderTest, FortyFramesOfAHundredVertices) {
  MD2Model model;
  model.tris = {{{0, 1, 2}, {0, 0, 0}}};
  for (int f = 0; f < 40; ++f) {
    MD2Model::Frame fr;
    fr.vertices.assign(100, {{1, 2, 3}, 0});
    model.frames.push_back(fr);
  }
  Mesh* m = ReadMD2(WriteMD2(model), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetSurface(1)->no_verts, 100);
  EXPECT_EQ(m->GetSurface(1)->vert_coords.size(), 12000u);
  std::vector<float> keys(40);
  for (int i = 0; i < 40; ++i) keys[i] = static_cast<float>(i);
  EXPECT_EQ(m->anim_surf_list[0]->vert_weight4, keys);
}

// The file goes through the engine's loaders by path rather than from bytes.
TEST_F(MD2ReaderTest, MeshOwnsItsSurfaceAndLoadsThroughTheEngine) {
  const std::string path = WriteFile(TestDir("md2"), "small.md2", WriteMD2(SmallMD2(5)));
  Mesh* m = Mesh::LoadAnimMesh(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CountSurfaces(), 1);
  EXPECT_EQ(m->anim, 2);
  // The bounds come from the frame 0 coordinates only, so later frames do not widen them.
  m->GetBounds();
  EXPECT_FLOAT_EQ(m->max_y, 10);  // frame 0 only
  // The static load gives frame 0.
  Mesh* still = Mesh::LoadMesh(path);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->anim, 0);
  ASSERT_EQ(still->CountSurfaces(), 1);
  EXPECT_EQ(still->GetSurface(1)->no_verts, 4);
  EXPECT_EQ(still->GetSurface(1)->no_tris, 2);
  EXPECT_FLOAT_EQ(still->GetSurface(1)->VertexY(3), 10);

  // A missing file yields nullptr and exactly one logged error line.
  LogCapture log;
  EXPECT_EQ(Mesh::LoadAnimMesh("no-such-model.md2"), nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Can't Find Document File 'no-such-model.md2'"});
}

// Each row damages one part of a valid two-frame file; the reader must return nullptr and leave
// the entity list as it was, so no partly built mesh remains in the scene.
TEST_F(MD2ReaderTest, RefusesFilesItCannotHold) {
  const Bytes good = WriteMD2(SmallMD2(2));
  struct Row {
    const char* what;
    Bytes bytes;
  };
  // Indices of the 32-bit header words that WithMD2Field overwrites.
  enum { kIdent = 0, kVersion = 1, kNumVertices = 6, kNumSt = 7, kNumTris = 8, kNumFrames = 10,
         kOfsSt = 12, kOfsTris = 13, kOfsFrames = 14 };
  const Row rows[] = {
      {"empty", {}},
      {"header cut short", Bytes(good.begin(), good.begin() + 40)},
      {"wrong ident", WithMD2Field(good, kIdent, 0x32504448)},
      {"wrong version", WithMD2Field(good, kVersion, 7)},
      {"negative vertex count", WithMD2Field(good, kNumVertices, -1)},
      {"negative pair count", WithMD2Field(good, kNumSt, -4)},
      {"negative triangle count", WithMD2Field(good, kNumTris, -2)},
      {"no frame", WithMD2Field(good, kNumFrames, 0)},
      {"huge vertex count", WithMD2Field(good, kNumVertices, 0x7fffffff)},
      {"huge frame count", WithMD2Field(good, kNumFrames, 0x7fffffff)},
      {"huge vertex and frame counts", WithMD2Field(WithMD2Field(good, kNumVertices, 0x7fffffff), kNumFrames, 0x7fffffff)},
      {"huge triangle count", WithMD2Field(good, kNumTris, 0x40000000)},
      {"pairs past the end", WithMD2Field(good, kOfsSt, static_cast<int32_t>(good.size()) - 4)},
      {"negative offset", WithMD2Field(good, kOfsTris, -12)},
      {"frames past the end", WithMD2Field(good, kOfsFrames, 0x7ffffff0)},
      {"file cut in the last frame", Bytes(good.begin(), good.end() - 1)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Comparing sizes before and after, rather than against zero, lets the rows share one fixture.
    const size_t entities = Entity::entity_list.size();
    EXPECT_EQ(ReadMD2(r.bytes, nullptr), nullptr);
    EXPECT_EQ(Entity::entity_list.size(), entities);
  }
}

// Out-of-range indices must not stop the load: a triangle naming vertex 4 of a 4-vertex model is
// dropped, texture pairs past the list leave those corners with the values an earlier triangle
// gave them, and normal indices 162 and 255 fall back to kMD2FallbackNormal.
TEST_F(MD2ReaderTest, BadIndicesAreContained) {
  MD2Model model = SmallMD2(2);
  model.skin_width = 0;
  model.tris.push_back({{0, 1, 4}, {0, 1, 2}});   // vertex past the model: dropped
  model.tris.push_back({{1, 2, 3}, {9, 3, 60000}});  // pairs past the list: those corners keep theirs
  model.frames[0].vertices[2].normal_index = 162;
  model.frames[1].vertices[0].normal_index = 255;
  Mesh* m = ReadMD2(WriteMD2(model), nullptr);
  ASSERT_NE(m, nullptr);
  const Surface* s = m->GetSurface(1);
  // The two triangles of SmallMD2 plus the one with valid vertices; the one naming vertex 4 is not
  // added.
  EXPECT_EQ(s->no_tris, 3);
  EXPECT_FLOAT_EQ(s->VertexU(2), 0);  // skin width 0: u is 0
  EXPECT_FLOAT_EQ(s->VertexV(2), 1);  // pair 3 in the last triangle
  EXPECT_FLOAT_EQ(s->VertexU(1), 0);  // kept from its earlier triangle (128 over width 0)
  EXPECT_FLOAT_EQ(s->VertexV(3), 1);
  // Offset 6 is frame 0's vertex 2 (2 × 3), the one given normal index 162.
  EXPECT_FLOAT_EQ(s->vert_norm[6], kMD2FallbackNormal[0]);
  EXPECT_FLOAT_EQ(s->vert_norm[7], kMD2FallbackNormal[1]);
  // Offset 12 + 1 is the y of vertex 0 in frame 1, the one given normal index 255.
  EXPECT_FLOAT_EQ(s->vert_norm[12 + 1], kMD2FallbackNormal[1]);
}

}  // namespace
