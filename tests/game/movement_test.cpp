// Grid movement, mouse look and the angle helpers, driven by framework key and mouse events.
#include <cmath>
#include <fstream>
#include <limits>

#include "game/movement.h"
#include "game/bsp_file.h"
#include "game_fixture.h"
#include "sample_maps.h"

namespace {

class Movement : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (Unready()) return;
    Game().game_camera = api::CreateCamera();
  }
  static api::CameraP Camera() { return Game().game_camera; }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) UpdateGridMovement();
  }
};

TEST_F(Movement, PlacePlayerPutsTheCameraInTheMiddleOfItsCell) {
  PlacePlayer(3, 5, "E");
  EXPECT_FLOAT_EQ(api::EntityX(Camera(), 0), 448);
  EXPECT_FLOAT_EQ(api::EntityY(Camera(), 0), 72);
  EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -704);
  EXPECT_NEAR(api::EntityYaw(Camera(), 0), -90, 1e-3);
  EXPECT_FLOAT_EQ(Game().mouse_yaw, -90);
  UpdateGridMovement();
  EXPECT_FLOAT_EQ(Game().grid_x, 448);
  EXPECT_FLOAT_EQ(Game().grid_z, 704);
  EXPECT_EQ(Game().facing, 1);
  PlacePlayer(1, 2, "?");  // an unknown word keeps the facing
  EXPECT_EQ(Game().facing, 1);
}

TEST_F(Movement, AStepTakesSixteenFramesOfEightUnits) {
  Game().mouse_look = 0;
  PlacePlayer(3, 5, "E");
  UpdateGridMovement();
  Press('W');
  for (int frame = 1; frame <= 16; ++frame) {
    UpdateGridMovement();
    const float expected = frame == 16 ? 576 : 448 + 8 * frame;
    ASSERT_FLOAT_EQ(api::EntityX(Camera(), 0), expected) << "frame " << frame;
    EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -704);
  }
  EXPECT_EQ(Game().move_direction, 0);
  EXPECT_FLOAT_EQ(Game().grid_x, 576);
  UpdateGridMovement();  // W still held: the next step starts in the following frame
  EXPECT_FLOAT_EQ(api::EntityX(Camera(), 0), 584);
  Release('W');
  Frames(15);
  EXPECT_FLOAT_EQ(api::EntityX(Camera(), 0), 704);
  EXPECT_EQ(Game().move_direction, 0);
  Press(KEY_DOWN);  // back, facing east: along -x
  Frames(16);
  Release(KEY_DOWN);
  EXPECT_FLOAT_EQ(api::EntityX(Camera(), 0), 576);
}

TEST_F(Movement, ATurnWaitsForTheStepToEnd) {
  Game().mouse_look = 0;
  PlacePlayer(3, 5, "N");
  UpdateGridMovement();
  Press('W');
  UpdateGridMovement();
  Release('W');
  Press('A');
  Frames(14);  // the step runs on; A changes nothing yet
  EXPECT_EQ(Game().turn_direction, 0);
  EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -704 + 120);
  UpdateGridMovement();  // the step ends; A is held, so the turn begins after it
  EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -576);
  UpdateGridMovement();
  EXPECT_EQ(Game().turn_direction, 1);
}

TEST_F(Movement, AQuarterTurnTakesFifteenFrames) {
  Game().mouse_look = 0;
  PlacePlayer(3, 5, "N");
  UpdateGridMovement();
  Press('A');
  UpdateGridMovement();
  Release('A');
  Frames(14);
  EXPECT_NEAR(api::EntityYaw(Camera(), 0), 90, 1e-3);
  EXPECT_EQ(Game().turn_direction, 0);
  UpdateGridMovement();
  EXPECT_EQ(Game().facing, 3);
  EXPECT_FLOAT_EQ(Game().grid_yaw, -270);
  // A right turn from there runs back through negative yaws to north.
  Press(KEY_RIGHT);
  UpdateGridMovement();
  Release(KEY_RIGHT);
  Frames(14);
  UpdateGridMovement();
  EXPECT_EQ(Game().facing, 0);
}

TEST_F(Movement, ACameraOffItsCellSnapsToTheMiddle) {
  PlacePlayer(3, 5, "N");
  api::PositionEntity(Camera(), 470, 72, -720, 0);  // east and south of the middle of (3, 5)
  UpdateGridMovement();
  EXPECT_FLOAT_EQ(api::EntityX(Camera(), 0), 448);
  EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -704);
}

