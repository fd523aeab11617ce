// The binding's B3D reader. The file is read whole and walked by tags: the loop peeks four bytes,
// acts on one of the nine chunk tags and otherwise skips one byte; a chunk's records run until the
// next four bytes spell a tag. One load's state lives in a B3DLoad and ends with it.
#include "binding/b3d.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "binding/brush.h"
#include "binding/mesh.h"
#include "binding/model_file.h"
#include "binding/pick_maths.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/commands/glue.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_format.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/byte_cursor.h"
#include "engine/scene/matrix.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"

namespace {

constexpr int kNoTag = -1;

// The format's tags as the 32-bit words their bytes make in memory, in tag number order.
constexpr std::array<uint32_t, b3d::kTags.size()> MakeTagWords() {
  std::array<uint32_t, b3d::kTags.size()> words{};
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t k = 0; k < 4; ++k) words[i] |= uint32_t(uint8_t(b3d::kTags[i][k])) << (8 * k);
  if constexpr (std::endian::native == std::endian::big)
    for (uint32_t& w : words) w = __builtin_bswap32(w);
  return words;
}
constexpr std::array<uint32_t, b3d::kTags.size()> kTagWords = MakeTagWords();

// Every tag is four capital letters, so a word with a byte outside 0x40 to 0x5F spells none: most
// record data is turned away by this one test.
constexpr uint32_t kLetterMask = 0xE0E0E0E0u, kLetterBits = 0x40404040u;
constexpr bool AllTagsAreLetters() {
  for (uint32_t w : kTagWords)
    if ((w & kLetterMask) != kLetterBits) return false;
  return true;
}
static_assert(AllTagsAreLetters());

