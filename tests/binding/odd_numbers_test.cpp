// Numbers that are not finite, through every procedural command that takes a float: each float
// argument in turn is NaN, an infinity or a huge value (the others ordinary), and the frame's
// work follows (a world update with a sphere colliding with a mesh, a render, a line, camera and
// entity pick). None of it may crash, hang or touch memory it does not own, under the sanitizers.
// Then the same command with ordinary numbers must leave a world that works: the picks hit the
// reference cube, the family's objects answer finite numbers and OpenGL has taken every call
// without an error (it may refuse an odd number).
//
// Each family has its own objects, work in every frame and a table of calls: a name, the ordinary
// value of each float argument, and the call itself. A call whose odd number stays in the object
// (a relative move, an added object) makes its ordinary call in a fresh world. For the objects
// drawn and collided with through levels of detail, the table also holds the numbers they read
// besides their own commands: the camera's place, turn, range and zoom, their own place and scale,
// the colliding sphere's and a pick's line. A watchdog names the step that hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "binding/api.h"
#include "graphics_fixture.h"
#include "support/process_folder.h"
#include "support/watchdog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

using namespace bindingtest;

namespace {

const float kOdd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};

// The viewport the camera draws into, at the bottom left (small: the sweep renders thousands of
// frames), and its middle in the camera pick's coordinates (rows counted from the top).
constexpr int kView = 64;
constexpr float kPickX = kView / 2;
constexpr float kPickY = testgl::kSurfaceHeight - kView / 2;

using Args = std::vector<float>;

struct Call {
  std::string name;
  Args ordinary;  // one value for each float argument
  std::function<void(const Args&)> run;
  bool sticky = false;  // the odd number stays in the object: the ordinary call goes to a fresh world
};

// The step running, for the report of a failure the sanitizer ends.
char current_step[200] = "";
void PrintCurrentStep() { std::fprintf(stderr, "odd numbers: failed at %s\n", current_step); }

std::string Text(float v) {
  char out[32];
  std::snprintf(out, sizeof out, "%g", v);
  return out;
}

