// The B3D reader. The file is read whole into memory and walked by tags: the main loop peeks four
// bytes, acts on a known tag and otherwise skips one byte. Each chunk kind has its own step; the
// reader state of one load lives in a B3DLoad and ends with it.
//
// Where a file breaks the format's limits the reader drops what it cannot place instead of
// guessing: a triangle with an index outside its VRTS chunk, a key frame outside the animation,
// a texture or brush index outside its list, a BONE without a mesh before it, KEYS without their
// node's bone, a NODE nested past level 99.
#include "engine/loaders/b3d_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_format.h"
#include "engine/loaders/byte_cursor.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"
#include "engine/scene/quaternion.h"

namespace {

using b3d::TagId;

// Radians to degrees as the format's texture rotation has always been converted (a little below
// 180 / pi, so that pi / 2 in single precision gives exactly 90).
constexpr double kRadiansToDegrees = 57.29577791868205;
// A tag that is no known tag: the current tag after skipped bytes.
constexpr int kNoTag = -1;

// The known tags as the 32-bit words their bytes make in memory, in tag number order.
constexpr std::array<uint32_t, b3d::kTags.size()> MakeTagWords() {
  std::array<uint32_t, b3d::kTags.size()> words{};
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w |= static_cast<uint32_t>(static_cast<uint8_t>(b3d::kTags[i][k])) << (8 * k);
    words[i] = std::endian::native == std::endian::little ? w : __builtin_bswap32(w);
  }
  return words;
}
constexpr std::array<uint32_t, b3d::kTags.size()> kTagWords = MakeTagWords();

// The number of the tag spelled by the four bytes at `at`, or kNoTag. Records are read while it
// is kNoTag, so this runs once per record: the four bytes are compared as one word.
int TagIdAt(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  // Every tag is four capitals: most records fail this before any tag is compared.
  if ((word & 0xE0E0E0E0u) != 0x40404040u) return kNoTag;
  for (size_t i = 0; i < kTagWords.size(); ++i)
    if (word == kTagWords[i]) return static_cast<int>(i);
  return kNoTag;
}

// ---- Vertex ranges (shared by the reader and TrimVerts) ----

struct VertexArrays {
  std::vector<float>* array;
  size_t stride;
};

std::array<VertexArrays, 5> ArraysOf(Surface& s) {
  return {{{&s.vert_coords, 3}, {&s.vert_col, 4}, {&s.vert_norm, 3}, {&s.vert_tex_coords0, 2},
           {&s.vert_tex_coords1, 2}}};
}

// Copies vertices a to b of from (which holds them) into to, replacing to's vertices.
void CopyVertexRange(Surface& from, int a, int b, Surface& to) {
  auto src = ArraysOf(from);
  auto dst = ArraysOf(to);
  for (size_t i = 0; i < src.size(); ++i) {
    const size_t k = src[i].stride;
    const auto first = src[i].array->begin() + static_cast<ptrdiff_t>(a * k);
    const auto last = src[i].array->begin() + static_cast<ptrdiff_t>((b + 1) * k);
    dst[i].array->assign(first, last);
  }
  to.no_verts = b - a + 1;
}

// True when vmin..vmax lies inside the surface's vertex arrays and every triangle corner inside it.
bool TrimmableRange(Surface& s) {
  if (s.no_tris < 1 || s.vmin < 0 || s.vmin > s.vmax || s.vmax >= s.no_verts) return false;
  for (const VertexArrays& va : ArraysOf(s))
    if (va.array->size() != static_cast<size_t>(s.no_verts) * va.stride) return false;
  if (s.tris.size() != static_cast<size_t>(s.no_tris) * 3) return false;
  return std::all_of(s.tris.begin(), s.tris.end(),
                     [&](uint16_t v) { return v >= s.vmin && v <= s.vmax; });
}

// ---- One load ----

struct NodeValues {
  b3d::NodeRecord record;
  float pitch = 0, yaw = 0, roll = 0;  // the rotation as entity angles
};

class B3DLoad {
 public:
  B3DLoad(std::span<const uint8_t> bytes, Entity* parent, B3D::TextureLoader load_texture)
      : in_(bytes), caller_parent_(parent), load_texture_(load_texture), last_tris_(b3d::LastTris(bytes)),
        vertex_budget_(static_cast<int64_t>(bytes.size()) * B3D::kVerticesPerFileByte),
        key_budget_(B3D::KeyBudget(bytes.size())) {}

