// Renders the engine's reference scene to a PNG: a textured floor, crates, a shiny sphere and a
// glass block lit by a directional and a point light, glowing sprites (batched and alone), fog,
// and a second camera looking down from above in an inset viewport.
//
//   sample_render [--commands] [output.png]     (default: sample_render.png)
//
// With --commands the scene is built through the command functions alone; the PNG is the same
// byte for byte.
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "tools/sample/headless_gl.h"
#include "tools/sample/sample_scene.h"

namespace {

constexpr int kWidth = kSceneWidth;
constexpr int kHeight = kSceneHeight;

using Pixel = std::array<unsigned char, 4>;

// A mipmapped texture of size x size texels made by the colour function.
template <class ColourOf>
Texture* MakeTexture(int size, int flags, ColourOf colour_of) {
  std::vector<unsigned char> texels;
  texels.reserve(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Pixel p = colour_of(x, y);
      texels.insert(texels.end(), p.begin(), p.end());
    }
  Texture* tex = Texture::CreateTexture(size, size, flags);
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

unsigned char Byte(double v) { return static_cast<unsigned char>(std::lround(std::fmin(std::fmax(v, 0), 255))); }

Texture* FloorTiles() {
  return MakeTexture(128, 8, [](int x, int y) {
    const bool dark = ((x / 32) + (y / 32)) % 2 == 0;
    const bool grout = x % 32 == 0 || y % 32 == 0;
    const double v = grout ? 60 : dark ? 110 + (x * 7 + y * 3) % 13 : 190 + (x * 5 + y * 11) % 17;
    return Pixel{Byte(v), Byte(v * 0.95), Byte(v * 0.9), 255};
  });
}

Texture* CratePlanks() {
  return MakeTexture(128, 8, [](int x, int y) {
    const bool frame = x < 10 || x > 117 || y < 10 || y > 117 || std::abs(x - y) < 7;
    const double grain = 20 * std::sin(y * 0.35 + std::sin(x * 0.11) * 3);
    const double v = (frame ? 120 : 165) + grain;
    return Pixel{Byte(v), Byte(v * 0.7), Byte(v * 0.4), 255};
  });
}

// A round glow, bright in the middle and fading out, for additive sprites.
Texture* Glow() {
  return MakeTexture(64, 8, [](int x, int y) {
    const double dx = (x - 31.5) / 31.5, dy = (y - 31.5) / 31.5;
    const double f = std::fmax(0, 1 - std::sqrt(dx * dx + dy * dy));
    return Pixel{Byte(255 * f), Byte(220 * f * f), Byte(120 * f * f * f), 255};
  });
}

}  // namespace

void SetUpThroughEngine() {
  Global::Graphics();
  Global::width = kWidth;
  Global::height = kHeight;
  Global::AmbientLight(50, 50, 60);
}

void BuildSceneThroughEngine(const SceneTextures& textures) {
  Texture* tiles = textures.tiles;
  tiles->ScaleTexture(0.1f, 0.1f);
  Texture* planks = textures.planks;
  Texture* glow = textures.glow;

  Mesh* floor = Mesh::CreateCube();
  floor->ScaleEntity(20, 0.5f, 20);
  floor->PositionEntity(0, -1.5f, 10);
  floor->EntityTexture(tiles);

  const float crates[][4] = {{-4, 0, 8, 20}, {-2.2f, 0, 12, -10}, {-3, 2, 10, 35}, {5, 0, 14, 0}};
  for (const auto& c : crates) {
    Mesh* crate = Mesh::CreateCube();
    crate->PositionEntity(c[0], c[1], c[2]);
    crate->RotateEntity(0, c[3], 0);
    crate->EntityTexture(planks);
  }

  Mesh* ball = Mesh::CreateSphere(24);
  ball->PositionEntity(1, 0.5f, 7);
  ball->ScaleEntity(1.5f, 1.5f, 1.5f);
  ball->EntityColor(220, 40, 30);
  ball->EntityShininess(0.8f);

  Mesh* glass = Mesh::CreateCube();
  glass->PositionEntity(3, 0.5f, 4);
  glass->ScaleEntity(0.8f, 1.5f, 0.8f);
  glass->EntityColor(80, 160, 255);
  glass->EntityAlpha(0.45f);

  Light* sun = Light::CreateLight(1);
  sun->RotateEntity(-50, -30, 0);
  sun->LightColor(255, 235, 200);
  Light* lamp = Light::CreateLight(2);
  lamp->PositionEntity(-1, 2.5f, 5);
  lamp->LightColor(90, 140, 255);
  lamp->LightRange(6);

  // Glowing sprites: two merged into one batch, one drawn alone, one rolled and stretched.
  const float glows[][3] = {{-1, 2.5f, 5}, {6, 2, 9}, {-6, 3, 14}, {2, 3.5f, 12}};
  for (int i = 0; i < 4; ++i) {
    Sprite* s = Sprite::CreateSprite();
    s->PositionEntity(glows[i][0], glows[i][1], glows[i][2]);
    s->EntityTexture(glow);
    s->EntityBlend(3);
    s->EntityFX(1 | 8);  // full-bright and clear of the fog, which would tint the dark corners
    s->SpriteRenderMode(i < 2 ? 2 : 1);
    if (i == 3) {
      s->ScaleSprite(2, 0.6f);
      s->RotateSprite(30);
    }
  }

  Camera* eye = Camera::CreateCamera();
  eye->PositionEntity(0, 3, -6);
  eye->RotateEntity(-15, 0, 0);
  eye->CameraClsColor(20, 24, 40);
  eye->CameraFogMode(1);
  eye->CameraFogColor(20, 24, 40);
  eye->CameraFogRange(12, 45);
  eye->EntityOrder(1);  // drawn first; the inset goes over it

  Camera* above = Camera::CreateCamera();
  above->CameraViewport(kWidth - 340, kHeight - 200, 320, 180);
  above->PositionEntity(0, 25, 10);
  above->RotateEntity(-90, 0, 0);
  above->CameraClsColor(0, 0, 0);
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool through_commands = !args.empty() && args.front() == "--commands";
  if (through_commands) args.erase(args.begin());
  const std::string out = args.empty() ? "sample_render.png" : args.front();
  std::string why;
  if (!headless::CreateContext(kWidth, kHeight, &why)) {
    std::fprintf(stderr, "sample_render: no headless OpenGL context: %s\n", why.c_str());
    return 1;
  }
  // The set-up comes first: it installs the texture filter that the textures take.
  if (through_commands)
    SetUpThroughCommands();
  else
    SetUpThroughEngine();
  const SceneTextures textures{FloorTiles(), CratePlanks(), Glow()};
  if (through_commands) {
    BuildSceneThroughCommands(textures);
    commands::RenderWorld();
  } else {
    BuildSceneThroughEngine(textures);
    Global::RenderWorld();
  }
  if (!headless::WritePng(out, kWidth, kHeight)) {
    std::fprintf(stderr, "sample_render: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("sample_render: wrote %s (%d x %d)\n", out.c_str(), kWidth, kHeight);
  return 0;
}