// A record the cursor holds whole (the caller has checked), read without a test per value.
class Record {
 public:
  Record(ByteCursor& in, size_t n) : at_(in.Peek(n).data()) { in.Skip(n); }
  int32_t Int() { return static_cast<int32_t>(Word()); }
  float Float() {
    const uint32_t bits = Word();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

 private:
  uint32_t Word() {
    uint32_t w;
    std::memcpy(&w, at_, 4);
    at_ += 4;
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    return w;
  }
  const char* at_;
};

// An allocator whose growth leaves new values unset, for arrays the reader writes whole.
template <class T>
struct Unset : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unset<U>;
  };
  Unset() = default;
  template <class U>
  Unset(const Unset<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using UnsetVector = std::vector<T, Unset<T>>;

// The vertices of the last VRTS chunk, each stored as AddVertex, VertexColor, VertexNormal and
// VertexTexCoords would store it in a surface (z turned, colours scaled), so that a surface takes
// a range of them by copying.
struct VertexSet {
  int flags = 0;
  size_t count = 0;
  std::vector<float> coords, normals, colours, uv0, uv1;  // 3, 3, 4, 2, 2 per vertex
  int64_t Count() const { return static_cast<int64_t>(count); }
};

// Node values in the entity convention (the engine reader's): position and rotation as read,
// the rotation's angles with the pitch turned.
struct NodeValues {
  b3d::NodeRecord record;
  float pitch = 0, yaw = 0, roll = 0;
};

class B3DLoad {
 public:
  B3DLoad(std::span<const uint8_t> bytes, const std::shared_ptr<TEntity>& parent, bool load_textures)
      : in_(bytes), caller_parent_(parent), load_textures_(load_textures),
        vertex_budget_(static_cast<int64_t>(bytes.size()) * B3D::kVerticesPerFileByte),
        key_budget_(B3D::KeyBudget(bytes.size())), last_tris_(b3d::LastTris(bytes)) {}

  std::shared_ptr<TMesh> Run();

 private:
  // The number of the chunk tag spelled by the next four bytes, or kNoTag. Records are read while
  // it is kNoTag, so this runs once per record: the bytes are compared as one word.
  int PeekTag() const { return in_.Has(4) ? TagAt(in_.Here()) : kNoTag; }
  static int TagAt(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    if ((word & kLetterMask) != kLetterBits) return kNoTag;
    for (size_t i = 0; i < kTagWords.size(); ++i)
      if (word == kTagWords[i] && i != b3d::kPhys) return static_cast<int>(i);
    return kNoTag;
  }
  bool AtRecord() const { return !in_.AtEnd() && PeekTag() == kNoTag; }
  bool NextIs(b3d::TagId tag) const { return PeekTag() == tag; }

  bool PlaceNode(int32_t length);
  void ReadTexs();
  void ReadBrus();
  void ReadNode();
  void ReadMesh();
  void ReadAnim();
  void ReadVrts();
  void ReadTris();
  void FinishRun(bool vertices_done = false);
  void CutSurface(size_t first_tri, size_t end_tri, int32_t lo, int32_t hi, bool vertices_done);
  void ReadBone();
  void AddWeights(int n, const std::vector<b3d::WeightRecord>& weights);
  void SetBindPose(const std::shared_ptr<TBone>& bone);
  void ReadKeys();

  std::shared_ptr<TEntity> ParentForNew() const;
  void MakeNodeMesh(bool from_mesh_chunk);
  void SetNodeTransform(TEntity& e) const;
  std::shared_ptr<TBrush> BrushAt(int32_t id) const;

  ByteCursor in_;
  std::shared_ptr<TEntity> caller_parent_;
  bool load_textures_;

  std::vector<std::shared_ptr<TTexture>> textures_;
  std::vector<std::shared_ptr<TBrush>> brushes_;

  int64_t node_end_[b3d::kMaxNodeLevels] = {};
  int level_ = -1;
  std::shared_ptr<TEntity> root_, last_, parent_;
  NodeValues node_;

  std::shared_ptr<TMesh> mesh_;  // the last MESH chunk's, or the first empty node's before any
  int32_t mesh_brush_id_ = -1;
  VertexSet vertices_;
  bool have_vertices_ = false;
  b3d::TriangleRun<UnsetVector<int32_t>> run_;
  int tag_ = kNoTag, previous_tag_ = kNoTag;
  int32_t chunk_length_ = 0;  // of the current chunk: a size hint only, never a bound
  int64_t vertex_budget_;

  int anim_frames_ = 0;
  std::shared_ptr<TBone> bone_;
  int bone_count_ = 0;  // bones are numbered across the file, as the engine's reader does
  int64_t key_budget_;
  std::map<const Entity*, Matrix> bind_;  // bind pose over bone parents, by engine bone
  size_t last_tris_;  // where the file's last "TRIS" bytes start

  float normal_[3] = {0, 0, 0};
  float colour_[4] = {0, 0, 0, 0};
  float uvw_[3] = {0, 0, 0};
};

std::shared_ptr<TMesh> B3DLoad::Run() {
  if (TB3D::ReadTag(in_) != b3d::kHeaderTag) {
    std::printf("Invalid b3d file\n");
    std::fflush(stdout);
    return nullptr;
  }
  in_.Skip(8);
  if (in_.Int() / 100 >= 1) {
    std::printf("Invalid b3d file version\n");
    std::fflush(stdout);
    return nullptr;
  }
  while (!in_.AtEnd()) {
    const int peeked = PeekTag();
    if (peeked == kNoTag) {
      tag_ = kNoTag;
      in_.Skip(1);
      continue;
    }
    previous_tag_ = tag_;
    tag_ = peeked;
    in_.Skip(4);
    const int32_t length = in_.Int();
    chunk_length_ = length;
    if (tag_ == b3d::kNode && !PlaceNode(length)) continue;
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
      default: break;
    }
  }
  FinishRun(true);
  // Painting copied what it needed. The slots are emptied first: freeing a brush forgets its slot
  // textures' wrappers, and the textures stay with the model.
  for (const auto& brush : brushes_) {
    for (auto& slot : brush->tex) slot.reset();
    brush->FreeBrush();
  }
  return std::dynamic_pointer_cast<TMesh>(root_);
}

// ---- Hierarchy ----

