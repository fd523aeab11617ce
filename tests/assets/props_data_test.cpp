// The generated B3D props: chunk layout as the engine's and the game's readers walk it, texture
// lists that resolve, flame markers where the game looks for them, and triangle counts that an
// independent reader agrees with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "data_files.h"

namespace {

using namespace datafiles;

struct Node {
  std::string name;
  float x = 0, y = 0, z = 0;
  bool mesh = false;
  std::vector<Node> children;
  size_t end = 0;  // file position after the chunk
};

struct Prop {
  std::vector<std::string> textures;
  std::vector<std::string> chunk_order;  // tags directly inside BB3D
  Node root;
  long triangles = 0;
  std::vector<int> root_surface_brushes;  // TRIS brush ids of the root mesh, in order
  std::vector<std::string> errors;
};

std::string Str(const std::vector<uint8_t>& d, size_t* p, size_t end) {
  std::string s;
  while (*p < end && d[*p] != 0) s += static_cast<char>(d[(*p)++]);
  ++*p;
  return s;
}

// Strict reader: every chunk must fit its parent, every record its chunk.
Prop ReadProp(const std::string& rel) {
  Prop prop;
  std::vector<uint8_t> d;
  if (!ReadFile(DataDir() + "/" + rel, &d) || d.size() < 12 || std::memcmp(d.data(), "BB3D", 4) != 0) {
    prop.errors.push_back("not a BB3D file");
    return prop;
  }
  size_t file_end = 8 + static_cast<size_t>(I32(d, 4));
  if (file_end != d.size()) prop.errors.push_back("BB3D length does not cover the file");
  int nodes_seen = 0;
  std::function<void(size_t, size_t, Node*, int)> walk = [&](size_t p, size_t end, Node* node, int depth) {
    while (p + 8 <= end) {
      std::string tag(reinterpret_cast<const char*>(&d[p]), 4);
      size_t body = p + 8, cend = body + static_cast<size_t>(I32(d, p + 4));
      if (cend > end) {
        prop.errors.push_back(tag + " overruns its parent");
        return;
      }
      if (depth == 0) prop.chunk_order.push_back(tag);
      if (tag == "TEXS") {
        size_t q = body;
        while (q < cend) {
          prop.textures.push_back(Str(d, &q, cend));
          q += 4 * 2 + 4 * 5;
        }
      } else if (tag == "NODE") {
        Node child;
        size_t q = body;
        child.name = Str(d, &q, cend);
        child.x = F32(d, q);
        child.y = F32(d, q + 4);
        child.z = F32(d, q + 8);
        child.end = cend;
        ++nodes_seen;
        walk(q + 40, cend, &child, depth + 1);
        if (node) {
          node->children.push_back(child);
        } else {
          prop.root = child;
        }
      } else if (tag == "MESH" && node) {
        node->mesh = true;
        size_t q = body + 4;
        int vertices = 0;
        while (q + 8 <= cend) {
          std::string sub(reinterpret_cast<const char*>(&d[q]), 4);
          size_t sb = q + 8, se = sb + static_cast<size_t>(I32(d, q + 4));
          if (se > cend) {
            prop.errors.push_back(sub + " overruns MESH");
            return;
          }
          if (sub == "VRTS") {
            int flags = I32(d, sb), sets = I32(d, sb + 4), size = I32(d, sb + 8);
            int stride = 12 + (flags & 1 ? 12 : 0) + (flags & 2 ? 16 : 0) + 4 * sets * size;
            if ((se - sb - 12) % stride != 0) prop.errors.push_back("VRTS size is not whole records");
            vertices = static_cast<int>((se - sb - 12) / stride);
          } else if (sub == "TRIS") {
            int brush = I32(d, sb);
            if (depth == 1) prop.root_surface_brushes.push_back(brush);
            if ((se - sb - 4) % 12 != 0) prop.errors.push_back("TRIS size is not whole triangles");
            for (size_t t = sb + 4; t + 4 <= se; t += 4) {
              int v = I32(d, t);
              if (v < 0 || v >= vertices) prop.errors.push_back("TRIS index out of range");
            }
            prop.triangles += static_cast<long>((se - sb - 4) / 12);
          }
          q = se;
        }
      }
      p = cend;
    }
  };
  walk(12, file_end, nullptr, 0);
  if (nodes_seen == 0) prop.errors.push_back("no NODE");
  return prop;
}

// Every prop the builder wrote; the demo knows these keys, the level may place more.
std::vector<std::string> AllProps() {
  std::vector<std::string> keys;
  for (auto& [path, triangles] : ReadManifest().b3d_triangles) {
    keys.push_back(path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5));
  }
  return keys;
}

