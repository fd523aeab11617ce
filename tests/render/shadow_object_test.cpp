// Stencil shadows: the caster table and its edge links (against a plain walk over every pair),
// the volumes built for a light, and the shadow pass by pixels: a cube between a point light and
// a lit wall darkens exactly the wall pixels whose line to the light crosses the cube, as worked
// out here by a segment-box test, and leaves every other pixel as a picture without shadows had it.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/render_to_texture.h"
#include "engine/render/shadow_object.h"
#include "engine/render/state_cache.h"
#include "engine/scene/references.h"
#include "render_fixture.h"

namespace {

constexpr float kWallZ = 20;
constexpr float kCubeZ = 10;

GLint Integer(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

// The links a plain walk over every pair i < j gives (the caster table's definition).
std::vector<std::array<int, 3>> PlainLinks(const std::vector<ShadowTriangle*>& tris) {
  struct P {
    float x, y, z;
    bool operator==(const P&) const = default;
  };
  auto corner = [&](int t, int k) {
    const ShadowTriangle& r = *tris[t];
    return k == 0 ? P{r.x0, r.y0, r.z0} : k == 1 ? P{r.x1, r.y1, r.z1} : P{r.x2, r.y2, r.z2};
  };
  const int n = static_cast<int>(tris.size());
  std::vector<std::array<int, 3>> nb(n, {-1, -1, -1});
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int m = 0; m < 3; ++m) {
        if (nb[j][m] != -1) continue;
        for (int k = 0; k < 3; ++k)
          if (corner(i, k) == corner(j, (m + 1) % 3) && corner(i, (k + 1) % 3) == corner(j, m) &&
              nb[i][k] == -1) {
            nb[i][k] = j;
            nb[j][m] = i;
            break;
          }
      }
  return nb;
}

// Pages of a book: triangles that all share the edge from (0, 0, 0) to (0, 1, 0), half of them
// walking it one way and half the other, in an order that mixes the two.
Mesh* Book(int pages) {
  Mesh* book = Mesh::CreateMesh();
  Surface* surf = book->CreateSurface();
  const int a = surf->AddVertex(0, 0, 0), b = surf->AddVertex(0, 1, 0);
  for (int p = 0; p < pages; ++p) {
    const float angle = 0.1f * static_cast<float>(p);
    const int c = surf->AddVertex(std::cos(angle), 0.5f, std::sin(angle));
    if (p % 3 == 0)
      surf->AddTriangle(a, b, c);
    else
      surf->AddTriangle(b, a, c);
  }
  return book;
}

// Triangles whose corners come from a few points on a small lattice (some repeated within a
// triangle, one a NaN that meets nothing), so many edges coincide, in both directions and
// degenerate, and the order decides who links with whom.
Mesh* Clutter(int triangles) {
  Mesh* clutter = Mesh::CreateMesh();
  Surface* surf = clutter->CreateSurface();
  const float points[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}, {0, 0, 1}, {NAN, 0, 0}};
  uint32_t state = 12345;
  auto draw = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 16) % 6);
  };
  for (int t = 0; t < triangles; ++t) {
    int v[3];
    for (int& corner : v) {
      const float* p = points[draw()];
      corner = surf->AddVertex(p[0], p[1], p[2]);
    }
    surf->AddTriangle(v[0], v[1], v[2]);
  }
  return clutter;
}

std::vector<std::array<int, 3>> Links(const ShadowObject& s) {
  std::vector<std::array<int, 3>> nb;
  for (const ShadowTriangle* t : s.tris) nb.push_back({t->nb[0], t->nb[1], t->nb[2]});
  return nb;
}