// The level of a NODE from the ends of the open NODE chunks, and the parent for its entity. A
// NODE nested past the deepest level is skipped by its length (false).
bool B3DLoad::PlaceNode(int32_t length) {
  const int64_t p = static_cast<int64_t>(in_.Pos());
  if (level_ < 0) {
    level_ = 0;
    node_end_[0] = p + length;
    parent_ = nullptr;
    return true;
  }
  // A NODE whose header starts within 8 bytes of the enclosing chunk's end is nested in it. The
  // search stops at level 1: a second top-level NODE hangs under the root, so that everything a
  // load makes is reached from the mesh it returns.
  int n = level_ + 1;
  while (n > 1 && p - node_end_[n - 1] > 7) --n;
  if (n >= b3d::kMaxNodeLevels) {
    in_.Skip(static_cast<size_t>(std::max(length, 0)));
    return false;
  }
  node_end_[n] = p + length;
  if (n == level_ + 1) {
    parent_ = last_;
  } else if (n < level_) {
    parent_ = root_;
    for (int i = 1; i < n && parent_ && parent_->CountChildren() > 0; ++i) parent_ = parent_->GetChild(parent_->CountChildren());
  }
  level_ = n;
  return true;
}

std::shared_ptr<TEntity> B3DLoad::ParentForNew() const {
  if (!root_) return caller_parent_;
  return level_ > 0 && parent_ ? parent_ : root_;
}

void B3DLoad::SetNodeTransform(TEntity& e) const {
  const b3d::NodeRecord& r = node_.record;
  e.NameEntity(r.name);
  *e.px = r.position[0], *e.py = r.position[1], *e.pz = r.position[2];
  *e.sx = r.scale[0], *e.sy = r.scale[1], *e.sz = r.scale[2];
  *e.rx = node_.pitch, *e.ry = node_.yaw, *e.rz = node_.roll;
  *e.qw = r.rotation[0], *e.qx = r.rotation[1], *e.qy = r.rotation[2], *e.qz = r.rotation[3];
  TQuaternion::QuatToMat(-r.rotation[0], r.rotation[1], r.rotation[2], -r.rotation[3], e.rotmat);
}

// A MESH chunk's mesh becomes the current mesh; an empty node's only while there is none yet, so
// that tag and armature nodes among the bones leave them on their mesh.
void B3DLoad::MakeNodeMesh(bool from_mesh_chunk) {
  auto mesh = TMesh::CreateMesh(ParentForNew());
  if (!root_) root_ = mesh;
  mesh->NameClass("Mesh");
  SetNodeTransform(*mesh);
  mesh->UpdateMat(0);
  last_ = mesh;
  if (from_mesh_chunk || !mesh_) mesh_ = mesh;
}

void B3DLoad::ReadNode() {
  b3d::NodeRecord& r = node_.record;
  r.name = TB3D::b3dReadString(in_);
  for (float& f : r.position) f = in_.Float();
  for (float& f : r.scale) f = in_.Float();
  for (float& f : r.rotation) f = in_.Float();
  float pitch = 0;
  TQuaternion::QuatToEuler(r.rotation[0], r.rotation[1], r.rotation[2], -r.rotation[3], pitch, node_.yaw, node_.roll);
  node_.pitch = -pitch;
  bone_ = nullptr;  // keys after this node belong to its own bone
  if (NextIs(b3d::kNode) || NextIs(b3d::kAnim)) MakeNodeMesh(false);
}

// ---- Textures and brushes ----

void B3DLoad::ReadTexs() {
  while (AtRecord()) {
    b3d::TextureRecord r;
    r.file = TB3D::b3dReadString(in_);
    if (!in_.Has(b3d::kTextureRecordFixed)) return;
    r.flags = in_.Int();
    in_.Skip(b3d::kTextureRecordFixed - 4);  // blend, position, scale and rotation: not applied
    const int flags = r.flags & ~b3d::kTextureSecondSet;
    if (load_textures_) ModelFolder::EnterCurrent();
    textures_.push_back(load_textures_ ? TTexture::LoadTexture(ModelTextureName(r.file), flags) : nullptr);
  }
}

