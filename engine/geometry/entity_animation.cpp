// Entity animation sequences: playing state, setting the time by hand, the sequence table and
// recording key frames. The per-update advance of the time belongs to the world update; posing
// a mesh at a time is Animation's (engine/geometry/animation.h).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/entity.h"
#include "engine/scene/maths.h"

namespace {

bool ValidSeq(const Entity& e, int seq) {
  return seq >= 0 && static_cast<size_t>(seq) < e.anim_seqs_first.size() &&
         static_cast<size_t>(seq) < e.anim_seqs_last.size();
}

// Frame arithmetic that cannot overflow: sums beyond the int range are clamped to it.
int ClampedSum(int64_t a, int64_t b) {
  return static_cast<int>(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX));
}

// Appends a sequence to both vectors (kept the same length) and returns its number.
int AppendSequence(Entity& e, int first, int last) {
  const size_t n = std::min(e.anim_seqs_first.size(), e.anim_seqs_last.size());
  e.anim_seqs_first.resize(n);
  e.anim_seqs_last.resize(n);
  e.anim_seqs_first.push_back(first);
  e.anim_seqs_last.push_back(last);
  e.no_seqs = static_cast<int>(n);
  return e.no_seqs;
}

// Sequence 0 spans the whole animation; make sure it exists before it is read or stretched.
void EnsureSequenceZero(Entity& e) {
  if (e.anim_seqs_first.empty()) e.anim_seqs_first.push_back(0);
  if (e.anim_seqs_last.empty()) e.anim_seqs_last.push_back(0);
}

// t moved into first..last by whole lengths, as repeated adding or subtracting of the length
// would: a time past last lands in (first, last], one before first in [first, last).
double WrapIntoSequence(double t, double first, double last) {
  const double length = last - first;
  if (!(length > 0)) return t;
  if (t > last) {
    const double r = std::fmod(t - last, length);
    return r == 0 ? last : last - length + r;
  }
  if (t < first) {
    const double r = std::fmod(first - t, length);
    return r == 0 ? first : first + length - r;
  }
  return t;
}

// ---- Recording keys ----

void RecordBoneKeys(Mesh& mesh, float frame, bool pos_key, bool rot_key, bool scale_key) {
  if (!(frame > -1.0f) || !(frame < static_cast<float>(INT_MAX))) return;
  const size_t i = SaturatingCast<size_t>(frame);
  for (Bone* bone : mesh.bones) {
    if (!bone || !bone->keys || i >= bone->keys->Reach()) continue;  // no room: left alone
    AnimationKeys& k = *bone->keys;
    k.flags[i] = (pos_key ? 1 : 0) + (scale_key ? 2 : 0) + (rot_key ? 4 : 0);
    if (rot_key) {
      float x, y, z, w;
      bone->rotmat.ToQuat(x, y, z, w);
      k.qw[i] = -w, k.qx[i] = x, k.qy[i] = y, k.qz[i] = z;
    }
    if (pos_key) k.px[i] = bone->px, k.py[i] = bone->py, k.pz[i] = -bone->pz;
    if (scale_key) k.sx[i] = bone->sx, k.sy[i] = bone->sy, k.sz[i] = bone->sz;
  }
}

// Key block 0 (stored frame) moved by the mesh's own transform, as the flags ask.
std::vector<float> TransformedRestBlock(const Mesh& mesh, const Surface& base, size_t n3,
                                        bool pos_key, bool rot_key, bool scale_key) {
  std::vector<float> block(base.vert_coords.begin(),
                           base.vert_coords.begin() + static_cast<std::ptrdiff_t>(n3));
  const float* m = mesh.rotmat.grid;
  const float k = 1.0f / (m[3] + m[7] + m[11] + m[15]);
  for (size_t v = 0; v < n3; v += 3) {
    float x = block[v], y = block[v + 1], z = block[v + 2];
    if (pos_key) x += mesh.px, y += mesh.py, z -= mesh.pz;
    if (scale_key) x *= mesh.sx, y *= mesh.sy, z *= mesh.sz;
    if (rot_key) {
      const float rx = (m[0] * x + m[4] * y - m[8] * z) * k;
      const float ry = (m[1] * x + m[5] * y - m[9] * z) * k;
      const float rz = -(m[2] * x + m[6] * y - m[10] * z) * k;
      x = rx, y = ry, z = rz;
    }
    block[v] = x, block[v + 1] = y, block[v + 2] = z;
  }
  return block;
}

