// Loaded models drawn through the engine's render pass. A skinned model is posed at two times and
// drawn full-bright in red on black; the test projects the posed triangles itself and checks the
// pixels well inside them are red and those well away from every triangle are black, and that the
// limb moved between the pictures, also with an empty tag node among the bones and with the
// skeleton beside the mesh. Also: a B3D file beside its texture draws with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "loaders/loader_fixture.h"
#include "loaders/model_writer.h"
#include "render/render_fixture.h"
#include "support/log_capture.h"

namespace {

struct Point2 {
  float x, y;
};

// Window coordinates of a stored-frame world point seen by cam.
Point2 Project(const Camera& cam, const float p[3]) {
  float eye[4], clip[4];
  for (int r = 0; r < 4; ++r)
    eye[r] = cam.mod_mat[r] * p[0] + cam.mod_mat[4 + r] * p[1] + cam.mod_mat[8 + r] * p[2] + cam.mod_mat[12 + r];
  for (int r = 0; r < 4; ++r)
    clip[r] = cam.proj_mat[r] * eye[0] + cam.proj_mat[4 + r] * eye[1] + cam.proj_mat[8 + r] * eye[2] +
              cam.proj_mat[12 + r] * eye[3];
  return {(clip[0] / clip[3] + 1) * 0.5f * testgl::kSurfaceWidth, (clip[1] / clip[3] + 1) * 0.5f * testgl::kSurfaceHeight};
}

struct Triangle2 {
  Point2 p[3];
  float lo_x, lo_y, hi_x, hi_y;  // bounding box
  void Bound() {
    lo_x = std::min({p[0].x, p[1].x, p[2].x}), hi_x = std::max({p[0].x, p[1].x, p[2].x});
    lo_y = std::min({p[0].y, p[1].y, p[2].y}), hi_y = std::max({p[0].y, p[1].y, p[2].y});
  }
  bool Near(Point2 q, float margin) const {
    return q.x > lo_x - margin && q.x < hi_x + margin && q.y > lo_y - margin && q.y < hi_y + margin;
  }
  // Counter-clockwise in window coordinates: OpenGL's front faces.
  bool Front() const { return Area() > 0; }
  float Area() const {
    return 0.5f * ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y));
  }
  // Signed distance of q from the triangle's edges: positive inside, the least of the three.
  float Inside(Point2 q) const {
    const float sign = Area() > 0 ? 1.0f : -1.0f;
    float d = 1e9f;
    for (int i = 0; i < 3; ++i) {
      const Point2 a = p[i], b = p[(i + 1) % 3];
      const float ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
      if (len < 1e-6f) return -1e9f;
      d = std::min(d, sign * (ex * (q.y - a.y) - ey * (q.x - a.x)) / len);
    }
    return d;
  }
};

// The mesh's posed triangles in window coordinates, corners in the order the surface stores them
// (the reverse of the order given), which is the order OpenGL receives.
std::vector<Triangle2> ProjectedTriangles(const Mesh& m, const Camera& cam) {
  std::vector<Triangle2> out;
  for (size_t k = 0; k < m.surf_list.size(); ++k) {
    const Surface* base = m.surf_list[k];
    const Surface* posed = k < m.anim_surf_list.size() && m.anim_render ? m.anim_surf_list[k] : base;
    for (int t = 0; t < base->no_tris; ++t) {
      Triangle2 tri;
      for (int c = 0; c < 3; ++c) {
        const size_t v = static_cast<size_t>(base->TriangleVertex(t, 2 - c)) * 3;
        float w[3] = {posed->vert_coords[v], posed->vert_coords[v + 1], posed->vert_coords[v + 2]};
        float world[3];
        for (int r = 0; r < 3; ++r) world[r] = m.mat.grid[r] * w[0] + m.mat.grid[4 + r] * w[1] + m.mat.grid[8 + r] * w[2] + m.mat.grid[12 + r];
        tri.p[c] = Project(cam, world);
      }
      tri.Bound();
      out.push_back(tri);
    }
  }
  return out;
}

