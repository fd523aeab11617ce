// The whole road through the commands: a scene built by commands alone (cameras with fog and an
// inset viewport, two lights, cubes textured from real PNG and DDS files, a see-through sphere, a
// sprite) renders pixel for pixel as the same scene built through the engine's own calls.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/geometry/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "support/process_folder.h"

namespace {

namespace fs = std::filesystem;

// Full size of the test GL surface; the inset camera's viewport is placed from its right and
// bottom edges with these two values.
constexpr int kWidth = testgl::kSurfaceWidth;
constexpr int kHeight = testgl::kSurfaceHeight;

// Paths of the three image files the scene loads; both build functions take the same set, so both
// scenes read the very same pixels.
struct SceneFiles {
  std::string grass;   // a PNG
  std::string mysha;   // a DXT1 DDS
  std::string sprite;  // a PNG
};

// Builds the scene through the engine's own class methods, call for call and argument for argument
// as BuildThroughCommands does, so any pixel that differs between the two renders comes from the
// command layer alone.
void BuildThroughEngine(const SceneFiles& f) {
  Global::Graphics();
  // The surface size is written straight into the globals here, where the command build gets it
  // from Graphics3D.
  Global::width = kWidth;
  Global::height = kHeight;
  Texture::ClearTextureFilters();  // the flags below as given: the DDS file has no mipmaps
  Global::AmbientLight(60, 60, 70);

  Camera* eye = Camera::CreateCamera(nullptr);
  eye->PositionEntity(0, 1, -5);
  eye->RotateEntity(-10, 0, 0);
  eye->CameraClsColor(20, 30, 40);
  eye->CameraRange(0.5f, 100);
  eye->CameraFogMode(1);
  eye->CameraFogColor(20, 30, 40);
  eye->CameraFogRange(3, 20);
  eye->EntityOrder(1);

  // Two lights of different types: the first is only turned, the second is placed and given a
  // range of 5.
  Light* sun = Light::CreateLight(1);
  sun->RotateEntity(-30, 20, 0);
  sun->LightColor(255, 240, 220);
  Light* lamp = Light::CreateLight(2);
  lamp->PositionEntity(0, 2, 1);
  lamp->LightColor(100, 150, 255);
  lamp->LightRange(5);

  Texture* grass = Texture::LoadTexture(f.grass, 1 | 8);
  grass->ScaleTexture(0.5f, 0.5f);
  // Unlike the grass texture, the DDS texture gets flags 1 alone and no scaling; the command build
  // passes the same values.
  Texture* mysha = Texture::LoadTexture(f.mysha, 1);

  Mesh* left = Mesh::CreateCube();
  left->PositionEntity(-1.5f, 0, 2);
  left->RotateEntity(0, 30, 0);
  left->EntityTexture(grass);
  Mesh* right = Mesh::CreateCube();
  right->PositionEntity(1.5f, 0, 3);
  right->TurnEntity(10, 20, 0);
  right->EntityTexture(mysha);
  right->EntityColor(200, 220, 255);
  // A 16-segment sphere, scaled to 0.6 and given alpha 0.7, so the cubes behind it show through
  // and blending is part of what must match.
  Mesh* ball = Mesh::CreateSphere(16);
  ball->PositionEntity(0, -0.5f, 1.5f);
  ball->ScaleEntity(0.6f, 0.6f, 0.6f);
  ball->EntityShininess(0.7f);
  ball->EntityAlpha(0.7f);

  Sprite* glow = Sprite::LoadSprite(f.sprite, 1);
  glow->PositionEntity(0, 1.5f, 4);
  glow->ScaleSprite(0.7f, 0.5f);
  glow->RotateSprite(20);

  // Inset camera: its viewport starts at kWidth - 340 and is 320 wide, so it ends 20 pixels short
  // of the right edge; kHeight - 200 with a height of 180 leaves the same 20 pixels at the other
  // edge.
  Camera* above = Camera::CreateCamera(nullptr);
  above->CameraViewport(kWidth - 340, kHeight - 200, 320, 180);
  above->PositionEntity(0, 10, 2);
  above->RotateEntity(-90, 0, 0);
  above->CameraClsColor(0, 0, 0);
}

// The same scene through the commands namespace; the extra trailing arguments (0 after positions
// and turns, nullptr parents) belong to the command signatures, and Graphics3D takes the place of
// the direct writes to the globals.
void BuildThroughCommands(const SceneFiles& f) {
  using namespace commands;
  Graphics3D(kWidth, kHeight, 32, 2, 60);
  ClearTextureFilters();
  AmbientLight(60, 60, 70);

  Camera* eye = CreateCamera(nullptr);
  PositionEntity(eye, 0, 1, -5, 0);
  RotateEntity(eye, -10, 0, 0, 0);
  CameraClsColor(eye, 20, 30, 40);
  CameraRange(eye, 0.5f, 100);
  CameraFogMode(eye, 1);
  CameraFogColor(eye, 20, 30, 40);
  CameraFogRange(eye, 3, 20);
  EntityOrder(eye, 1);

  Light* sun = CreateLight(1, nullptr);
  RotateEntity(sun, -30, 20, 0, 0);
  LightColor(sun, 255, 240, 220);
  Light* lamp = CreateLight(2, nullptr);
  PositionEntity(lamp, 0, 2, 1, 0);
  LightColor(lamp, 100, 150, 255);
  LightRange(lamp, 5);

  Texture* grass = LoadTexture(f.grass.c_str(), 1 | 8);
  ScaleTexture(grass, 0.5f, 0.5f);
  Texture* mysha = LoadTexture(f.mysha.c_str(), 1);

  Mesh* left = CreateCube(nullptr);
  PositionEntity(left, -1.5f, 0, 2, 0);
  RotateEntity(left, 0, 30, 0, 0);
  EntityTexture(left, grass, 0, 0);
  Mesh* right = CreateCube(nullptr);
  PositionEntity(right, 1.5f, 0, 3, 0);
  TurnEntity(right, 10, 20, 0, 0);
  EntityTexture(right, mysha, 0, 0);
  EntityColor(right, 200, 220, 255);
  Mesh* ball = CreateSphere(16, nullptr);
  PositionEntity(ball, 0, -0.5f, 1.5f, 0);
  ScaleEntity(ball, 0.6f, 0.6f, 0.6f, 0);
  EntityShininess(ball, 0.7f);
  EntityAlpha(ball, 0.7f);

  Sprite* glow = LoadSprite(f.sprite.c_str(), 1, nullptr);
  PositionEntity(glow, 0, 1.5f, 4, 0);
  ScaleSprite(glow, 0.7f, 0.5f);
  RotateSprite(glow, 20);

  Camera* above = CreateCamera(nullptr);
  CameraViewport(above, kWidth - 340, kHeight - 200, 320, 180);
  PositionEntity(above, 0, 10, 2, 0);
  RotateEntity(above, -90, 0, 0, 0);
  CameraClsColor(above, 0, 0, 0);
}

// Fixture that renders one build into a fresh world and hands back the pixels, so the two builds
// can be compared byte for byte.
class CommandSceneTest : public CommandTest {
 protected:
  // An empty world with the state caches unset and nothing loaded, as at start-up.
  void ResetWorld() {
    ClearScene();
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    Texture::tex_list_all.clear();
    Texture::ClearTextureFilters();
    // The render-state caches go back to -1, so the second build does not start from whatever
    // state the first render left cached; both renders begin from the same values.
    Global::blend_enabled_cache = Global::blend_mode_cache = -1;
    Global::fullbright_cache = Global::vertex_colour_cache = -1;
    Global::fog_state_cache = -1;
  }