// A camera at the origin looking along +z into a 64 x 64 viewport, a directional light, the
// reference cube at (0, 0, 10) that every pick must find, and a sphere of type 1 at (4, 0, 7.5)
// moving along +z into another of type 2 at (4, 0, 10), pickable, whose 224 triangles make a
// collision tree of several levels; collisions between the two types slide. Each family adds its
// own objects beside them, away from the line of sight to the reference.
class OddNumbersTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (Unready()) return;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(PrintCurrentStep);
#endif
    const std::filesystem::path dir = testfiles::ProcessFolder("odd_numbers");
    std::vector<unsigned char> pixels(8 * 4 * 4, 200);  // two 4 x 4 tiles
    sheet_ = (dir / "sheet.png").string();
    testgl::WritePng(sheet_, 8, 4, 4, pixels.data());
  }
  void TearDown() override {
    if (!Unready()) Reset();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
    GraphicsTest::TearDown();
  }

  // Back to an empty world: stencils and shaders too.
  void Reset() {
    api::UseStencil(nullptr);
    if (w_.mask) api::FreeEntity(w_.mask);  // a stencil mesh is on no child list
    if (w_.stencil) api::FreeStencil(w_.stencil);
    api::ClearCollisions();
    api::ClearWorld(1, 1, 1);
    if (w_.shader) api::FreeShader(w_.shader);
    for (const auto& b : w_.brushes) api::FreeBrush(b);  // made brushes and textures are their maker's
    for (const auto& t : w_.textures) api::FreeTexture(t);
    w_ = World{};
    api::AmbientLight(127, 127, 127);
  }

  void BuildReference() {
    w_.camera = api::CreateCamera();
    api::CameraViewport(w_.camera, 0, 0, kView, kView);
    api::CameraClsColor(w_.camera, 0, 0, 0);
    api::CameraPick(w_.camera, kPickX, kPickY);  // the next render keeps the viewport for picks
    w_.light = api::CreateLight(1);
    api::RotateEntity(w_.light, 30, 20, 0);
    w_.reference = api::CreateCube();
    api::PositionEntity(w_.reference, 0, 0, 10);
    api::EntityPickMode(w_.reference, 2);
    api::EntityType(w_.reference, 2);
    w_.mover = api::CreateSphere(8);
    api::PositionEntity(w_.mover, 4, 0, 7.5f);
    api::EntityType(w_.mover, 1);
    api::EntityRadius(w_.mover, 1);
    w_.mesh = api::CreateSphere(8);
    api::PositionEntity(w_.mesh, 4, 0, 10);
    api::EntityType(w_.mesh, 2);
    api::EntityPickMode(w_.mesh, 2);
    api::Collisions(1, 2, 2, 2);
  }

  // A new world: the reference scene and the family's objects.
  void Fresh() {
    Reset();
    BuildReference();
    if (build_) build_();
  }

  // The frame's work: two world updates with the sphere moving on, a render and the picks.
  void Frame() {
    for (int i = 0; i < 2; ++i) {
      api::TranslateEntity(w_.mover, 0, 0, 0.25f);
      api::UpdateWorld(1);
    }
    api::RenderWorld();
    api::LinePick(0, 0, 0, 0, 0, 20, 0);
    api::CameraPick(w_.camera, kPickX, kPickY);
    api::EntityPick(w_.camera, 50);
    if (work_) work_();
  }

  // The world works: every pick finds the reference cube and the family answers finite numbers.
  void ExpectWorking(const std::string& what) {
    const TEntity* reference = w_.reference.get();
    EXPECT_EQ(api::LinePick(0, 0, 0, 0, 0, 20, 0).get(), reference) << what << ": line pick";
    EXPECT_EQ(api::CameraPick(w_.camera, kPickX, kPickY).get(), reference) << what << ": camera pick";
    EXPECT_EQ(api::EntityPick(w_.camera, 50).get(), reference) << what << ": entity pick";
    const std::vector<float> answers = answers_ ? answers_() : std::vector<float>{};
    for (size_t i = 0; i < answers.size(); ++i)
      EXPECT_TRUE(std::isfinite(answers[i])) << what << ": answer " << i << " is " << answers[i];
  }

  // Every call, every float argument in turn, every odd value: the odd call and a frame, then
  // the ordinary call (in a fresh world for a sticky call) and a frame, and the world must work.
  void Sweep(const std::vector<Call>& calls) {
    Watchdog dog(std::chrono::seconds(60));
    for (const Call& call : calls) {
      for (size_t i = 0; i < call.ordinary.size(); ++i) {
        for (float odd : kOdd) {
          const std::string what = call.name + " argument " + std::to_string(i + 1) + " = " + Text(odd);
          std::snprintf(current_step, sizeof current_step, "%s", what.c_str());
          dog.Step(what);
          Fresh();
          Args args = call.ordinary;
          args[i] = odd;
          call.run(args);
          Frame();
          // GL may refuse an odd number; it must take the ordinary ones.
          while (glGetError() != GL_NO_ERROR) {
          }
          if (call.sticky) Fresh();
          call.run(call.ordinary);
          Frame();
          ExpectWorking(what);
          EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
        }
      }
    }
    dog.Step("after the sweep");
    Reset();
  }

  // Rows for what a level-of-detail object reads besides its own commands: the eye (the camera's
  // place, turn, range and zoom), the object's own place and scale, the collider (the sphere's
  // place and radius) and a pick's line.
  std::vector<Call> EyeRows(const std::string& what, std::function<api::EntityP()> subject, const Args& place) {
    return {
        {"PositionEntity (camera, " + what + ")", {0, 0, 0},
         [this](const Args& a) { api::PositionEntity(w_.camera, a[0], a[1], a[2]); }},
        {"RotateEntity (camera, " + what + ")", {0, 0, 0},
         [this](const Args& a) { api::RotateEntity(w_.camera, a[0], a[1], a[2]); }},
        {"CameraRange (" + what + ")", {1, 1000}, [this](const Args& a) { api::CameraRange(w_.camera, a[0], a[1]); }},
        {"CameraZoom (" + what + ")", {1}, [this](const Args& a) { api::CameraZoom(w_.camera, a[0]); }},
        {"PositionEntity (" + what + ")", place,
         [subject](const Args& a) { api::PositionEntity(subject(), a[0], a[1], a[2]); }},
        {"ScaleEntity (" + what + ")", {1, 1, 1},
         [subject](const Args& a) { api::ScaleEntity(subject(), a[0], a[1], a[2]); }},
        {"PositionEntity (sphere, " + what + ")", {4, 0, 7.5f},
         [this](const Args& a) { api::PositionEntity(w_.mover, a[0], a[1], a[2]); }},
        {"EntityRadius (sphere, " + what + ")", {1, 1},
         [this](const Args& a) { api::EntityRadius(w_.mover, a[0], a[1]); }},
        {"LinePick (" + what + ")", {0, 0, 0, 0, 0, 20, 0.5f},
         [](const Args& a) { api::LinePick(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }},
    };
  }

  // A mesh animated through a bone, and one animated through vertex keys, at the left.
  void BuildAnimated() {
    w_.bone_mesh = api::CreateMesh();
    auto s = api::CreateSurface(w_.bone_mesh);
    api::AddVertex(s, 0, 0, 0);
    api::AddVertex(s, 1, 0, 0);
    api::AddVertex(s, 0, 1, 0);
    api::AddTriangle(s, 0, 1, 2);
    w_.bone = api::CreateBone(w_.bone_mesh);
    for (int v = 0; v < 3; ++v) api::SkinMesh(w_.bone_mesh, 0, v, 1, 1);
    api::AddAnimSeq(w_.bone_mesh, 10);
    api::SetAnimKey(w_.bone_mesh, 0);
    api::TurnEntity(w_.bone, 0, 90, 0);
    api::SetAnimKey(w_.bone_mesh, 10);
    api::PositionEntity(w_.bone_mesh, -4, 2, 10);
    api::Animate(w_.bone_mesh, 1, 1, 0, 0);

    w_.vertex_mesh = api::CreateCube();
    api::AddAnimSeq(w_.vertex_mesh, 10);
    api::SetAnimKey(w_.vertex_mesh, 0);
    api::ScaleMesh(w_.vertex_mesh, 2, 1, 1);
    api::SetAnimKey(w_.vertex_mesh, 10);
    api::PositionEntity(w_.vertex_mesh, -4, -2, 10);
    api::Animate(w_.vertex_mesh, 1, 1, 0, 0);
  }
  std::vector<float> AnimatedAnswers() {
    return {api::AnimTime(w_.bone_mesh), api::AnimTime(w_.vertex_mesh), api::EntityYaw(w_.bone, 1),
            api::VertexX(api::GetSurface(w_.vertex_mesh, 1), 0)};
  }

  // Constructive solid geometry of the mesh with a cube across it (each method in turn, the
  // result freed) and the two meshes' intersection test.
  void Cut(const api::MeshP& mesh) {
    auto cube = api::CreateCube();
    api::PositionEntity(cube, 4.5f, 0, 10);
    api::FreeEntity(api::MeshCSG(mesh, cube, csg_method_));
    csg_method_ = (csg_method_ + 1) % 3;
    api::MeshesIntersect(mesh, cube);
    api::FreeEntity(cube);
  }

  std::vector<float> EntityAnswers(const api::EntityP& e) {
    return {api::EntityX(e, 1), api::EntityY(e, 1), api::EntityZ(e, 1), api::EntityPitch(e, 1),
            api::EntityYaw(e, 1), api::EntityRoll(e, 1), api::EntityScaleX(e, 1)};
  }

  std::string sheet_;
  std::function<void()> build_;
  std::function<std::vector<float>()> answers_;
  std::function<void()> work_;  // the family's own work in every frame
  int csg_method_ = 0;

  // The world's objects, dropped together by Reset.
  struct World {
    api::CameraP camera;
    api::LightP light, spot;
    api::MeshP reference, mover, mesh, bone_mesh, vertex_mesh, mask;
    api::MeshP own;  // a mesh of the family's own
    api::BoneP bone;
    api::SpriteP sprite, particle;
    api::VoxelSpriteP voxel;
    api::SurfaceP surface;
    api::TextureP texture;
    api::BrushP brush;
    api::ShaderP shader;
    api::StencilP stencil;
    api::ShadowP shadow;
    api::EmitterP emitter;
    api::PivotP pivot;
    api::TerrainP terrain;
    api::GeosphereP geosphere;
    api::FluidP fluid;
    api::BlobP blob;
    api::OcTreeP octree;
    std::vector<api::BrushP> brushes;
    std::vector<api::TextureP> textures;
  } w_;

  api::BrushP Kept(api::BrushP b) { return w_.brushes.emplace_back(std::move(b)); }
  api::TextureP Kept(api::TextureP t) { return w_.textures.emplace_back(std::move(t)); }

  // Variables the shader reads at every draw, and the fluid's field.
  float shader_values_[4] = {};
  float field_[8] = {};
};

