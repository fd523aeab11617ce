// Cameras: projection matrices, frustum planes and the sphere test, point projection, copies and
// freeing, and what Update leaves in OpenGL (viewport, clear, fog, matrices).
#include <cmath>

#include "engine/geometry/mesh.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "render_fixture.h"

namespace {

// ---- Without OpenGL -------------------------------------------------------------------------

TEST_F(CameraMathsTest, NewCameraTakesDisplaySizeAndPerspectiveMatrix) {
  Camera* cam = Camera::CreateCamera();
  EXPECT_EQ(cam->class_name, "Camera");
  EXPECT_EQ(cam->parent, nullptr);
  EXPECT_EQ(Global::root_ent->child_list.back(), cam);
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  EXPECT_EQ(cam->vwidth, 640);
  EXPECT_EQ(cam->vheight, 480);

  // The 640 x 480 perspective matrix with zoom 1 and range 1 to 1000: element 5 is 640/480 =
  // 1.3333, element 10 is -(1000+1)/(1000-1) = -1.002002, element 14 is -2*1000*1/999 = -2.002002,
  // and element 11 is -1.
  const float want[16] = {1, 0, 0, 0, 0, 1.3333333f, 0, 0, 0, 0, -1.002002f, -1, 0, 0, -2.002002f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(cam->proj_mat[i], want[i], 1e-5) << "element " << i;
}

TEST_F(CameraMathsTest, SettersKeepProjectionMatrixInStep) {
  Camera* cam = Camera::CreateCamera();
  // Zoom scales both axes: element 0 becomes 2, and element 5 becomes 2 * 640/480.
  cam->CameraZoom(2);
  EXPECT_FLOAT_EQ(cam->proj_mat[0], 2);
  EXPECT_FLOAT_EQ(cam->proj_mat[5], 2 * 640.0f / 480.0f);

  // The mode alone does not rebuild the matrix; the next range change does.
  cam->CameraProjMode(2);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], -1);
  // With mode 2 the range change builds an orthographic matrix: r = near / zoom = 2/2 = 1, so
  // element 0 is 1/r = 1; t = r / ratio = 0.75, so element 5 is 1/0.75 = 1.3333; element 10 is
  // -2/(102-2) and element 14 is -(102+2)/100.
  cam->CameraRange(2, 102);
  // Orthographic: r = n / k = 1, t = r / ratio.
  EXPECT_FLOAT_EQ(cam->proj_mat[0], 1);
  EXPECT_FLOAT_EQ(cam->proj_mat[5], 640.0f / 480.0f);
  EXPECT_FLOAT_EQ(cam->proj_mat[10], -2.0f / 100);
  EXPECT_FLOAT_EQ(cam->proj_mat[14], 104.0f / -100);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], 0);
  EXPECT_FLOAT_EQ(cam->proj_mat[15], 1);

  // Back in mode 1, the viewport change rebuilds the perspective matrix with the new ratio:
  // element 0 is the zoom 2, and element 5 is 2 * 200/100 = 4.
  cam->CameraProjMode(1);
  cam->CameraViewport(0, 0, 200, 100);
  EXPECT_FLOAT_EQ(cam->proj_mat[0], 2);
  EXPECT_FLOAT_EQ(cam->proj_mat[5], 4);
  EXPECT_FLOAT_EQ(cam->proj_mat[11], -1);
}

TEST_F(CameraMathsTest, ViewportWithoutHeightKeepsTheLastProjection) {
  Camera* cam = Camera::CreateCamera();
  float before[16];
  std::copy(std::begin(cam->proj_mat), std::end(cam->proj_mat), before);
  // A zero height would make the width/height ratio divide by zero, so the matrix must stay
  // exactly as it was and finite.
  cam->CameraViewport(0, 0, 640, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(std::isfinite(cam->proj_mat[i])) << "element " << i;
    EXPECT_EQ(cam->proj_mat[i], before[i]) << "element " << i;
  }
}