void B3DLoad::ReadBrus() {
  const int32_t n_texs = in_.Int();
  const size_t indices = static_cast<size_t>(std::max(n_texs, 0));
  while (AtRecord()) {
    b3d::BrushRecord r;
    r.name = TB3D::b3dReadString(in_);
    if (!in_.Has(b3d::kBrushRecordFixed) || (in_.Remaining() - b3d::kBrushRecordFixed) / 4 < indices) return;
    r.red = in_.Float(), r.green = in_.Float(), r.blue = in_.Float(), r.alpha = in_.Float();
    r.shininess = in_.Float();
    r.blend = in_.Int();
    r.fx = in_.Int();
    auto brush = TBrush::CreateBrush(255, 255, 255);
    brush->NameBrush(r.name);
    *brush->no_texs = std::min(n_texs < 0 ? 0 : n_texs, kBrushTextureSlots);
    *brush->red = r.red, *brush->green = r.green, *brush->blue = r.blue, *brush->alpha = r.alpha;
    *brush->shine = r.shininess;
    *brush->blend = r.blend;
    *brush->fx = r.fx;
    for (size_t i = 0; i < indices; ++i) {
      const int32_t index = in_.Int();
      if (i >= static_cast<size_t>(kBrushTextureSlots)) continue;  // read and dropped
      const bool known = index >= 0 && static_cast<size_t>(index) < textures_.size() && textures_[index];
      if (known)
        brush->BrushTexture(textures_[static_cast<size_t>(index)], 0, static_cast<int>(i));
      else
        brush->tex[i] = nullptr;
    }
    brushes_.push_back(brush);
  }
}

std::shared_ptr<TBrush> B3DLoad::BrushAt(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= brushes_.size()) return nullptr;
  return brushes_[static_cast<size_t>(id)];
}

// ---- Meshes ----

void B3DLoad::ReadMesh() {
  mesh_brush_id_ = in_.Int();
  MakeNodeMesh(true);
}

void B3DLoad::ReadAnim() {
  b3d::AnimRecord r;
  r.flags = in_.Int();
  r.frames = in_.Int();
  r.fps = in_.Float();
  anim_frames_ = std::clamp(r.frames, 0, B3D::kMaxAnimFrames);
  if (!mesh_) return;
  Mesh* m = EngineOf<Mesh>(mesh_);
  *mesh_->anim = 1;
  m->anim_seqs_first.assign(1, 0);
  m->anim_seqs_last.assign(1, anim_frames_);
  // One companion per surface; a second ANIM chunk only adds them for surfaces made since.
  for (size_t i = m->anim_surf_list.size(); i < m->surf_list.size(); ++i) {
    Surface* s = m->surf_list[i];
    auto twin = TSurface::CreateObject(new Surface());
    commands::ResizeSurfaceBoneArrays(twin->instance, s);
    *twin->no_verts = s->no_verts;
    *twin->vmin = s->vmin;
    *twin->vmax = s->vmax;
    mesh_->ListPushBack(mesh_->anim_surf_list, twin);  // listed, so the mesh owns it
  }
}

void B3DLoad::ReadVrts() {
  const b3d::VertexChunkHeader h = b3d::ReadVertexChunkHeader(in_);
  have_vertices_ = true;
  vertices_ = VertexSet{};
  VertexSet& v = vertices_;
  v.flags = h.flags;
  const b3d::VertexLayout layout(h);
  const size_t record = layout.record;
  // The records the chunk holds whole, counted first: each starts where no tag does and fits in
  // the file. The arrays are then sized once and each vertex written in place.
  const size_t count = b3d::CountRecords(in_, record, [this] { return AtRecord(); });
  v.count = count;
  v.coords.resize(3 * count), v.normals.resize(3 * count), v.colours.resize(4 * count);
  v.uv0.resize(2 * count), v.uv1.resize(2 * count);
  // A coordinate set the file does not hold stays 0.
  b3d::DecodeVertices(in_.Here(), count, layout, normal_, colour_, uvw_,
                      {v.coords.data(), v.normals.data(), v.colours.data(), {v.uv0.data(), v.uv1.data()}});
  in_.Skip(count * record);
}