// The sweep's premise: in the reference world every pick finds the reference cube and the
// moving sphere runs into the sphere at the right.
TEST_F(OddNumbersTest, TheReferenceWorldWorks) {
  Fresh();
  Frame();
  ExpectWorking("the reference world");
  EXPECT_GT(api::CountCollisions(w_.mover), 0);
  EXPECT_EQ(api::CollisionEntity(w_.mover, 1), w_.mesh);
  EXPECT_LT(api::EntityZ(w_.mover), 8.1f);
}

TEST_F(OddNumbersTest, Entities) {
  build_ = [this] { BuildAnimated(); };
  answers_ = [this] {
    auto out = EntityAnswers(w_.mover);
    for (float v : AnimatedAnswers()) out.push_back(v);
    return out;
  };
  Sweep({
      {"AlignToVector", {1, 0, 0, 1},
       [this](const Args& a) { api::AlignToVector(w_.mover, a[0], a[1], a[2], 1, a[3]); }, true},
      {"Animate", {1},
       [this](const Args& a) {
         api::Animate(w_.bone_mesh, 1, a[0], 0, 0);
         api::Animate(w_.vertex_mesh, 2, a[0], 0, 0);
       }},
      {"EntityAlpha", {1}, [this](const Args& a) { api::EntityAlpha(w_.mover, a[0]); }},
      {"EntityBox", {-1, -1, -1, 2, 2, 2},
       [this](const Args& a) {
         api::EntityBox(w_.mover, a[0], a[1], a[2], a[3], a[4], a[5]);
         api::EntityPickMode(w_.mover, 3);
       }},
      {"EntityColor", {255, 255, 255}, [this](const Args& a) { api::EntityColor(w_.mover, a[0], a[1], a[2]); }},
      {"EntityPick", {10}, [this](const Args& a) { api::EntityPick(w_.mover, a[0]); }},
      {"EntityRadius", {1, 1}, [this](const Args& a) { api::EntityRadius(w_.mover, a[0], a[1]); }},
      {"EntityShininess", {0.5f}, [this](const Args& a) { api::EntityShininess(w_.mover, a[0]); }},
      {"MoveEntity", {0, 0, 0.1f}, [this](const Args& a) { api::MoveEntity(w_.mover, a[0], a[1], a[2]); }, true},
      {"PointEntity", {0}, [this](const Args& a) { api::PointEntity(w_.mover, w_.mesh, a[0]); }},
      {"PositionEntity", {4, 0, 7.5f}, [this](const Args& a) { api::PositionEntity(w_.mover, a[0], a[1], a[2]); }},
      {"RotateEntity", {0, 0, 0}, [this](const Args& a) { api::RotateEntity(w_.mover, a[0], a[1], a[2]); }},
      {"ScaleEntity", {1, 1, 1}, [this](const Args& a) { api::ScaleEntity(w_.mover, a[0], a[1], a[2]); }},
      {"SetAnimKey", {5},
       [this](const Args& a) {
         api::SetAnimKey(w_.bone_mesh, a[0]);
         api::SetAnimKey(w_.vertex_mesh, a[0]);
       }},
      {"SetAnimTime", {2},
       [this](const Args& a) {
         api::SetAnimTime(w_.bone_mesh, a[0]);
         api::SetAnimTime(w_.vertex_mesh, a[0]);
       }},
      {"TranslateEntity", {0, 0, 0.1f},
       [this](const Args& a) { api::TranslateEntity(w_.mover, a[0], a[1], a[2]); }, true},
      {"TurnEntity", {0, 10, 0}, [this](const Args& a) { api::TurnEntity(w_.mover, a[0], a[1], a[2]); }, true},
      {"TFormPoint", {1, 2, 3},
       [this](const Args& a) {
         api::TFormPoint(a[0], a[1], a[2], w_.mover, w_.camera);
         api::PositionEntity(w_.pivot = api::CreatePivot(), api::TFormedX(), api::TFormedY(), api::TFormedZ());
       },
       true},
      {"TFormVector", {1, 2, 3}, [this](const Args& a) { api::TFormVector(a[0], a[1], a[2], w_.mover, w_.camera); }},
      {"TFormNormal", {1, 2, 3}, [this](const Args& a) { api::TFormNormal(a[0], a[1], a[2], w_.mover, w_.camera); }},
      {"MeshCullRadius", {1}, [this](const Args& a) { api::MeshCullRadius(w_.mover, a[0]); }},
  });
}