TEST_F(CameraMathsTest, SettersStoreColoursScaledAndFlagsAsBooleans) {
  Camera* cam = Camera::CreateCamera();
  // Colour components are divided by 255, so 128 gives 0.501961 and 51 gives 0.2; in CameraClsMode
  // any non-zero flag is stored as 1.
  cam->CameraClsColor(255, 128, 0);
  EXPECT_FLOAT_EQ(cam->cls_r, 1);
  EXPECT_NEAR(cam->cls_g, 0.501961, 1e-6);
  EXPECT_FLOAT_EQ(cam->cls_b, 0);
  cam->CameraFogColor(0, 51, 255);
  EXPECT_NEAR(cam->fog_g, 0.2, 1e-6);
  EXPECT_FLOAT_EQ(cam->fog_b, 1);
  cam->CameraClsMode(0, 5);
  EXPECT_EQ(cam->cls_color, 0);
  EXPECT_EQ(cam->cls_zbuffer, 1);
}

// A camera at the origin looking along +z (the identity view): the planes are worked out from
// the 640 x 480 perspective matrix, whose side planes lean at 45 degrees.
TEST_F(CameraMathsTest, FrustumPlanesOfAnUnturnedCamera) {
  Camera* cam = UnturnedCamera();
  const float s = std::sqrt(0.5f);
  // The top plane's normal (0, a, -1) is normalised by b = 1/sqrt(1 + 16/9) = 0.6, which gives {0,
  // 0.8, -0.6, 0}. Distances in the stored frame have z negated, so the near plane {0,0,-1,-1}
  // measures z - 1 from the eye's view.
  const float a = 4.0f / 3.0f, b = 1 / std::sqrt(1 + a * a);  // top and bottom planes
  const float want[6][4] = {{-s, 0, -s, 0}, {s, 0, -s, 0}, {0, a * b, -b, 0},
                            {0, -a * b, -b, 0}, {0, 0, 1, 1000}, {0, 0, -1, -1}};
  for (int p = 0; p < 6; ++p)
    for (int c = 0; c < 4; ++c) {
      // The far plane's distance is a quotient of two small differences: good to 1 in 1000.
      const float tolerance = p == 4 && c == 3 ? 1.0f : 2e-3f;
      EXPECT_NEAR(cam->frustum[p][c], want[p][c], tolerance) << p << "," << c;
    }
}