  Mesh* Run();

 private:
  // The number of the tag spelled by the next four bytes, or kNoTag.
  int PeekTagId() const { return in_.Has(4) ? TagIdAt(in_.Here()) : kNoTag; }
  bool AtRecord() const { return !in_.AtEnd() && PeekTagId() == kNoTag; }
  bool NextIs(TagId tag) const { return PeekTagId() == tag; }

  void PlaceNode(int32_t length);
  void ReadTexs();
  void ReadBrus();
  void ReadNode();
  void ReadMesh();
  void ReadAnim();
  void ReadVrts();
  void ReadTris();
  void FinishRun(bool holder_done = false);
  void CutSurface(size_t first_tri, size_t end_tri, int lo, int hi, bool holder_done);
  void ReadBone();
  Bone* MakeBone(int64_t entries);
  void SetBindPose(Bone& bone);
  void AddWeight(int n, const b3d::WeightRecord& w);
  void ReadKeys();
  void RegisterBone();

  Mesh* MakeNodeMesh(bool from_mesh_chunk);
  void SetNodeTransform(Entity& e) const;
  Entity* ParentForNew() const;
  void Attach(Entity* e);
  const Brush* BrushAt(int32_t id) const;

  ByteCursor in_;
  Entity* caller_parent_;
  B3D::TextureLoader load_texture_;

  std::vector<Texture*> textures_;  // one entry per TEXS record; none where it did not load
  std::vector<std::unique_ptr<Brush>> brushes_;
  int tag_ = kNoTag;
  int previous_tag_ = kNoTag;

  int64_t node_end_[b3d::kMaxNodeLevels] = {};
  int level_ = -1;
  bool node_dropped_ = false;  // the last NODE nested too deep: its contents make nothing
  Entity* root_ = nullptr;
  Entity* last_node_ = nullptr;
  Entity* parent_node_ = nullptr;
  NodeValues node_;

  Mesh* mesh_ = nullptr;  // the current mesh: the last MESH chunk's, or the first pivot's before any
  std::unique_ptr<Surface> holder_;  // the vertices of the last VRTS chunk
  // Where the file's last "TRIS" bytes start (none: the file's size). Past it no TRIS chunk can
  // come, so no later triangle uses the vertices held.
  size_t last_tris_;
  int vrts_flags_ = 0;
  int32_t mesh_brush_id_ = -1;
  b3d::TriangleRun<std::vector<int32_t>> run_;
  int64_t vertex_budget_;

  int anim_frames_ = 0;
  int bone_count_ = 0;
  Bone* bone_ = nullptr;        // the current bone: made by this node's BONE chunk
  Mesh* bone_mesh_ = nullptr;   // the mesh whose bone list takes it
  bool bone_pending_ = false;   // made but not yet registered
  int64_t key_budget_;
  std::unordered_map<Bone*, Matrix> bind_;  // bind pose over bone parents, by bone

  float normal_[3] = {0, 0, 0};
  float colour_[4] = {0, 0, 0, 0};  // red, green, blue 0 to 255; alpha 0 to 1
  float uvw_[3] = {0, 0, 0};
};

Mesh* B3DLoad::Run() {
  in_.Skip(12);  // the header's tag, length and version: not checked
  while (!in_.AtEnd()) {
    const int peeked = PeekTagId();
    if (peeked != kNoTag) {
      previous_tag_ = tag_;
      tag_ = peeked;
      in_.Skip(4);
      const int32_t length = in_.Int();
      if (tag_ == b3d::kNode) PlaceNode(length);
    } else {
      tag_ = kNoTag;
    }
    switch (tag_) {
      case b3d::kTexs: ReadTexs(); break;
      case b3d::kBrus: ReadBrus(); break;
      case b3d::kNode: ReadNode(); break;
      case b3d::kAnim: ReadAnim(); break;
      case b3d::kMesh: ReadMesh(); break;
      case b3d::kVrts: ReadVrts(); break;
      case b3d::kTris: ReadTris(); break;
      case b3d::kBone: ReadBone(); break;
      case b3d::kKeys: ReadKeys(); break;
      default: in_.Skip(1); break;
    }
  }
  FinishRun(true);
  if (bone_pending_) RegisterBone();
  // The reader only ever makes a mesh its first node entity.
  return static_cast<Mesh*>(root_);
}

