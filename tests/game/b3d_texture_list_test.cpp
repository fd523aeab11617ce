// Texture lists read from B3D files: the TEXS chunk wherever it stands among the top-level chunks,
// paths by the model's folder, and damaged or missing files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/b3d_texture_list.h"
#include "support/process_folder.h"

namespace {

// A chunk: tag, length, body.
std::string Chunk(const char* tag, const std::string& body) {
  // The length covers only the body, not the eight bytes of tag and length.
  std::string out(tag, 4);
  const int32_t n = static_cast<int32_t>(body.size());
  out.append(reinterpret_cast<const char*>(&n), 4);
  return out + body;
}
// One TEXS entry: the name and its 28 bytes of flags, blend, position, scale and rotation.
std::string Texture(const std::string& name) { return name + '\0' + std::string(28, '\x01'); }
// The BB3D body starts with a four-byte version, 1, ahead of its child chunks.
std::string Model(const std::string& chunks) { return Chunk("BB3D", std::string("\x01\0\0\0", 4) + chunks); }

// Creates the model's subfolders under the shared b3d_lists folder before writing, and returns the
// full path.
std::string WriteModel(const std::string& rel, const std::string& bytes) {
  const std::string path = (testfiles::ProcessFolder("b3d_lists") / rel).string();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<std::string> Names(const std::string& bytes) {
  // Parses the bytes in memory and returns the names as stored, with no folder added and no
  // extension stripped.
  return B3DTextureNames({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(B3DTextureList, PathsFollowTheModelsFolder) {
  const std::string texs = Chunk("TEXS", Texture("chair_wood.png") + Texture("metal/iron.jpg") + Texture("plain"));
  const std::string path = WriteModel("models/chair.b3d", Model(texs));
  const std::string folder = path.substr(0, path.size() - std::strlen("/chair.b3d"));
  // The list begins with an empty entry. Each texture then follows with the model's folder in
  // front and its extension dropped; a name with no extension, such as plain, is kept as it is.
  EXPECT_EQ(ReadB3DTextureList(path),
            (std::vector<std::string>{"", folder + "/chair_wood", folder + "/metal/iron", folder + "/plain"}));

  // A model named without a folder: no "/" in front of the names.
  const auto here = std::filesystem::current_path();
  // The working directory is changed so the bare name resolves, and put back right after so later
  // tests are unaffected.
  std::filesystem::current_path(folder);
  EXPECT_EQ(ReadB3DTextureList("chair.b3d"), (std::vector<std::string>{"", "chair_wood", "metal/iron", "plain"}));
  std::filesystem::current_path(here);
}

TEST(B3DTextureList, FindsTexsAfterOtherChunks) {
  const std::string brus = Chunk("BRUS", std::string(40, '\x07'));
  const std::string node = Chunk("NODE", "root" + std::string(1, '\0') + std::string(40, '\0'));
  // TEXS is found after BRUS and NODE by skipping each chunk by its length; without a TEXS chunk
  // the list is empty.
  EXPECT_EQ(Names(Model(brus + node + Chunk("TEXS", Texture("a.png")))), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(Names(Model(brus + node)), (std::vector<std::string>{}));
}

TEST(B3DTextureList, DamagedFilesGiveWhatWasReadSoFar) {
  const std::string texs2 = Chunk("TEXS", Texture("a.png") + Texture("b.png"));
  // Offset 16 is the TEXS length field: the BB3D tag and length (8 bytes), the version (4), then
  // the child's tag (4).
  std::string long_child = Model(Chunk("TEXS", Texture("a.png")));
  const int32_t huge = 1000;
  std::memcpy(&long_child[16], &huge, 4);  // the TEXS length runs past BB3D
  std::string negative = Model(Chunk("BRUS", "xxxx") + texs2);
  const int32_t minus = -8;
  // The same offset is now the BRUS length, set to -8.
  std::memcpy(&negative[16], &minus, 4);
  // In each damaged case the reader stops without an error and keeps the entries completed before
  // the damage. A name lacking its ending zero, or followed by fewer than 28 bytes, is dropped.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"empty", "", {}},
      {"not a B3D file", Chunk("RIFF", "abcd"), {}},
      {"no version", Chunk("BB3D", ""), {}},
      {"child longer than its parent", long_child, {}},
      {"negative length", negative, {}},
      {"name without its zero", Model(Chunk("TEXS", Texture("a.png") + "b.png")), {"a.png"}},
      {"record cut short", Model(Chunk("TEXS", Texture("a.png") + "b.png" + '\0' + "1234")), {"a.png"}},
      {"empty TEXS", Model(Chunk("TEXS", "")), {}},
      {"file cut inside TEXS", texs2.substr(0, 20), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(c.bytes), c.names);
  }
  // A missing file still gives the single leading empty entry, not an error.
  EXPECT_EQ(ReadB3DTextureList((testfiles::ProcessFolder("b3d_lists") / "missing.b3d").string()),
            (std::vector<std::string>{""}));
}

TEST(B3DTextureList, RealModels) {
  // SAMPLES_DIR names where the sample packages are unpacked, and the test skips when any of the
  // three models is absent.
  const std::string minetest = std::string(SAMPLES_DIR) + "/minetest-data/usr/share/games/minetest/games/minetest_game/mods";
  const std::string character = minetest + "/player_api/models/character.b3d";
  const std::string cart = minetest + "/carts/models/carts_cart.b3d";
  const std::string wuson = std::string(SAMPLES_DIR) + "/assimp-testmodels/usr/share/assimp/models/B3D/WusonBlitz.b3d";
  if (!std::filesystem::exists(character) || !std::filesystem::exists(cart) || !std::filesystem::exists(wuson)) {
    GTEST_SKIP() << "minetest-data or assimp-testmodels is not unpacked under " << SAMPLES_DIR;
  }
  // The character starts with BRUS and a 73 kB NODE and has no TEXS chunk at all.
  EXPECT_EQ(ReadB3DTextureList(character), (std::vector<std::string>{""}));
  // The cart has one texture named like the model, so its entry is the model's own path without
  // the extension.
  EXPECT_EQ(ReadB3DTextureList(cart), (std::vector<std::string>{"", minetest + "/carts/models/carts_cart"}));
  EXPECT_EQ(ReadB3DTextureList(wuson), (std::vector<std::string>{""}));  // its TEXS is empty
}

}  // namespace