// Does the segment from a to b cross the box lo..hi (slab test)?
bool SegmentHitsBox(const float a[3], const float b[3], const float lo[3], const float hi[3]) {
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    const float d = b[i] - a[i];
    if (std::fabs(d) < 1e-9f) {
      if (a[i] < lo[i] || a[i] > hi[i]) return false;
      continue;
    }
    float u = (lo[i] - a[i]) / d, v = (hi[i] - a[i]) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

struct View {
  int x, y, w, h;  // viewport in the picture
  float zoom;
};

// A picture read back, rows bottom-up, 4 bytes per pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  testgl::Rgba At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

Picture ReadSurface() {
  return {testgl::kSurfaceWidth, testgl::kSurfaceHeight,
          testgl::ReadBlock(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight)};
}

class ShadowTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (Unready()) return;
    Global::AmbientLight(40, 40, 40);
    ShadowObject::shadow_red = ShadowObject::shadow_green = ShadowObject::shadow_blue = 0;
    ShadowObject::shadow_alpha = 0.5f;
    ShadowObject::light_push = 0;
    ShadowObject::front_caps = 1;
  }
  void TearDown() override {
    for (ShadowObject* s : std::vector<ShadowObject*>(ShadowObject::shadow_list)) s->FreeShadow();
    for (ShadowObject* s : removed_) s->FreeShadow();
    EXPECT_EQ(Global::shadows_enabled, 0);
    RenderTest::TearDown();
  }

  // A camera at the origin looking along +z, a wall across the view at z 20, a cube of side 2 at
  // (0, 0, 10) and a point light at light.
  void BuildScene(const float light[3]) {
    wall_ = Mesh::CreateQuad();
    wall_->ScaleEntity(40, 40, 1);
    wall_->PositionEntity(0, 0, kWallZ);
    wall_->EntityColor(220, 200, 180);
    cube_ = Mesh::CreateCube();
    cube_->PositionEntity(0, 0, kCubeZ);
    light_ = Light::CreateLight(2);
    light_->PositionEntity(light[0], light[1], light[2]);
    std::copy_n(light, 3, light_at_);
  }

  // Whether the wall point seen through pixel (px, py) of view is in the cube's shadow: 1 in, 0
  // out, -1 when the camera sees the cube there.
  int Expected(const View& v, float px, float py) const {
    const float ratio = static_cast<float>(v.w) / static_cast<float>(v.h);
    const float sx = ((px + 0.5f - v.x) / v.w * 2 - 1) / v.zoom;
    const float sy = ((py + 0.5f - v.y) / v.h * 2 - 1) / (v.zoom * ratio);
    const float eye[3] = {0, 0, 0};
    const float wall[3] = {sx * kWallZ, sy * kWallZ, kWallZ};
    const float lo[3] = {-1, -1, kCubeZ - 1}, hi[3] = {1, 1, kCubeZ + 1};
    if (SegmentHitsBox(eye, wall, lo, hi)) return -1;
    return SegmentHitsBox(light_at_, wall, lo, hi) ? 1 : 0;
  }

  // Compares a picture with shadows against the same view without, on a grid of samples whose
  // neighbours 4 pixels away are classed alike: shadowed samples show the darkening blended over
  // the picture without shadows, the others are unchanged. Returns the shadowed samples checked.
  int CheckShadow(const Picture& lit, const Picture& shadowed, const View& v,
                  const std::array<float, 3>& shade = {0, 0, 0}) {
    const float a = ShadowObject::shadow_alpha;
    int in_shadow = 0, failures = 0;
    for (int y = v.y + 6; y < v.y + v.h - 6; y += 9) {
      for (int x = v.x + 6; x < v.x + v.w - 6; x += 9) {
        const int c = Expected(v, x, y);
        if (c < 0 || Expected(v, x - 4, y) != c || Expected(v, x + 4, y) != c ||
            Expected(v, x, y - 4) != c || Expected(v, x, y + 4) != c)
          continue;
        const testgl::Rgba before = lit.At(x, y), after = shadowed.At(x, y);
        testgl::Rgba want = before;
        for (int i = 0; i < 3 && c == 1; ++i)
          want[i] = static_cast<int>(std::lround(before[i] * (1 - a) + shade[i] * 255 * a));
        in_shadow += c;
        bool ok = true;
        for (int i = 0; i < 3; ++i) ok = ok && std::abs(want[i] - after[i]) <= 3;
        if (!ok && ++failures <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << (c ? " in" : " out of") << " shadow: "
                        << testgl::ToString(after) << ", want " << testgl::ToString(want);
      }
    }
    if (failures > 0) Snapshot("shadow");
    return in_shadow;
  }

  void ExpectStateAsMeshDrawingLeavesIt() {
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    GLboolean depth_writes = GL_FALSE, colour[4];
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    EXPECT_TRUE(depth_writes);
    EXPECT_TRUE(colour[0] && colour[1] && colour[2] && colour[3]);
    EXPECT_EQ(Global::blend_enabled_cache, glIsEnabled(GL_BLEND) ? 1 : 0);
    EXPECT_EQ(Global::fullbright_cache, glIsEnabled(GL_NORMAL_ARRAY) ? 0 : 1);
    EXPECT_EQ(Global::vertex_colour_cache, glIsEnabled(GL_COLOR_ARRAY) ? 1 : 0);
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Renders the world without shadow objects, then with one on the cube; both pictures.
  std::pair<Picture, Picture> RenderBoth(int static_shadow = 0) {
    Global::RenderWorld();
    Picture lit = ReadSurface();
    ShadowObject::CreateShadow(cube_, static_shadow);
    Global::RenderWorld();
    return {lit, ReadSurface()};
  }

  Mesh* wall_ = nullptr;
  Mesh* cube_ = nullptr;
  Light* light_ = nullptr;
  float light_at_[3] = {};
  std::vector<ShadowObject*> removed_;  // taken off the list, freed at the end
};

const float kSideLight[3] = {-3, 2, 2};
const View kWhole{0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight, 1};

// ---- The caster table ---------------------------------------------------------------------------

TEST_F(ShadowTest, StencilBaseFollowsTheStencilBits) {
  Mesh* cube = Mesh::CreateCube();
  ShadowObject* s = ShadowObject::CreateShadow(cube, 0);
  EXPECT_EQ(Global::shadows_enabled, 1);
  EXPECT_EQ(ShadowObject::stencil_clear, 5);
  EXPECT_EQ(Integer(GL_STENCIL_CLEAR_VALUE), 5);
  EXPECT_EQ(s->Render, 0);
  EXPECT_EQ(s->Parent, cube);
  EXPECT_EQ(s->ShadowVolume, s->ShadowMesh->GetSurface(1));
  // The volume mesh is registered but out of the scene walk.
  EXPECT_EQ(std::ranges::count(Entity::entity_list, s->ShadowMesh), 1);
  EXPECT_EQ(std::ranges::count(Global::root_ent->child_list, s->ShadowMesh), 0);
}

TEST_F(ShadowTest, LinksEdgesSharedTheOtherWay) {
  Mesh* cube = Mesh::CreateCube();
  ShadowObject* s = ShadowObject::CreateShadow(cube, 0);
  ASSERT_EQ(s->cnt_tris, 11);
  for (const ShadowTriangle* t : s->tris)
    for (int k = 0; k < 3; ++k) {
      ASSERT_NE(t->nb[k], -1);
      EXPECT_EQ(t->nb_tri[k], s->tris[t->nb[k]]);
    }

  Mesh* quad = Mesh::CreateQuad();
  ShadowObject* q = ShadowObject::CreateShadow(quad, 0);
  ASSERT_EQ(q->cnt_tris, 1);
  int linked = 0;
  for (const ShadowTriangle* t : q->tris) linked += static_cast<int>(std::ranges::count_if(t->nb, [](int n) { return n != -1; }));
  EXPECT_EQ(linked, 2);  // the diagonal, once from each side

  // Two triangles walking their shared edge the same way are not neighbours.
  Mesh* same = Mesh::CreateMesh();
  Surface* surf = same->CreateSurface();
  const int a = surf->AddVertex(0, 0, 0), b = surf->AddVertex(1, 0, 0);
  const int c = surf->AddVertex(0, 1, 0), d = surf->AddVertex(0, -1, 0);
  surf->AddTriangle(a, b, c);
  surf->AddTriangle(a, b, d);
  ShadowObject* t = ShadowObject::CreateShadow(same, 0);
  EXPECT_EQ(Links(*t), PlainLinks(t->tris));
  for (const ShadowTriangle* r : t->tris) EXPECT_EQ(r->nb[0], -1);
}

TEST_F(ShadowTest, LinksMatchTheWalkOverEveryPair) {
  // A sphere, a cylinder with caps, and a soup where three triangles share one edge and one
  // triangle is listed twice: the first come take the links.
  Mesh* soup = Mesh::CreateMesh();
  Surface* surf = soup->CreateSurface();
  const int p0 = surf->AddVertex(0, 0, 0), p1 = surf->AddVertex(1, 0, 0);
  const int p2 = surf->AddVertex(0, 1, 0), p3 = surf->AddVertex(0, -1, 0);
  const int p4 = surf->AddVertex(0, 0, 1), p5 = surf->AddVertex(-0.0f, 0, 0);
  surf->AddTriangle(p0, p1, p2);
  surf->AddTriangle(p1, p0, p3);
  surf->AddTriangle(p1, p5, p4);
  surf->AddTriangle(p0, p1, p2);
  surf->AddTriangle(p2, p1, p0);
  Surface* other = soup->CreateSurface();
  other->AddVertex(1, 0, 0);
  other->AddVertex(0, 0, 0);
  other->AddVertex(0, 0, -1);
  other->AddTriangle(0, 1, 2);
  for (Mesh* mesh : {Mesh::CreateSphere(12), Mesh::CreateCylinder(9, 1), soup, Book(40), Clutter(600)}) {
    ShadowObject* s = ShadowObject::CreateShadow(mesh, 0);
    EXPECT_EQ(Links(*s), PlainLinks(s->tris));
  }
}

// Every edge of a mesh collapsed to one point meets every other edge; the walk links each
// triangle whole to the next one still free, so they pair off in order. Thousands of them must
// link as fast as any mesh of that size (each edge is offered its partner, not every edge).
TEST_F(ShadowTest, TrianglesCollapsedToAPointPairOffInOrder) {
  constexpr int kTriangles = 4051;
  Mesh* point = Mesh::CreateMesh();
  Surface* surf = point->CreateSurface();
  for (int t = 0; t < kTriangles; ++t) {
    const int v = surf->AddVertex(2, -1, 0.5f);
    surf->AddTriangle(v, v, v);
  }
  ShadowObject* s = ShadowObject::CreateShadow(point, 0);
  ASSERT_EQ(s->cnt_tris, kTriangles - 1);
  for (int t = 0; t < kTriangles; ++t) {
    const int partner = t == kTriangles - 1 ? -1 : t ^ 1;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(s->tris[t]->nb[k], partner) << "triangle " << t << ", edge " << k;
  }
}

// ---- The volume ---------------------------------------------------------------------------------

// Every edge of a closed, consistently wound volume is walked as often one way as the other.
void ExpectClosed(const Mesh& volume) {
  using P = std::tuple<float, float, float>;
  std::map<std::pair<P, P>, int> edges;
  for (const Surface* surf : volume.surf_list) {
    for (int t = 0; t < surf->CountTriangles(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const int u = surf->TriangleVertex(t, k), v = surf->TriangleVertex(t, (k + 1) % 3);
        const P a{surf->VertexX(u), surf->VertexY(u), surf->VertexZ(u)};
        const P b{surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v)};
        ++edges[{a, b}];
      }
    }
  }
  ASSERT_FALSE(edges.empty());
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    ASSERT_NE(back, edges.end());
    EXPECT_EQ(back->second, count);
  }
}

