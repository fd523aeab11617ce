// Render to texture: a camera rendered into a texture gives the pixels it draws on screen, cube
// faces, uploads and read-back, depth, and the cases that must leave the texture and GL alone.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/render/render_to_texture.h"
#include "render_fixture.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

namespace {

constexpr int kSize = 64;
constexpr int kCubeMap = 128;

std::vector<unsigned char> Pattern(int w, int h, int seed) {
  std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251);
  return bytes;
}

GLint Integer(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

class RenderToTextureTest : public RenderTest {
 protected:
  void TearDown() override {
    engine::AllowFramebufferObjects(true);
    FreeMade();
    RenderTest::TearDown();
  }
  Texture* Empty(int w, int h, int flags = 0) {
    Texture* t = Texture::CreateTexture(w, h, flags);
    made_.push_back(t);
    return t;
  }
  // A camera over a kSize square viewport with a clear colour, looking at a full-bright red cube.
  Camera* SceneCamera() {
    Camera* cam = Camera::CreateCamera();
    cam->CameraViewport(0, 0, kSize, kSize);
    cam->CameraClsColor(0, 0, 255);
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(0.5f, 0, 4);
    cube->EntityColor(255, 0, 0);
    cube->EntityFX(1);
    return cam;
  }
  void FreeMade() {
    for (Texture* t : made_) t->FreeTexture();
    made_.clear();
  }
  std::vector<Texture*> made_;
};

TEST_F(RenderToTextureTest, CameraToTexGivesThePixelsOfTheScreen) {
  Camera* cam = SceneCamera();
  Global::RenderWorld();
  const std::vector<unsigned char> screen = testgl::ReadBlock(0, 0, kSize, kSize);

  Texture* t = Empty(kSize, kSize);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  t->CameraToTex(cam);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(Global::camera_in_use, cam);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
  std::vector<unsigned char> texels(screen.size());
  t->TexToBuffer(texels.data());
  int differing = 0;
  for (size_t i = 0; i < texels.size(); ++i) differing += std::abs(texels[i] - screen[i]) > 2;
  EXPECT_EQ(differing, 0);
  // Both colours are there: the test is not passing on an empty picture.
  EXPECT_EQ(texels[0], 0);
  EXPECT_EQ(texels[2], 255);
  const size_t centre = (static_cast<size_t>(kSize / 2) * kSize + kSize / 2 + 4) * 4;
  EXPECT_EQ(texels[centre], 255);
  // The screen was not drawn on.
  ExpectPixel(kSize / 2, kSize / 2, {0, 255, 0, 255});

  // The pair is made once and reused, and gone with the texture.
  ASSERT_NE(t->framebuffer, nullptr);
  const unsigned int fbo = t->framebuffer[0], rb = t->framebuffer[1];
  EXPECT_TRUE(glIsFramebuffer(fbo));
  EXPECT_TRUE(glIsRenderbuffer(rb));
  t->CameraToTex(cam);
  EXPECT_EQ(t->framebuffer[0], fbo);
  EXPECT_EQ(t->framebuffer[1], rb);
  t->FreeTexture();
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_FALSE(glIsRenderbuffer(rb));
  EXPECT_EQ(t->framebuffer[0], 0u);
}

TEST_F(RenderToTextureTest, CubeFacesTakeTheirOwnCameraPictures) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 16, 16);
  Texture* t = Empty(16, 16, kCubeMap);
  const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                           GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};
  for (int face = 0; face < 6; ++face) {
    t->cube_face = face;
    cam->CameraClsColor(40.0f * face, 255 - 40.0f * face, 10);
    t->CameraToTex(cam);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::vector<unsigned char> texels(16 * 16 * 4);
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    // Through the operation, and straight from the GL face it names.
    t->cube_face = face;
    std::fill(texels.begin(), texels.end(), 99);
    t->TexToBuffer(texels.data());
    EXPECT_EQ(texels[0], 40 * face);
    EXPECT_EQ(texels[1], 255 - 40 * face);
    EXPECT_EQ(texels[texels.size() - 3], 255 - 40 * face);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t->texture);
    glGetTexImage(faces[face], 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 40 * face);
  }
}