// ---- Hierarchy ----

// Decides the level of a NODE from the ends of the open NODE chunks and the parent for its entity.
void B3DLoad::PlaceNode(int32_t length) {
  const int64_t p = static_cast<int64_t>(in_.Pos());
  if (level_ < 0) {
    level_ = 0;
    node_end_[0] = p + length;
    parent_node_ = nullptr;
    node_dropped_ = false;
    return;
  }
  // A NODE whose header begins before the end of the open chunk at level n - 1 is nested in it.
  // The search stops at level 1: a second top-level NODE hangs under the root entity.
  int n = level_ + 1;
  while (n > 1 && p - node_end_[n - 1] > 7) --n;
  node_dropped_ = n >= b3d::kMaxNodeLevels;
  if (node_dropped_) return;
  node_end_[n] = p + length;
  if (n == level_ + 1) {
    parent_node_ = last_node_;
  } else if (n < level_) {
    // The last child at each level; a NODE that made no entity ends the walk early.
    parent_node_ = root_;
    for (int i = 1; i < n && parent_node_ && parent_node_->CountChildren() > 0; ++i)
      parent_node_ = parent_node_->GetChild(parent_node_->CountChildren());
  }
  level_ = n;
}

Entity* B3DLoad::ParentForNew() const {
  if (!root_) return caller_parent_;
  return level_ > 0 && parent_node_ ? parent_node_ : root_;
}

// Hangs a new node entity into the hierarchy: the first becomes the root under the caller's parent.
void B3DLoad::Attach(Entity* e) {
  e->AddParent(ParentForNew());
  if (!root_) root_ = e;
}

// Position (z turned into the stored frame by the rule's T(px, py, -pz)), scale, angles and the
// rotation matrix of the last node record, so that the world-matrix rule rebuilds the node's pose.
void B3DLoad::SetNodeTransform(Entity& e) const {
  const b3d::NodeRecord& r = node_.record;
  e.name = r.name;
  e.px = r.position[0], e.py = r.position[1], e.pz = r.position[2];
  e.sx = r.scale[0], e.sy = r.scale[1], e.sz = r.scale[2];
  e.rx = node_.pitch, e.ry = node_.yaw, e.rz = node_.roll;
  e.qw = r.rotation[0], e.qx = r.rotation[1], e.qy = r.rotation[2], e.qz = r.rotation[3];
  Quaternion::QuatToMat(-r.rotation[0], r.rotation[1], r.rotation[2], -r.rotation[3], &e.rotmat);
}

// A node's entity. A MESH chunk's mesh becomes the current mesh; an empty pivot's only while
// there is none yet, so that a tag or armature node among the bones leaves them on their mesh,
// and a file of bones under a pivot (an animation without a mesh) still has its bones held.
Mesh* B3DLoad::MakeNodeMesh(bool from_mesh_chunk) {
  Mesh* mesh = Mesh::CreateMesh(ParentForNew());
  if (!root_) root_ = mesh;
  SetNodeTransform(*mesh);
  mesh->UpdateMat();
  last_node_ = mesh;
  if (from_mesh_chunk || !mesh_) mesh_ = mesh;
  return mesh;
}

void B3DLoad::ReadNode() {
  b3d::NodeRecord& r = node_.record;
  r.name = in_.String();
  for (float& f : r.position) f = in_.Float();
  for (float& f : r.scale) f = in_.Float();
  for (float& f : r.rotation) f = in_.Float();
  float pitch = 0;
  Quaternion::QuatToEuler(r.rotation[0], r.rotation[1], r.rotation[2], -r.rotation[3], pitch, node_.yaw,
                          node_.roll);
  node_.pitch = -pitch;
  // Keys after this node belong to its own bone, if it makes one.
  if (bone_pending_) RegisterBone();
  bone_ = nullptr;
  if (!node_dropped_ && (NextIs(b3d::kNode) || NextIs(b3d::kAnim))) MakeNodeMesh(false);
}

// ---- Textures and brushes ----