TEST_F(ShadowTest, VolumeOfAClosedCasterIsClosed) {
  struct Case {
    const char* what;
    int push;
    int caps;
  } cases[] = {{"with both caps", 0, 1}, {"light pushed: no far caps", 1, 1}, {"no near caps", 0, 0}};
  Mesh* sphere = Mesh::CreateSphere(10);
  sphere->PositionEntity(1, 2, 10);
  sphere->TurnEntity(20, 30, 0);
  ShadowObject* s = ShadowObject::CreateShadow(sphere, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShadowObject::light_push = c.push;
    ShadowObject::front_caps = static_cast<uint8_t>(c.caps);
    ShadowObject::light_x = -3, ShadowObject::light_y = 4, ShadowObject::light_z = 0;
    ShadowObject::volume_length = 50;
    s->UpdateCaster();
    int building = 0, outline = 0;
    for (const ShadowTriangle* t : s->tris) {
      if (t->side != 0) continue;
      ++building;
      for (int k = 0; k < 3; ++k) outline += t->nb[k] == -1 || t->nb_tri[k]->side == 1;
    }
    EXPECT_GT(building, 0);
    EXPECT_GT(outline, 0);
    const int caps = (c.caps ? building : 0) + (c.push == 0 ? building : 0);
    EXPECT_EQ(s->ShadowVolume->CountTriangles(), 2 * outline + caps);
    if (c.push == 0 && c.caps == 1) ExpectClosed(*s->ShadowMesh);
    // The world corners follow the caster's matrix: the first corner of the first triangle.
    const ShadowTriangle& t = *s->tris[0];
    sphere->TFormPoint(t.x0, t.y0, t.z0, sphere, nullptr);
    EXPECT_NEAR(t.wx0, Entity::tformed_x, 1e-4);
    EXPECT_NEAR(t.wy0, Entity::tformed_y, 1e-4);
    EXPECT_NEAR(t.wz0, Entity::tformed_z, 1e-4);
  }
}

