// ParticleBatch: a mesh that draws, in one call, every particle sprite (render mode 3) sharing its
// key (texture in brush slot 0, brush blend, order) as one point sprite each, and keeps the points
// of past draws for `trail` draws as a fading, drifting trail.
//
// The camera pass appends one point per visible particle sprite to the batch with the sprite's key
// (AddSprite), making the batch on first need; the batch draws through the render list like any
// mesh. Its surface 1 holds the points: world positions (stored frame) in vert_coords, colours
// (0 to 1) in vert_col, no triangles.
//
// Inherited members with a meaning of their own here:
// - brush red, green, blue, alpha hold 2 plus the change of a point's colour and alpha over the
//   trail: after each draw every point's colour moves by (stored value - 2) / trail. The default
//   1, 1, 1, 1 (a change of -1) fades points toward black and transparent.
// - px, py, pz hold the drift added to every point's position at each draw when trail is above 1
//   (stored frame: z as stored in the points).
//
// Lifetime: batches live in the scene under the root pivot (with no parent) until freed, which
// also takes them off particle_batch_list. Copies are plain meshes (Mesh::CopyEntity). A batch is
// never culled by the camera's frustum: its points move every frame while its bounds would not.
//
// Member order is part of the interface: `trail` is the batch's own first member.
#pragma once

#include <vector>

#include "engine/geometry/mesh.h"

class Texture;

class ParticleBatch : public Mesh {
 public:
  int trail = 1;  // draws a point stays in the batch; 1 (or less, read as 1) keeps no trail

  // Every batch, in creation order; at most one per key.
  static inline constinit std::vector<ParticleBatch*> particle_batch_list{};

  // The batch with this key, made (and listed under the root pivot) when there is none.
  static ParticleBatch* GetParticleBatch(Texture* tex, int blend, int order);
  // The batch keyed by the sprite's brush texture slot 0, brush blend and order.
  static ParticleBatch* GetParticleBatch(const Entity& sprite);
  // Appends one point for the sprite to its batch: the sprite's world translation and its brush
  // colour and alpha. A batch whose alpha is 0 is never drawn (nor aged), so it collects nothing;
  // nor does a batch whose points surface was freed.
  static void AddSprite(const Entity& sprite);

  // The trail colour change over a point's trail: red, green, blue 0 to 255 (negative fades),
  // alpha 0 to 1; stored plus 2 in the brush.
  void ParticleColor(float red, float green, float blue, float alpha);
  // Draws each point stays; a length below 1 is stored as 1.
  void ParticleTrail(int length);
  // Drift of every trail point per draw, stored frame (z as stored).
  void ParticleVector(float x, float y, float z);

  // Takes the batch off particle_batch_list, then frees it as a mesh.
  void FreeEntity() override;
  // Draws the points as point sprites sized for Global::camera_in_use (through the surface's
  // shader material instead when it has one), then moves the trail on and drops the oldest
  // no_verts / trail points.
  void Render() override;

 private:
  ParticleBatch() = default;
};
