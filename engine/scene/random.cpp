// The engine's fixed-seed generator; see random.h.
#include "engine/scene/random.h"

uint32_t Random::Step() {
  state_ = state_ * 1103515245u + 12345u;
  return state_;
}

int Random::Next() { return static_cast<int>((Step() >> 16) & 0x7FFF); }

// Shifting out 8 bits leaves 24, so the product with 1/2^24 stays below 1 and is exact in a float.
float Random::NextFloat() { return static_cast<float>(Step() >> 8) * (1.0f / 16777216.0f); }

void Random::Reset() { state_ = kSeed; }