void B3DLoad::ReadTexs() {
  while (AtRecord() && in_.StringFits(b3d::kTextureRecordFixed)) {
    b3d::TextureRecord r;
    r.file = in_.String();
    r.flags = in_.Int();
    r.blend = in_.Int();
    r.x_pos = in_.Float(), r.y_pos = in_.Float();
    r.x_scale = in_.Float(), r.y_scale = in_.Float();
    r.rotation = in_.Float();
    const int coords = (r.flags & b3d::kTextureSecondSet) ? 1 : 0;
    Texture* t = load_texture_ ? load_texture_(r.file, r.flags & ~b3d::kTextureSecondSet) : nullptr;
    if (t) {
      // Stored as read: the texture commands would store 1 / scale and -position.
      t->blend = r.blend;
      t->coords = coords;
      t->u_scale = r.x_scale, t->v_scale = r.y_scale;
      t->u_pos = r.x_pos, t->v_pos = r.y_pos;
      t->angle = static_cast<float>(r.rotation * kRadiansToDegrees);
    }
    textures_.push_back(t);  // brushes index the list, so a texture that did not load keeps its place
  }
}

void B3DLoad::ReadBrus() {
  const int32_t n_texs = in_.Int();
  const size_t indices = static_cast<size_t>(std::max(n_texs, 0));
  while (AtRecord() && in_.StringFits(b3d::kBrushRecordFixed, indices, 4)) {
    b3d::BrushRecord r;
    r.name = in_.String();
    r.red = in_.Float(), r.green = in_.Float(), r.blue = in_.Float(), r.alpha = in_.Float();
    r.shininess = in_.Float();
    r.blend = in_.Int();
    r.fx = in_.Int();
    std::unique_ptr<Brush> brush(Brush::CreateBrush(255, 255, 255));
    brush->no_texs = std::clamp(n_texs, 0, kBrushTextureSlots);
    brush->name = r.name;
    brush->red = r.red, brush->green = r.green, brush->blue = r.blue, brush->alpha = r.alpha;
    brush->shine = r.shininess;
    brush->blend = r.blend;
    brush->fx = r.fx;
    for (size_t i = 0; i < indices; ++i) {
      const int32_t index = in_.Int();
      if (i >= kBrushTextureSlots || index < 0 || static_cast<size_t>(index) >= textures_.size()) continue;
      Texture* t = textures_[static_cast<size_t>(index)];
      if (!t) continue;
      brush->tex[i] = t;
      brush->cache_frame[i] = t->texture;
    }
    brushes_.push_back(std::move(brush));
  }
}

const Brush* B3DLoad::BrushAt(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= brushes_.size()) return nullptr;
  return brushes_[static_cast<size_t>(id)].get();
}

// ---- Meshes ----

void B3DLoad::ReadMesh() {
  mesh_brush_id_ = in_.Int();
  // A MESH under a dropped node has no mesh: its triangles and bones are dropped with it.
  if (node_dropped_)
    mesh_ = nullptr;
  else
    MakeNodeMesh(true);
}

void B3DLoad::ReadAnim() {
  b3d::AnimRecord r;
  r.flags = in_.Int();
  r.frames = in_.Int();
  r.fps = in_.Float();
  anim_frames_ = std::clamp(r.frames, 0, B3D::kMaxAnimFrames);
  if (!mesh_ || node_dropped_) return;
  mesh_->anim = 1;
  mesh_->anim_seqs_first.assign(1, 0);
  mesh_->anim_seqs_last.assign(1, anim_frames_);
  mesh_->no_seqs = 0;
  // One twin per surface; a second ANIM chunk only adds twins for surfaces made since.
  for (size_t i = mesh_->anim_surf_list.size(); i < mesh_->surf_list.size(); ++i) {
    const Surface* s = mesh_->surf_list[i];
    Surface* twin = new Surface();
    twin->no_verts = s->no_verts;
    twin->vert_coords = s->vert_coords;
    twin->vmin = s->vmin;
    twin->vmax = s->vmax;
    const size_t entries = static_cast<size_t>(std::max(s->no_verts, 0)) + 1;
    for (auto* a : {&twin->vert_bone1_no, &twin->vert_bone2_no, &twin->vert_bone3_no, &twin->vert_bone4_no})
      a->assign(entries, 0);
    for (auto* a : {&twin->vert_weight1, &twin->vert_weight2, &twin->vert_weight3, &twin->vert_weight4})
      a->assign(entries, 0.0f);
    mesh_->anim_surf_list.push_back(twin);  // listed, so the mesh owns it
  }
}