TEST(PropData, EveryKeyTheDemoKnowsHasAProp) {
  std::vector<std::string> all = AllProps();
  for (const char* key : {"knight", "knightstone", "chair", "man", "chandelier1", "candle", "candlesingle",
                          "candlewall", "chest", "torch"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), key), all.end()) << key;
  }
}

TEST(PropData, TexturesComeFirstAndResolveToImagesAndNormalMaps) {
  for (const std::string& key : AllProps()) {
    std::string rel = "models/castle/" + key + ".b3d";
    Prop p = ReadProp(rel);
    EXPECT_TRUE(p.errors.empty()) << rel << ": " << (p.errors.empty() ? "" : p.errors.front());
    ASSERT_FALSE(p.chunk_order.empty()) << rel;
    EXPECT_EQ(p.chunk_order.front(), "TEXS") << rel;
    ASSERT_FALSE(p.textures.empty()) << rel;
    for (const std::string& t : p.textures) {
      // The game names a texture by the model's folder and the file name without its extension.
      std::string base = "models/castle/" + t.substr(0, t.rfind('.'));
      ImageInfo colour, normal;
      EXPECT_TRUE(ReadImageInfo(base + ".jpg", &colour)) << base;
      EXPECT_TRUE(ReadImageInfo(base + "_NRM.jpg", &normal)) << base;
    }
    // Surface i of the root mesh takes texture i.
    ASSERT_EQ(p.root_surface_brushes.size(), p.textures.size()) << rel;
    for (size_t i = 0; i < p.root_surface_brushes.size(); ++i) EXPECT_EQ(p.root_surface_brushes[i], static_cast<int>(i));
    EXPECT_EQ(p.triangles, ReadManifest().b3d_triangles[rel]) << rel;
  }
}

TEST(PropData, FlamesSitOnNodesTheGameAndTheEngineFind) {
  // The game looks at the children of each child of the root for names beginning with "flame";
  // the engine makes an entity for a node only when a NODE, ANIM or MESH follows its record.
  const std::pair<const char*, size_t> flames[] = {{"torch", 1}, {"candlewall", 1}, {"candlesingle", 1},
                                                   {"candle", 3}, {"chandelier1", 6}};
  for (auto [key, want] : flames) {
    Prop p = ReadProp(std::string("models/castle/") + key + ".b3d");
    size_t found = 0;
    for (const Node& child : p.root.children) {
      for (const Node& grandchild : child.children) {
        if (grandchild.name.rfind("flame", 0) == 0) {
          ++found;
          // Something follows within the file: the flame node is not the last chunk.
          EXPECT_LT(grandchild.end, p.root.end) << key << " " << grandchild.name;
        }
      }
    }
    EXPECT_EQ(found, want) << key;
  }
  for (const char* key : {"knight", "chair", "chest", "man"}) {
    Prop p = ReadProp(std::string("models/castle/") + key + ".b3d");
    EXPECT_TRUE(p.root.children.empty()) << key;
    EXPECT_TRUE(p.root.mesh) << key;
  }
}

TEST(PropData, IndependentReaderCountsTheSameTriangles) {
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp not installed";
  for (const std::string& key : AllProps()) {
    std::string path = DataDir() + "/models/castle/" + key + ".b3d";
    const std::optional<std::string> output = CommandOutput("assimp info '" + path + "' -r");
    ASSERT_TRUE(output.has_value());
    const std::optional<long> faces = ReportedFaces(*output);
    ASSERT_TRUE(faces.has_value()) << key << "\n" << *output;
    EXPECT_EQ(*faces, ReadProp("models/castle/" + key + ".b3d").triangles) << key;
  }
}

}  // namespace