TEST_F(OddNumbersTest, CamerasAndLights) {
  build_ = [this] {
    api::CameraFogMode(w_.camera, 1);
    w_.spot = api::CreateLight(3);
    api::PositionEntity(w_.spot, 0, 5, 5);
  };
  answers_ = [this] {
    auto out = EntityAnswers(w_.camera);
    api::CameraProject(w_.camera, 0, 0, 10);
    out.insert(out.end(), {api::ProjectedX(), api::ProjectedY(), api::ProjectedZ()});
    return out;
  };
  Sweep({
      {"CameraClsColor", {0, 0, 0}, [this](const Args& a) { api::CameraClsColor(w_.camera, a[0], a[1], a[2]); }},
      {"CameraFogColor", {0, 0, 0}, [this](const Args& a) { api::CameraFogColor(w_.camera, a[0], a[1], a[2]); }},
      {"CameraFogRange", {1, 100}, [this](const Args& a) { api::CameraFogRange(w_.camera, a[0], a[1]); }},
      {"CameraPick", {kPickX, kPickY}, [this](const Args& a) { api::CameraPick(w_.camera, a[0], a[1]); }},
      {"CameraProject", {0, 0, 10}, [this](const Args& a) { api::CameraProject(w_.camera, a[0], a[1], a[2]); }},
      {"CameraRange", {1, 1000}, [this](const Args& a) { api::CameraRange(w_.camera, a[0], a[1]); }},
      {"CameraZoom", {1}, [this](const Args& a) { api::CameraZoom(w_.camera, a[0]); }},
      {"PositionEntity (camera)", {0, 0, 0},
       [this](const Args& a) { api::PositionEntity(w_.camera, a[0], a[1], a[2]); }},
      {"RotateEntity (camera)", {0, 0, 0}, [this](const Args& a) { api::RotateEntity(w_.camera, a[0], a[1], a[2]); }},
      {"ScaleEntity (camera)", {1, 1, 1}, [this](const Args& a) { api::ScaleEntity(w_.camera, a[0], a[1], a[2]); }},
      {"LightColor", {255, 255, 255},
       [this](const Args& a) {
         api::LightColor(w_.light, a[0], a[1], a[2]);
         api::LightColor(w_.spot, a[0], a[1], a[2]);
       }},
      {"LightConeAngles", {10, 45}, [this](const Args& a) { api::LightConeAngles(w_.spot, a[0], a[1]); }},
      {"LightRange", {100},
       [this](const Args& a) {
         api::LightRange(w_.light, a[0]);
         api::LightRange(w_.spot, a[0]);
       }},
      {"PositionEntity (spot light)", {0, 5, 5},
       [this](const Args& a) { api::PositionEntity(w_.spot, a[0], a[1], a[2]); }},
  });
}

TEST_F(OddNumbersTest, Meshes) {
  // The sphere at the right is cut by a cube in every frame; a bone-animated mesh at the left.
  build_ = [this] { BuildAnimated(); };
  work_ = [this] { Cut(w_.mesh); };
  answers_ = [this] {
    return std::vector<float>{api::MeshWidth(w_.mesh), api::MeshHeight(w_.mesh), api::MeshDepth(w_.mesh),
                              api::VertexX(api::GetSurface(w_.mesh, 1), 0),
                              api::VertexX(api::GetSurface(w_.bone_mesh, 1), 1)};
  };
  Sweep({
      {"FitMesh", {-1, -1, -1, 2, 2, 2},
       [this](const Args& a) { api::FitMesh(w_.mesh, a[0], a[1], a[2], a[3], a[4], a[5]); }, true},
      {"FitMesh (uniform)", {-1, -1, -1, 2, 2, 2},
       [this](const Args& a) { api::FitMesh(w_.mesh, a[0], a[1], a[2], a[3], a[4], a[5], 1); }, true},
      {"PositionMesh", {0, 0, 0}, [this](const Args& a) { api::PositionMesh(w_.mesh, a[0], a[1], a[2]); }, true},
      {"RotateMesh", {0, 0, 0}, [this](const Args& a) { api::RotateMesh(w_.mesh, a[0], a[1], a[2]); }, true},
      {"ScaleMesh", {1, 1, 1}, [this](const Args& a) { api::ScaleMesh(w_.mesh, a[0], a[1], a[2]); }, true},
      {"SkinMesh", {1, 0, 0, 0},
       [this](const Args& a) { api::SkinMesh(w_.bone_mesh, 0, 1, 1, a[0], 1, a[1], 1, a[2], 1, a[3]); }},
  });
}