void B3DLoad::ReadVrts() {
  holder_ = std::make_unique<Surface>();
  const b3d::VertexChunkHeader h = b3d::ReadVertexChunkHeader(in_);
  vrts_flags_ = h.flags;
  const b3d::VertexLayout layout(h);
  const size_t record = layout.record;
  // The records the chunk holds whole: each starts where no tag does and fits in the file.
  const size_t count = b3d::CountRecords(in_, record, [this] { return AtRecord(); });
  Surface& s = *holder_;
  s.vert_coords.resize(3 * count);
  s.vert_norm.resize(3 * count);
  s.vert_col.resize(4 * count);
  s.vert_tex_coords0.resize(2 * count);
  s.vert_tex_coords1.resize(2 * count);
  s.no_verts = static_cast<int>(count);
  // Each vertex stored as AddVertex, VertexColor, VertexNormal and VertexTexCoords would store
  // it, without a call and a range check per value.
  b3d::DecodeVertices(in_.Here(), count, layout, normal_, colour_, uvw_,
                      {s.vert_coords.data(), s.vert_norm.data(), s.vert_col.data(),
                       {s.vert_tex_coords0.data(), s.vert_tex_coords1.data()}});
  in_.Skip(count * record);
}

void B3DLoad::ReadTris() {
  const int32_t brush_id = in_.Int();
  const bool usable = mesh_ && holder_;
  if (usable && (!run_.active || previous_tag_ != b3d::kTris || brush_id != run_.brush_id)) {
    FinishRun();
    run_.active = true;
    run_.brush_id = brush_id;
  }
  // The records the chunk holds whole: each starts where no tag does.
  constexpr size_t kTriangleBytes = sizeof(b3d::TriangleRecord::v);  // three 32-bit corners
  const uint8_t* const first = in_.Here();
  size_t records = 0;
  for (size_t left = in_.Remaining(); left >= kTriangleBytes &&
                                      TagIdAt(first + records * kTriangleBytes) == kNoTag;
       left -= kTriangleBytes)
    ++records;
  in_.Skip(records * kTriangleBytes);
  if (!usable) return;
  // Triangles with every corner inside the vertices held join the run, in one pass.
  const uint32_t count = static_cast<uint32_t>(std::max(holder_->no_verts, 0));
  const size_t had = run_.corners.size();
  run_.corners.resize(had + 3 * records);
  int32_t* out = run_.corners.data() + had;
  const int32_t* end = b3d::KeepTriangles(first, records, count, out, run_.least, run_.most);
  run_.corners.resize(static_cast<size_t>(end - run_.corners.data()));
  if (const Brush* b = BrushAt(mesh_brush_id_)) mesh_->PaintEntity(b);
  if (NextIs(b3d::kTris)) return;
  FinishRun(in_.Pos() > last_tris_);
  if (!(vrts_flags_ & b3d::kVertexNormal)) mesh_->UpdateNormals();
}

// Cuts the run's triangles into surfaces, each holding the vertex range its triangles use with
// the indices rebased to it. holder_done: no later triangle uses the vertices held.
void B3DLoad::FinishRun(bool holder_done) {
  b3d::FinishTriangleRun(run_, vertex_budget_, [&](size_t first_tri, size_t end_tri, int32_t lo, int32_t hi) {
    CutSurface(first_tri, end_tri, lo, hi, holder_done);
  });
}