TEST_F(RenderToTextureTest, BufferRoundTripsIn2DAndCubeFaces) {
  Texture* flat = Empty(8, 4);
  const auto bytes = Pattern(8, 4, 3);
  flat->BufferToTex(bytes.data());
  std::vector<unsigned char> back(bytes.size(), 0);
  flat->TexToBuffer(back.data());
  EXPECT_EQ(back, bytes);

  // A size the mipmap builder scales: the read-back stays inside the caller's buffer (ASan).
  Texture* odd = Empty(6, 3);
  const auto odd_bytes = Pattern(6, 3, 1);
  odd->BufferToTex(odd_bytes.data());
  std::vector<unsigned char> odd_back(odd_bytes.size(), 0);
  odd->TexToBuffer(odd_back.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  Texture* cube = Empty(4, 4, kCubeMap);
  const auto face3 = Pattern(4, 4, 11), face5 = Pattern(4, 4, 29);
  cube->cube_face = 3;
  cube->BufferToTex(face3.data());
  cube->cube_face = 5;
  cube->BufferToTex(face5.data());
  std::vector<unsigned char> read(face3.size(), 0);
  cube->TexToBuffer(read.data());
  EXPECT_EQ(read, face5);
  cube->cube_face = 3;
  cube->TexToBuffer(read.data());
  EXPECT_EQ(read, face3);

  // A face that does not exist: nothing uploaded, the buffer not written.
  cube->cube_face = 7;
  const auto other = Pattern(4, 4, 50);
  cube->BufferToTex(other.data());
  std::vector<unsigned char> untouched(face3.size(), 77);
  cube->TexToBuffer(untouched.data());
  EXPECT_EQ(untouched, std::vector<unsigned char>(face3.size(), 77));
  cube->cube_face = 3;
  cube->TexToBuffer(read.data());
  EXPECT_EQ(read, face3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

constexpr GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                              GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y};

// Level 0 size of every face of a cube map, in cube_face order.
std::vector<std::pair<GLint, GLint>> FaceSizes(const Texture& t) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, t.texture);
  std::vector<std::pair<GLint, GLint>> sizes;
  for (GLenum face : kFaces) {
    GLint w = -1, h = -1;
    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_HEIGHT, &h);
    sizes.emplace_back(w, h);
  }
  return sizes;
}

