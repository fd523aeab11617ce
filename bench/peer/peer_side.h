// The peer engine's side of the collision benchmark, behind plain floats: its headers build only
// as C++17, so they stay in peer_side.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

struct Side;

// The bytes of a file inside an archive the peer can open (a .pk3), empty when it cannot.
std::vector<uint8_t> ReadArchived(const std::string& archive, const std::string& name);

// A peer holding the triangles (nine floats each) as a mesh; no selector yet.
Side* Make(const std::vector<float>& triangles);
void Destroy(Side* side);

// Builds the octree triangle selector (128 triangles per node) and keeps it for Sweep and Pick;
// BuildAndDrop builds one and throws it away (the build measure).
void Build(Side* side);
void BuildAndDrop(Side* side);

// The end of an ellipsoid (30, 50, 30) moved from `from` by `move`, sliding, without gravity.
void Sweep(Side* side, const float from[3], const float move[3], float out[3]);

// The hit time along origin + t * direction (2 when nothing is hit) and the triangle hit.
float Pick(Side* side, const float origin[3], const float direction[3], float triangle[9]);

}  // namespace peer