TEST_F(CameraMathsTest, SphereTestMeasuresFromTheNearPlane) {
  Camera* cam = UnturnedCamera();
  Pivot* p = Pivot::CreatePivot(nullptr);
  // A negative cull radius is used by its size, here 2, so an inside result is the near-plane
  // distance z - 1 plus 2, e.g. 11 at z = 10.
  p->cull_radius = -2;  // the radius counts by its size

  // Worked edges: at z = -0.9 the near distance is -1.9, and -1.9 + 2 > 0 keeps it; at z = 1003
  // the far distance is -3, which is past the radius; at x = 11, z = 10 the sphere lies 1/sqrt(2)
  // ≈ 0.71 outside a 45-degree side plane, less than the radius.
  const struct {
    const char* what;
    float x, y, z;
    bool inside;
  } cases[] = {
      {"ahead", 0, 0, 10, true},
      {"behind the eye", 0, 0, -10, false},
      {"just overlapping the near plane from behind", 0, 0, -0.9f, true},
      {"past the far plane", 0, 0, 1003, false},
      {"overlapping the far plane", 0, 0, 1001, true},
      {"left of the view", -30, 0, 10, false},
      {"right edge overlap", 11, 0, 10, true},
      {"above the view", 0, 20, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p->PositionEntity(c.x, c.y, c.z);
    const float got = cam->EntityInFrustum(p);
    if (c.inside)
      EXPECT_NEAR(got, c.z - 1 + 2, 1e-2);  // near distance + radius
    else
      EXPECT_EQ(got, 0);
  }
}

TEST_F(CameraMathsTest, SphereJustTouchingAPlaneFromOutsideIsCulled) {
  // One plane that counts (z >= 0 in the command frame), the others far away; each of the six in
  // turn. A side plane shows a < where <= belongs: the test would run on to the near plane.
  const float facing_z[4] = {0, 0, -1, 0};  // stored frame: c x (-z) = z
  for (int counting = 0; counting < 6; ++counting) {
    SCOPED_TRACE(counting);
    Camera* cam = Camera::CreateCamera();
    for (auto& plane : cam->frustum) {
      // A zero normal with distance 1e6 puts every point 1e6 inside, so these planes never cull.
      plane[0] = plane[1] = plane[2] = 0;
      plane[3] = 1e6f;
    }
    std::copy(std::begin(facing_z), std::end(facing_z), cam->frustum[counting]);
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->cull_radius = 2;
    p->PositionEntity(0, 0, -2);
    // At z = -2 with radius 2 the sphere's distance of -2 exactly meets the radius: this touching
    // case must give 0.
    EXPECT_EQ(cam->EntityInFrustum(p), 0);
    p->PositionEntity(0, 0, -1.5f);
    // Inside: the near plane's distance plus the radius.
    EXPECT_FLOAT_EQ(cam->EntityInFrustum(p), counting == 5 ? 0.5f : 1e6f + 2);
    p->FreeEntity();
    cam->FreeEntity();
  }
}

TEST_F(CameraMathsTest, ProjectsPointsThroughTheCapturedViewport) {
  Camera* cam = Camera::CreateCamera();
  Matrix identity;
  // Projection uses the stored mod_mat and Viewport rather than OpenGL state, so both are filled
  // by hand here.
  std::copy(std::begin(identity.grid), std::end(identity.grid), cam->mod_mat);
  const int viewport[4] = {0, 0, 640, 480};
  std::copy(std::begin(viewport), std::end(viewport), cam->Viewport);

  const struct { float x, y, z, want_x, want_y; } cases[] = {
      {0, 0, 10, 320, 240}, {5, 0, 10, 480, 240}, {0, 5, 10, 320, 80}, {-10, -7.5f, 10, 0, 480}};
  for (const auto& c : cases) {
    cam->CameraProject(c.x, c.y, c.z);
    EXPECT_NEAR(Camera::ProjectedX(), c.want_x, 1e-3);
    EXPECT_NEAR(Camera::ProjectedY(), c.want_y, 1e-3);
  }
  EXPECT_EQ(cam->project_enabled, 1);  // served by the next Update

  // Window y is measured from the top of the camera's own viewport.
  cam->vy = 100;
  cam->CameraProject(0, 0, 10);
  // The camera's own vy is added to the flipped y: 240 + 100 = 340.
  EXPECT_NEAR(Camera::ProjectedY(), 340, 1e-3);
}

TEST_F(CameraMathsTest, CopyTakesViewSettingsAndJoinsTheCameraList) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Camera* cam = Camera::CreateCamera();
  Pivot::CreatePivot(cam)->NameEntity("child");
  cam->PositionEntity(1, 2, 3);
  cam->CameraViewport(10, 20, 300, 200);
  cam->CameraClsColor(255, 0, 0);
  cam->CameraClsMode(0, 1);
  cam->CameraRange(0.5f, 50);
  cam->CameraFogMode(1);
  cam->CameraFogRange(5, 25);
  cam->project_enabled = 1;
  cam->mod_mat[3] = 7;

  // The copy keeps the view settings and children but starts with project_enabled at 0 and its own
  // mod_mat. Its world z is 3 because the holder sits at the origin.
  Camera* copy = cam->CopyEntity(holder);
  ASSERT_EQ(Camera::cam_list.size(), 2u);
  EXPECT_EQ(Camera::cam_list[1], copy);
  EXPECT_EQ(copy->parent, holder);
  EXPECT_NE(copy->FindChild("child"), nullptr);
  EXPECT_EQ(copy->vx, 10);
  EXPECT_EQ(copy->vheight, 200);
  EXPECT_EQ(copy->cls_r, 1);
  EXPECT_EQ(copy->cls_color, 0);
  EXPECT_EQ(copy->range_far, 50);
  EXPECT_EQ(copy->fog_mode, 1);
  EXPECT_EQ(copy->fog_range_far, 25);
  EXPECT_EQ(copy->project_enabled, 0);
  EXPECT_EQ(copy->mod_mat[3], 0);  // not copied
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy->proj_mat[i], cam->proj_mat[i]);
  EXPECT_FLOAT_EQ(copy->EntityZ(1), 3);
}