void B3DLoad::ReadTris() {
  const int32_t brush_id = in_.Int();
  const bool usable = mesh_ && have_vertices_;
  if (usable && (!run_.active || previous_tag_ != b3d::kTris || brush_id != run_.brush_id)) {
    FinishRun();
    run_.active = true;
    run_.brush_id = brush_id;
  }
  // The records the chunk holds whole, counted by the tag test alone: each starts where no tag
  // does.
  constexpr size_t kTriangleBytes = sizeof(b3d::TriangleRecord::v);  // three 32-bit corners
  const uint8_t* const first = in_.Here();
  size_t records = 0;
  for (size_t left = in_.Remaining(); left >= kTriangleBytes && TagAt(first + records * kTriangleBytes) == kNoTag;
       left -= kTriangleBytes)
    ++records;
  in_.Skip(records * kTriangleBytes);
  if (!usable) return;
  // Triangles with every corner inside the vertices held join the run, read in one pass into room
  // made once; the run's lowest and highest corner are kept as they come.
  const uint64_t count = static_cast<uint64_t>(vertices_.Count());
  UnsetVector<int32_t>& corners = run_.corners;
  const size_t had = corners.size();
  corners.resize(had + 3 * records);
  int32_t* out = corners.data() + had;
  const int32_t* end = b3d::KeepTriangles(first, records, count, out, run_.least, run_.most);
  corners.resize(static_cast<size_t>(end - corners.data()));
  if (auto brush = BrushAt(mesh_brush_id_)) mesh_->PaintEntity(brush);
  if (NextIs(b3d::kTris)) return;
  FinishRun(in_.Pos() > last_tris_);
  if (!(vertices_.flags & b3d::kVertexNormal)) mesh_->UpdateNormals();
}

// Cuts the run's triangles into surfaces, each holding the vertex range its triangles use, with
// the corners rebased to it.
void B3DLoad::FinishRun(bool vertices_done) {
  b3d::FinishTriangleRun(run_, vertex_budget_, [&](size_t first_tri, size_t end_tri, int32_t lo, int32_t hi) {
    CutSurface(first_tri, end_tri, lo, hi, vertices_done);
  });
}

// vertices_done: no later triangle uses the vertices of the set.
void B3DLoad::CutSurface(size_t first_tri, size_t end_tri, int32_t lo, int32_t hi, bool vertices_done) {
  auto s = mesh_->CreateSurface(nullptr);
  Surface* e = s->instance;
  if (!e) return;
  // The vertices and triangles as AddVertex, VertexColor, VertexNormal, VertexTexCoords (set 1)
  // and AddTriangle would store them: the vertices copied from the set, which holds them so.
  // A surface taking every vertex of a set no later triangle uses takes the arrays themselves.
  VertexSet& v = vertices_;
  const size_t count = static_cast<size_t>(hi - lo) + 1;
  const size_t from = static_cast<size_t>(lo);
  const bool whole = vertices_done && lo == 0 && count == v.count && e->no_verts == 0 && e->vert_coords.empty() &&
                     e->vert_norm.empty() && e->vert_col.empty() && e->vert_tex_coords0.empty() &&
                     e->vert_tex_coords1.empty();
  if (whole) v.count = 0;
  auto append = [&](std::vector<float>& to, std::vector<float>& set, size_t stride) {
    if (whole) {
      to.swap(set);
      return;
    }
    to.insert(to.end(), set.begin() + static_cast<ptrdiff_t>(stride * from),
              set.begin() + static_cast<ptrdiff_t>(stride * (from + count)));
  };
  append(e->vert_coords, v.coords, 3);
  append(e->vert_norm, v.normals, 3);
  append(e->vert_col, v.colours, 4);
  append(e->vert_tex_coords0, v.uv0, 2);
  append(e->vert_tex_coords1, v.uv1, 2);
  e->no_verts += static_cast<int>(count);
  e->reset_vbo |= 14;  // texture coordinates, normals, colours
  *s->vmin = lo;
  *s->vmax = hi;
  const size_t at = e->tris.size();
  e->tris.resize(at + 3 * (end_tri - first_tri));
  uint16_t* out = e->tris.data() + at;
  for (size_t t = first_tri; t < end_tri; ++t, out += 3) {
    const int32_t* c = &run_.corners[t * 3];
    out[0] = static_cast<uint16_t>(c[2] - lo), out[1] = static_cast<uint16_t>(c[1] - lo), out[2] = static_cast<uint16_t>(c[0] - lo);
  }
  e->no_tris += static_cast<int>(end_tri - first_tri);
  if (end_tri > first_tri) e->reset_vbo |= 19;
  if (auto brush = BrushAt(run_.brush_id)) s->PaintSurface(brush);
}

// ---- Bones and keys ----