TEST_F(OddNumbersTest, Sprites) {
  // A sprite and a voxel sprite at the left.
  build_ = [this] {
    w_.sprite = api::CreateSprite();
    api::PositionEntity(w_.sprite, -4, 0, 10);
    w_.voxel = api::CreateVoxelSprite(4);
    api::VoxelSpriteMaterial(w_.voxel, Kept(api::LoadMaterial(sheet_, 1, 4, 4, 0, 2)));
    api::PositionEntity(w_.voxel, -6, -3, 14);
  };
  answers_ = [this] { return std::vector<float>{api::EntityX(w_.sprite, 1), api::EntityX(w_.voxel, 1)}; };
  Sweep({
      {"HandleSprite", {0, 0}, [this](const Args& a) { api::HandleSprite(w_.sprite, a[0], a[1]); }},
      {"RotateSprite", {0}, [this](const Args& a) { api::RotateSprite(w_.sprite, a[0]); }},
      {"ScaleSprite", {1, 1}, [this](const Args& a) { api::ScaleSprite(w_.sprite, a[0], a[1]); }},
      {"PositionEntity (voxel sprite)", {-6, -3, 14},
       [this](const Args& a) { api::PositionEntity(w_.voxel, a[0], a[1], a[2]); }},
      {"ScaleEntity (voxel sprite)", {1, 1, 1},
       [this](const Args& a) { api::ScaleEntity(w_.voxel, a[0], a[1], a[2]); }},
      {"PositionEntity (camera, voxel sprite)", {0, 0, 0},
       [this](const Args& a) { api::PositionEntity(w_.camera, a[0], a[1], a[2]); }},
      {"RotateEntity (camera, voxel sprite)", {0, 0, 0},
       [this](const Args& a) { api::RotateEntity(w_.camera, a[0], a[1], a[2]); }},
  });
}

TEST_F(OddNumbersTest, SurfacesAndVertices) {
  // A grid of 8 x 8 quads (enough triangles for a collision tree of several levels) in one
  // surface of its own, pickable and collided with, across the sphere's way at the right. Its
  // normals are worked out again and it is cut by a cube in every frame.
  build_ = [this] {
    w_.own = api::CreateMesh();
    w_.surface = api::CreateSurface(w_.own);
    constexpr int kCells = 8;
    for (int i = 0; i <= kCells; ++i)
      for (int j = 0; j <= kCells; ++j)
        api::AddVertex(w_.surface, 3 + 2.0f * i / kCells, -1 + 2.0f * j / kCells, 9, 1.0f * i / kCells,
                       1.0f * j / kCells);
    for (int i = 0; i < kCells; ++i)
      for (int j = 0; j < kCells; ++j) {
        const int v = i * (kCells + 1) + j;
        api::AddTriangle(w_.surface, v, v + 1, v + kCells + 2);
        api::AddTriangle(w_.surface, v, v + kCells + 2, v + kCells + 1);
      }
    api::EntityType(w_.own, 2);
    api::EntityPickMode(w_.own, 2);
  };
  work_ = [this] {
    api::UpdateNormals(w_.own);
    Cut(w_.own);
  };
  answers_ = [this] {
    return std::vector<float>{api::VertexX(w_.surface, 0),  api::VertexY(w_.surface, 0),  api::VertexZ(w_.surface, 0),
                              api::VertexNX(w_.surface, 0), api::VertexNY(w_.surface, 0), api::VertexNZ(w_.surface, 0),
                              api::VertexU(w_.surface, 0),  api::VertexV(w_.surface, 0),  api::VertexW(w_.surface, 0),
                              api::VertexRed(w_.surface, 0), api::VertexGreen(w_.surface, 0),
                              api::VertexBlue(w_.surface, 0), api::VertexAlpha(w_.surface, 0)};
  };
  Sweep({
      {"AddVertex", {4, 2, 9, 0, 0, 0},
       [this](const Args& a) {
         const int v = api::AddVertex(w_.surface, a[0], a[1], a[2], a[3], a[4], a[5]);
         api::AddTriangle(w_.surface, 0, v, 1);
       }},
      {"VertexColor", {255, 255, 255, 1},
       [this](const Args& a) { api::VertexColor(w_.surface, 0, a[0], a[1], a[2], a[3]); }},
      {"VertexCoords", {3, -1, 9}, [this](const Args& a) { api::VertexCoords(w_.surface, 0, a[0], a[1], a[2]); }},
      {"VertexNormal", {0, 0, -1}, [this](const Args& a) { api::VertexNormal(w_.surface, 0, a[0], a[1], a[2]); }},
      {"VertexTexCoords", {0, 0, 0},
       [this](const Args& a) { api::VertexTexCoords(w_.surface, 0, a[0], a[1], a[2]); }},
  });
}

std::vector<float> MeshAnswers(const api::MeshP& mesh) {
  return {api::MeshWidth(mesh), api::MeshHeight(mesh), api::MeshDepth(mesh)};
}

