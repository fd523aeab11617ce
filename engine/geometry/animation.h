// Animation: posing of animated meshes. The world update calls AnimateMesh, AnimateMesh2 and
// AnimateMesh3 once a frame for each animated mesh according to its mode; Entity::SetAnimTime
// and Mesh::RepeatMesh call AnimateMesh directly.
//
// The kind of animation is the mesh's `anim`: 1 bones with skinning (each animated surface is the
// skinned copy of the surface at the same position in surf_list), 2 (any other positive value
// but 64) vertex key frames (key blocks of positions in the base surfaces, key times in the
// animated surfaces' vert_weight4), 64 frame sets baked by Mesh::RepeatMesh. Every kind of pose
// sets `anim_render`, so the mesh is drawn from its animated surfaces.
//
// The functions keep no state and allocate nothing: results go into the bones and the animated
// surfaces, whose rewritten coordinates get bit 1 in reset_vbo. Data that does not reach far
// enough is never read past: key arrays shorter than the range hold no key beyond their end,
// bone numbers that name no bone (out of range, or freed) end a vertex's chain of bones, and a
// frame set that was never baked is not posed.
#pragma once

class Mesh;

class Animation {
 public:
  // Poses the mesh at `time` within frames first..last. Bones: time is clamped to the range, and
  // each bone interpolates its position and rotation between the keys either side of it; before
  // the first key or after the last it holds the nearest key, and with no key at all it takes
  // its rest pose. Vertex keys: the positions between the two key times around `time` (block 0
  // at or before the first, the last block after the last). Frame sets: set `time` is drawn.
  static void AnimateMesh(Mesh* mesh, float time, int first, int last);
  // One transition step towards frame `first`. Bones blend from the pose last sampled (kx..kqz,
  // left unchanged) towards the first key in first..last by `blend` (0 to 1); vertex keys move
  // 1 / anim_trans of the remaining way towards the first key block at or after `first` (the
  // whole way when anim_trans is below 1).
  static void AnimateMesh2(Mesh* mesh, float blend, int first, int last);
  // Poses bones from their own local transforms (rotmat and position) and records that pose as
  // the one last sampled. Only for anim 1.
  static void AnimateMesh3(Mesh* mesh);
  // Skins the animated surfaces from the base surfaces' rest positions and the bones' tform_mat:
  // up to four weighted bones per vertex, weights used as stored. A vertex without a first bone
  // keeps its position.
  static void VertexDeform(Mesh* mesh);
};
