// Fluids drawn through the render walk: pixels read back against hand-worked lighting, the
// OpenGL state the draw leaves for the meshes drawn after it, and the surface the walk builds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/light.h"
#include "engine/render/state_cache.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/fluid.h"
#include "render/render_fixture.h"

namespace {

constexpr int kCx = testgl::kSurfaceWidth / 2;

class FluidRenderTest : public RenderTest {
 protected:
  // The pixel (x from the left, y from the bottom) where the world point shows through cam.
  static std::pair<int, int> PixelOf(Camera* cam, float x, float y, float z) {
    cam->CameraProject(x, y, z);
    return {static_cast<int>(Camera::ProjectedX()), testgl::kSurfaceHeight - 1 - static_cast<int>(Camera::ProjectedY())};
  }

  static bool UnitEnabled(int unit, GLenum what) {
    glActiveTexture(GL_TEXTURE0 + unit);
    const bool on = glIsEnabled(what);
    glActiveTexture(GL_TEXTURE0);
    return on;
  }
};

// A white sphere of radius 2 at (0, 0, 10) (charge 2, threshold 0.5), lit by a white light
// shining straight down and no ambient light. The normal at a vertex is the field's outward
// central difference of step 1, so at the near-side point (0, y, z) (relative to the centre,
// z = -sqrt(4 - y^2)) the field 2 / r^2 gives, with r^2 = 5 + 2y and 5 - 2y across y and
// 5 + 2z and 5 - 2z across z, the gradient gy = 2 / (5 + 2y) - 2 / (5 - 2y),
// gz = 2 / (5 + 2z) - 2 / (5 - 2z), and the pixel 255 x max(0, -gy / |g|): 201 at y 1.5, 86 at
// y 1, black on the lower half.
TEST_F(FluidRenderTest, FluidLitFromAboveIsBrightOnTop) {
  Camera* cam = WholeSurfaceCamera();
  Light* light = Light::CreateLight(1);
  light->RotateEntity(-90, 0, 0);  // its +z axis, along which it shines, points down
  Fluid* fluid = Fluid::CreateFluid();
  Blob::CreateBlob(fluid, 2)->PositionEntity(0, 0, 10);
  cam->CameraProject(0, 0, 0);  // the next update captures the viewport
  Global::RenderWorld();
  ASSERT_GT(fluid->surf_list[0]->no_verts, 0);

  for (auto [y, want] : {std::pair{1.5f, 201}, {1.0f, 86}, {-1.0f, 0}, {-1.5f, 0}}) {
    SCOPED_TRACE(y);
    const float z = 10 - std::sqrt(4 - y * y);
    auto [px, py] = PixelOf(cam, 0, y, z);
    const testgl::Rgba got = testgl::ReadPixel(px, py);
    EXPECT_NEAR(got[0], want, 8) << testgl::ToString(got);
    EXPECT_EQ(got[0], got[1]);
  }
  const testgl::Rgba outside = testgl::ReadPixel(kCx, 5);
  EXPECT_EQ(outside[0], 0);
}

// The fluid is drawn first (the newest opaque mesh comes first) with a texture whose coordinates
// it generates; the quad drawn after it must read its own: red on its left half, green on its
// right. Generated from its position, x -0.25 and +0.25 would read green and red instead.
TEST_F(FluidRenderTest, MeshDrawnAfterATexturedFluidSamplesItsOwnCoordinates) {
  Camera* cam = WholeSurfaceCamera();
  Texture* halves = MakeTexture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  halves->blend = 0;  // replace
  Mesh* quad = Mesh::CreateQuad();
  quad->PositionEntity(0, 0, 4);
  quad->EntityFX(1);
  quad->EntityTexture(halves);
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityTexture(halves);
  fluid->EntityFX(1);
  Blob::CreateBlob(fluid, 1)->PositionEntity(-4, 2, 10);
  cam->CameraProject(0, 0, 0);
  Global::RenderWorld();
  ASSERT_GT(fluid->surf_list[0]->no_verts, 0);
  ASSERT_EQ(Camera::render_list.front(), fluid);

  for (auto [x, want] : {std::pair{-0.25f, testgl::Rgba{255, 0, 0, 255}}, {0.25f, testgl::Rgba{0, 255, 0, 255}}}) {
    auto [px, py] = PixelOf(cam, x, -0.5f, 4);
    ExpectPixel(px, py, want);
  }
  for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) EXPECT_FALSE(UnitEnabled(0, gen));
  EXPECT_FALSE(UnitEnabled(0, GL_TEXTURE_2D));
}

// The fluid's blend factors go through the engine's cache, so the next mesh finds it true.
TEST_F(FluidRenderTest, BlendFactorsGoThroughTheCache) {
  WholeSurfaceCamera();
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityBlend(3);
  Blob::CreateBlob(fluid, 1)->PositionEntity(0, 0, 6);
  Global::RenderWorld();
  EXPECT_EQ(Global::blend_mode_cache, 3);
  GLint dst = 0;
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_EQ(Global::vertex_colour_cache, 0);
}

TEST_F(FluidRenderTest, FullBrightFluidShowsItsColourAndKeepsDepthWritesOn) {
  Camera* cam = WholeSurfaceCamera();
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityColor(200, 100, 50);
  fluid->EntityFX(1);
  fluid->EntityOrder(1);
  Blob::CreateBlob(fluid, 2)->PositionEntity(0, 0, 10);
  cam->CameraProject(0, 0, 0);
  Global::RenderWorld();
  auto [px, py] = PixelOf(cam, 0, 0, 8);
  ExpectPixel(px, py, {200, 100, 50, 255});
  EXPECT_EQ(Global::fullbright_cache, 1);
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_EQ(depth_writes, GL_TRUE);
}

// A blob on whole numbers seen from whole numbers, as a new user places them first: the field is
// infinite at a point the polygoniser samples, and every vertex the render walk builds lies on
// the blob's sphere, within a leaf cell (a fifteenth of its distance from the eye).
TEST_F(FluidRenderTest, BlobOnWholeNumbersDrawsOnlyItsSphere) {
  const struct {
    float charge, threshold;
    float at[3];
    float eye_z;
  } cases[] = {{1, 0.5f, {0, 0, 0}, -4}, {1, 2, {0, 0, 0}, -2.5f}, {2, 0.5f, {1, 0.5f, 2}, -4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "charge " << c.charge << " threshold " << c.threshold);
    Camera* cam = WholeSurfaceCamera();
    cam->CameraRange(1, 1024);
    cam->PositionEntity(c.at[0], c.at[1], c.eye_z);
    Fluid* fluid = Fluid::CreateFluid();
    fluid->threshold = c.threshold;
    Blob::CreateBlob(fluid, c.charge)->PositionEntity(c.at[0], c.at[1], c.at[2]);
    cam->CameraProject(0, 0, 0);  // the next update captures the viewport
    Global::RenderWorld();
    const Surface& s = *fluid->surf_list[0];
    ASSERT_GT(s.no_verts, 30);
    const float radius = std::sqrt(c.charge / c.threshold);
    for (int i = 0; i < s.no_verts; ++i) {
      const float* v = &s.vert_coords[3 * static_cast<size_t>(i)];  // stored frame: z negated
      const float from_eye = std::hypot(v[0] - c.at[0], v[1] - c.at[1], -v[2] - c.eye_z);
      ASSERT_NEAR(std::hypot(v[0] - c.at[0], v[1] - c.at[1], -v[2] - c.at[2]), radius, from_eye / 15) << i;
    }
    ClearScene();
  }
}

}  // namespace