TEST_F(ShadowTest, LargeVolumesContinueInNewSurfaces) {
  // 4,000 loose triangles facing away from the light: 18 corners each, past one 16-bit surface.
  Mesh* loose = Mesh::CreateMesh();
  Surface* surf = loose->CreateSurface();
  for (int i = 0; i < 4000; ++i) {
    const float x = static_cast<float>(i % 100), y = static_cast<float>(i / 100);
    const int a = surf->AddVertex(x, y, 5), b = surf->AddVertex(x + 0.5f, y, 5);
    const int c = surf->AddVertex(x, y + 0.5f, 5);
    surf->AddTriangle(a, b, c);
  }
  ShadowObject* s = ShadowObject::CreateShadow(loose, 0);
  ShadowObject::light_x = 50, ShadowObject::light_y = 20, ShadowObject::light_z = 0;
  s->UpdateCaster();
  int building = static_cast<int>(std::ranges::count(s->tris, 0, &ShadowTriangle::side));
  if (building == 0) {  // the light is on the other side: move it behind the triangles
    ShadowObject::light_z = 10;
    s->UpdateCaster();
    building = static_cast<int>(std::ranges::count(s->tris, 0, &ShadowTriangle::side));
  }
  ASSERT_EQ(building, 4000);
  ASSERT_GE(s->ShadowMesh->CountSurfaces(), 2);
  int vertices = 0, triangles = 0;
  for (const Surface* v : s->ShadowMesh->surf_list) {
    EXPECT_LE(v->CountVertices(), 65535);
    for (uint16_t index : v->tris) ASSERT_LT(index, v->CountVertices());
    vertices += v->CountVertices();
    triangles += v->CountTriangles();
  }
  EXPECT_EQ(vertices, 4000 * 18);
  EXPECT_EQ(triangles, 4000 * 8);
  ExpectClosed(*s->ShadowMesh);
}