void B3DLoad::CutSurface(size_t first_tri, size_t end_tri, int lo, int hi, bool holder_done) {
  Surface* s = mesh_->CreateSurface();
  if (holder_done && lo == 0 && hi == holder_->no_verts - 1) {
    // The surface takes every vertex held and no triangle can use them again: moved, not copied.
    for (size_t i = 0; i < ArraysOf(*s).size(); ++i) ArraysOf(*s)[i].array->swap(*ArraysOf(*holder_)[i].array);
    s->no_verts = holder_->no_verts;
    holder_->ClearSurface(1, 1);
  } else {
    CopyVertexRange(*holder_, lo, hi, *s);
  }
  s->vmin = lo;
  s->vmax = hi;
  // The triangles as AddTriangle stores them (corners reversed), written in one pass.
  s->tris.resize(3 * (end_tri - first_tri));
  uint16_t* out = s->tris.data();
  for (size_t t = first_tri; t < end_tri; ++t, out += 3) {
    const int32_t* c = &run_.corners[t * 3];
    out[0] = static_cast<uint16_t>(c[2] - lo), out[1] = static_cast<uint16_t>(c[1] - lo), out[2] = static_cast<uint16_t>(c[0] - lo);
  }
  s->no_tris = static_cast<int>(end_tri - first_tri);
  s->reset_vbo |= 19;
  if (const Brush* b = BrushAt(run_.brush_id)) s->PaintSurface(b);
}

// ---- Bones ----

// A bone goes to the current mesh wherever its node stands: below the mesh, or beside it (an
// armature next to the skinned mesh under one node). It hangs under its node's parent.
void B3DLoad::ReadBone() {
  const int64_t entries = int64_t{anim_frames_} + 1;
  const bool usable = !node_dropped_ && mesh_ && entries <= key_budget_;
  // Each weight goes to the twins as it is read, under the number the bone gets.
  const int n = bone_count_ + 1;
  while (AtRecord() && in_.Has(8)) {
    b3d::WeightRecord w;
    w.vertex_id = in_.Int();
    w.weight = in_.Float();
    if (usable) AddWeight(n, w);
  }
  if (!usable) return;
  key_budget_ -= entries;
  bone_count_ = n;

  Bone* bone = MakeBone(entries);
  SetBindPose(*bone);
  bone_ = bone;
  bone_mesh_ = mesh_;
  bone_pending_ = true;
  if (!NextIs(b3d::kKeys)) RegisterBone();
}

// A bone from the last node record, hung under its parent node, with key arrays of `entries`
// entries. The rest pose is kept in the key convention: position in the stored frame, rotation as
// the keys hold it.
Bone* B3DLoad::MakeBone(int64_t entries) {
  Bone* bone = new Bone();
  bone->class_name = "Bone";
  SetNodeTransform(*bone);
  const b3d::NodeRecord& r = node_.record;
  bone->n_px = r.position[0], bone->n_py = r.position[1], bone->n_pz = -r.position[2];
  bone->n_sx = r.scale[0], bone->n_sy = r.scale[1], bone->n_sz = r.scale[2];
  bone->n_rx = node_.pitch, bone->n_ry = node_.yaw, bone->n_rz = node_.roll;
  bone->n_qw = -r.rotation[0], bone->n_qx = r.rotation[1], bone->n_qy = r.rotation[2], bone->n_qz = -r.rotation[3];
  bone->keys = std::make_unique<AnimationKeys>();
  bone->keys->frames = anim_frames_;
  bone->keys->Resize(static_cast<size_t>(entries));
  Attach(bone);
  bone->UpdateMat();
  return bone;
}

// The bind pose over bone parents only (the space of mat2), and its inverse for skinning.
void B3DLoad::SetBindPose(Bone& bone) {
  Matrix bind;
  Quaternion::QuatToMat(bone.n_qw, bone.n_qx, bone.n_qy, bone.n_qz, &bind);
  bind.grid[12] = bone.n_px, bind.grid[13] = bone.n_py, bind.grid[14] = bone.n_pz;
  if (auto it = bind_.find(dynamic_cast<Bone*>(bone.parent)); it != bind_.end()) {
    Matrix local = bind;
    bind = it->second;
    bind.Multiply(&local);
  }
  bind.GetInverse(&bone.inv_mat);
  bind_[&bone] = bind;
}

// Inserts (bone n, weight) into the vertex's four slots, largest weight first, in every twin whose
// range holds the vertex.
void B3DLoad::AddWeight(int n, const b3d::WeightRecord& w) {
  for (Surface* s : mesh_->anim_surf_list) {
    if (w.vertex_id < s->vmin || w.vertex_id > s->vmax) continue;
    const size_t k = static_cast<size_t>(w.vertex_id - s->vmin);
    std::vector<int>* no[4] = {&s->vert_bone1_no, &s->vert_bone2_no, &s->vert_bone3_no, &s->vert_bone4_no};
    std::vector<float>* wt[4] = {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3, &s->vert_weight4};
    if (std::any_of(std::begin(no), std::end(no), [&](auto* a) { return k >= a->size(); }) ||
        std::any_of(std::begin(wt), std::end(wt), [&](auto* a) { return k >= a->size(); }))
      continue;
    s->InsertBoneWeight(k, n, w.weight);
  }
}

