// Posing of bone-animated, vertex-animated and frame-set meshes, and skinning.
#include "engine/geometry/animation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/maths.h"
#include "engine/scene/quaternion.h"

namespace {

constexpr int kPositionKey = 1;
constexpr int kRotationKey = 4;

// ---- Pairs of base and animated surfaces ----

// Calls f(base, animated) for each pair of surf_list and anim_surf_list entries, walked in step.
template <typename F>
void ForEachPair(Mesh& mesh, F&& f) {
  const size_t pairs = std::min(mesh.surf_list.size(), mesh.anim_surf_list.size());
  for (size_t k = 0; k < pairs; ++k) {
    Surface* base = mesh.surf_list[k];
    Surface* animated = mesh.anim_surf_list[k];
    if (base && animated) f(*base, *animated);
  }
}

// ---- Bone keys ----

// Key searches over one bone's keys, which see only the frames every key array reaches.
struct KeySpan {
  const AnimationKeys* keys;
  size_t reach;

  explicit KeySpan(const Bone& bone)
      : keys(bone.keys.get()), reach(bone.keys ? bone.keys->Reach() : 0) {}

  bool Has(long frame, int bit) const {
    return frame >= 0 && static_cast<size_t>(frame) < reach &&
           (keys->flags[static_cast<size_t>(frame)] & bit) != 0;
  }
  // The last frame at or below `from`, not below `floor`, that holds the key; -1 for none.
  long Previous(long from, long floor, int bit) const {
    from = std::min(from, static_cast<long>(reach) - 1);
    for (long f = from; f >= std::max(floor, 0L); --f)
      if (Has(f, bit)) return f;
    return -1;
  }
  // The first frame from `from` on, not past `ceiling`, that holds the key; -1 for none.
  long Next(long from, long ceiling, int bit) const {
    ceiling = std::min(ceiling, static_cast<long>(reach) - 1);
    for (long f = std::max(from, 0L); f <= ceiling; ++f)
      if (Has(f, bit)) return f;
    return -1;
  }
};

struct Pose {
  float x, y, z;         // stored frame
  float qw, qx, qy, qz;  // key convention
};

// Key values at one frame; the frame must hold a key (KeySpan::Has).
void PositionAt(const AnimationKeys& k, long frame, Pose& p) {
  const size_t f = static_cast<size_t>(frame);
  p.x = k.px[f], p.y = k.py[f], p.z = k.pz[f];
}
void RotationAt(const AnimationKeys& k, long frame, Pose& p) {
  const size_t f = static_cast<size_t>(frame);
  p.qw = k.qw[f], p.qx = k.qx[f], p.qy = k.qy[f], p.qz = k.qz[f];
}

Pose RestPose(const Bone& b) { return {b.n_px, b.n_py, b.n_pz, b.n_qw, b.n_qx, b.n_qy, b.n_qz}; }
Pose SampledPose(const Bone& b) { return {b.kx, b.ky, b.kz, b.kqw, b.kqx, b.kqy, b.kqz}; }

void LerpInto(const Pose& from, const Pose& to, float t, Pose& out) {
  out.x = from.x + (to.x - from.x) * t;
  out.y = from.y + (to.y - from.y) * t;
  out.z = from.z + (to.z - from.z) * t;
}

void SlerpInto(const Pose& from, const Pose& to, float t, Pose& out) {
  Quaternion::Slerp(from.qx, from.qy, from.qz, from.qw, to.qx, to.qy, to.qz, to.qw, out.qx, out.qy,
                    out.qz, out.qw, t);
}

// Position and rotation keys are searched and blended alike: each kind with its key bit, the
// values it reads from a key and the way two poses mix. Scale keys are not posed.
struct Channel {
  int bit;
  void (*read)(const AnimationKeys&, long, Pose&);
  void (*mix)(const Pose&, const Pose&, float, Pose&);
};
constexpr Channel kChannels[] = {{kPositionKey, PositionAt, LerpInto},
                                 {kRotationKey, RotationAt, SlerpInto}};

// The pose at frame f (i = f truncated) between the keys around it in first..last. Outside the
// keys the nearest key holds; without any key the rest pose stands.
Pose SampleKeys(const Bone& bone, float f, long i, long first, long last) {
  const KeySpan span(bone);
  Pose pose = RestPose(bone);
  for (const Channel& c : kChannels) {
    const long a = span.Previous(i, first, c.bit);
    const long b = span.Next(i + 1, last, c.bit);
    if (a >= 0 && b >= 0) {
      Pose ka{}, kb{};
      c.read(*span.keys, a, ka);
      c.read(*span.keys, b, kb);
      c.mix(ka, kb, (f - static_cast<float>(a)) / static_cast<float>(b - a), pose);
    } else if (a >= 0 || b >= 0) {
      c.read(*span.keys, a >= 0 ? a : b, pose);
    }
  }
  return pose;
}

// Sets the bone's rotmat, position, mat2 and tform_mat from a pose in the mesh's space; a
// parent bone's mat2 must already hold this call's pose.
void PlaceBone(Bone& bone, const Pose& p) {
  Quaternion::QuatToMat(p.qw, p.qx, p.qy, p.qz, &bone.rotmat);
  bone.px = p.x;
  bone.py = p.y;
  bone.pz = -p.z;
  bone.mat2 = bone.rotmat;
  bone.mat2.grid[12] = p.x;
  bone.mat2.grid[13] = p.y;
  bone.mat2.grid[14] = p.z;
  if (const Bone* parent = dynamic_cast<const Bone*>(bone.parent))
    bone.mat2.Multiply2(&parent->mat2);
  bone.tform_mat = bone.mat2;
  bone.tform_mat.Multiply(&bone.inv_mat);
}

void Record(Bone& bone, const Pose& p) {
  bone.kx = p.x, bone.ky = p.y, bone.kz = p.z;
  bone.kqw = p.qw, bone.kqx = p.qx, bone.kqy = p.qy, bone.kqz = p.qz;
}

bool HangsBelow(const Entity* entity, const Entity* ancestor) {
  for (; entity != nullptr; entity = entity->parent)
    if (entity == ancestor) return true;
  return false;
}

bool ListsBone(const Mesh& mesh, const Entity* entity) {
  return entity != nullptr && std::find(mesh.bones.begin(), mesh.bones.end(), entity) != mesh.bones.end();
}

// Posed bones carry what hangs on them wherever they hang: the world matrices of the mesh's
// subtree are rebuilt, then those of each bone beside the mesh with its subtree (a bone whose
// parent is one of the mesh's bones comes with that parent's), then the mesh is skinned.
void FinishBonePose(Mesh& mesh) {
  mesh.MQ_Update();
  for (Bone* bone : mesh.bones)
    if (bone && !HangsBelow(bone, &mesh) && !ListsBone(mesh, bone->parent)) bone->MQ_Update();
  Animation::VertexDeform(&mesh);
}

// ---- Vertex key frames ----

// The key blocks of one pair that both the key times and the base coordinates reach.
struct KeyBlocks {
  size_t n3 = 0;     // floats per block
  size_t count = 0;  // usable keys

