// Bone: an entity in the hierarchy of an animated mesh whose pose deforms the mesh's vertices by
// skinning (engine/geometry/animation.h). A bone carries its rest pose, its key frames
// (AnimationKeys), the matrices skinning needs and the pose last sampled from its keys.
//
// A mesh lists its bones in `Mesh::bones`; a bone's number in the vertex bone arrays is its
// 1-based position there. Bones are posed in that order and a bone reads its parent bone's
// `mat2`, so a parent bone must stand before its children in the list.
//
// Ownership: a bone owns its key record. The mesh's list refers to its bones without owning them;
// bones are freed through the entity hierarchy like any child, and need not hang below the mesh
// that lists them (Mesh::bones states the rule). Freeing a bone leaves a null in every mesh that
// lists it, so the numbers of the other bones do not shift.
//
// Frames: key positions, `kx`..`kz` and `mat2` are in the stored frame (z negated); rotation keys
// are quaternions in the convention of Quaternion::QuatToMat (QuatToMat(qw, qx, qy, qz) gives
// the bone's rotmat). Members after Entity's are declared in their field-code order; keep it.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/matrix.h"

class Mesh;

// Key frames of one bone, indexed by frame number: a record sized for `frames` holds
// `frames` + 1 entries in every array (frames 0 to `frames`). A new record is all zero.
class AnimationKeys {
 public:
  int frames = 0;          // number of the last frame
  std::vector<int> flags;  // per frame: 1 position key, 2 scale key, 4 rotation key; 0 none
  std::vector<float> px, py, pz;
  std::vector<float> sx, sy, sz;  // recorded and copied; posing does not read them
  std::vector<float> qw, qx, qy, qz;

  // Gives every array `count` entries; new entries are 0 (no key).
  void Resize(size_t count);
  // Appends the first `count` entries of other's arrays (0 where other's arrays are shorter).
  void Append(const AnimationKeys& other, size_t count);
  // How many frames every array reaches: frames at or past it hold no usable key.
  size_t Reach() const;
};

class Bone : public Entity {
 public:
  float n_px = 0, n_py = 0, n_pz = 0;            // rest position, used where no position key exists
  float n_sx = 0, n_sy = 0, n_sz = 0;            // rest scale (loader-set; not read by posing)
  float n_rx = 0, n_ry = 0, n_rz = 0;            // rest angles (loader-set; not read by posing)
  float n_qw = 0, n_qx = 0, n_qy = 0, n_qz = 0;  // rest rotation, key convention
  std::unique_ptr<AnimationKeys> keys;
  Matrix mat2;                   // pose in the mesh's space (parent bone's mat2 x own transform)
  Matrix inv_mat;                // inverse bind pose: rest-pose vertices into the bone's frame
  Matrix tform_mat;              // skinning matrix, mat2 x inv_mat
  float kx = 0, ky = 0, kz = 0;  // position last sampled (stored frame)
  float kqw = 0, kqx = 0, kqy = 0, kqz = 0;  // rotation last sampled (key convention)

  Bone();

  // A copy of this bone and its children under parent, with its own copy of the keys. It is in
  // no mesh's bone list; Mesh::CopyEntity lists the bones of a copied mesh.
  Bone* CopyEntity(Entity* parent) override;
  // Frees the keys and the children, leaves a null in the listing mesh's bones, deletes the bone.
  void FreeEntity() override;

 private:
  friend class Mesh;
  // The mesh whose bone list holds this bone, when known; the mesh clears it when it goes first.
  Mesh* listed_in_ = nullptr;
};
