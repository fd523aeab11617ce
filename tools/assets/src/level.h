// Shapes of the props that the level places, shared by the level and the prop builders so that
// flame lights and flame nodes sit at the same spots.
#pragma once

namespace assets {

// Flame spots in prop-local coordinates (x right, y up, z forward, away from a wall).
struct FlameSpot {
  float x, y, z;
};

constexpr FlameSpot kTorchFlame{0.0f, 46.0f, 24.0f};
constexpr FlameSpot kCandleWallFlame{0.0f, 24.0f, 16.0f};
constexpr FlameSpot kCandleSingleFlame{0.0f, 27.0f, 0.0f};
constexpr float kChandelierRadius = 40.0f;
constexpr float kChandelierFlameY = 14.0f;
constexpr int kChandelierArms = 6;
constexpr float kChandelierDrop = 160.0f;  // from the ceiling down to the prop's origin
constexpr FlameSpot kCandleStandFlames[3] = {{-16.0f, 100.0f, 0.0f}, {0.0f, 110.0f, 0.0f}, {16.0f, 100.0f, 0.0f}};
constexpr float kTorchHeight = 96.0f;       // mounting height of wall torches
constexpr float kCandleWallHeight = 104.0f; // mounting height of wall candles

}  // namespace assets