// Cube faces are square: a cube map of another shape is refused by every operation with a line,
// and nothing is read past the caller's width x height x 4 buffer (ASan sees the exact vector).
TEST_F(RenderToTextureTest, CubeMapWhoseFacesCannotBeSquareIsRefused) {
  Camera* cam = SceneCamera();
  Texture* other = Empty(4, 4, kCubeMap);
  other->BufferToTex(Pattern(4, 4, 1).data());
  const auto other_faces = FaceSizes(*other);
  for (const auto& [w, h] : {std::pair{16, 4}, std::pair{4, 16}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Texture* t = Empty(w, h, kCubeMap | 1);
    const std::string line = "Error: Cube Map Faces Not Square: " + std::to_string(w) + " x " + std::to_string(h);
    std::vector<unsigned char> bytes = Pattern(w, h, 2);
    LogCapture log;
    t->BufferToTex(bytes.data());
    t->BackBufferToTex();
    t->CameraToTex(cam);
    t->TexToBuffer(bytes.data());
    EXPECT_EQ(log.lines(), std::vector<std::string>(4, line));
    EXPECT_EQ(bytes, Pattern(w, h, 2));
    EXPECT_EQ(t->framebuffer, nullptr);
    EXPECT_FALSE(glIsTexture(t->texture));  // never bound: no image of any shape
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(FaceSizes(*other), other_faces);
}

// The first write into a cube map gives every face its storage (the driver works on the cube as a
// whole: mipmaps, completeness), whichever road writes first; faces written keep their pixels.
TEST_F(RenderToTextureTest, FirstWriteIntoACubeMapAllocatesEveryFace) {
  const std::vector<std::pair<GLint, GLint>> whole(6, {16, 16});
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto bytes = Pattern(16, 16, 8);
  std::vector<unsigned char> back(bytes.size());
  for (bool buffer_first : {false, true}) {
    SCOPED_TRACE(buffer_first ? "buffer first" : "back buffer first");
    Texture* cube = Empty(16, 16, kCubeMap);
    const auto write = [&](int face, bool from_buffer) {
      cube->cube_face = face;
      if (from_buffer)
        cube->BufferToTex(bytes.data());
      else
        cube->BackBufferToTex();
    };
    write(4, buffer_first);
    EXPECT_EQ(FaceSizes(*cube), whole);
    // Then the other road into another face, and the first again into the first face.
    write(1, !buffer_first);
    write(4, buffer_first);
    EXPECT_EQ(FaceSizes(*cube), whole);
    for (int face : {1, 4}) {
      cube->cube_face = face;
      cube->TexToBuffer(back.data());
      if ((face == 4) == buffer_first)
        EXPECT_EQ(back, bytes) << "face " << face;
      else
        EXPECT_EQ((std::vector<unsigned char>(back.begin(), back.begin() + 4)),
                  (std::vector<unsigned char>{255, 0, 0, 255})) << "face " << face;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// The roads that write one cube face: each leaves the face of cube_face a solid colour. Mixed
// takes the three in turn, face by face.
enum class FaceRoad { kBuffer, kBackBuffer, kCamera, kMixed };

struct FaceRoadCase {
  const char* what;
  FaceRoad road;
};
constexpr FaceRoadCase kFaceRoads[] = {{"buffer", FaceRoad::kBuffer},
                                       {"back buffer", FaceRoad::kBackBuffer},
                                       {"camera", FaceRoad::kCamera},
                                       {"mixed", FaceRoad::kMixed}};

testgl::Rgba FaceColour(int face, int salt) { return {40 * face + salt, 250 - 40 * face, 60 + salt, 255}; }

std::vector<unsigned char> Solid(int w, int h, const testgl::Rgba& c) {
  std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(c[i % 4]);
  return bytes;
}

void WriteFace(Texture& t, int face, FaceRoad road, const testgl::Rgba& c, Camera& cam) {
  t.cube_face = face;
  if (road == FaceRoad::kMixed) road = static_cast<FaceRoad>(face % 3);
  switch (road) {
    case FaceRoad::kBuffer:
      t.BufferToTex(Solid(t.width, t.height, c).data());
      break;
    case FaceRoad::kBackBuffer:
      glScissor(0, 0, t.width, t.height);  // a camera leaves the scissor box on its viewport
      glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      t.BackBufferToTex();
      break;
    case FaceRoad::kCamera:
      cam.CameraViewport(0, 0, t.width, t.height);
      cam.CameraClsColor(c[0], c[1], c[2]);
      t.CameraToTex(&cam);
      break;
    case FaceRoad::kMixed:
      break;
  }
}

// What the face of cube_face hands back, width x height.
std::vector<unsigned char> ReadFace(Texture& t, int face) {
  t.cube_face = face;
  std::vector<unsigned char> texels(static_cast<size_t>(t.width) * t.height * 4, 99);
  t.TexToBuffer(texels.data());
  return texels;
}

// The mipmap builder stores an upload at a power of two (12 and 100 become 16 and 128), the copy
// and the camera write the texture's own size: whatever size each face has, writing one face by
// any road leaves every other face as it was written or loaded.
TEST_F(RenderToTextureTest, CubeFacesKeepTheirPixelsAtAnySizeOnEveryRoad) {
  Camera* cam = Camera::CreateCamera();
  for (int size : {12, 100, 16}) {
    for (const FaceRoadCase& road : kFaceRoads) {
      SCOPED_TRACE(testing::Message() << "created " << size << " x " << size << ", " << road.what);
      Texture* cube = Empty(size, size, kCubeMap);
      for (int face = 0; face < 6; ++face) WriteFace(*cube, face, road.road, FaceColour(face, 5), *cam);
      for (int face = 0; face < 6; ++face)
        EXPECT_EQ(ReadFace(*cube, face), Solid(size, size, FaceColour(face, 5))) << "face " << face;
      // One size for all six: a cube the driver keeps whole.
      EXPECT_EQ(FaceSizes(*cube), decltype(FaceSizes(*cube))(6, FaceSizes(*cube)[0]));
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }
  // Strips of faces 12 and 100 wide, stored at 16 and 128. A strip holds +Y before -Y, cube_face
  // -Y before +Y. Faces 1, 3 and 4 are written (mixed: by the back buffer, the buffer and the
  // camera), the others keep what was loaded.
  const int kSegmentOfFace[6] = {0, 1, 2, 3, 5, 4};
  const std::vector<int> written = {1, 3, 4};
  for (int size : {12, 100}) {
    std::vector<unsigned char> strip(static_cast<size_t>(size) * 6 * size * 4);
    for (size_t i = 0; i < strip.size(); ++i)
      strip[i] = static_cast<unsigned char>(FaceColour(static_cast<int>(i / 4 % (6 * size)) / size, 0)[i % 4]);
    const std::string path =
        (testfiles::ProcessFolder() / ("written-cube-strip-" + std::to_string(size) + ".png")).string();
    testgl::WritePng(path, 6 * size, size, 4, strip.data());
    for (const FaceRoadCase& road : kFaceRoads) {
      SCOPED_TRACE(testing::Message() << "loaded " << size << " x " << size << ", " << road.what);
      Texture* cube = Texture::LoadTexture(path, kCubeMap);
      ASSERT_NE(cube, nullptr);
      ASSERT_EQ(cube->width, size);
      for (int face : written) WriteFace(*cube, face, road.road, FaceColour(face, 7), *cam);
      for (int face = 0; face < 6; ++face) {
        const bool was_written = std::find(written.begin(), written.end(), face) != written.end();
        const testgl::Rgba want = was_written ? FaceColour(face, 7) : FaceColour(kSegmentOfFace[face], 0);
        EXPECT_EQ(ReadFace(*cube, face), Solid(size, size, want)) << "face " << face;
      }
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      cube->FreeTexture();
    }
  }
}

// Flags that no longer say what the GL texture is (a 2D texture given the cube flag, a cube map
// that lost it): every operation refuses with a line and touches no other texture.
TEST_F(RenderToTextureTest, FlagsThatDisagreeWithTheImageAreRefused) {
  Camera* cam = SceneCamera();
  Texture* bystander_cube = Empty(8, 8, kCubeMap);
  bystander_cube->BufferToTex(Pattern(8, 8, 4).data());
  Texture* bystander_flat = Empty(8, 8);
  bystander_flat->BufferToTex(Pattern(8, 8, 5).data());

  Texture* flat = Empty(8, 8);
  flat->BufferToTex(Pattern(8, 8, 6).data());
  flat->flags |= kCubeMap;
  Texture* cube = Empty(8, 8, kCubeMap);
  cube->BufferToTex(Pattern(8, 8, 7).data());
  cube->flags &= ~kCubeMap;
  // The depth forms leave every cube map alone without a word, as they always have.
  const struct {
    Texture* t;
    std::string line;
    size_t lines;
  } cases[] = {{flat, "Error: Texture Is Not A Cube Map: ", 4}, {cube, "Error: Texture Is Not A 2D Texture: ", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    glBindTexture(GL_TEXTURE_CUBE_MAP, bystander_cube->texture);
    glBindTexture(GL_TEXTURE_2D, bystander_flat->texture);
    LogCapture log;
    std::vector<unsigned char> buffer = Pattern(8, 8, 9);
    c.t->BufferToTex(buffer.data());
    c.t->BackBufferToTex();
    c.t->CameraToTex(cam);
    c.t->TexToBuffer(buffer.data());
    c.t->DepthBufferToTex(nullptr);
    c.t->DepthBufferToTex(cam);
    EXPECT_EQ(log.lines(), std::vector<std::string>(c.lines, c.line));
    EXPECT_EQ(buffer, Pattern(8, 8, 9));
    EXPECT_EQ(c.t->framebuffer, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(bystander_cube->texture));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(bystander_flat->texture));
  }
  std::vector<unsigned char> back(8 * 8 * 4);
  bystander_cube->TexToBuffer(back.data());
  EXPECT_EQ(back, Pattern(8, 8, 4));
  bystander_flat->TexToBuffer(back.data());
  EXPECT_EQ(back, Pattern(8, 8, 5));
  for (Texture* t : {flat, cube}) t->flags ^= kCubeMap;
  flat->TexToBuffer(back.data());
  EXPECT_EQ(back, Pattern(8, 8, 6));
  cube->TexToBuffer(back.data());
  EXPECT_EQ(back, Pattern(8, 8, 7));
}

// The copy builds the mipmaps because generation is on, on the texture's own target, before it.
TEST_F(RenderToTextureTest, BackBufferCopyBuildsMipmapsOnItsOwnTarget) {
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Texture* flat = Empty(16, 16);
  flat->BackBufferToTex();
  std::vector<unsigned char> texels(16 * 16 * 4);
  flat->TexToBuffer(texels.data());
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[1], 0);
  glBindTexture(GL_TEXTURE_2D, flat->texture);
  GLint level4 = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &level4);
  EXPECT_EQ(level4, 1);

  // A cube map's switch lands on the cube map, not on the 2D texture bound beside it.
  Texture* bystander = Empty(4, 4);
  glBindTexture(GL_TEXTURE_2D, bystander->texture);
  Texture* cube = Empty(16, 16, kCubeMap);
  cube->cube_face = 2;
  cube->BackBufferToTex();
  GLint flag = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &flag);
  EXPECT_EQ(flag, GL_FALSE);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, &flag);
  EXPECT_EQ(flag, GL_TRUE);
  cube->TexToBuffer(texels.data());
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A quad filling the view at distance 10 of a camera with range 1 to 100: window depth
// (1/1 - 1/10) / (1/1 - 1/100) = 10/11.
TEST_F(RenderToTextureTest, DepthOfAPlaneAtAKnownDistance) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, kSize, kSize);
  cam->CameraRange(1, 100);
  Mesh* wall = Mesh::CreateCube();
  wall->ScaleEntity(50, 50, 1);
  wall->PositionEntity(0, 0, 11);
  const float want = 10.0f / 11.0f;

  Texture* from_camera = Empty(kSize, kSize);
  from_camera->DepthBufferToTex(cam);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::vector<float> depth(kSize * kSize, -1);
  glBindTexture(GL_TEXTURE_2D, from_camera->texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  EXPECT_NEAR(depth[0], want, 1e-4);
  EXPECT_NEAR(depth[depth.size() / 2 + kSize / 2], want, 1e-4);

  // Without a camera: from whatever the current depth buffer holds.
  Global::RenderWorld();
  Texture* copied = Empty(kSize, kSize);
  copied->DepthBufferToTex(nullptr);
  std::fill(depth.begin(), depth.end(), -1.0f);
  glBindTexture(GL_TEXTURE_2D, copied->texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  EXPECT_NEAR(depth[kSize + 1], want, 1e-4);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without framebuffer objects the camera forms do nothing; a texture of no size or past the
// driver's limit is left alone by every operation, with no GL error and the bindings unchanged.
TEST_F(RenderToTextureTest, OperationsThatCannotRunChangeNothing) {
  Camera* cam = SceneCamera();
  Texture* kept = Empty(kSize, kSize);
  const auto bytes = Pattern(kSize, kSize, 5);
  kept->BufferToTex(bytes.data());
  engine::AllowFramebufferObjects(false);
  Global::camera_in_use = nullptr;
  kept->CameraToTex(cam);
  kept->DepthBufferToTex(cam);
  engine::AllowFramebufferObjects(true);
  EXPECT_EQ(kept->framebuffer, nullptr);
  EXPECT_EQ(Global::camera_in_use, nullptr);
  std::vector<unsigned char> back(bytes.size());
  kept->TexToBuffer(back.data());
  EXPECT_EQ(back, bytes);

  const GLint too_big = Integer(GL_MAX_TEXTURE_SIZE) + 1;
  const struct { int w, h, flags; } cases[] = {
      {0, 0, 0}, {0, 16, 0}, {16, 0, kCubeMap}, {too_big, 4, 0}, {4, too_big, kCubeMap}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " flags " << c.flags);
    Texture* bad = Empty(c.w, c.h, c.flags);
    glBindTexture(GL_TEXTURE_2D, kept->texture);
    std::vector<unsigned char> buffer(64, 33);
    bad->BufferToTex(buffer.data());
    bad->BackBufferToTex();
    bad->CameraToTex(cam);
    bad->DepthBufferToTex(cam);
    bad->DepthBufferToTex(nullptr);
    bad->TexToBuffer(buffer.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(bad->framebuffer, nullptr);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(kept->texture));
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(buffer, std::vector<unsigned char>(64, 33));
  }
  // A freed texture too.
  kept->FreeTexture();
  kept->CameraToTex(cam);
  kept->TexToBuffer(back.data());
  EXPECT_EQ(kept->framebuffer, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