TEST_F(ShadowTest, AnimatedCasterTakesItsCornersFromTheAnimatedSurfaces) {
  Mesh* cube = Mesh::CreateCube();
  cube->CreateBone(cube);  // animated: one twin surface per surface
  ASSERT_NE(cube->anim, 0);
  ASSERT_EQ(cube->anim_surf_list.size(), 1u);
  Surface* twin = cube->anim_surf_list[0];
  for (int v = 0; v < twin->CountVertices(); ++v)
    twin->VertexCoords(v, twin->VertexX(v) + 10, twin->VertexY(v), twin->VertexZ(v));
  ShadowObject* s = ShadowObject::CreateShadow(cube, 0);
  const Surface& base = *cube->GetSurface(1);
  const int corner = base.TriangleVertex(s->tris[3]->tri_no, 1);
  EXPECT_FLOAT_EQ(s->tris[3]->x1, base.VertexX(corner));
  ShadowObject::light_x = 0, ShadowObject::light_y = 0, ShadowObject::light_z = -10;
  s->UpdateCaster();
  EXPECT_FLOAT_EQ(s->tris[3]->x1, base.VertexX(corner) + 10);
  EXPECT_FLOAT_EQ(s->tris[3]->y1, base.VertexY(corner));
  EXPECT_FLOAT_EQ(s->tris[3]->wx1, base.VertexX(corner) + 10);
}

