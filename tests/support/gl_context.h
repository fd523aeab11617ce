// Headless OpenGL for rendering tests: one EGL pbuffer context (Mesa's surfaceless platform,
// RGBA8, depth 24, stencil 8) per test binary, made current on first use, plus pixel read-back.
//
//   class MyTest : public GLTest {};            // fails when no context can be made
//   TEST_F(MyTest, Draws) { ...; ExpectPixel(10, 10, {255, 0, 0, 255}); }
//
// Pixel coordinates are OpenGL's: (0, 0) is the bottom-left corner of the surface.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace testgl {

inline constexpr int kSurfaceWidth = 1280;
inline constexpr int kSurfaceHeight = 720;

using Rgba = std::array<int, 4>;

// Makes the shared context current; false (with the reason in *why) when no context can be made.
bool EnsureContext(std::string* why = nullptr);

Rgba ReadPixel(int x, int y);
// Reads a w x h block starting at (x, y), rows bottom-up, 4 bytes per pixel.
std::vector<unsigned char> ReadBlock(int x, int y, int w, int h);
// Writes the whole surface (or a w x h block) as a PNG, top row first. Returns the path written.
std::string SavePng(const std::string& name, int w = kSurfaceWidth, int h = kSurfaceHeight);
// Writes w x h pixels of `channels` bytes each, top row first, as a PNG file at path.
void WritePng(const std::string& path, int w, int h, int channels, const unsigned char* pixels);

// A test whose GL context, display or window cannot be had fails: a broken driver or display
// set-up must never pass for green. A developer running a test by hand on a machine without them
// may opt into skipping with ALLOW_MISSING_GRAPHICS=1; the test command clears it.
bool MaySkipMissingGraphics();

// True when every channel lies within tolerance.
bool Near(const Rgba& a, const Rgba& b, int tolerance);
std::string ToString(const Rgba& c);

// Sets the state of the shared context that the attribute stacks do not hold back to where a
// new context has it: pops every level left on the attribute stacks, empties the matrix stacks
// (every texture unit's too) to one identity matrix, and unbinds the program, the framebuffers
// and the buffers. Discards pending errors.
void ResetUnsavedState();

}  // namespace testgl

// Ends the current test for a missing context, display or window: a failure, or a skip where the
// developer opted in. Usable after an if: if (!g) GRAPHICS_MISSING("no window");
#define GRAPHICS_MISSING(why)                                                                      \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "",                                                 \
                           ::testgl::MaySkipMissingGraphics() ? ::testing::TestPartResult::kSkip   \
                                                              : ::testing::TestPartResult::kFatalFailure) \
         << why << (::testgl::MaySkipMissingGraphics() ? "" : " (ALLOW_MISSING_GRAPHICS=1 skips instead)")

// Fixture for tests that draw: makes the context current, resets the viewport to the whole
// surface, clears to black, and ends the test (see GRAPHICS_MISSING) when no context can be made.
// The context is shared by every test of the binary, so each test starts from the same state
// whatever ran before it: set-up resets what the attribute stacks cannot save
// (ResetUnsavedState) and saves every attribute group; tear-down takes them back, however many
// levels the test left pushed.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // True when set-up ended the test: derived fixtures then leave the GL state alone.
  static bool Unready() { return IsSkipped() || HasFatalFailure(); }
  // Checks one pixel; on failure writes a PNG of the surface named after the test.
  void ExpectPixel(int x, int y, const testgl::Rgba& want, int tolerance = 3);
  // Writes a PNG of the surface named after the test (and suffix); returns the path.
  std::string Snapshot(const std::string& suffix = "");

 private:
  bool snapshot_written_ = false;
};
