// Fixture for the command tests: a render test (OpenGL context, empty scene, state saved) that
// also puts back the world settings the commands reach directly (display size, ambient shader,
// collision pairs, polygon mode), and a few small builders shared by the test files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/commands/commands.h"
#include "engine/scene/global.h"
#include "render/render_fixture.h"

class CommandTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    saved_width_ = Global::width;
    saved_height_ = Global::height;
  }
  void TearDown() override {
    commands::ClearCollisions();
    commands::Wireframe(0);
    Global::ambient_shader = nullptr;
    Global::width = saved_width_;
    Global::height = saved_height_;
    RenderTest::TearDown();
  }

  // Writes a width x height RGBA PNG filled by colour(x, y) (an array of four bytes) into the
  // test output folder and returns its path.
  template <class ColourOf>
  static std::string WritePng(const std::string& name, int width, int height, ColourOf colour) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::array<unsigned char, 4> c = colour(x, y);
        rgba.insert(rgba.end(), c.begin(), c.end());
      }
    return WriteRgbaPng(name, width, height, rgba);
  }
  static std::string WriteRgbaPng(const std::string& name, int width, int height,
                                  const std::vector<unsigned char>& rgba);

 private:
  int saved_width_ = 0;
  int saved_height_ = 0;
};