// A bone goes to the current mesh wherever its node stands: below the mesh, or beside it (an
// armature next to the skinned mesh under one node). It hangs under its node's parent.
void B3DLoad::ReadBone() {
  const std::shared_ptr<TEntity> parent = ParentForNew();
  const int64_t entries = int64_t{anim_frames_} + 1;
  const bool usable = EngineOf<Mesh>(mesh_) && entries <= key_budget_;
  std::vector<b3d::WeightRecord> weights;
  while (AtRecord() && in_.Has(8)) {
    b3d::WeightRecord w;
    Record in(in_, 8);
    w.vertex_id = in.Int();
    w.weight = in.Float();
    if (usable) weights.push_back(w);
  }
  if (!usable) return;
  key_budget_ -= entries;
  // A mesh with no ANIM chunk before its bones stays static, as the engine's reader leaves it:
  // the bone is made as for an animated mesh, so that it brings no animated twins along.
  Mesh* m = EngineOf<Mesh>(mesh_);
  const int anim = m->anim;
  if (anim == 0) m->anim = 1;
  Bone* made = commands::CreateBone(m, TEntity::GetInstance(parent));
  m->anim = anim;
  // The bone's number counts every bone of the file: it stands at that entry of its mesh's list.
  // The bone mirror, rebuilt once it stands there, makes the bone's wrapper (as CreateBone's
  // rebuild would have before the move), and the mesh counts as animated, as after CreateBone.
  const int n = ++bone_count_;
  m->bones.pop_back();
  commands::MeshSetBone(m, made, n);
  mesh_->CopyList(mesh_->bones);
  if (mesh_->is_anim == 0) {
    mesh_->is_anim = 1;
    mesh_->CopyList(mesh_->anim_surf_list);
  }
  auto bone = std::dynamic_pointer_cast<TBone>(TEntity::GetObject(made));
  if (!bone) return;
  AddWeights(n, weights);

  SetNodeTransform(*bone);
  const b3d::NodeRecord& r = node_.record;
  *bone->n_px = r.position[0], *bone->n_py = r.position[1], *bone->n_pz = -r.position[2];
  *bone->n_sx = r.scale[0], *bone->n_sy = r.scale[1], *bone->n_sz = r.scale[2];
  *bone->n_rx = node_.pitch, *bone->n_ry = node_.yaw, *bone->n_rz = node_.roll;
  *bone->n_qw = -r.rotation[0], *bone->n_qx = r.rotation[1], *bone->n_qy = r.rotation[2], *bone->n_qz = -r.rotation[3];
  if (bone->keys) {
    *bone->keys->frames = anim_frames_;
    commands::AnimationKeysResize(bone->keys->instance, anim_frames_);
  }
  bone->UpdateMat(0);
  SetBindPose(bone);
  bone_ = bone;
  last_ = bone;
}

// The bind pose over bone parents only (the space the pose is built in), and its inverse for
// skinning.
void B3DLoad::SetBindPose(const std::shared_ptr<TBone>& bone) {
  Matrix bind;
  commands::QuatToMat(*bone->n_qw, *bone->n_qx, *bone->n_qy, *bone->n_qz, &bind);
  bind.grid[12] = *bone->n_px, bind.grid[13] = *bone->n_py, bind.grid[14] = *bone->n_pz;
  const Entity* engine_bone = TEntity::GetInstance(bone);
  if (auto found = bind_.find(engine_bone->parent); found != bind_.end()) {
    Matrix local = bind;
    bind = found->second;
    commands::Multiply(&bind, &local);
  }
  commands::GetInverse(&bind, bone->inv_mat->instance);
  bind_[engine_bone] = bind;
}