// ---- The shadow pass ----------------------------------------------------------------------------

TEST_F(ShadowTest, CubeDarkensTheWallWhereItHidesTheLight) {
  BuildScene(kSideLight);
  Camera* cam = WholeSurfaceCamera();
  auto [lit, shadowed] = RenderBoth();
  EXPECT_GT(CheckShadow(lit, shadowed, kWhole), 100);
  EXPECT_EQ(cam->cls_color, 1);
  ExpectStateAsMeshDrawingLeavesIt();
}

TEST_F(ShadowTest, ShadowColourIsLitByTheAmbientLight) {
  BuildScene(kSideLight);
  WholeSurfaceCamera();
  Global::AmbientLight(255, 255, 255);
  ShadowObject::ShadowColor(255, 64, 0, 102);  // opacity 0.4
  auto [lit, shadowed] = RenderBoth();
  EXPECT_GT(CheckShadow(lit, shadowed, kWhole, {1, 64 / 255.0f, 0}), 100);
}

TEST_F(ShadowTest, DarkeningCoversTheViewportForAnyProjection) {
  BuildScene(kSideLight);
  Camera* cam = WholeSurfaceCamera();
  cam->CameraRange(5, 100);
  cam->CameraZoom(0.5f);
  auto [lit, shadowed] = RenderBoth();
  EXPECT_GT(CheckShadow(lit, shadowed, {0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0.5f}), 40);
}

TEST_F(ShadowTest, EachViewportGetsItsOwnPass) {
  BuildScene(kSideLight);
  const int half = testgl::kSurfaceWidth / 2;
  Camera* left = Camera::CreateCamera();
  left->CameraViewport(0, 0, half, testgl::kSurfaceHeight);
  Camera* right = Camera::CreateCamera();
  right->CameraViewport(half, 0, half, testgl::kSurfaceHeight);
  right->CameraZoom(2);
  right->CameraClsMode(0, 1);  // an overlay camera: it must keep its clear flags
  auto [lit, shadowed] = RenderBoth();
  EXPECT_GT(CheckShadow(lit, shadowed, {0, 0, half, testgl::kSurfaceHeight, 1}), 50);
  EXPECT_GT(CheckShadow(lit, shadowed, {half, 0, half, testgl::kSurfaceHeight, 2}), 50);
  EXPECT_EQ(right->cls_color, 0);
  EXPECT_EQ(right->cls_zbuffer, 1);
}

TEST_F(ShadowTest, NothingDarkensWithoutACastingLightOrCaster) {
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"hidden light", [this] { light_->HideEntity(); }},
      {"light casts no shadow", [this] { light_->cast_shadow = 0; }},
      {"hidden caster", [this] { cube_->HideEntity(); }},
      {"caster at exactly the light's range",
       [this] {
         light_->PositionEntity(0, 0, 2);  // 8 from the cube, a range that 1 / (1 / 8) keeps
         light_->LightRange(8);
       }},
      {"caster beyond the camera's range", [] { Camera::cam_list[0]->CameraRange(1, 9.5f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildScene(kSideLight);
    WholeSurfaceCamera();
    c.change();
    auto [lit, shadowed] = RenderBoth();
    EXPECT_TRUE(lit.rgba == shadowed.rgba);
    for (ShadowObject* s : ShadowObject::shadow_list) EXPECT_EQ(s->Render, 0);
    ExpectStateAsMeshDrawingLeavesIt();
    for (ShadowObject* s : std::vector<ShadowObject*>(ShadowObject::shadow_list)) s->FreeShadow();
    ClearScene();
  }
}

TEST_F(ShadowTest, HiddenParentOfTheLightDoesNotStopIt) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->HideEntity();
  BuildScene(kSideLight);
  light_->EntityParent(holder, 1);
  WholeSurfaceCamera();
  auto [lit, shadowed] = RenderBoth();
  EXPECT_GT(CheckShadow(lit, shadowed, kWhole), 100);
}