TEST_F(CameraMathsTest, FreeingTheCameraInUseClearsIt) {
  Camera* a = Camera::CreateCamera();
  Camera* b = Camera::CreateCamera();
  Global::camera_in_use = a;
  // Freeing a camera other than the one in use leaves camera_in_use alone; freeing the one in use
  // sets it to null.
  b->FreeEntity();
  EXPECT_EQ(Global::camera_in_use, a);
  ASSERT_EQ(Camera::cam_list.size(), 1u);
  a->FreeEntity();
  EXPECT_EQ(Global::camera_in_use, nullptr);
  EXPECT_TRUE(Camera::cam_list.empty());

  // Freed with its parent, the camera leaves the list as well.
  Pivot* p = Pivot::CreatePivot(nullptr);
  Global::camera_in_use = Camera::CreateCamera(p);
  p->FreeEntity();
  EXPECT_TRUE(Camera::cam_list.empty());
  EXPECT_EQ(Global::camera_in_use, nullptr);
}

// ---- With OpenGL ----------------------------------------------------------------------------

using CameraGLTest = RenderTest;

// Reads the current OpenGL matrix in its column-major order, the same layout as proj_mat and
// Matrix::grid.
std::array<float, 16> GetMatrix(GLenum which) {
  std::array<float, 16> m{};
  glGetFloatv(which, m.data());
  return m;
}

TEST_F(CameraGLTest, UpdateSetsViewportScissorAndLoadsTheMatrices) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(10, 20, 300, 200);
  cam->PositionEntity(3, 4, -5);
  cam->TurnEntity(20, 30, 10);
  cam->Update();

  GLint vp[4], sc[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetIntegerv(GL_SCISSOR_BOX, sc);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vp[i], (std::array<int, 4>{10, 20, 300, 200})[i]);
    EXPECT_EQ(sc[i], vp[i]);
  }
  const auto proj = GetMatrix(GL_PROJECTION_MATRIX);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(proj[i], cam->proj_mat[i], 1e-4) << "element " << i;

  // The view matrix undoes the camera's world matrix.
  const auto view = GetMatrix(GL_MODELVIEW_MATRIX);
  Matrix product;
  std::copy(view.begin(), view.end(), product.grid);
  product.Multiply(&cam->mat);
  // Indices 0, 5, 10 and 15 are the diagonal of a flat 4x4 matrix, so the product must be the
  // identity.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.grid[i], i % 5 == 0 ? 1 : 0, 1e-5) << "element " << i;
  // Update stores the loaded view matrix in mod_mat; CameraProject later reads it from there.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cam->mod_mat[i], view[i]);
}

TEST_F(CameraGLTest, ProjectionModeTakesEffectInOpenGLAtOnce) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraProjMode(2);
  cam->Update();
  auto proj = GetMatrix(GL_PROJECTION_MATRIX);
  EXPECT_FLOAT_EQ(proj[15], 1);  // orthographic in OpenGL
  EXPECT_FLOAT_EQ(proj[0], 1);
  // Update applies mode 2 at once in OpenGL, while proj_mat keeps the perspective matrix until the
  // next range or viewport change.
  EXPECT_FLOAT_EQ(cam->proj_mat[11], -1);  // still the perspective one here

  // A mode other than 1 or 2 loads the identity projection.
  cam->CameraProjMode(7);
  cam->Update();
  proj = GetMatrix(GL_PROJECTION_MATRIX);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(proj[i], i % 5 == 0 ? 1 : 0);

  // accPerspective takes fovy in radians: pi/2 is a 90-degree vertical field.
  cam->CameraProjMode(1);
  cam->accPerspective(1.5708f, 2, 1, 100, 0, 0, 0, 0, 0);
  proj = GetMatrix(GL_PROJECTION_MATRIX);
  // tan(pi/4) = 1, so element 5 is 1, and element 0 is 1 divided by the aspect 2.
  EXPECT_NEAR(proj[5], 1, 1e-4);
  EXPECT_NEAR(proj[0], 0.5, 1e-4);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(CameraGLTest, ClearModeChoosesTheBuffers) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 64, 64);
  cam->CameraClsColor(0, 0, 255);
  const struct {
    int color, zbuffer;
    testgl::Rgba want_colour;
    float want_depth;
  } cases[] = {
      {1, 1, {0, 0, 255, 255}, 1}, {0, 5, {0, 255, 0, 255}, 1}, {1, 0, {0, 0, 255, 255}, 0.25f},
      {0, 0, {0, 255, 0, 255}, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cls mode " << c.color << ", " << c.zbuffer);
    // The scissor box is opened over the whole 64 x 64 area so the green and 0.25-depth fill
    // reaches the sampled pixel, whatever scissor the last Update left.
    glScissor(0, 0, 64, 64);
    glClearColor(0, 1, 0, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear depth is set back to 1, so a depth clear made by Update shows as 1, while an
    // untouched buffer stays at 0.25.
    glClearDepth(1);
    cam->CameraClsMode(c.color, c.zbuffer);
    cam->Update();
    ExpectPixel(32, 32, c.want_colour);
    float depth = -1;
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, c.want_depth, 1e-3);
  }
}