TEST_F(OddNumbersTest, TexturesAndBrushes) {
  // The cube at the right wears a texture and a brush.
  build_ = [this] {
    w_.texture = Kept(api::CreateTexture(16, 16));
    api::EntityTexture(w_.mesh, w_.texture);
    w_.brush = Kept(api::CreateBrush());
    api::PaintEntity(w_.mesh, w_.brush);
  };
  answers_ = [this] { return MeshAnswers(w_.mesh); };
  // A brush's settings reach the mesh when it is painted.
  auto painted = [this](auto set) {
    return [this, set](const Args& a) {
      set(a);
      api::BrushTexture(w_.brush, w_.texture);
      api::PaintEntity(w_.mesh, w_.brush);
    };
  };
  Sweep({
      {"PositionTexture", {0, 0}, [this](const Args& a) { api::PositionTexture(w_.texture, a[0], a[1]); }},
      {"RotateTexture", {0}, [this](const Args& a) { api::RotateTexture(w_.texture, a[0]); }},
      {"ScaleTexture", {1, 1}, [this](const Args& a) { api::ScaleTexture(w_.texture, a[0], a[1]); }},
      {"BrushAlpha", {1}, painted([this](const Args& a) { api::BrushAlpha(w_.brush, a[0]); })},
      {"BrushColor", {255, 255, 255},
       painted([this](const Args& a) { api::BrushColor(w_.brush, a[0], a[1], a[2]); })},
      {"BrushShininess", {0.5f}, painted([this](const Args& a) { api::BrushShininess(w_.brush, a[0]); })},
      {"BrushGLColor", {1, 1, 1, 1},
       painted([this](const Args& a) { api::BrushGLColor(w_.brush, a[0], a[1], a[2], a[3]); })},
      {"CreateBrush", {255, 255, 255},
       [this](const Args& a) { api::PaintEntity(w_.mesh, Kept(api::CreateBrush(a[0], a[1], a[2]))); }},
      {"LoadBrush", {1, 1},
       [this](const Args& a) { api::PaintEntity(w_.mesh, Kept(api::LoadBrush(sheet_, 1, a[0], a[1]))); }},
  });
}