// The camera's yaw reads back as no number after an infinite or NaN turn: the player then faces
// north. A huge turn reads back as some angle, which faces one of the four ways. An ordinary yaw
// faces as before.
TEST_F(Movement, OddYawsFaceOneOfTheFourWaysAndOrdinaryOnesAsBefore) {
  PlacePlayer(3, 5, "E");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float yaw;
    bool no_number;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), true}, {inf, true}, {-inf, true}, {3e38f, false}, {-3e38f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaw);
    Game().facing = 2;
    api::RotateEntity(Camera(), 0, c.yaw, 0, 0);
    UpdateGridMovement();
    if (c.no_number) {
      EXPECT_EQ(Game().facing, 0);
    }
    EXPECT_TRUE(Game().facing >= 0 && Game().facing <= 3) << Game().facing;
    EXPECT_EQ(Game().grid_yaw, static_cast<float>(-90 * Game().facing));
  }
  api::RotateEntity(Camera(), 0, -90, 0, 0);
  UpdateGridMovement();
  EXPECT_EQ(Game().facing, 1);
  EXPECT_EQ(Game().grid_yaw, -90);
}

TEST_F(Movement, MouseLookTurnsByTwiceTheAngles) {
  GameState& g = Game();
  g.screen_width = 1280, g.screen_height = 720;
  PlacePlayer(3, 5, "N");
  UpdateMouseLook(Camera(), 16, 2);  // no movement yet: mouse yaw -90 faces yaw -180
  EXPECT_NEAR(std::fabs(api::EntityYaw(Camera(), 0)), 180, 1e-3);
  // The hook measures moves from where the pointer was; it swallows every event.
  EXPECT_EQ(MouseMoveHook(0, std::make_shared<TEvent>(EVENT_MOUSEMOVE, nullptr, 0, 0, 640, 360)), nullptr);
  EXPECT_EQ(MouseMoveHook(0, std::make_shared<TEvent>(EVENT_MOUSEMOVE, nullptr, 0, 0, 640 + 16, 360)), nullptr);
  EXPECT_EQ(g.mouse_dx, 16);
  EXPECT_EQ(g.mouse_dy, 0);
  EXPECT_EQ(MouseMoveHook(0, std::make_shared<TEvent>(EVENT_KEYDOWN, nullptr, 'W')), nullptr);
  EXPECT_EQ(g.mouse_dx, 16);  // other events leave the deltas
  UpdateMouseLook(Camera(), 16, 2);
  EXPECT_FLOAT_EQ(g.mouse_yaw, -90 - 16 * 2 * 0.9f / 16);
  EXPECT_EQ(g.mouse_x, 640);
  // The pointer went back to the middle: the turn is not made again next frame, even when the
  // recentring move reached the hook before the frame ended (as the framework reports it).
  EXPECT_EQ(g.mouse_dx, 0);
  EXPECT_EQ(g.mouse_dy, 0);
  UpdateMouseLook(Camera(), 16, 2);
  EXPECT_FLOAT_EQ(g.mouse_yaw, -90 - 16 * 2 * 0.9f / 16);
}

// The pointer's first event after the game starts gives where it is, wherever that is, not a
// movement from the corner: the first mouse-look frame (which runs it twice) keeps pitch 0 and
// faces yaw -180, and the next event is measured from the screen centre.
TEST_F(Movement, TheFirstPointerEventIsNoMovement) {
  const struct {
    int x, y;
  } kLaunchPointers[] = {{579, 510}, {0, 0}, {1279, 719}, {640, 360}, {2, 700}};
  for (const auto& p : kLaunchPointers) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    Reset();
    GameState& g = Game();
    g.game_camera = api::CreateCamera();
    g.screen_width = 1280, g.screen_height = 720;
    PlacePlayer(3, 5, "N");
    MouseMoveHook(0, std::make_shared<TEvent>(EVENT_MOUSEMOVE, nullptr, 0, 0, p.x, p.y));
    EXPECT_EQ(g.mouse_dx, 0);
    EXPECT_EQ(g.mouse_dy, 0);
    UpdateMouseLook(Camera(), 16, 2);
    UpdateMouseLook(Camera(), 16, 2);
    EXPECT_NEAR(api::EntityPitch(Camera(), 0), 0, 1e-3);
    EXPECT_NEAR(std::fabs(api::EntityYaw(Camera(), 0)), 180, 1e-3);
    MouseMoveHook(0, std::make_shared<TEvent>(EVENT_MOUSEMOVE, nullptr, 0, 0, 640 - 8, 360 + 4));
    EXPECT_EQ(g.mouse_dx, -8);
    EXPECT_EQ(g.mouse_dy, 4);
    UpdateMouseLook(Camera(), 16, 2);
    EXPECT_NEAR(api::EntityPitch(Camera(), 0), 2 * 4 * 0.1125, 1e-3);
  }
}

