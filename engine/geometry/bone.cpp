// Bones: the key record, bone creation for a mesh, copying and freeing.
#include "engine/geometry/bone.h"

#include <algorithm>
#include <array>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/entity_copy.h"

// ---- Key record ----

namespace {

// The ten value arrays of a key record, for operations that treat them alike.
template <typename Keys>
auto ValueArrays(Keys& k) {
  return std::array{&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz};
}

}  // namespace

void AnimationKeys::Resize(size_t count) {
  flags.resize(count, 0);
  for (std::vector<float>* a : ValueArrays(*this)) a->resize(count, 0.0f);
}

void AnimationKeys::Append(const AnimationKeys& other, size_t count) {
  auto append = [count](auto& to, const auto& from) {
    const size_t take = std::min(count, from.size());
    to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(take));
    to.resize(to.size() + (count - take), 0);
  };
  append(flags, other.flags);
  const auto to = ValueArrays(*this);
  const auto from = ValueArrays(other);
  for (size_t a = 0; a < to.size(); ++a) append(*to[a], *from[a]);
}

size_t AnimationKeys::Reach() const {
  size_t reach = flags.size();
  for (const std::vector<float>* a : ValueArrays(*this)) reach = std::min(reach, a->size());
  return reach;
}

// ---- Bone ----

Bone::Bone() : keys(std::make_unique<AnimationKeys>()) {}

Bone* Bone::CopyEntity(Entity* parent) {
  Bone* copy = engine::CopyChildren(*this, new Bone());

  copy->AddParent(parent);
  entity_list.push_back(copy);
  copy->mat = parent ? parent->mat : Matrix();
  copy->mat.Multiply(&mat);

  copy->px = px, copy->py = py, copy->pz = pz;
  copy->sx = sx, copy->sy = sy, copy->sz = sz;
  copy->rx = rx, copy->ry = ry, copy->rz = rz;
  copy->qw = qw, copy->qx = qx, copy->qy = qy, copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->n_px = n_px, copy->n_py = n_py, copy->n_pz = n_pz;
  copy->n_sx = n_sx, copy->n_sy = n_sy, copy->n_sz = n_sz;
  copy->n_rx = n_rx, copy->n_ry = n_ry, copy->n_rz = n_rz;
  copy->n_qw = n_qw, copy->n_qx = n_qx, copy->n_qy = n_qy, copy->n_qz = n_qz;
  copy->kx = kx, copy->ky = ky, copy->kz = kz;
  copy->kqw = kqw, copy->kqx = kqx, copy->kqy = kqy, copy->kqz = kqz;
  copy->mat2 = mat2;
  copy->inv_mat = inv_mat;
  copy->tform_mat = tform_mat;
  *copy->keys = *keys;
  copy->hide = 0;
  return copy;
}

void Bone::FreeEntity() {
  // Leave a null wherever the bone is listed, so later bone numbers keep their meaning: in every
  // live mesh, as copies, readers and list pushes may list a bone in meshes other than the one
  // it was made for, and moves may take it away from the meshes above it.
  for (Mesh* mesh : Mesh::AllMeshes())
    for (Bone*& entry : mesh->bones)
      if (entry == this) entry = nullptr;
  listed_in_ = nullptr;
  Entity::FreeEntity();  // the keys are still there while the free hook runs
  delete this;
}

// ---- Creation for a mesh ----

Bone* Mesh::CreateBone(Entity* parent) {
  Bone* bone = new Bone();
  bones.push_back(bone);
  bone->listed_in_ = this;
  bone->class_name = "Bone";
  bone->AddParent(parent);
  entity_list.push_back(bone);
  bone->mat = parent ? parent->mat : Matrix();

  if (anim == 0) {
    anim = 1;
    anim_render = 1;
    for (std::vector<int>* seq : {&anim_seqs_first, &anim_seqs_last}) {
      if (seq->empty()) seq->push_back(0);
      seq->front() = 0;
    }
    for (const Surface* s : surf_list) {
      Surface* twin = new Surface();
      twin->no_verts = s->no_verts;
      twin->vert_coords = s->vert_coords;
      const size_t entries = static_cast<size_t>(std::max(s->no_verts, 0)) + 1;
      for (auto* a :
           {&twin->vert_bone1_no, &twin->vert_bone2_no, &twin->vert_bone3_no, &twin->vert_bone4_no})
        a->assign(entries, 0);
      for (auto* a :
           {&twin->vert_weight1, &twin->vert_weight2, &twin->vert_weight3, &twin->vert_weight4})
        a->assign(entries, 0.0f);
      twin->vmin = s->vmin;
      twin->vmax = s->vmax;
      Own(twin);
      anim_surf_list.push_back(twin);
    }
  }
  return bone;
}