void RecordVertexKeys(Mesh& mesh, float frame, bool pos_key, bool rot_key, bool scale_key) {
  const size_t pairs = std::min(mesh.surf_list.size(), mesh.anim_surf_list.size());
  for (size_t p = 0; p < pairs; ++p) {
    Surface* base = mesh.surf_list[p];
    Surface* animated = mesh.anim_surf_list[p];
    if (!base || !animated) continue;
    const size_t n3 = 3 * static_cast<size_t>(std::max(animated->no_verts, 0));
    std::vector<float>& times = animated->vert_weight4;
    const size_t j = static_cast<size_t>(
        std::find_if(times.begin(), times.end(), [frame](float t) { return !(t < frame); }) -
        times.begin());
    // The new block goes in before block j; the key data must hold block 0 and reach block j.
    if (base->vert_coords.size() < n3 || j * n3 > base->vert_coords.size()) continue;
    const std::vector<float> block =
        TransformedRestBlock(mesh, *base, n3, pos_key, rot_key, scale_key);
    times.insert(times.begin() + static_cast<std::ptrdiff_t>(j), frame);
    base->vert_coords.insert(base->vert_coords.begin() + static_cast<std::ptrdiff_t>(j * n3),
                             block.begin(), block.end());
    base->reset_vbo |= 1;
  }
}

// ---- Sequences from a model file ----

// Keys of one bone after a file's frames 0..length were appended at frame total: a namesake's
// keys take the place of the old last frame onwards; other bones get empty frames.
void AppendBoneKeys(Bone& bone, const Bone* source, int total, int length) {
  AnimationKeys& k = *bone.keys;
  const size_t end = static_cast<size_t>(total) + static_cast<size_t>(length) + 1;
  if (source && source->keys) {
    k.Resize(static_cast<size_t>(total));
    k.Append(*source->keys, static_cast<size_t>(length) + 1);
  } else {
    k.Resize(end);
  }
  k.frames = total + length;
}

}  // namespace

// ---- Playing ----

void Entity::Animate(int mode, float speed, int seq, int trans) {
  if (!ValidSeq(*this, seq)) return;
  anim_mode = mode;
  anim_speed = speed;
  anim_seq = seq;
  anim_trans = trans;
  anim_update = 1;
  anim_time = trans > 0 ? 0.0f : static_cast<float>(anim_seqs_first[seq]);
  if (anim_list == 0) {
    anim_list = 1;
    animate_list.push_back(this);
  }
}

void Entity::SetAnimTime(float time, int seq) {
  if (!ValidSeq(*this, seq)) return;
  anim_mode = -1;
  anim_trans = 0;
  anim_update = 0;
  anim_speed = 0;
  anim_seq = seq;
  const int first = anim_seqs_first[seq];
  const int last = anim_seqs_last[seq];
  double t = static_cast<double>(time) + first;
  t = std::isfinite(t) ? WrapIntoSequence(t, first, last) : first;
  if (Mesh* mesh = dynamic_cast<Mesh*>(this))
    Animation::AnimateMesh(mesh, static_cast<float>(t), first, last);
  anim_time = static_cast<float>(t);
}

float Entity::AnimTime() const {
  if (anim_trans > 0 || anim_mode == 0 || !ValidSeq(*this, anim_seq)) return 0;
  return anim_time - static_cast<float>(anim_seqs_first[anim_seq]);
}