TEST_F(CameraGLTest, FogModeSwitchesLinearFog) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraFogColor(255, 0, 0);
  cam->CameraFogRange(10, 40);
  // Modes 1 and 2 turn fog on, 0 and -1 turn it off; the GL state and both globals must agree.
  const struct { int mode; int want; } cases[] = {{1, 1}, {0, 0}, {2, 1}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fog mode " << c.mode);
    cam->CameraFogMode(c.mode);
    cam->Update();
    EXPECT_EQ(glIsEnabled(GL_FOG), c.want ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(Global::fog_enabled, c.want);
    EXPECT_EQ(Global::fog_state_cache, c.want);
  }
  cam->CameraFogMode(1);
  cam->Update();
  GLfloat start = 0, end = 0, colour[4] = {};
  GLint mode = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_LINEAR);
  EXPECT_FLOAT_EQ(start, 10);
  EXPECT_FLOAT_EQ(end, 40);
  EXPECT_FLOAT_EQ(colour[0], 1);
  EXPECT_FLOAT_EQ(colour[1], 0);
  // Fog is switched off again so that it does not stay enabled in OpenGL.
  cam->CameraFogMode(0);
  cam->Update();
}

TEST_F(CameraGLTest, ProjectionUsesTheViewportCapturedAtTheNextUpdate) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(100, 50, 640, 480);
  cam->PositionEntity(0, 0, -10);
  cam->Update();
  cam->CameraProject(0, 0, 0);
  // The viewport is only captured on an Update that follows a CameraProject request, so this first
  // projection runs on an empty Viewport.
  EXPECT_EQ(cam->Viewport[2], 0);  // nothing captured yet: the result is not meaningful
  cam->Update();
  EXPECT_EQ(cam->Viewport[0], 100);
  EXPECT_EQ(cam->Viewport[3], 480);
  // The capturing Update also clears the request flag.
  EXPECT_EQ(cam->project_enabled, 0);
  cam->CameraProject(0, 0, 0);
  EXPECT_NEAR(Camera::ProjectedX(), 320, 1e-3);
  EXPECT_NEAR(Camera::ProjectedY(), 240, 1e-3);
  // Depth at eye distance 10: 1001/999 - 2000/(999 * 10) = 0.8018 in normalised coordinates, and
  // (0.8018 + 1)/2 = 0.9009. x and y are measured from the viewport's own corner, so they give
  // 320, 240 despite its 100, 50 offset.
  EXPECT_NEAR(Camera::ProjectedZ(), 0.9009, 1e-3);  // eye distance 10 with range 1 to 1000
}

// Two cameras: the first in the sorted list clears the whole window red, the second clears its
// own viewport blue. Swapping their orders lets the full-window camera paint over the other.
TEST_F(CameraGLTest, CamerasRenderInOrderIntoTheirOwnViewports) {
  Camera* full = Camera::CreateCamera();
  full->CameraViewport(0, 0, 1280, 720);
  full->CameraClsColor(255, 0, 0);
  Camera* inset = Camera::CreateCamera();
  inset->CameraViewport(100, 50, 200, 100);
  inset->CameraClsColor(0, 0, 255);

  // A higher order sorts earlier in cam_list, so `full` renders first; the camera rendered last
  // stays in camera_in_use.
  full->EntityOrder(1);
  Global::RenderWorld();
  ExpectPixel(150, 100, {0, 0, 255, 255});
  ExpectPixel(99, 100, {255, 0, 0, 255});
  ExpectPixel(300, 100, {255, 0, 0, 255});
  ExpectPixel(150, 150, {255, 0, 0, 255});
  EXPECT_EQ(Camera::cam_list[0], full);
  EXPECT_EQ(Global::camera_in_use, inset);

  full->EntityOrder(0);
  inset->EntityOrder(1);
  Global::RenderWorld();
  ExpectPixel(150, 100, {255, 0, 0, 255});
  EXPECT_EQ(Camera::cam_list[0], inset);
  EXPECT_EQ(Global::camera_in_use, full);
}