TEST_F(ShadowTest, FreedCasterCastsNothingAndItsShadowStillFrees) {
  BuildScene(kSideLight);
  WholeSurfaceCamera();
  Global::RenderWorld();
  const Picture lit = ReadSurface();
  ShadowObject* s = ShadowObject::CreateShadow(cube_, 0);
  cube_->FreeEntity();
  EXPECT_EQ(s->Parent, nullptr);
  Global::RenderWorld();  // reads no freed caster (ASan)
  EXPECT_EQ(s->Render, 0);
  // Without the cube both pictures differ only where the cube was drawn: no sample is darkened.
  const Picture after = ReadSurface();
  int darker = 0;
  for (int y = 5; y < testgl::kSurfaceHeight; y += 37)
    for (int x = 5; x < testgl::kSurfaceWidth; x += 37)
      if (Expected(kWhole, x, y) == 1) darker += after.At(x, y)[0] < lit.At(x, y)[0] - 3;
  EXPECT_EQ(darker, 0);
  s->FreeShadow();
  EXPECT_EQ(Global::shadows_enabled, 0);
  EXPECT_TRUE(ShadowObject::shadow_list.empty());
}

// The clear frees every entity, the volume meshes too (none is left alive off entity_list), and
// leaves the objects, listed or taken off the list, for FreeShadow.
TEST_F(ShadowTest, WorldClearLeavesShadowObjectsHarmless) {
  BuildScene(kSideLight);
  WholeSurfaceCamera();
  ShadowObject* s = ShadowObject::CreateShadow(cube_, 0);
  ShadowObject* off = ShadowObject::CreateShadow(wall_, 0);
  ShadowObject::RemoveShadowfromMesh(wall_);
  removed_.push_back(off);
  std::vector<const Entity*> freed;
  static std::vector<const Entity*>* sink = nullptr;
  sink = &freed;
  const EntityFreeHook before = SetEntityFreeHook([](const Entity* e) { sink->push_back(e); });
  const Mesh* volumes[] = {s->ShadowMesh, off->ShadowMesh};
  Global::ClearWorld(1, 0, 0);
  SetEntityFreeHook(before);
  for (const Mesh* volume : volumes)
    EXPECT_NE(std::find(freed.begin(), freed.end(), volume), freed.end()) << "a volume mesh outlives the clear";
  for (ShadowObject* shadow : {s, off}) {
    EXPECT_EQ(shadow->Parent, nullptr);
    EXPECT_EQ(shadow->ShadowMesh, nullptr);
    EXPECT_EQ(shadow->ShadowVolume, nullptr);
  }
  EXPECT_EQ(ShadowObject::shadow_list, std::vector<ShadowObject*>{s});
  Camera* cam = WholeSurfaceCamera();
  Light::CreateLight(2);
  Global::RenderWorld();
  EXPECT_EQ(s->Render, 0);
  EXPECT_EQ(cam->cls_color, 1);
}

