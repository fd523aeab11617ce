// The reference scene of sample_render built through the command functions alone, call for call
// the engine version in sample_render.cpp: the two pictures must not differ in a single byte.
#include "engine/commands/commands.h"
#include "tools/sample/sample_scene.h"

using namespace commands;

// Must run before the textures are made, as SetUpThroughEngine does, and takes the display size
// from the shared scene constants.
void SetUpThroughCommands() {
  Graphics3D(kSceneWidth, kSceneHeight, 32, 2, 60);
  AmbientLight(50, 50, 60);
}

// Every call mirrors BuildSceneThroughEngine in the same order with the same values, so a change
// made here must also be made there or the two PNGs differ.
void BuildSceneThroughCommands(const SceneTextures& textures) {
  Texture* tiles = textures.tiles;
  // This scales the shared tiles texture, so it must run exactly once in a run.
  ScaleTexture(tiles, 0.1f, 0.1f);

  Mesh* floor = CreateCube(nullptr);
  ScaleEntity(floor, 20, 0.5f, 20, 0);
  PositionEntity(floor, 0, -1.5f, 10, 0);
  EntityTexture(floor, tiles, 0, 0);

  // Each row gives the x, y and z position followed by the angle passed as the second rotation.
  const float crates[][4] = {{-4, 0, 8, 20}, {-2.2f, 0, 12, -10}, {-3, 2, 10, 35}, {5, 0, 14, 0}};
  for (const auto& c : crates) {
    Mesh* crate = CreateCube(nullptr);
    PositionEntity(crate, c[0], c[1], c[2], 0);
    RotateEntity(crate, 0, c[3], 0, 0);
    EntityTexture(crate, textures.planks, 0, 0);
  }

  Mesh* ball = CreateSphere(24, nullptr);
  PositionEntity(ball, 1, 0.5f, 7, 0);
  ScaleEntity(ball, 1.5f, 1.5f, 1.5f, 0);
  EntityColor(ball, 220, 40, 30);
  EntityShininess(ball, 0.8f);

  Mesh* glass = CreateCube(nullptr);
  PositionEntity(glass, 3, 0.5f, 4, 0);
  ScaleEntity(glass, 0.8f, 1.5f, 0.8f, 0);
  EntityColor(glass, 80, 160, 255);
  EntityAlpha(glass, 0.45f);

  Light* sun = CreateLight(1, nullptr);
  RotateEntity(sun, -50, -30, 0, 0);
  LightColor(sun, 255, 235, 200);
  Light* lamp = CreateLight(2, nullptr);
  PositionEntity(lamp, -1, 2.5f, 5, 0);
  LightColor(lamp, 90, 140, 255);
  LightRange(lamp, 6);

  const float glows[][3] = {{-1, 2.5f, 5}, {6, 2, 9}, {-6, 3, 14}, {2, 3.5f, 12}};
  // Sprites 0 and 1 take render mode 2, and sprites 2 and 3 take mode 1; only sprite 3 is
  // stretched and rolled.
  for (int i = 0; i < 4; ++i) {
    Sprite* s = CreateSprite(nullptr);
    PositionEntity(s, glows[i][0], glows[i][1], glows[i][2], 0);
    EntityTexture(s, textures.glow, 0, 0);
    EntityBlend(s, 3);
    EntityFX(s, 1 | 8);
    SpriteRenderMode(s, i < 2 ? 2 : 1);
    if (i == 3) {
      ScaleSprite(s, 2, 0.6f);
      RotateSprite(s, 30);
    }
  }

  Camera* eye = CreateCamera(nullptr);
  PositionEntity(eye, 0, 3, -6, 0);
  RotateEntity(eye, -15, 0, 0, 0);
  CameraClsColor(eye, 20, 24, 40);
  CameraFogMode(eye, 1);
  CameraFogColor(eye, 20, 24, 40);
  CameraFogRange(eye, 12, 45);
  // Order 1 makes this camera draw before the inset camera.
  EntityOrder(eye, 1);

  Camera* above = CreateCamera(nullptr);
  // Inset of 320 x 180: x runs from 940 to 1260 and y from 520 to 700, leaving a 20-pixel margin
  // from those two edges.
  CameraViewport(above, kSceneWidth - 340, kSceneHeight - 200, 320, 180);
  PositionEntity(above, 0, 25, 10, 0);
  RotateEntity(above, -90, 0, 0, 0);
  CameraClsColor(above, 0, 0, 0);
}