int Entity::AnimLength() const {
  if (!ValidSeq(*this, anim_seq)) return 0;
  return ClampedSum(anim_seqs_last[anim_seq], -int64_t{anim_seqs_first[anim_seq]});
}

// ---- Sequence table ----

int Entity::ExtractAnimSeq(int first_frame, int last_frame, int seq) {
  if (!ValidSeq(*this, seq)) return 0;
  const int base = seq == 0 ? 0 : anim_seqs_first[seq];
  return AppendSequence(*this, ClampedSum(first_frame, base), ClampedSum(last_frame, base));
}

int Entity::AddAnimSeq(int length) {
  if (length < 0) return 0;
  Mesh* mesh = dynamic_cast<Mesh*>(this);
  EnsureSequenceZero(*this);
  if (anim != 0) {
    const int total = anim_seqs_last[0];
    const int end = ClampedSum(total, length);
    AppendSequence(*this, total, end);
    anim_seqs_last[0] = end;
    if (mesh && anim == 1) {
      for (Bone* bone : mesh->bones) {
        if (!bone || !bone->keys || end < 0) continue;
        bone->keys->frames = end;
        bone->keys->Resize(static_cast<size_t>(end) + 1);
      }
    } else if (mesh && anim == 2) {
      for (Surface* s : mesh->anim_surf_list)
        if (s && !s->vert_weight4.empty()) s->vert_weight4.back() = static_cast<float>(end);
    }
    return no_seqs;
  }
  // A repeat borrows its surfaces: keying them would change the mesh it repeats.
  if (!mesh || mesh->no_surfs < 0) return no_seqs;
  anim = 2;
  anim_render = 1;
  anim_seqs_first[0] = 0;
  anim_seqs_last[0] = length;
  for (Surface* s : mesh->surf_list) {
    Surface* twin = new Surface();  // listed in anim_surf_list, so the mesh owns it
    twin->no_verts = s->no_verts;
    twin->vert_coords = s->vert_coords;
    twin->vmin = s->vmin;
    twin->vmax = s->vmax;
    twin->vert_weight4 = {0.0f, static_cast<float>(length)};
    s->vert_coords.insert(s->vert_coords.end(), twin->vert_coords.begin(), twin->vert_coords.end());
    mesh->anim_surf_list.push_back(twin);
  }
  return no_seqs;
}

int Entity::LoadAnimSeq(const std::string& file) {
  Mesh* loaded = Mesh::readers.b3d ? Mesh::readers.b3d(file, nullptr) : nullptr;
  Mesh* mesh = dynamic_cast<Mesh*>(this);
  const bool usable = loaded && mesh && anim != 0 && loaded->anim != 0 &&
                      !loaded->anim_seqs_last.empty() && loaded->anim_seqs_last[0] >= 0;
  if (!usable) {
    if (loaded) loaded->FreeEntity();
    return 0;
  }
  EnsureSequenceZero(*this);
  const int total = std::max(anim_seqs_last[0], 0);
  const int length = std::min(loaded->anim_seqs_last[0], INT_MAX - total);
  AppendSequence(*this, total, total + length);
  anim_seqs_last[0] = total + length;
  for (Bone* bone : mesh->bones) {
    if (!bone || !bone->keys) continue;
    AppendBoneKeys(*bone, dynamic_cast<const Bone*>(loaded->FindChild(bone->name)), total, length);
  }
  loaded->FreeEntity();
  return no_seqs;
}

// ---- Key frames ----

void Entity::SetAnimKey(float frame, int pos_key, int rot_key, int scale_key) {
  Mesh* mesh = dynamic_cast<Mesh*>(this);
  if (!mesh) return;
  if (anim == 1)
    RecordBoneKeys(*mesh, frame, pos_key != 0, rot_key != 0, scale_key != 0);
  else if (anim == 2)
    RecordVertexKeys(*mesh, frame, pos_key != 0, rot_key != 0, scale_key != 0);
}
