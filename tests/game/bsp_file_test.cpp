// The level file parser: records of a small written file, damaged directories, partial and empty
// lumps, face cross-references, and the counts of the generated castle1 and a real map.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/bsp_file.h"
#include "bsp_writer.h"
#include "sample_maps.h"

namespace {

// Bounds of the one model, in the file's z-up frame: 256 by 256 wide and 64 high.
const float kMins[3] = {0, 0, 0}, kMaxs[3] = {256, 256, 64};

// Two 128-unit quads side by side, both on the stone texture and with lightmaps 0 and 1, under one
// model over faces 0 and 1; the sky texture is named by no face. That makes 8 vertices and 12 mesh
// vertices.
TinyBsp TwoFaceLevel() {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone");
  b.AddTexture("textures/sky/night");
  b.AddQuad(stone, 0, 0, 0, 128);
  b.AddQuad(stone, 1, 128, 0, 128);
  b.AddModel(0, 2, kMins, kMaxs);
  return b;
}

TEST(BspFile, ReadsTheRecordsOfEachLump) {
  const auto bytes = TwoFaceLevel().Bytes();
  const BspFile f = ParseBspFile(bytes);
  ASSERT_EQ(f.problem, BspFile::Problem::kNone);
  EXPECT_EQ(f.header, "IBSP");
  EXPECT_EQ(f.version, 46);
  EXPECT_EQ(f.textures.size(), 2u);
  EXPECT_EQ(BspTextureName(f.textures[1]), "textures/sky/night");
  EXPECT_EQ(f.models.size(), 1u);
  EXPECT_EQ(f.models[0].face_count, 2);
  EXPECT_EQ(f.vertices.size(), 8u);
  // Vertex 5 is the second corner of the second quad: x0 + size = 128 + 128 = 256.
  EXPECT_FLOAT_EQ(f.vertices[5].position[0], 256);
  // Mesh vertices count from each face's first vertex, so both faces list 0, 1, 2, 0, 2, 3.
  EXPECT_EQ(f.mesh_vertices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(f.faces.size(), 2u);
  EXPECT_EQ(f.faces[1].first_vertex, 4);
  // The entity lump keeps the zero byte the writer adds after the text.
  EXPECT_EQ(f.entities, std::string("{\n\"classname\" \"worldspawn\"\n}\n") + '\0');
}

TEST(BspFile, TextureNamesEndAtTheFirstZeroOrStar) {
  bsp::DiskTexture t{};
  std::memcpy(t.name, "textures/a\0junk", 16);
  EXPECT_EQ(BspTextureName(t), "textures/a");
  std::memcpy(t.name, "tex*tures\x01\x1f", 11);
  // A star ends the name just as a zero does, so the bytes after it are never looked at.
  EXPECT_EQ(BspTextureName(t), "tex");
  std::memset(t.name, 'x', sizeof t.name);  // no zero at all: all 64 characters
  EXPECT_EQ(BspTextureName(t), std::string(64, 'x'));
  const uint8_t raw[] = {'a', 0, 5, 31, 32, 0xE4};
  // Six bytes give four characters: printable bytes and 0xE4 come out as they are, and the bytes
  // below 32 do not.
  EXPECT_EQ(BspChars(raw), "a* \xE4");
}

TEST(BspFile, RejectsDamagedHeadersAndDirectories) {
  const auto good = TwoFaceLevel().Bytes();
  auto with_lump = [](int lump, int32_t offset, int32_t length) {
    TinyBsp b = TwoFaceLevel();
    b.SetLump(lump, offset, length);
    return b.Bytes();
  };
  // A prefix of the good file, so that it ends inside the header or the directory.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  TinyBsp other_magic = TwoFaceLevel();
  other_magic.magic = "VBSP";
  // A length of 0x7FFFFFFF at offset 8 has an end past INT32_MAX, so the check must hold for sums
  // that do not fit in 32 bits. A face record is 104 bytes, so faces at size - 50 run past the
  // end.
  const int32_t size = static_cast<int32_t>(good.size());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"magic cut short", cut(3)},
      {"directory cut short", cut(8 + 15 * 8)},
      {"other magic", other_magic.Bytes()},
      {"faces past the end", with_lump(bsp::kFaces, size - 50, 104)},
      {"vertices start past the end", with_lump(bsp::kVertices, size + 1, 0)},
      {"negative offset", with_lump(bsp::kTextures, -8, 72)},
      {"negative length", with_lump(bsp::kModels, 8, -40)},
      {"length that wraps", with_lump(bsp::kEntities, 8, 0x7FFFFFFF)},
      {"mesh vertices past the end", with_lump(bsp::kMeshVertices, 144, size)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BspFile f = ParseBspFile(c.bytes);
    EXPECT_EQ(f.problem, BspFile::Problem::kNotBsp);
    // A rejected file yields no records at all, not just the ones whose lump failed.
    EXPECT_TRUE(f.faces.empty() && f.vertices.empty() && f.textures.empty());
  }
  TinyBsp v47 = TwoFaceLevel();
  v47.version = 47;
  const BspFile f = ParseBspFile(v47.Bytes());
  EXPECT_EQ(f.problem, BspFile::Problem::kWrongVersion);
  // A wrong version is its own problem, and the version read is still reported.
  EXPECT_EQ(f.version, 47);
  // Lumps the game never reads may point anywhere.
  EXPECT_EQ(ParseBspFile(with_lump(bsp::kPlanes, -5, 1 << 30)).problem, BspFile::Problem::kNone);
}

TEST(BspFile, ReadsWholeRecordsOnlyAndNoneFromEmptyLumps) {
  TinyBsp b = TwoFaceLevel();
  // Reads the lump's directory entry at 8 + lump * 8 of the written file and keeps its offset, so
  // that only the length changes.
  auto parse_with = [&](int lump, int32_t length) {
    TinyBsp c = b;
    const auto bytes = c.Bytes();
    bsp::DiskLump d;
    std::memcpy(&d, bytes.data() + 8 + lump * 8, 8);
    c.SetLump(lump, d.offset, length);
    return ParseBspFile(c.Bytes());
  };
  EXPECT_TRUE(parse_with(bsp::kVertices, 0).vertices.empty());
  EXPECT_TRUE(parse_with(bsp::kMeshVertices, 0).mesh_vertices.empty());
  EXPECT_TRUE(parse_with(bsp::kTextures, 0).textures.empty());
  EXPECT_TRUE(parse_with(bsp::kFaces, 0).faces.empty());
  EXPECT_TRUE(parse_with(bsp::kModels, 0).models.empty());
  // A vertex record is 44 bytes: 44 * 2 + 43 = 131 bytes hold two whole records, and the part of a
  // third is dropped.
  EXPECT_EQ(parse_with(bsp::kVertices, 44 * 2 + 43).vertices.size(), 2u);
  EXPECT_EQ(parse_with(bsp::kMeshVertices, 4 * 5 + 3).mesh_vertices.size(), 5u);
  // A texture record is 72 bytes, so 71 bytes hold none.
  EXPECT_EQ(parse_with(bsp::kTextures, 71).textures.size(), 0u);
  EXPECT_EQ(parse_with(bsp::kFaces, 104 + 103).faces.size(), 1u);
}

// good is face 1: vertices 4 to 7 of 8, mesh vertices 6 to 11 of 12, texture 0 of 2. Each case
// changes one field. For example, a first vertex of 5 with 4 vertices ends at 9, past 8, and
// 0x7FFFFFFF + 4 does not fit in 32 bits yet must still be out of range.
TEST(BspFile, FacesNamingNumbersOutsideTheirLumpsAreOutOfRange) {
  const BspFile f = ParseBspFile(TwoFaceLevel().Bytes());
  ASSERT_EQ(f.problem, BspFile::Problem::kNone);
  const bsp::DiskFace good = f.faces[1];
  EXPECT_TRUE(FaceInRange(f, good));
  const struct {
    const char* what;
    void (*damage)(bsp::DiskFace&);
    bool in_range;
  } cases[] = {
      {"negative texture", [](bsp::DiskFace& d) { d.texture = -1; }, false},
      {"texture past the lump", [](bsp::DiskFace& d) { d.texture = 2; }, false},
      {"mesh vertices past the lump", [](bsp::DiskFace& d) { d.first_mesh_vertex = 7; }, false},
      {"negative first mesh vertex", [](bsp::DiskFace& d) { d.first_mesh_vertex = -1; }, false},
      {"negative mesh-vertex count", [](bsp::DiskFace& d) { d.mesh_vertex_count = -3; }, false},
      {"vertex past the lump", [](bsp::DiskFace& d) { d.first_vertex = 5; }, false},
      {"negative vertex", [](bsp::DiskFace& d) { d.first_vertex = -1; }, false},
      {"huge vertex", [](bsp::DiskFace& d) { d.first_vertex = 0x7FFFFFFF; }, false},
      {"lightmap past the table", [](bsp::DiskFace& d) { d.lightmap = 1023; }, false},
      {"last lightmap row", [](bsp::DiskFace& d) { d.lightmap = 1022; }, true},
      {"no lightmap", [](bsp::DiskFace& d) { d.lightmap = -1; }, true},
      {"no mesh vertices", [](bsp::DiskFace& d) { d.mesh_vertex_count = 0, d.first_mesh_vertex = 99; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bsp::DiskFace d = good;
    c.damage(d);
    EXPECT_EQ(FaceInRange(f, d), c.in_range);
  }
  bsp::DiskFace none = good;
  none.lightmap = -1;
  // A face with no lightmap (-1) reports lightmap 0.
  EXPECT_EQ(BspFaceLightmap(none), 0);
}

// The build's work is what the models visit, counted per model, and counting stops past the limit.
TEST(BspFile, BuildWorkSumsTheFacesOfEveryModel) {
  // Faces and mesh vertices are summed over each model's face range, clipped to the face lump;
  // empty, negative or wholly outside ranges add nothing. Once the sum passes the limit it is
  // returned as limit + 1: a limit of 11 against 12 vertices gives 12, and in the last row the
  // first model's 0x7FFFFFFF already passes 262140 and gives 262141.
  const struct {
    const char* what;
    void (*change)(BspFile&);
    int64_t limit, faces, vertices;
  } cases[] = {
      {"two faces of six", [](BspFile&) {}, 1000, 2, 12},
      {"a face named by two models counts twice", [](BspFile& f) { f.models.push_back(f.models[0]); }, 1000, 4, 24},
      {"a range running out of the lump at both ends",
       [](BspFile& f) { f.models[0].first_face = -5, f.models[0].face_count = 100; }, 1000, 2, 12},
      {"a range wholly outside", [](BspFile& f) { f.models[0].first_face = 7; }, 1000, 0, 0},
      {"a negative face count", [](BspFile& f) { f.models[0].face_count = -7; }, 1000, 0, 0},
      {"a negative mesh-vertex count names nothing", [](BspFile& f) { f.faces[0].mesh_vertex_count = -100; }, 1000, 2,
       6},
      {"at the limit", [](BspFile&) {}, 12, 2, 12},
      {"past the limit", [](BspFile&) {}, 11, 2, 12},
      // 10,000 models over a face naming 2^31 - 1 entries: counting stops at the first model past.
      {"stops past the limit",
       [](BspFile& f) {
         f.faces[0].mesh_vertex_count = 0x7FFFFFFF;
         f.models.assign(10000, f.models[0]);
       },
       262140, 20000, 262141},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BspFile f = ParseBspFile(TwoFaceLevel().Bytes());
    c.change(f);
    // The face limit is raised to at least 100000 so that every face count in the table, 20000 at
    // most, stays under it.
    EXPECT_EQ(BspBuildFaces(f, std::max<int64_t>(c.limit, 100000)), c.faces);
    EXPECT_EQ(BspBuildVertices(f, c.limit), c.vertices);
  }
  BspFile many = ParseBspFile(TwoFaceLevel().Bytes());
  many.models.assign(200000, many.models[0]);
  // 200000 models of two faces is 400000 faces, past 262140, so counting stops at 262141.
  EXPECT_EQ(BspBuildFaces(many, 262140), 262141);
}

// Triangles of all faces, or of the faces whose texture is no sky, as the level reader counts them.
long Triangles(const BspFile& f, bool with_sky) {
  long triangles = 0;
  for (const auto& face : f.faces) {
    if (with_sky || BspTextureName(f.textures.at(face.texture)).find("sky") == std::string::npos) {
      triangles += face.mesh_vertex_count / 3;
    }
  }
  return triangles;
}
long TrianglesOutsideSky(const BspFile& f) { return Triangles(f, false); }

TEST(BspFile, Castle1HasTheCountsTheBuilderRecorded) {
  const auto bytes = samplemaps::ReadAll(samplemaps::Castle1Path());
  ASSERT_FALSE(bytes.empty()) << samplemaps::Castle1Path();
  const BspFile f = ParseBspFile(bytes);
  ASSERT_EQ(f.problem, BspFile::Problem::kNone);
  EXPECT_EQ(f.faces.size(), 732u);
  EXPECT_EQ(f.models.size(), 3u);
  EXPECT_EQ(Triangles(f, true), 1464);
  EXPECT_EQ(TrianglesOutsideSky(f), 1394);
  for (const auto& face : f.faces) EXPECT_TRUE(FaceInRange(f, face));
}

TEST(BspFile, RealMapMatchesAnIndependentRead) {
  const std::string root = samplemaps::OaDm4Root();
  if (root.empty()) GTEST_SKIP() << "openarena-081-maps is not unpacked under " << SAMPLES_DIR;
  const BspFile f = ParseBspFile(samplemaps::ReadAll(root + "/maps/oa_dm4/oa_dm4.bsp"));
  ASSERT_EQ(f.problem, BspFile::Problem::kNone);
  EXPECT_EQ(f.header, "IBSP");
  EXPECT_EQ(f.textures.size(), 33u);
  ASSERT_EQ(f.models.size(), 6u);
  // Only model 0 names faces; the other five name none.
  for (size_t m = 1; m < 6; ++m) EXPECT_EQ(f.models[m].face_count, 0) << m;
  EXPECT_EQ(f.vertices.size(), 6048u);
  EXPECT_EQ(f.mesh_vertices.size(), 5052u);
  ASSERT_EQ(f.faces.size(), 1045u);
  int polygons = 0, billboards = 0;
  for (const auto& face : f.faces) {
    // Each comparison adds 1 when it holds and 0 otherwise.
    polygons += face.type == bsp::kPolygon;
    billboards += face.type == bsp::kBillboard;
    EXPECT_TRUE(FaceInRange(f, face));
  }
  EXPECT_EQ(polygons, 1038);
  EXPECT_EQ(billboards, 7);
  EXPECT_EQ(TrianglesOutsideSky(f), 4089);
}

}  // namespace