  // Resets the world, runs the build, draws one frame, saves a picture under name and returns the
  // whole surface as RGBA bytes, four per pixel.
  std::vector<unsigned char> Render(const std::function<void()>& build, const std::string& name) {
    ResetWorld();
    build();
    RenderWorld();
    Snapshot(name);
    return testgl::ReadBlock(0, 0, kWidth, kHeight);
  }

  // Forwards to the command's RenderWorld, so the unqualified call inside Render goes through the
  // command layer.
  static void RenderWorld() { commands::RenderWorld(); }
};

TEST_F(CommandSceneTest, CommandsDrawWhatTheEngineDraws) {
  const fs::path samples(SAMPLES_DIR);
  const fs::path textures =
      samples / "minetest-data/usr/share/games/minetest/games/devtest/mods/testentities/textures";
  const SceneFiles files{(textures / "testentities_cube2.png").string(),
                         (samples / "allegro5-doc/usr/share/doc/allegro5-doc/examples/data/"
                                    "mysha_dxt1.dds")
                             .string(),
                         (textures / "testentities_sprite.png").string()};
  // A missing sample file skips the test rather than failing it, since the scene cannot be built
  // without all three images.
  for (const std::string& file : {files.grass, files.mysha, files.sprite})
    if (!fs::exists(file))
      GTEST_SKIP() << file << " is absent (tools/setup.sh fetches the sample packages)";

  // Each Render call starts from ResetWorld, so the commands build cannot reuse anything the
  // engine build loaded or cached.
  const auto engine = Render([&] { BuildThroughEngine(files); }, "engine");
  const auto commands = Render([&] { BuildThroughCommands(files); }, "commands");
  // Both readbacks cover the same surface; the equal sizes guard the indexing of commands inside
  // the loop.
  ASSERT_EQ(engine.size(), commands.size());

  // The scene is really there: most pixels of the main view are neither clear colour.
  size_t drawn = 0, different = 0;
  // Steps one pixel (four bytes) at a time; a pixel counts as clear when its RGB is the main
  // camera's clear colour (20, 30, 40) or the inset's black.
  for (size_t i = 0; i < engine.size(); i += 4) {
    const bool clear = (engine[i] == 20 && engine[i + 1] == 30 && engine[i + 2] == 40) ||
                       (engine[i] == 0 && engine[i + 1] == 0 && engine[i + 2] == 0);
    if (!clear) ++drawn;
    // All four channels are compared, alpha included, so a pixel that differs in any byte counts
    // once.
    if (!std::equal(&engine[i], &engine[i] + 4, &commands[i])) ++different;
  }
  // engine.size() / 4 is the pixel count, so more than a tenth of the pixels must be drawn: for a
  // 100 x 100 surface, more than 1000.
  EXPECT_GT(drawn, engine.size() / 4 / 10);
  EXPECT_EQ(different, 0u) << "pictures written to the test output folder";
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample renderer's reference scene, once through the engine and once through the commands.
TEST(CommandSample, ReferenceSceneThroughCommandsGivesTheSamePng) {
  const std::string engine = (testfiles::ProcessFolder() / "sample_engine.png").string();
  const std::string commands = (testfiles::ProcessFolder() / "sample_commands.png").string();
  const std::string quiet = " > /dev/null";
  // Runs the sample renderer once plainly and once with --commands, each writing its own PNG; its
  // console output is discarded and each run must exit with status 0.
  ASSERT_EQ(std::system((std::string(SAMPLE_RENDER) + " " + engine + quiet).c_str()), 0);
  ASSERT_EQ(std::system((std::string(SAMPLE_RENDER) + " --commands " + commands + quiet).c_str()),
            0);
  const auto a = FileBytes(engine);
  // A PNG of over 10000 bytes shows a real picture was written, so two empty or broken files
  // cannot pass the equality below.
  EXPECT_GT(a.size(), 10000u);
  // The two files must match byte for byte, not just in decoded pixels.
  EXPECT_TRUE(a == FileBytes(commands)) << engine << " and " << commands << " differ";
}

}  // namespace
