// A fixture for readers that load textures named inside their files: a GL context, a fresh
// working folder with a models/ subfolder, and the resource directory and texture lists left
// as found.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "engine/scene/file.h"
#include "scene/scene_fixture.h"
#include "support/gl_context.h"
#include "support/process_folder.h"

class ModelFolderTest : public SceneTest {
 protected:
  explicit ModelFolderTest(std::string folder) : folder_(std::move(folder)) {}

  void SetUp() override {
    SceneTest::SetUp();
    std::string why;
    ASSERT_TRUE(testgl::EnsureContext(&why)) << "no headless OpenGL context: " << why;
    old_dir_ = std::filesystem::current_path();
    dir_ = testfiles::ProcessFolder() / folder_;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "models");
    std::filesystem::current_path(dir_);
    File::resource_dir.clear();
  }
  void TearDown() override {
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    Texture::tex_list_all.clear();
    if (!old_dir_.empty()) std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    File::resource_dir.clear();
    SceneTest::TearDown();
  }

  // A file of the importer's test models by its path below their folder.
  static std::string SamplesPath(const std::string& rel) {
    return std::string(SAMPLES_DIR) + "/assimp-testmodels/usr/share/assimp/models/" + rel;
  }
  static std::vector<int> TriangleCounts(const Mesh& m) {
    std::vector<int> counts;
    for (const Surface* s : m.surf_list) counts.push_back(s->CountTriangles());
    return counts;
  }

  std::string folder_;
  std::filesystem::path old_dir_, dir_;
};