TEST_F(OddNumbersTest, WorldPickingAndMaths) {
  build_ = [this] { BuildAnimated(); };
  answers_ = [this] {
    auto out = AnimatedAnswers();
    api::LinePick(0, 0, 0, 0, 0, 20, 0);
    out.insert(out.end(), {api::PickedX(), api::PickedY(), api::PickedZ(), api::PickedNX(), api::PickedNY(),
                           api::PickedNZ(), api::PickedTime(), api::VectorPitch(1, 2, 3), api::VectorYaw(1, 2, 3)});
    return out;
  };
  Sweep({
      {"AmbientLight", {127, 127, 127}, [](const Args& a) { api::AmbientLight(a[0], a[1], a[2]); }},
      {"UpdateWorld", {1}, [](const Args& a) { api::UpdateWorld(a[0]); }, true},
      {"LinePick", {0, 0, 0, 0, 0, 20, 0},
       [](const Args& a) { api::LinePick(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }},
      {"LinePick (the mover's ray)", {4, 0, 0, 0, 0, 20, 0.5f},
       [](const Args& a) { api::LinePick(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }},
      {"VectorPitch", {1, 2, 3}, [](const Args& a) { api::VectorPitch(a[0], a[1], a[2]); }},
      {"VectorYaw", {1, 2, 3}, [](const Args& a) { api::VectorYaw(a[0], a[1], a[2]); }},
  });
}

TEST_F(OddNumbersTest, ShadersAndStencils) {
  // The cube at the right drawn through a shader with a uniform of each width; a stencil whose
  // mask is a cube at the left.
  build_ = [this] {
    w_.shader = api::CreateShader("odd",
                                  "void main() { gl_Position = ftransform(); }\n",
                                  "uniform float f1; uniform vec2 f2; uniform vec3 f3; uniform vec4 f4;\n"
                                  "void main() { gl_FragColor = vec4(f1, f2.y, f3.z, f4.w); }\n");
    api::ShadeEntity(w_.mesh, w_.shader);
    w_.stencil = api::CreateStencil();
    w_.mask = api::CreateCube();
    api::PositionEntity(w_.mask, -4, 0, 10);
    api::StencilMesh(w_.stencil, w_.mask, 1);
    api::StencilMode(w_.stencil, 0, 1);
  };
  answers_ = [this] { return MeshAnswers(w_.mesh); };
  auto values = [this](const Args& a) {
    for (size_t i = 0; i < a.size(); ++i) shader_values_[i] = a[i];
  };
  float* v = shader_values_;
  Sweep({
      {"SetFloat", {0.5f}, [this](const Args& a) { api::SetFloat(w_.shader, "f1", a[0]); }},
      {"SetFloat2", {0.5f, 0.5f}, [this](const Args& a) { api::SetFloat2(w_.shader, "f2", a[0], a[1]); }},
      {"SetFloat3", {0.5f, 0.5f, 0.5f},
       [this](const Args& a) { api::SetFloat3(w_.shader, "f3", a[0], a[1], a[2]); }},
      {"SetFloat4", {0.5f, 0.5f, 0.5f, 0.5f},
       [this](const Args& a) { api::SetFloat4(w_.shader, "f4", a[0], a[1], a[2], a[3]); }},
      {"UseFloat", {0.5f},
       [=, this](const Args& a) {
         values(a);
         api::UseFloat(w_.shader, "f1", v);
       }},
      {"UseFloat2", {0.5f, 0.5f},
       [=, this](const Args& a) {
         values(a);
         api::UseFloat2(w_.shader, "f2", v, v + 1);
       }},
      {"UseFloat3", {0.5f, 0.5f, 0.5f},
       [=, this](const Args& a) {
         values(a);
         api::UseFloat3(w_.shader, "f3", v, v + 1, v + 2);
       }},
      {"UseFloat4", {0.5f, 0.5f, 0.5f, 0.5f},
       [=, this](const Args& a) {
         values(a);
         api::UseFloat4(w_.shader, "f4", v, v + 1, v + 2, v + 3);
       }},
      {"StencilAlpha", {1},
       [this](const Args& a) {
         api::StencilAlpha(w_.stencil, a[0]);
         api::UseStencil(w_.stencil);
       }},
      {"StencilClsColor", {0, 0, 0},
       [this](const Args& a) {
         api::StencilClsColor(w_.stencil, a[0], a[1], a[2]);
         api::UseStencil(w_.stencil);
       }},
  });
}

TEST_F(OddNumbersTest, Shadows) {
  // The cube at the right casts a shadow from a point light above and left of it.
  build_ = [this] {
    w_.spot = api::CreateLight(2);
    api::PositionEntity(w_.spot, 1, 3, 6);
    w_.shadow = api::CreateShadow(w_.mesh);
  };
  answers_ = [this] { return EntityAnswers(w_.mesh); };
  Sweep({
      {"ShadowColor", {0, 0, 0, 128}, [](const Args& a) { api::ShadowColor(a[0], a[1], a[2], a[3]); }},
      {"PositionEntity (light)", {1, 3, 6},
       [this](const Args& a) { api::PositionEntity(w_.spot, a[0], a[1], a[2]); }},
      {"PositionEntity (caster)", {4, 0, 10},
       [this](const Args& a) { api::PositionEntity(w_.mesh, a[0], a[1], a[2]); }},
      {"ScaleEntity (caster)", {1, 1, 1}, [this](const Args& a) { api::ScaleEntity(w_.mesh, a[0], a[1], a[2]); }},
  });
}

TEST_F(OddNumbersTest, ActionsConstraintsAndParticles) {
  // A cube above the right one that actions move, a pivot it may be tied to, and an emitter at
  // the left spawning particle sprites.
  build_ = [this] {
    w_.pivot = api::CreatePivot();
    api::PositionEntity(w_.pivot, 4, 3, 12);
    w_.own = api::CreateCube();
    api::PositionEntity(w_.own, 4, 3, 10);
    w_.particle = api::CreateSprite();
    api::SpriteRenderMode(w_.particle, 3);
    api::PositionEntity(w_.particle, -4, -3, 10);
    w_.emitter = api::CreateParticleEmitter(w_.particle);
    api::PositionEntity(w_.emitter, -4, 0, 10);
    api::EmitterRate(w_.emitter, 1);
    api::EmitterParticleLife(w_.emitter, 4);
    api::EmitterVector(w_.emitter, 0, 1, 0);
  };
  answers_ = [this] {
    auto out = EntityAnswers(w_.own);
    out.push_back(api::EntityX(w_.emitter, 1));
    return out;
  };
  Sweep({
      {"ActionMoveBy", {0, 0, 1, 0.1f},
       [this](const Args& a) { api::ActionMoveBy(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionTurnBy", {0, 90, 0, 0.1f},
       [this](const Args& a) { api::ActionTurnBy(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionVector", {0, 0, 0.1f}, [this](const Args& a) { api::ActionVector(w_.own, a[0], a[1], a[2]); }, true},
      {"ActionMoveTo", {4, 3, 11, 0.1f},
       [this](const Args& a) { api::ActionMoveTo(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionTurnTo", {0, 90, 0, 0.1f},
       [this](const Args& a) { api::ActionTurnTo(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionScaleTo", {2, 2, 2, 0.1f},
       [this](const Args& a) { api::ActionScaleTo(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionFadeTo", {0.5f, 0.1f}, [this](const Args& a) { api::ActionFadeTo(w_.own, a[0], a[1]); }, true},
      {"ActionTintTo", {255, 0, 0, 0.1f},
       [this](const Args& a) { api::ActionTintTo(w_.own, a[0], a[1], a[2], a[3]); }, true},
      {"ActionTrackByPoint", {0, 1, 0, 0.1f},
       [this](const Args& a) { api::ActionTrackByPoint(w_.own, w_.pivot, a[0], a[1], a[2], a[3]); }, true},
      {"ActionTrackByDistance", {2, 0.1f},
       [this](const Args& a) { api::ActionTrackByDistance(w_.own, w_.pivot, a[0], a[1]); }, true},
      {"ActionNewtonian", {0.5f}, [this](const Args& a) { api::ActionNewtonian(w_.own, a[0]); }, true},
      {"CreateConstraint", {2}, [this](const Args& a) { api::CreateConstraint(w_.own, w_.pivot, a[0]); }, true},
      {"EmitterVector", {0, 1, 0}, [this](const Args& a) { api::EmitterVector(w_.emitter, a[0], a[1], a[2]); }},
      {"EmitterRate", {1}, [this](const Args& a) { api::EmitterRate(w_.emitter, a[0]); }},
      {"EmitterParticleSpeed", {1}, [this](const Args& a) { api::EmitterParticleSpeed(w_.emitter, a[0]); }},
      {"EmitterVariance", {0.1f}, [this](const Args& a) { api::EmitterVariance(w_.emitter, a[0]); }},
      {"ParticleColor", {255, 255, 255, 1},
       [this](const Args& a) { api::ParticleColor(w_.particle, a[0], a[1], a[2], a[3]); }},
      {"ParticleVector", {0, 0, 0}, [this](const Args& a) { api::ParticleVector(w_.particle, a[0], a[1], a[2]); }},
  });
}

TEST_F(OddNumbersTest, Terrains) {
  // A 32-cell terrain below and ahead, collided with and pickable.
  build_ = [this] {
    w_.terrain = api::CreateTerrain(32);
    api::PositionEntity(w_.terrain, -16, -5, 40);
    api::ModifyTerrain(w_.terrain, 16, 16, 0.5f);
    api::EntityType(w_.terrain, 2);
    api::EntityPickMode(w_.terrain, 2);
  };
  answers_ = [this] {
    return std::vector<float>{api::TerrainX(w_.terrain, 0, 0, 20), api::TerrainY(w_.terrain, 0, 0, 20),
                              api::TerrainZ(w_.terrain, 0, 0, 20), api::TerrainHeight(w_.terrain, 16, 16)};
  };
  std::vector<Call> calls = {
      {"ModifyTerrain", {0.5f}, [this](const Args& a) { api::ModifyTerrain(w_.terrain, 16, 16, a[0]); }},
      {"TerrainX", {0, 0, 20}, [this](const Args& a) { api::TerrainX(w_.terrain, a[0], a[1], a[2]); }},
      {"TerrainY", {0, 0, 20}, [this](const Args& a) { api::TerrainY(w_.terrain, a[0], a[1], a[2]); }},
      {"TerrainZ", {0, 0, 20}, [this](const Args& a) { api::TerrainZ(w_.terrain, a[0], a[1], a[2]); }},
  };
  for (auto& c : EyeRows("terrain", [this] { return w_.terrain; }, {-16, -5, 40})) calls.push_back(c);
  Sweep(calls);
}

TEST_F(OddNumbersTest, Geospheres) {
  // A geosphere of radius 8 at the left, collided with and pickable.
  build_ = [this] {
    w_.geosphere = api::CreateGeosphere(16);
    api::PositionEntity(w_.geosphere, -20, 0, 40);
    api::ModifyGeosphere(w_.geosphere, 4, 4, 0.5f);
    api::EntityType(w_.geosphere, 2);
    api::EntityPickMode(w_.geosphere, 2);
  };
  answers_ = [this] { return EntityAnswers(w_.geosphere); };
  std::vector<Call> calls = {
      {"ModifyGeosphere", {0.5f}, [this](const Args& a) { api::ModifyGeosphere(w_.geosphere, 4, 4, a[0]); }},
      {"GeosphereHeight", {0.1f}, [this](const Args& a) { api::GeosphereHeight(w_.geosphere, a[0]); }},
  };
  for (auto& c : EyeRows("geosphere", [this] { return w_.geosphere; }, {-20, 0, 40})) calls.push_back(c);
  Sweep(calls);
}

TEST_F(OddNumbersTest, Fluids) {
  // A fluid of one blob at the left, collided with and pickable.
  build_ = [this] {
    w_.fluid = api::CreateFluid();
    w_.blob = api::CreateBlob(w_.fluid, 2);
    api::PositionEntity(w_.blob, -5, 0, 20);
    api::FluidThreshold(w_.fluid, 2);
    api::EntityType(w_.fluid, 2);
    api::EntityPickMode(w_.fluid, 2);
  };
  answers_ = [this] { return EntityAnswers(w_.blob); };
  std::vector<Call> calls = {
      {"FluidThreshold", {2}, [this](const Args& a) { api::FluidThreshold(w_.fluid, a[0]); }},
      {"CreateBlob", {2},
       [this](const Args& a) { api::PositionEntity(api::CreateBlob(w_.fluid, a[0]), -5, 2, 20); }, true},
      {"FluidArray", {1, 1, 1, 1, 0, 0, 0, 0},
       [this](const Args& a) {
         for (size_t i = 0; i < a.size(); ++i) field_[i] = a[i];
         api::FluidArray(w_.fluid, field_, 2, 2, 2);
       }},
  };
  for (auto& c : EyeRows("blob", [this] { return w_.blob; }, {-5, 0, 20})) calls.push_back(c);
  calls.push_back({"ScaleEntity (fluid)", {1, 1, 1},
                   [this](const Args& a) { api::ScaleEntity(w_.fluid, a[0], a[1], a[2]); }});
  Sweep(calls);
}

TEST_F(OddNumbersTest, Octrees) {
  // A 50-unit octree at the right holding a cube as a block and one as a mesh, collided with and
  // pickable.
  build_ = [this] {
    w_.octree = api::CreateOcTree(50, 50, 50);
    api::PositionEntity(w_.octree, 10, -25, 15);
    w_.own = api::CreateCube();
    api::OctreeBlock(w_.octree, w_.own, 1, 20, 0, 40, 0, 500);
    api::OctreeMesh(w_.octree, w_.own, 2, 20, 5, 40, 0, 500);
    api::EntityType(w_.octree, 2);
    api::EntityPickMode(w_.octree, 2);
  };
  answers_ = [this] { return EntityAnswers(w_.octree); };
  std::vector<Call> calls = {
      {"CreateOcTree", {50, 50, 50},
       [this](const Args& a) {
         auto octree = api::CreateOcTree(a[0], a[1], a[2]);
         api::OctreeBlock(octree, w_.own, 2, 10, 0, 40, 0, 500);
         api::OctreeMesh(octree, w_.own, 2, 10, 5, 40, 0, 500);
       },
       true},
      {"OctreeBlock", {20, 0, 40, 0, 500},
       [this](const Args& a) { api::OctreeBlock(w_.octree, w_.own, 3, a[0], a[1], a[2], a[3], a[4]); }},
      {"OctreeMesh", {20, 0, 40, 0, 500},
       [this](const Args& a) { api::OctreeMesh(w_.octree, w_.own, 3, a[0], a[1], a[2], a[3], a[4]); }},
  };
  for (auto& c : EyeRows("octree", [this] { return w_.octree; }, {10, -25, 15})) calls.push_back(c);
  Sweep(calls);
}

}  // namespace