  KeyBlocks(const Surface& base, const Surface& animated) {
    if (animated.no_verts <= 0) return;
    n3 = 3 * static_cast<size_t>(animated.no_verts);
    count = std::min(animated.vert_weight4.size(), base.vert_coords.size() / n3);
  }
};

// The animated surface's coordinates = block a of base x (1 - t) + block b x t, for as many
// coordinates as the animated surface holds.
void BlendBlocks(const Surface& base, Surface& animated, const KeyBlocks& kb, size_t a, size_t b,
                 float t) {
  const size_t n = std::min(kb.n3, animated.vert_coords.size());
  const float* pa = base.vert_coords.data() + a * kb.n3;
  const float* pb = base.vert_coords.data() + b * kb.n3;
  for (size_t r = 0; r < n; ++r) animated.vert_coords[r] = pa[r] * (1 - t) + pb[r] * t;
}

void PoseVertexKeys(Mesh& mesh, float time) {
  ForEachPair(mesh, [time](const Surface& base, Surface& animated) {
    animated.reset_vbo |= 1;
    const KeyBlocks kb(base, animated);
    if (kb.count == 0) return;
    const std::vector<float>& times = animated.vert_weight4;
    if (time <= times[0]) return BlendBlocks(base, animated, kb, 0, 0, 0);
    for (size_t j = 1; j < kb.count; ++j)
      if (time <= times[j]) {
        const float t = (time - times[j - 1]) / (times[j] - times[j - 1]);
        return BlendBlocks(base, animated, kb, j - 1, j, t);
      }
    BlendBlocks(base, animated, kb, kb.count - 1, kb.count - 1, 0);  // past the last key
  });
}

// ---- Frame sets ----

void PoseFrameSet(Mesh& mesh, float time) {
  // anim_surf_list: the baked sets (set i from entry i x S), the first S entries drawn. A time
  // naming no baked set changes nothing.
  const size_t s = mesh.surf_list.size();
  const size_t sets_total = s == 0 ? 0 : mesh.anim_surf_list.size() / s;
  if (!(time > -1.0f) || !(time < static_cast<float>(sets_total))) return;
  const size_t set = SaturatingCast<size_t>(time);
  // Set 0's own entries are overwritten once another frame is drawn: it comes from its copy.
  const std::vector<Surface*>& first = mesh.FirstFrameSet();
  for (size_t k = 0; k < s; ++k) {
    if (set != 0)
      mesh.anim_surf_list[k] = mesh.anim_surf_list[set * s + k];
    else if (k < first.size())
      mesh.anim_surf_list[k] = first[k];
  }
}

// ---- Skinning ----

// The bone named by number `no` (1-based) of the mesh, or none.
Bone* BoneNumber(const Mesh& mesh, int no) {
  if (no < 1 || static_cast<size_t>(no) > mesh.bones.size()) return nullptr;
  return mesh.bones[static_cast<size_t>(no) - 1];
}

template <typename T>
T EntryOr(const std::vector<T>& v, size_t i, T none) {
  return i < v.size() ? v[i] : none;
}

}  // namespace