TEST_F(CameraGLTest, CamerasOfEqualOrderKeepTheirPlace) {
  Camera* k = Camera::CreateCamera();
  Camera* l = Camera::CreateCamera();
  Camera* m = Camera::CreateCamera();
  l->EntityOrder(5);
  for (Camera* c : {k, l, m}) c->CameraViewport(0, 0, 8, 8);
  Global::RenderWorld();
  // The sort is stable: l, with order 5, goes first, and k and m keep the order in which they were
  // created.
  EXPECT_EQ(Camera::cam_list, (std::vector<Camera*>{l, k, m}));
  EXPECT_EQ(Global::camera_in_use, m);
}

TEST_F(CameraGLTest, HiddenCameraDrawsNothingButTakesItsTurn) {
  Camera* back = Camera::CreateCamera();
  back->CameraViewport(0, 0, 1280, 720);
  back->CameraClsColor(255, 0, 0);
  back->EntityOrder(1);
  Pivot* rig = Pivot::CreatePivot(nullptr);
  Camera* inset = Camera::CreateCamera(rig);
  inset->CameraViewport(100, 50, 200, 100);
  inset->CameraClsColor(0, 0, 255);

  // A hidden camera clears nothing, yet it still becomes camera_in_use as its turn passes.
  inset->HideEntity();
  Global::RenderWorld();
  ExpectPixel(150, 100, {255, 0, 0, 255});
  EXPECT_EQ(Global::camera_in_use, inset);

  // Hidden through its parent; a hide value other than 1 counts as shown.
  inset->ShowEntity();
  rig->HideEntity();
  Global::RenderWorld();
  ExpectPixel(150, 100, {255, 0, 0, 255});
  // Only a hide value of exactly 1 hides, so the inset clears blue again.
  rig->hide = 2;
  Global::RenderWorld();
  ExpectPixel(150, 100, {0, 0, 255, 255});
}

TEST_F(CameraGLTest, RenderWorldWithoutCamerasLeavesEverythingAlone) {
  Global::camera_in_use = nullptr;
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // With no camera the frame is left untouched and camera_in_use stays null.
  Global::RenderWorld();
  ExpectPixel(10, 10, {0, 255, 0, 255});
  EXPECT_EQ(Global::camera_in_use, nullptr);
}

TEST_F(CameraGLTest, RenderPassRecordsOldPositionsOfWhatTheWalkReaches) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 8, 8);
  Pivot* seen = Pivot::CreatePivot(nullptr);
  seen->PositionEntity(1, 2, 3);
  Pivot* hidden = Pivot::CreatePivot(nullptr);
  hidden->PositionEntity(4, 5, 6);
  hidden->HideEntity();
  Pivot* below_hidden = Pivot::CreatePivot(hidden);
  below_hidden->PositionEntity(7, 8, 9);

  Global::RenderWorld();
  EXPECT_EQ(seen->old_x, 1);
  EXPECT_EQ(seen->old_y, 2);
  EXPECT_EQ(seen->old_z, 3);
  // The stored matrix has z negated, so a z of 3 is kept as -3 at index 14.
  EXPECT_EQ(seen->old_mat.grid[14], -3);
  EXPECT_EQ(hidden->old_z, 6);  // the hidden entity itself is still reached
  // The walk goes no further than a hidden entity, so its child keeps zero old values.
  EXPECT_EQ(below_hidden->old_x, 0);
  EXPECT_EQ(below_hidden->old_mat.grid[12], 0);
}

TEST_F(CameraGLTest, ClearingTheWorldEmptiesTheCameraAndRenderLists) {
  WholeSurfaceCamera();
  Mesh* m = Mesh::CreateCube();
  m->PositionEntity(0, 0, 10);
  Global::RenderWorld();
  ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{m}));
  // ClearWorld with a first argument of 1 must empty both cam_list and render_list.
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Camera::cam_list.empty());
  EXPECT_TRUE(Camera::render_list.empty());
  Global::camera_in_use = nullptr;
}

}  // namespace