// The cells of castle1's source: one character per cell, '#', 'W' and 'G' solid.
std::vector<std::string> Castle1Cells() {
  std::ifstream f(std::string(ASSET_SOURCE_DIR) + "/castle1.txt");
  std::vector<std::string> rows;
  std::string line;
  bool in_cells = false;
  while (std::getline(f, line)) {
    if (line == "[cells]") in_cells = true;
    else if (in_cells && (line.empty() || line[0] == '[')) break;
    else if (in_cells) rows.push_back(line);
  }
  return rows;
}

TEST_F(Movement, TheFirstStepFromCastle1sStartGoesAlongTheCorridor) {
  const BspFile file = ParseBspFile(samplemaps::ReadAll(samplemaps::Castle1Path()));
  TBSP level;
  ::testing::internal::CaptureStdout();
  level.ParseEntityLump(file.entities);
  ::testing::internal::GetCapturedStdout();
  std::shared_ptr<TBSPentity> start;
  for (const auto& e : TBSPentity::list) {
    if (e->ClassName == "info_player_start") start = e;
  }
  ASSERT_NE(start, nullptr);
  const int column = static_cast<int>(std::fabs(start->x) / 128), row = static_cast<int>(std::fabs(start->z) / 128);
  EXPECT_EQ(CompassWord(start->angle), "E");
  Game().mouse_look = 0;
  PlacePlayer(column, row, CompassWord(start->angle));
  UpdateGridMovement();
  Press('W');
  Frames(16);
  Release('W');
  const auto cells = Castle1Cells();
  ASSERT_GT(cells.size(), static_cast<size_t>(row));
  const int new_column = static_cast<int>(api::EntityX(Camera(), 0) / 128);
  EXPECT_EQ(new_column, column + 1);
  EXPECT_FLOAT_EQ(api::EntityZ(Camera(), 0), -(row * 128 + 64.0f));
  for (int c = column; c <= column + 5; ++c) EXPECT_EQ(cells[static_cast<size_t>(row)][static_cast<size_t>(c)], '.') << c;
}

TEST(Angles, CompassWordsComeRound) {
  EXPECT_EQ(CompassWord(0), "N");
  EXPECT_EQ(CompassWord(90), "E");
  EXPECT_EQ(CompassWord(-180), "S");
  EXPECT_EQ(CompassWord(-270), "W");
  EXPECT_EQ(CompassWord(360), "N");
  EXPECT_EQ(CompassWord(450), "E");
  EXPECT_EQ(CompassWord(36000), "N");
  EXPECT_EQ(CompassWord(1e6f), "W");  // 11,111 quarters
  // Past any integer's range (the quarter count is then a multiple of 4), and no number at all.
  EXPECT_EQ(CompassWord(1e30f), "N");
  EXPECT_EQ(CompassWord(-std::numeric_limits<float>::infinity()), "N");
  EXPECT_EQ(CompassWord(std::numeric_limits<float>::quiet_NaN()), "N");
}

TEST(Angles, Helpers) {
  EXPECT_FLOAT_EQ(WrapAngle360(-90), 270);
  EXPECT_FLOAT_EQ(WrapAngle360(725), 5);
  EXPECT_FLOAT_EQ(FovToZoom(90), 1);
  EXPECT_NEAR(FovToZoom(115), 0.63707f, 1e-5);
  EXPECT_FLOAT_EQ(MapRange(256, 0, 512, 4, 0, 0), 2);
  EXPECT_FLOAT_EQ(MapRange(1024, 0, 512, 4, 0, 0), -4);
}

}  // namespace