// ---- Entry points ----

void Animation::AnimateMesh(Mesh* mesh, float time, int first, int last) {
  if (!mesh || mesh->anim <= 0) return;
  mesh->anim_render = 1;
  if (mesh->anim == 64) return PoseFrameSet(*mesh, time);
  if (mesh->anim != 1) return PoseVertexKeys(*mesh, time);

  float f = time >= static_cast<float>(last) ? static_cast<float>(last) : time;
  if (!(static_cast<float>(first) < f)) f = static_cast<float>(first);
  const long i = SaturatingCast<long>(f);
  for (Bone* bone : mesh->bones) {
    if (!bone) continue;
    const Pose pose = SampleKeys(*bone, f, i, first, last);
    Record(*bone, pose);
    PlaceBone(*bone, pose);
  }
  FinishBonePose(*mesh);
}

void Animation::AnimateMesh2(Mesh* mesh, float blend, int first, int last) {
  if (!mesh) return;
  if (mesh->anim == 1) {
    mesh->anim_render = 1;
    for (Bone* bone : mesh->bones) {
      if (!bone) continue;
      const KeySpan span(*bone);
      const Pose from = SampledPose(*bone);
      Pose pose = RestPose(*bone);  // no key in the range: the rest pose, unblended
      for (const Channel& c : kChannels) {
        if (const long k = span.Next(first, last, c.bit); k >= 0) {
          Pose key{};
          c.read(*span.keys, k, key);
          c.mix(from, key, blend, pose);
        }
      }
      PlaceBone(*bone, pose);  // kx..kqz stay: every step blends from where the move began
    }
    FinishBonePose(*mesh);
  } else if (mesh->anim == 2) {
    mesh->anim_render = 1;
    const float step = mesh->anim_trans >= 1 ? 1.0f / static_cast<float>(mesh->anim_trans) : 1.0f;
    ForEachPair(*mesh, [first, step](const Surface& base, Surface& animated) {
      animated.reset_vbo |= 1;
      const KeyBlocks kb(base, animated);
      if (kb.count == 0) return;
      size_t j = 0;
      if (static_cast<float>(first) > animated.vert_weight4[0])
        for (size_t idx = 0; idx < kb.count; ++idx)
          if (!(animated.vert_weight4[idx] < static_cast<float>(first))) {
            j = idx;
            break;
          }
      const size_t n = std::min(kb.n3, animated.vert_coords.size());
      const float* target = base.vert_coords.data() + j * kb.n3;
      for (size_t r = 0; r < n; ++r)
        animated.vert_coords[r] = target[r] * step + animated.vert_coords[r] * (1 - step);
    });
  }
}

void Animation::AnimateMesh3(Mesh* mesh) {
  if (!mesh || mesh->anim != 1) return;
  mesh->anim_render = 1;
  for (Bone* bone : mesh->bones) {
    if (!bone) continue;
    bone->mat2 = bone->rotmat;
    bone->mat2.grid[12] = bone->px;
    bone->mat2.grid[13] = bone->py;
    bone->mat2.grid[14] = -bone->pz;
    float x, y, z, w;
    bone->mat2.ToQuat(x, y, z, w);
    Record(*bone, {bone->px, bone->py, -bone->pz, -w, x, y, z});
    if (const Bone* parent = dynamic_cast<const Bone*>(bone->parent))
      bone->mat2.Multiply2(&parent->mat2);
    bone->tform_mat = bone->mat2;
    bone->tform_mat.Multiply(&bone->inv_mat);
  }
  FinishBonePose(*mesh);
}

void Animation::VertexDeform(Mesh* mesh) {
  if (!mesh) return;
  const Mesh& m = *mesh;
  ForEachPair(*mesh, [&m](const Surface& base, Surface& animated) {
    animated.reset_vbo |= 1;
    const std::vector<int>* numbers[4] = {&animated.vert_bone1_no, &animated.vert_bone2_no,
                                          &animated.vert_bone3_no, &animated.vert_bone4_no};
    const std::vector<float>* weights[4] = {&animated.vert_weight1, &animated.vert_weight2,
                                            &animated.vert_weight3, &animated.vert_weight4};
    const size_t verts = std::min({static_cast<size_t>(std::max(animated.no_verts, 0)),
                                   animated.vert_coords.size() / 3, base.vert_coords.size() / 3});
    for (size_t v = 0; v < verts; ++v) {
      const float* p = &base.vert_coords[3 * v];
      float out[3] = {0, 0, 0};
      int used = 0;
      for (; used < 4; ++used) {
        const Bone* bone = BoneNumber(m, EntryOr(*numbers[used], v, 0));
        if (!bone) break;  // the chain ends at the first bone number that names no bone
        const float w = EntryOr(*weights[used], v, 0.0f);
        const float* t = bone->tform_mat.grid;
        for (int c = 0; c < 3; ++c)
          out[c] += w * (t[c] * p[0] + t[4 + c] * p[1] + t[8 + c] * p[2] + t[12 + c]);
      }
      if (used > 0) std::copy(out, out + 3, &animated.vert_coords[3 * v]);
    }
  });
}