// Inserts (bone n, weight) into the vertex's four slots, largest weight first, in every
// companion surface whose range holds the vertex (the engine list the mirror follows).
void B3DLoad::AddWeights(int n, const std::vector<b3d::WeightRecord>& weights) {
  // Each surface with the vertices its eight slot arrays all hold (they do not change here).
  struct Twin {
    Surface* s;
    size_t held;
  };
  std::vector<Twin> twins;
  for (Surface* s : EngineOf<Mesh>(mesh_)->anim_surf_list) {
    if (!s) continue;
    size_t held = SIZE_MAX;
    for (const auto* a : {&s->vert_bone1_no, &s->vert_bone2_no, &s->vert_bone3_no, &s->vert_bone4_no})
      held = std::min(held, a->size());
    for (const auto* a : {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3, &s->vert_weight4})
      held = std::min(held, a->size());
    twins.push_back({s, held});
  }
  for (const b3d::WeightRecord& w : weights) {
    for (const Twin& twin : twins) {
      Surface* s = twin.s;
      if (w.vertex_id < s->vmin || w.vertex_id > s->vmax) continue;
      const size_t k = static_cast<size_t>(w.vertex_id - s->vmin);
      if (k >= twin.held) continue;  // a vertex the surface does not hold
      s->InsertBoneWeight(k, n, w.weight);
    }
  }
}

void B3DLoad::ReadKeys() {
  const int32_t flags = in_.Int();
  size_t record = 4;
  if (flags & b3d::kKeyPosition) record += 12;
  if (flags & b3d::kKeyScale) record += 12;
  if (flags & b3d::kKeyRotation) record += 16;
  AnimationKeys* keys = bone_ && bone_->keys ? bone_->keys->instance : nullptr;
  while (AtRecord() && in_.Has(record)) {
    b3d::KeyRecord r;
    Record in(in_, record);
    r.frame = in.Int();
    if (flags & b3d::kKeyPosition)
      for (float& f : r.position) f = in.Float();
    if (flags & b3d::kKeyScale)
      for (float& f : r.scale) f = in.Float();
    if (flags & b3d::kKeyRotation)
      for (float& f : r.rotation) f = in.Float();
    // The arrays hold frames 0 to frames; keys outside them are dropped.
    if (!keys || r.frame < 0 || static_cast<size_t>(r.frame) >= keys->flags.size()) continue;
    const size_t i = static_cast<size_t>(r.frame);
    keys->flags[i] |= flags;
    if (flags & b3d::kKeyPosition) keys->px[i] = r.position[0], keys->py[i] = r.position[1], keys->pz[i] = -r.position[2];
    if (flags & b3d::kKeyScale) keys->sx[i] = r.scale[0], keys->sy[i] = r.scale[1], keys->sz[i] = r.scale[2];
    if (flags & b3d::kKeyRotation)
      keys->qw[i] = -r.rotation[0], keys->qx[i] = r.rotation[1], keys->qy[i] = r.rotation[2], keys->qz[i] = -r.rotation[3];
  }
}

}  // namespace

// ---- Entry points ----

std::shared_ptr<TMesh> TB3D::LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  File::WholeFile bytes;
  if (File::ReadRegularFile(url, bytes, kMaxFileBytes) != File::WholeRead::kRead) return nullptr;
  ModelFolder folder(url);
  return Read(bytes.Bytes(), parent, true);
}

std::shared_ptr<TMesh> TB3D::LoadAnimB3DFromStream(const TStreamPtr& stream, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent) {
  File::WholeFile bytes;
  const bool whole = ReadModelStream(stream, bytes, kMaxFileBytes);
  stream->Close();
  if (!whole) return nullptr;
  ModelFolder folder(url);
  return Read(bytes.Bytes(), parent, true);
}

std::shared_ptr<TMesh> TB3D::Read(std::span<const uint8_t> bytes, const std::shared_ptr<TEntity>& parent,
                                  bool load_textures) {
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  B3DLoad load(bytes, parent, load_textures);
  return load.Run();
}

std::string TB3D::ReadTag(const ByteCursor& in) { return std::string(in.Peek(4)); }

int TB3D::NewTag(const std::string& tag) { return tag != "PHYS" && IsB3DTag(tag) ? 1 : 0; }

std::string TB3D::b3dReadString(ByteCursor& in) {
  const std::string_view window = in.Peek(kMaxStringBytes);
  const size_t nul = window.find('\0');
  if (nul == std::string_view::npos) {
    in.Skip(window.size());
    return window.size() < static_cast<size_t>(kMaxStringBytes) ? std::string(window) : std::string();
  }
  in.Skip(nul + 1);
  return std::string(window.substr(0, nul));
}

void TB3D::TrimVerts(const std::shared_ptr<TSurface>& surface) {
  if (!surface || !surface->instance) return;
  commands::TrimVerts(surface->instance);
  surface->InitFields();
}
