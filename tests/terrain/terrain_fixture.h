// Shared pieces of the terrain tests: a fixture that starts and ends with an empty scene and no
// terrain, grey PNG files written on the spot, and a camera that culls nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/terrain/terrain.h"
#include "render/render_fixture.h"

namespace terrain_test {

// Encodes w x h grey bytes (rows top first) as a PNG file under the test output folder.
std::string WriteGreyPng(const std::string& name, int w, int h, const std::vector<unsigned char>& grey);

// A camera at (x, y, z) (world, command frame) whose six planes are (0, 0, 0, 1): nothing is
// culled, only the distance to the eye decides the splits.
inline Camera* OpenCamera(float x, float y, float z) {
  Camera* cam = Camera::CreateCamera();
  cam->PositionEntity(x, y, z, 1);
  for (auto& plane : cam->frustum) {
    plane[0] = plane[1] = plane[2] = 0;
    plane[3] = 1;
  }
  return cam;
}

}  // namespace terrain_test

class TerrainTest : public CameraMathsTest {
 protected:
  void TearDown() override {
    CameraMathsTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }
};