class ModelDrawTest : public RenderTest {
 protected:
  // Draws, then compares every pixel of the picture with the projected triangles; returns the
  // red mask (1 covered) of the whole surface.
  std::vector<uint8_t> DrawAndCompare(Mesh* m, Camera* cam, const std::string& name) {
    Global::RenderWorld();
    const std::vector<Triangle2> tris = ProjectedTriangles(*m, *cam);
    const std::vector<unsigned char> px = testgl::ReadBlock(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
    std::vector<uint8_t> mask(px.size() / 4);
    int wrong = 0, inside = 0;
    for (int y = 0; y < testgl::kSurfaceHeight; ++y)
      for (int x = 0; x < testgl::kSurfaceWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * testgl::kSurfaceWidth + static_cast<size_t>(x);
        const unsigned char* c = &px[i * 4];
        const bool red = c[0] > 200 && c[1] < 40 && c[2] < 40;
        const bool black = c[0] < 40 && c[1] < 40 && c[2] < 40;
        mask[i] = red;
        // Well inside a front face: covered. Well away from every face: background. Back faces
        // are culled, so pixels inside them alone may show either.
        float front = -1e9f, any = -1e9f;
        const Point2 q{x + 0.5f, y + 0.5f};
        for (const Triangle2& t : tris) {
          if (!t.Near(q, 2)) continue;
          const float d = t.Inside(q);
          any = std::max(any, d);
          if (t.Front()) front = std::max(front, d);
        }
        if (front > 1.5f) {
          ++inside;
          wrong += !red;
        } else if (any < -1.5f) {
          wrong += !black;
        }
      }
    EXPECT_GT(inside, 200) << name;
    EXPECT_EQ(wrong, 0) << name;
    if (wrong) Snapshot(name);
    return mask;
  }

  // Poses a skinned model at two times and checks both pictures and that they differ.
  void CheckTwoPoses(Mesh* m, float t0, float t1) {
    Camera* cam = WholeSurfaceCamera();
    m->EntityFX(1);
    m->EntityColor(255, 0, 0);
    m->SetAnimTime(t0, 0);
    const std::vector<uint8_t> a = DrawAndCompare(m, cam, "first");
    m->SetAnimTime(t1, 0);
    const std::vector<uint8_t> b = DrawAndCompare(m, cam, "second");
    int moved = 0;
    for (size_t i = 0; i < a.size(); ++i) moved += a[i] != b[i];
    EXPECT_GT(moved, 500);
  }
};

// The arm as it is, with an empty tag node inside its skeleton, and with its skeleton beside the
// skinned mesh under a scene node: all three bend.
TEST_F(ModelDrawTest, SkinnedArmDrawsWhereItsPosedTrianglesProject) {
  if (Unready()) return;
  const struct {
    const char* what;
    model_writer::Bytes bytes;
    bool skin_in_child;  // the skinned mesh is the root's first child
  } cases[] = {
      {"bones only", model_writer::TwoBoneArm(), false},
      {"with a tag node", model_writer::TwoBoneArm(true), false},
      {"skeleton beside the mesh", model_writer::SkeletonBesideItsMesh(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = model_writer::WriteFile(TestDir("draw"), "arm.b3d", c.bytes);
    Mesh* m = Mesh::LoadAnimMesh(path);
    ASSERT_NE(m, nullptr);
    m->PositionEntity(-2, -0.5f, 8);
    m->TurnEntity(20, 30, 0);
    Mesh* skin = c.skin_in_child ? dynamic_cast<Mesh*>(m->GetChild(1)) : m;
    ASSERT_NE(skin, nullptr);
    CheckTwoPoses(skin, 0, 10);
    m->FreeEntity();
  }
}

TEST_F(ModelDrawTest, CharacterDrawsWhereItsPosedTrianglesProject) {
  if (Unready()) return;
  const std::string file = CharacterB3D();
  SKIP_WITHOUT(file);
  LogCapture quiet;  // its texture lies elsewhere
  Mesh* m = Mesh::LoadAnimMesh(file);
  ASSERT_NE(m, nullptr);
  m->PositionEntity(0, -9, 25);
  m->TurnEntity(0, 150, 0);
  CheckTwoPoses(m, 1, 60);
}

TEST_F(ModelDrawTest, CartBesideItsTextureGetsItInSlotZero) {
  if (Unready()) return;
  const std::string model = CartB3D();
  SKIP_WITHOUT(model);
  const std::filesystem::path dir = TestDir("cart");
  std::filesystem::create_directories(dir);
  const std::filesystem::path textures = std::filesystem::path(model).parent_path().parent_path() / "textures";
  std::filesystem::copy_file(model, dir / "carts_cart.b3d", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(textures / "carts_cart.png", dir / "carts_cart.png",
                             std::filesystem::copy_options::overwrite_existing);
  LogCapture quiet;  // the name as given is tried first, beside the working directory
  Mesh* m = Mesh::LoadAnimMesh((dir / "carts_cart.b3d").string());
  ASSERT_NE(m, nullptr);
  ASSERT_GE(m->CountSurfaces(), 1);
  const Texture* t = m->GetSurface(1)->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(std::filesystem::path(t->file).filename(), "carts_cart.png");
  EXPECT_EQ(m->GetSurface(1)->brush->cache_frame[0], t->texture);
}

}  // namespace