TEST_F(ShadowTest, StaticVolumeIsBuiltOnceUntilReset) {
  BuildScene(kSideLight);
  WholeSurfaceCamera();
  auto [lit, shadowed] = RenderBoth(1);
  ShadowObject* s = ShadowObject::shadow_list.front();
  EXPECT_EQ(s->VCreated, 1);
  const std::vector<float> built = s->ShadowVolume->vert_coords;
  light_->PositionEntity(3, -2, 2);
  Global::RenderWorld();
  EXPECT_EQ(s->ShadowVolume->vert_coords, built);
  s->VCreated = 0;
  Global::RenderWorld();
  EXPECT_NE(s->ShadowVolume->vert_coords, built);
  EXPECT_EQ(s->VCreated, 1);
}

TEST_F(ShadowTest, RemovedShadowLeavesTheListOnly) {
  Mesh* cube = Mesh::CreateCube();
  ShadowObject* first = ShadowObject::CreateShadow(cube, 0);
  ShadowObject* second = ShadowObject::CreateShadow(cube, 0);
  ShadowObject::RemoveShadowfromMesh(cube);
  EXPECT_EQ(ShadowObject::shadow_list, std::vector<ShadowObject*>{second});
  EXPECT_EQ(Global::shadows_enabled, 1);
  EXPECT_NE(first->ShadowMesh, nullptr);
  ShadowObject::RemoveShadowfromMesh(nullptr);
  EXPECT_EQ(ShadowObject::shadow_list.size(), 1u);
  removed_.push_back(first);
}

// Off the list the object still hears of its caster's and its volume's frees, and still frees
// alone (AddressSanitizer sees a freed caster read, or the volume freed twice).
TEST_F(ShadowTest, RemovedShadowStillForgetsFreedCasterAndVolume) {
  Mesh* cube = Mesh::CreateCube();
  ShadowObject* shadow = ShadowObject::CreateShadow(cube, 0);
  ShadowObject::RemoveShadowfromMesh(cube);
  EXPECT_EQ(ShadowObject::AllShadows(), std::vector<ShadowObject*>{shadow});
  cube->FreeEntity();
  EXPECT_EQ(shadow->Parent, nullptr);
  shadow->ShadowMesh->FreeEntity();
  EXPECT_EQ(shadow->ShadowMesh, nullptr);
  EXPECT_EQ(shadow->ShadowVolume, nullptr);
  shadow->FreeShadow();
  EXPECT_TRUE(ShadowObject::AllShadows().empty());
}

TEST_F(ShadowTest, ShadowLandsInARenderedTexture) {
  if (!engine::FramebufferObjectsAvailable()) GTEST_SKIP() << "no framebuffer objects";
  BuildScene(kSideLight);
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 256, 256);
  Texture* tex = MakeTexture(256, 256, std::vector<unsigned char>(256 * 256 * 4, 0));
  Picture lit{256, 256, std::vector<unsigned char>(256 * 256 * 4)};
  Picture shadowed = lit;
  tex->CameraToTex(cam, 0);
  tex->TexToBuffer(lit.rgba.data(), 0);
  ShadowObject::CreateShadow(cube_, 0);
  tex->CameraToTex(cam, 0);
  tex->TexToBuffer(shadowed.rgba.data(), 0);
  EXPECT_GT(CheckShadow(lit, shadowed, {0, 0, 256, 256, 1}), 8);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
  ExpectStateAsMeshDrawingLeavesIt();
}

// A framebuffer with depth but no stencil bits gets no shadow pass: the count would do nothing
// and the darkening cover the whole viewport.
TEST_F(ShadowTest, NoStencilBitsNoShadowPass) {
  if (!engine::FramebufferObjectsAvailable()) GTEST_SKIP() << "no framebuffer objects";
  BuildScene(kSideLight);
  WholeSurfaceCamera();
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  ShadowObject::ShadowInit();
  EXPECT_EQ(ShadowObject::stencil_clear, -3);
  auto [lit, shadowed] = RenderBoth();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(2, rb);
  EXPECT_TRUE(lit.rgba == shadowed.rgba);
  EXPECT_NE(lit.At(10, 10)[0], 0);  // the wall was drawn
  for (ShadowObject* s : ShadowObject::shadow_list) EXPECT_EQ(s->Render, 0);
  ExpectStateAsMeshDrawingLeavesIt();
}

}  // namespace