void B3DLoad::ReadKeys() {
  const int32_t flags = in_.Int();
  size_t record = 4;
  if (flags & b3d::kKeyPosition) record += 12;
  if (flags & b3d::kKeyScale) record += 12;
  if (flags & b3d::kKeyRotation) record += 16;
  while (AtRecord() && in_.Has(record)) {
    b3d::KeyRecord r;
    r.frame = in_.Int();
    if (flags & b3d::kKeyPosition)
      for (float& f : r.position) f = in_.Float();
    if (flags & b3d::kKeyScale)
      for (float& f : r.scale) f = in_.Float();
    if (flags & b3d::kKeyRotation)
      for (float& f : r.rotation) f = in_.Float();
    if (!bone_ || r.frame < 0 || r.frame > bone_->keys->frames) continue;
    AnimationKeys& k = *bone_->keys;
    const size_t i = static_cast<size_t>(r.frame);
    k.flags[i] |= flags;
    if (flags & b3d::kKeyPosition) k.px[i] = r.position[0], k.py[i] = r.position[1], k.pz[i] = -r.position[2];
    if (flags & b3d::kKeyScale) k.sx[i] = r.scale[0], k.sy[i] = r.scale[1], k.sz[i] = r.scale[2];
    if (flags & b3d::kKeyRotation)
      k.qw[i] = -r.rotation[0], k.qx[i] = r.rotation[1], k.qy[i] = r.rotation[2], k.qz[i] = -r.rotation[3];
  }
  if (bone_pending_ && !NextIs(b3d::kKeys)) RegisterBone();
}

// The bone enters the entity list and its mesh's bone list (at its number) once.
void B3DLoad::RegisterBone() {
  bone_pending_ = false;
  Entity::entity_list.push_back(bone_);
  std::vector<Bone*>& bones = bone_mesh_->bones;
  if (bones.size() < static_cast<size_t>(bone_count_)) bones.resize(static_cast<size_t>(bone_count_), nullptr);
  bones[static_cast<size_t>(bone_count_) - 1] = bone_;
  last_node_ = bone_;
}

}  // namespace

// ---- Entry points ----

Mesh* B3D::LoadAnimB3D(const std::string& file, Entity* parent) {
  File::WholeFile bytes;
  if (!File::ReadWholeResourceFile(file, bytes)) return nullptr;
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  return ReadB3D(bytes.Bytes(), parent, &Texture::LoadTexture);
}

Mesh* B3D::ReadB3D(std::span<const uint8_t> bytes, Entity* parent, TextureLoader load_texture) {
  B3DLoad load(bytes, parent, load_texture);
  return load.Run();
}

Surface* B3D::TrimVerts(Surface* surface) {
  if (surface && surface->no_tris >= 1) TrimSurfaceVerts(surface);
  return surface;
}

void B3D::TrimSurfaceVerts(Surface* surface) {
  if (!surface || !TrimmableRange(*surface)) return;
  Surface trimmed;
  CopyVertexRange(*surface, surface->vmin, surface->vmax, trimmed);
  for (size_t i = 0; i < ArraysOf(*surface).size(); ++i) ArraysOf(*surface)[i].array->swap(*ArraysOf(trimmed)[i].array);
  surface->no_verts = trimmed.no_verts;
  for (uint16_t& v : surface->tris) v = static_cast<uint16_t>(v - surface->vmin);
  surface->reset_vbo = -1;
}

std::string ReadB3DString(File* file) {
  std::string s;
  while (!file->Eof()) {
    const char c = static_cast<char>(file->ReadByte());
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::string ReadB3DTag(File* file) {
  const int pos = file->FilePos();
  char tag[4];
  const int got = file->ReadBytes(tag, 1, 4);
  file->SeekFile(pos);
  return std::string(tag, static_cast<size_t>(std::max(got, 0)));
}
