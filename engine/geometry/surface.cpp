// Surface arrays, building, per-vertex access, smooth normals and box-mapped texture coordinates,
// and the registry of live surfaces with what hears of their deletion. The vertex buffer objects
// are filled in engine/render/surface_buffers.cpp.
#include "engine/geometry/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/geometry/surface_copy.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"

namespace {

constexpr double kInv255 = 0.00392156862745098;

// Element i of v, or 0 when v is too short.
template <typename T>
float At(const std::vector<T>& v, long long i) {
  return i >= 0 && i < static_cast<long long>(v.size()) ? static_cast<float>(v[i]) : 0.0f;
}

// Writes value at i when v holds it.
void Put(std::vector<float>& v, long long i, float value) {
  if (i >= 0 && i < static_cast<long long>(v.size())) v[i] = value;
}

// Writes the values from element first on when v holds all of them; false (and nothing
// written) otherwise.
bool PutAll(std::vector<float>& v, long long first, std::initializer_list<float> values) {
  if (first < 0 || first + static_cast<long long>(values.size()) > static_cast<long long>(v.size()))
    return false;
  std::copy(values.begin(), values.end(), v.begin() + first);
  return true;
}

// The appearance part of a brush that painting copies (not the custom blend factors).
void CopyLook(Brush& dst, const Brush& src) {
  dst.no_texs = src.no_texs;
  dst.name = src.name;
  dst.red = src.red;
  dst.green = src.green;
  dst.blue = src.blue;
  dst.alpha = src.alpha;
  dst.shine = src.shine;
  dst.blend = src.blend;
  dst.fx = src.fx;
  for (int i = 0; i < 8; ++i) {
    dst.tex[i] = src.tex[i];
    dst.cache_frame[i] = src.cache_frame[i];
  }
}

// An open-addressing map from keys to ints for the grouping's lookups, which add one entry per
// position or cell and never remove one: no allocation per entry, and one probe sequence per
// lookup. Hash must spread its bits over the whole word (the low bits pick the slot).
template <class Key, class Hash>
class FlatIndex {
 public:
  // The value of key; a new key gets -1 and sets fresh.
  int& At(const Key& key, bool& fresh) {
    if (2 * (count_ + 1) > slots_.size()) Grow(2 * (count_ + 1));
    size_t i = Hash{}(key) & (slots_.size() - 1);
    while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & (slots_.size() - 1);
    fresh = !slots_[i].used;
    if (fresh) {
      slots_[i] = {key, -1, true};
      ++count_;
    }
    return slots_[i].value;
  }
  // The value of key, or none.
  const int* Find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Hash{}(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (!slots_[i].used) return nullptr;
      if (slots_[i].key == key) return &slots_[i].value;
    }
  }
  void Reserve(size_t entries) {
    if (2 * entries > slots_.size()) Grow(2 * entries);
  }

 private:
  struct Slot {
    Key key{};
    int value = 0;
    bool used = false;
  };
  void Grow(size_t at_least) {
    size_t size = 16;
    while (size < at_least) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    count_ = 0;
    for (const Slot& s : old)
      if (s.used) {
        bool fresh;
        At(s.key, fresh) = s.value;
      }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// Per cell, the newest group made there, in 8-byte slots (a 32-bit key cut from the cell's
// hash, which also places it, and the group): cells whose keys meet share one list, which only
// adds candidates that the distance test turns away.
class CellIndex {
 public:
  // The group of the cell with this hash; a new cell gets -1.
  int& At(uint64_t hash) {
    if (2 * (count_ + 1) > slots_.size()) Grow(2 * (count_ + 1));
    const uint32_t key = static_cast<uint32_t>(hash >> 32);
    size_t i = key & (slots_.size() - 1);
    while (slots_[i].value != kEmpty && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i].value == kEmpty) {
      slots_[i] = {key, -1};
      ++count_;
    }
    return slots_[i].value;
  }
  // Starts fetching the slot where the cell with this hash would be looked for first.
  void Prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<uint32_t>(hash >> 32) & (slots_.size() - 1)]);
  }
  // The group of the cell with this hash, or none.
  const int* Find(uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const uint32_t key = static_cast<uint32_t>(hash >> 32);
    for (size_t i = key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].value == kEmpty) return nullptr;
      if (slots_[i].key == key) return &slots_[i].value;
    }
  }
  // Empties the index and sizes it for this many cells, keeping the block when it is big enough.
  void Start(size_t cells) {
    size_t size = 16;
    while (size < 2 * cells) size *= 2;
    slots_.assign(size, Slot{0, kEmpty});
    count_ = 0;
  }
  size_t Capacity() const { return slots_.capacity(); }
  void Release() { std::vector<Slot>().swap(slots_), count_ = 0; }

 private:
  static constexpr int32_t kEmpty = INT32_MIN;
  struct Slot {
    uint32_t key;
    int32_t value;
  };
  void Grow(size_t at_least) {
    size_t size = 16;
    while (size < at_least) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size, Slot{0, kEmpty}));
    const size_t mask = size - 1;
    for (const Slot& s : old) {
      if (s.value == kEmpty) continue;
      size_t i = s.key & mask;
      while (slots_[i].value != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// Spreads a 64-bit hash over all its bits.
inline size_t Mix(unsigned long long h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

#if defined(__SSE2__)
// x, y, z from p in the low lanes, 0 in the fourth; reads only the three floats.
inline __m128 Load3(const float* p) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
  return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

// (x * x + y * y) + z * z of v's low three lanes, in the low lane.
inline __m128 LengthSquared(__m128 v) {
  const __m128 sq = _mm_mul_ps(v, v);
  return _mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(sq, sq));
}
#endif

// Groups vertex positions that lie within 1e-6 of each other on every axis. Each vertex joins
// the earliest-made group whose first position is within the tolerance, looked up through a
// grid of cells, so the grouping depends only on the vertex order. A position met again (bit for
// bit) finds the group it joined then: later groups are all younger, so the answer cannot
// change. A position with a far or non-finite coordinate groups only with bit-identical ones.
class PositionGroups {
 public:
  // Cells 1/65536 wide, shifted by half a cell so that whole and simply divided numbers lie in a
  // cell's middle. A float times a power of two, plus a half, is exact in double for every
  // coordinate small enough to lie within the tolerance of another float (larger ones group only
  // with their own bits, which always find the same cell), so a position's cell and its place in
  // the cell are exact. A position within the tolerance of another lies in the same cell on an
  // axis, or in the neighbour on that axis when it is nearer the wall than kWallReach (the
  // tolerance, a little widened for the float rounding of the test, in cells).
  static constexpr double kCellsPerUnit = 65536.0;
  static constexpr double kWallReach = 0.0656;

  // The groups of n positions stored x, y, z after each other, in their order. Positions are
  // placed a block ahead of their lookups, so that the cells' slots can be fetched meanwhile.
  void GroupAll(const float* coords, size_t n, int* group) {
    constexpr size_t kBlock = 32;
    Where where[kBlock];
    for (size_t first = 0; first < n; first += kBlock) {
      const size_t m = std::min(kBlock, n - first);
      for (size_t i = 0; i < m; ++i) {
        Locate(coords + 3 * (first + i), where[i]);
        if (!where[i].far) cells_.Prefetch(where[i].hash);
      }
      for (size_t i = 0; i < m; ++i) group[first + i] = Join(coords + 3 * (first + i), where[i]);
    }
  }

  // The group of the position x, y, z at `at`.
  int GroupOf(const float* at) {
    Where w;
    Locate(at, w);
    return Join(at, w);
  }

 private:
  // Where a position lies: its cell and the cell's hash, and in bit a of low (high) whether it
  // lies near the low (high) wall of the cell on axis a; or that it is far.
  struct Where {
    long long cell[3];
    size_t hash;
    int low, high;
    bool far;
  };

  [[gnu::always_inline]] static void Locate(const float* at, Where& w) {
    const float p[3] = {at[0], at[1], at[2]};
    // Far or non-finite positions only group with bit-identical ones.
    w.far = !(std::fabs(p[0]) <= 1e12f && std::fabs(p[1]) <= 1e12f && std::fabs(p[2]) <= 1e12f);
    w.low = 0, w.high = 0;
    if (w.far) return;
#if defined(__SSE2__)
    // Within 32767 of the origin every cell fits 32 bits: x and y, then z, worked out in pairs
    // with the same operations as below.
    if (std::fabs(p[0]) < 32767.0f && std::fabs(p[1]) < 32767.0f && std::fabs(p[2]) < 32767.0f) {
      const __m128 xyz = Load3(at);
      const __m128d scale = _mm_set1_pd(kCellsPerUnit), half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
      const __m128d scaled[2] = {_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(xyz), scale), half),
                                 _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(xyz, xyz)), scale), half)};
      alignas(16) int32_t c[2][4];
      for (int i = 0; i < 2; ++i) {
        const __m128d toward_zero = _mm_cvtepi32_pd(_mm_cvttpd_epi32(scaled[i]));
        const __m128d floor = _mm_sub_pd(toward_zero, _mm_and_pd(_mm_cmpgt_pd(toward_zero, scaled[i]), one));
        const __m128d within = _mm_sub_pd(scaled[i], floor);
        w.low |= _mm_movemask_pd(_mm_cmplt_pd(within, _mm_set1_pd(kWallReach))) << (2 * i);
        w.high |= _mm_movemask_pd(_mm_cmpgt_pd(within, _mm_set1_pd(1.0 - kWallReach))) << (2 * i);
        _mm_store_si128(reinterpret_cast<__m128i*>(c[i]), _mm_cvttpd_epi32(floor));
      }
      w.cell[0] = c[0][0], w.cell[1] = c[0][1], w.cell[2] = c[1][0];
      w.low &= 7, w.high &= 7;
    } else
#endif
    for (int a = 0; a < 3; ++a) {
      const double scaled = static_cast<double>(p[a]) * kCellsPerUnit + 0.5;
      long long c = SaturatingCast<long long>(scaled);  // toward zero, then down: the floor
      c -= static_cast<double>(c) > scaled;
      w.cell[a] = c;
      const double within = scaled - static_cast<double>(c);
      w.low |= (within < kWallReach) << a;
      w.high |= (within > 1.0 - kWallReach) << a;
    }
    w.hash = CellHash(w.cell[0], w.cell[1], w.cell[2]);
  }

  [[gnu::always_inline]] int Join(const float* at, const Where& w) {
    const float p[3] = {at[0], at[1], at[2]};
    if (w.far) return FarGroup(p);
    int& head = cells_.At(w.hash);
    // A group first made at these very bits is the answer, without a look at the neighbours: no
    // older group was near them when it was made, and every group made since is younger.
    int best = -1;
    for (int g = head; g >= 0; g = groups_[g].next) {
      if (std::memcmp(groups_[g].v, p, sizeof p) == 0) return g;
      if ((best < 0 || g < best) && Near(groups_[g], p)) best = g;
    }
    // The neighbours across every nonempty set of the near walls.
    const int near = w.low | w.high;
    for (int m = near; m != 0; m = (m - 1) & near) {
      long long n[3] = {w.cell[0], w.cell[1], w.cell[2]};
      for (int a = 0; a < 3; ++a)
        if (m >> a & 1) n[a] += (w.high >> a & 1) ? 1 : -1;
      if (const int* other = cells_.Find(CellHash(n[0], n[1], n[2]))) best = EarliestNear(*other, p, best);
    }
    if (best >= 0) return best;
    const int g = NewGroup(p, head);  // head is -1 for a new cell
    head = g;
    return g;
  }

 public:
  int size() const { return static_cast<int>(groups_.size()); }
  // Forgets every group and makes room for the groups of this many positions and their cells,
  // in the blocks of an earlier grouping where they are big enough.
  void Start(size_t positions) {
    groups_.clear();
    groups_.reserve(positions);
    cells_.Start(positions);
    if (far_used_) far_ = {};
    far_used_ = false;
  }
  // Frees the blocks when they hold more than this many positions' room.
  void Trim(size_t positions) {
    if (groups_.capacity() <= positions && cells_.Capacity() <= 4 * positions) return;
    std::vector<Group>().swap(groups_);
    cells_.Release();
  }

 private:
  // A group: its first position and the next group of its cell (-1 at the end).
  struct Group {
    float v[3];
    int next;
  };
  struct Bits {
    uint32_t v[3];
    bool operator==(const Bits& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
  };
  struct BitsHash {
    size_t operator()(const Bits& b) const { return CellHash(b.v[0], b.v[1], b.v[2]); }
  };

  // The earliest of best (-1 for none) and the groups of a cell's list near p.
  int EarliestNear(int head, const float (&p)[3], int best) const {
    for (int g = head; g >= 0; g = groups_[g].next)
      if ((best < 0 || g < best) && Near(groups_[g], p)) best = g;
    return best;
  }
  int FarGroup(const float (&p)[3]) {
    far_used_ = true;
    Bits bits;
    std::memcpy(bits.v, p, sizeof p);
    bool fresh;
    int& group = far_.At(bits, fresh);
    if (fresh) group = NewGroup(p, -1);
    return group;
  }
  int NewGroup(const float (&p)[3], int next) {
    groups_.push_back({{p[0], p[1], p[2]}, next});
    return static_cast<int>(groups_.size()) - 1;
  }
  static bool Near(const Group& a, const float (&p)[3]) {
    return std::fabs(a.v[0] - p[0]) <= 0.000001f && std::fabs(a.v[1] - p[1]) <= 0.000001f &&
           std::fabs(a.v[2] - p[2]) <= 0.000001f;
  }
  // A cell's hash, spread over the whole word. Cells whose hashes meet only share a list.
  static size_t CellHash(long long x, long long y, long long z) {
    return Mix(static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull +
               static_cast<unsigned long long>(y) * 0xC2B2AE3D27D4EB4Full +
               static_cast<unsigned long long>(z) * 0x165667B19E3779F9ull);
  }

  std::vector<Group> groups_;
  CellIndex cells_;                                // per cell, its newest group (-1: none yet)
  FlatIndex<Bits, BitsHash> far_;                  // groups of far or non-finite positions
  bool far_used_ = false;
};

}  // namespace

// ---- Construction and life ----

namespace {
SurfaceFreeHook surface_free_hook = nullptr;
// Constant-initialised, as the registry is: forgetters added during another file's dynamic
// initialisation find it ready.
constinit std::vector<SurfaceForgetter> surface_forgetters{};
}  // namespace

SurfaceFreeHook SetSurfaceFreeHook(SurfaceFreeHook hook) { return std::exchange(surface_free_hook, hook); }

void AddSurfaceForgetter(SurfaceForgetter forgetter) {
  if (std::ranges::find(surface_forgetters, forgetter) == surface_forgetters.end())
    surface_forgetters.push_back(forgetter);
}

Surface::Surface() : brush(new Brush()), ShaderMat(Global::ambient_shader),
                     vbo_enabled(Global::vbo_enabled), live_index_(live_surfaces_.size()) {
  live_surfaces_.push_back(this);
}

Surface::~Surface() {
  // Off the registry in constant time: the last entry takes this one's place.
  live_surfaces_[live_index_] = live_surfaces_.back();
  live_surfaces_[live_index_]->live_index_ = live_index_;
  live_surfaces_.pop_back();
  for (SurfaceForgetter forget : surface_forgetters) forget(this);
  if (surface_free_hook != nullptr) surface_free_hook(this);
  FreeVBO();
  delete brush;
}

Surface* Surface::Copy() const {
  Surface* s = new Surface();
  engine::CopySurfaceGeometry(*this, *s);
  engine::CopyBoneBindings(*this, *s);
  CopyLook(*s->brush, *brush);
  s->ShaderMat = ShaderMat;
  engine::CopySurfaceSizes(*this, *s);
  return s;
}

namespace engine {

void CopySurfaceGeometry(const Surface& from, Surface& to) {
  to.no_verts = from.no_verts;
  to.no_tris = from.no_tris;
  to.vert_coords = from.vert_coords;
  to.vert_norm = from.vert_norm;
  to.vert_tex_coords0 = from.vert_tex_coords0;
  to.vert_tex_coords1 = from.vert_tex_coords1;
  to.vert_col = from.vert_col;
  to.tris = from.tris;
  to.TrianglesChanged();
}

void CopyBoneBindings(const Surface& from, Surface& to) {
  to.vert_bone1_no = from.vert_bone1_no;
  to.vert_bone2_no = from.vert_bone2_no;
  to.vert_bone3_no = from.vert_bone3_no;
  to.vert_bone4_no = from.vert_bone4_no;
  to.vert_weight1 = from.vert_weight1;
  to.vert_weight2 = from.vert_weight2;
  to.vert_weight3 = from.vert_weight3;
  to.vert_weight4 = from.vert_weight4;
}

void CopySurfaceSizes(const Surface& from, Surface& to) {
  to.vert_array_size = from.vert_array_size;
  to.tri_array_size = from.tri_array_size;
  to.vmin = from.vmin;
  to.vmax = from.vmax;
  to.vbo_enabled = from.vbo_enabled;
}

}  // namespace engine

void Surface::ClearSurface(int clear_verts, int clear_tris) {
  if (clear_verts == 1) {
    no_verts = 0;
    vert_coords.clear();
    vert_norm.clear();
    vert_col.clear();
    vert_tex_coords0.clear();
    vert_tex_coords1.clear();
    vert_array_size = 1;
  }
  if (clear_tris == 1) {
    no_tris = 0;
    tris.clear();
    tri_array_size = 1;
  }
  reset_vbo = -1;
}

// ---- Building ----

void Surface::ReserveVertices(size_t n) {
  const size_t total = static_cast<size_t>(no_verts) + n;
  vert_coords.reserve(3 * total);
  vert_norm.reserve(3 * total);
  vert_col.reserve(4 * total);
  vert_tex_coords0.reserve(2 * total);
  vert_tex_coords1.reserve(2 * total);
}

int Surface::AddVertex(float x, float y, float z, float u, float v, float /*w*/) {
  vert_coords.insert(vert_coords.end(), {x, y, -z});
  vert_norm.insert(vert_norm.end(), {0.0f, 0.0f, 0.0f});
  vert_col.insert(vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
  vert_tex_coords0.insert(vert_tex_coords0.end(), {u, v});
  vert_tex_coords1.insert(vert_tex_coords1.end(), {0.0f, 0.0f});
  return no_verts++;
}

int Surface::AddTriangle(int first, int second, int third) {
  tris.push_back(static_cast<uint16_t>(third));
  tris.push_back(static_cast<uint16_t>(second));
  tris.push_back(static_cast<uint16_t>(first));
  reset_vbo |= 19;
  return ++no_tris;
}

void Surface::RemoveTri(int tri) {
  const std::vector<uint16_t> old = tris;
  const int count = no_tris;
  no_tris = 0;
  tris.clear();
  tri_array_size = 1;
  reset_vbo = -1;
  for (int t = 0; t < count; ++t) {
    if (t == tri || 3 * t + 2 >= static_cast<int>(old.size())) continue;
    AddTriangle(old[3 * t + 2], old[3 * t + 1], old[3 * t]);
  }
}

// ---- Per-vertex setters ----

void Surface::VertexCoords(int vid, float x, float y, float z) {
  if (vid >= 0 && vid < no_verts && PutAll(vert_coords, 3LL * vid, {x, y, -z})) reset_vbo |= 1;
}

void Surface::VertexNormal(int vid, float nx, float ny, float nz) {
  if (vid >= 0 && vid < no_verts && PutAll(vert_norm, 3LL * vid, {nx, ny, -nz})) reset_vbo |= 4;
}

void Surface::VertexColor(int vid, float r, float g, float b, float a) {
  if (vid < 0 || vid >= no_verts) return;
  if (PutAll(vert_col, 4LL * vid,
             {static_cast<float>(r * kInv255), static_cast<float>(g * kInv255),
              static_cast<float>(b * kInv255), a}))
    reset_vbo |= 8;
}

void Surface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
  if (vid < 0 || vid >= no_verts) return;
  bool written;
  if (coord_set == 0)
    written = PutAll(vert_tex_coords0, 2LL * vid, {u, v});
  else if (coord_set == 1)
    written = PutAll(vert_tex_coords1, 2LL * vid, {u, v});
  else
    written = PutAll(vert_tex_coords1, 3LL * vid, {u, v, w});  // the layout UpdateTexCoords builds
  if (written) reset_vbo |= 2;
}

// ---- Per-vertex getters ----

float Surface::VertexX(int vid) const { return vid < 0 ? 0.0f : At(vert_coords, 3LL * vid); }
float Surface::VertexY(int vid) const { return vid < 0 ? 0.0f : At(vert_coords, 3LL * vid + 1); }
float Surface::VertexZ(int vid) const { return vid < 0 ? 0.0f : -At(vert_coords, 3LL * vid + 2); }

float Surface::VertexRed(int vid) const { return vid < 0 ? 0.0f : At(vert_col, 4LL * vid) * 255.0f; }
float Surface::VertexGreen(int vid) const {
  return vid < 0 ? 0.0f : At(vert_col, 4LL * vid + 1) * 255.0f;
}
float Surface::VertexBlue(int vid) const {
  return vid < 0 ? 0.0f : At(vert_col, 4LL * vid + 2) * 255.0f;
}
float Surface::VertexAlpha(int vid) const { return vid < 0 ? 0.0f : At(vert_col, 4LL * vid + 3); }

float Surface::VertexNX(int vid) const { return vid < 0 ? 0.0f : At(vert_norm, 3LL * vid); }
float Surface::VertexNY(int vid) const { return vid < 0 ? 0.0f : At(vert_norm, 3LL * vid + 1); }
float Surface::VertexNZ(int vid) const { return vid < 0 ? 0.0f : -At(vert_norm, 3LL * vid + 2); }

float Surface::VertexU(int vid, int coord_set) const {
  if (vid < 0) return 0.0f;
  if (coord_set == 0) return At(vert_tex_coords0, 2LL * vid);
  if (coord_set == 1) return At(vert_tex_coords1, 2LL * vid);
  return At(vert_tex_coords1, 3LL * vid);
}

float Surface::VertexV(int vid, int coord_set) const {
  if (vid < 0) return 0.0f;
  if (coord_set == 0) return At(vert_tex_coords0, 2LL * vid + 1);
  if (coord_set == 1) return At(vert_tex_coords1, 2LL * vid + 1);
  return At(vert_tex_coords1, 3LL * vid + 1);
}

float Surface::VertexW(int vid, int coord_set) const {
  if (vid < 0 || static_cast<unsigned>(coord_set) <= 1) return 0.0f;
  return At(vert_tex_coords1, 3LL * vid + 2);
}

// ---- Counts and triangles ----

int Surface::CountVertices() const { return no_verts; }
int Surface::CountTriangles() const { return no_tris; }

int Surface::TriangleVertex(int tri, int corner) const {
  if (tri < 0 || tri >= no_tris || corner < 0 || corner > 2) return 0;
  return static_cast<int>(At(tris, 3LL * tri + 2 - corner));
}

size_t Surface::CornerLimit() const {
  const size_t corners = 3 * std::min<size_t>(std::max(no_tris, 0), tris.size() / 3);
  const CornerLimitMemo& memo = corner_limit_;
  if (memo.known && memo.data == tris.data() && memo.corners == corners && !(reset_vbo & 16))
    return memo.limit;
  return RefreshCornerLimit();
}

size_t Surface::RefreshCornerLimit() const {
  const size_t corners = 3 * std::min<size_t>(std::max(no_tris, 0), tris.size() / 3);
  const uint16_t* first = tris.data();
  const size_t limit = corners == 0 ? 0 : size_t{*std::max_element(first, first + corners)} + 1;
  corner_limit_ = {first, corners, limit, true};
  return limit;
}

bool Surface::TriangleValid(int tri) const {
  if (tri < 0 || tri >= no_tris || 3LL * tri + 2 >= static_cast<long long>(tris.size()))
    return false;
  const int verts = std::min(no_verts, static_cast<int>(vert_coords.size() / 3));
  for (int c = 0; c < 3; ++c)
    if (tris[3 * tri + c] >= verts) return false;
  return true;
}

namespace {

// The face normal (s1 - s0) x (s2 - s1) of stored corners, in the stored frame.
void StoredFaceNormal(const Surface& s, int tri, float (&n)[3]) {
  n[0] = n[1] = n[2] = 0.0f;
  if (!s.TriangleValid(tri)) return;
  float c[3][3];
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) c[k][a] = s.vert_coords[3 * s.tris[3 * tri + k] + a];
  const float e1[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  const float e2[3] = {c[2][0] - c[1][0], c[2][1] - c[1][1], c[2][2] - c[1][2]};
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

}  // namespace

float Surface::TriangleNX(int tri) const {
  float n[3];
  StoredFaceNormal(*this, tri, n);
  return n[0];
}

float Surface::TriangleNY(int tri) const {
  float n[3];
  StoredFaceNormal(*this, tri, n);
  return n[1];
}

float Surface::TriangleNZ(int tri) const {
  float n[3];
  StoredFaceNormal(*this, tri, n);
  return -n[2];
}

// ---- Whole-surface colour ----

void Surface::SurfaceColor(float r, float g, float b, float a) {
  SurfaceColor3(r, g, b);
  SurfaceAlpha(a);
}

void Surface::SurfaceColor3(float r, float g, float b) {
  SurfaceRed(r);
  SurfaceGreen(g);
  SurfaceBlue(b);
}

void Surface::SurfaceRed(float r) {
  for (size_t i = 0; i < vert_col.size() / 4; ++i) vert_col[4 * i] = static_cast<float>(r * kInv255);
}

void Surface::SurfaceGreen(float g) {
  for (size_t i = 0; i < vert_col.size() / 4; ++i)
    vert_col[4 * i + 1] = static_cast<float>(g * kInv255);
}

void Surface::SurfaceBlue(float b) {
  for (size_t i = 0; i < vert_col.size() / 4; ++i)
    vert_col[4 * i + 2] = static_cast<float>(b * kInv255);
}

void Surface::SurfaceAlpha(float a) {
  for (size_t i = 0; i < vert_col.size() / 4; ++i) vert_col[4 * i + 3] = a;
}

// ---- Appearance ----

void Surface::PaintSurface(const Brush* b) {
  if (b) CopyLook(*brush, *b);
}

Brush* Surface::GetSurfaceBrush() const { return brush->Copy(); }

// ---- Geometry ----

namespace {

// One surface to smooth, and for copies of vertices the vertex each copies (see SmoothCopies).
struct SmoothPart {
  Surface* surface;
  std::span<const int> source;  // empty: every vertex is grouped by its own position
  size_t sources = 0;
};

// The working arrays of SmoothParts, kept for the thread's next smoothing so that the many small
// surfaces of a model load take no fresh blocks each; freed after a smoothing past kKeptPositions.
struct SmoothScratch {
  static constexpr size_t kKeptPositions = size_t{1} << 16;
  PositionGroups groups;
  std::vector<int> group;  // per vertex of every part, its group
  std::vector<int> group_of_source;
  std::vector<float> sum;  // per group x, y, z and a fourth value that stays 0
  std::vector<size_t> offset;
};

// Adds the unit face normal of every valid triangle (TriangleValid, StoredFaceNormal) to the sums
// of its corners' groups, triangle by triangle and corner by corner. The vector path works each
// value out with the same operations, in the same order, as the plain one.
void SumFaceNormals(const Surface& s, size_t verts, const int* group, float* sum) {
  const size_t tris = std::min(static_cast<size_t>(std::max(s.no_tris, 0)), s.tris.size() / 3);
  const float* coords = s.vert_coords.data();
  for (size_t t = 0; t < tris; ++t) {
    const uint16_t* corner = &s.tris[3 * t];
    if (corner[0] >= verts || corner[1] >= verts || corner[2] >= verts) continue;
    const float* c0 = coords + 3 * corner[0];
    const float* c1 = coords + 3 * corner[1];
    const float* c2 = coords + 3 * corner[2];
#if defined(__SSE2__)
    const __m128 a = Load3(c0), b = Load3(c1), c = Load3(c2);
    const __m128 e1 = _mm_sub_ps(b, a), e2 = _mm_sub_ps(c, b);
    // (e1.y e2.z - e1.z e2.y, e1.z e2.x - e1.x e2.z, e1.x e2.y - e1.y e2.x)
    const __m128 e1_yzx = _mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 e1_zxy = _mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 e2_yzx = _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 e2_zxy = _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 n = _mm_sub_ps(_mm_mul_ps(e1_yzx, e2_zxy), _mm_mul_ps(e1_zxy, e2_yzx));
    const float len = _mm_cvtss_f32(_mm_sqrt_ss(LengthSquared(n)));
    if (!(len > 0.0f) || !std::isfinite(len)) continue;  // degenerate or broken face
    const __m128 unit = _mm_div_ps(n, _mm_set1_ps(len));
    for (int k = 0; k < 3; ++k) {
      float* g = sum + 4 * static_cast<size_t>(group[corner[k]]);
      _mm_storeu_ps(g, _mm_add_ps(_mm_loadu_ps(g), unit));
    }
#else
    const float e1[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
    const float e2[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;  // degenerate or broken face
    const float unit[3] = {n[0] / len, n[1] / len, n[2] / len};
    for (int k = 0; k < 3; ++k) {
      float* g = sum + 4 * static_cast<size_t>(group[corner[k]]);
      g[0] += unit[0], g[1] += unit[1], g[2] += unit[2];
    }
#endif
  }
}

// Each group's sum made unit; a group no usable face touches gets (0, 0, 0).
void MakeUnit(float* sum, size_t groups) {
  for (float* g = sum; g < sum + 4 * groups; g += 4) {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(g);
    const float len = _mm_cvtss_f32(_mm_sqrt_ss(LengthSquared(v)));
    const bool usable = len > 0.0f && std::isfinite(len);
    _mm_storeu_ps(g, usable ? _mm_div_ps(v, _mm_set1_ps(len)) : _mm_setzero_ps());
#else
    const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    const bool usable = len > 0.0f && std::isfinite(len);
    for (int a = 0; a < 3; ++a) g[a] = usable ? g[a] / len : 0.0f;
#endif
  }
}

// Groups every vertex position of every part, then sums the unit face normals per group and
// gives each vertex its group's sum, made unit.
void SmoothParts(std::span<const SmoothPart> parts) {
  thread_local SmoothScratch scratch;
  PositionGroups& groups = scratch.groups;
  size_t total = 0, vertices = 0;
  for (const SmoothPart& part : parts) {
    const Surface& s = *part.surface;
    const size_t verts = static_cast<size_t>(std::max(std::min(s.no_verts, static_cast<int>(s.vert_coords.size() / 3)), 0));
    vertices += verts;
    total += part.source.size() < verts ? verts : part.sources;
  }
  groups.Start(total);
  std::vector<int>& all_groups = scratch.group;
  all_groups.resize(vertices);
  std::vector<int>& group_of_source = scratch.group_of_source;
  // Part i's vertices have their groups from offset[i] on.
  std::vector<size_t>& offset = scratch.offset;
  offset.assign(parts.size() + 1, 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Surface& s = *parts[i].surface;
    const int verts = std::max(std::min(s.no_verts, static_cast<int>(s.vert_coords.size() / 3)), 0);
    offset[i + 1] = offset[i] + static_cast<size_t>(verts);
    int* group = all_groups.data() + offset[i];
    const float* c = s.vert_coords.data();
    const std::span<const int> source = parts[i].source;
    if (source.size() < static_cast<size_t>(verts)) {
      groups.GroupAll(c, static_cast<size_t>(verts), group);
      continue;
    }
    // Copies of one vertex share its position bit for bit, so they join the group the first
    // copy joined: the grouping is asked once per vertex copied.
    group_of_source.assign(parts[i].sources, -1);
    for (int v = 0; v < verts; ++v) {
      const size_t from = static_cast<size_t>(source[v]);
      if (from >= group_of_source.size()) {
        group[v] = groups.GroupOf(c + 3 * v);
        continue;
      }
      int& g = group_of_source[from];
      if (g < 0) g = groups.GroupOf(c + 3 * v);
      group[v] = g;
    }
  }

  std::vector<float>& sum = scratch.sum;
  sum.assign(4 * static_cast<size_t>(groups.size()), 0.0f);
  for (size_t i = 0; i < parts.size(); ++i)
    SumFaceNormals(*parts[i].surface, offset[i + 1] - offset[i], all_groups.data() + offset[i], sum.data());
  MakeUnit(sum.data(), static_cast<size_t>(groups.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    Surface& s = *parts[i].surface;
    const std::span<const int> group(all_groups.data() + offset[i], offset[i + 1] - offset[i]);
    // Only normals the array holds are written.
    const size_t whole = std::min(group.size(), s.vert_norm.size() / 3);
    float* out = s.vert_norm.data();
    for (size_t v = 0; v < whole; ++v) std::memcpy(out + 3 * v, &sum[4 * static_cast<size_t>(group[v])], 3 * sizeof(float));
    for (size_t v = whole; v < group.size(); ++v)
      for (int a = 0; a < 3; ++a) Put(s.vert_norm, 3LL * static_cast<long long>(v) + a, sum[4 * static_cast<size_t>(group[v]) + a]);
  }
  if (std::max({vertices, total, group_of_source.size()}) > SmoothScratch::kKeptPositions) {
    groups.Trim(SmoothScratch::kKeptPositions);
    for (std::vector<int>* v : {&all_groups, &group_of_source}) std::vector<int>().swap(*v);
    std::vector<float>().swap(sum);
  }
}

}  // namespace

void SmoothNormalsTogether(const std::vector<Surface*>& surfaces) {
  std::vector<SmoothPart> parts;
  parts.reserve(surfaces.size());
  for (Surface* s : surfaces) parts.push_back({s, {}, 0});
  SmoothParts(parts);
}

void Surface::InsertBoneWeight(size_t k, int n, float weight) {
  std::vector<int>* no[4] = {&vert_bone1_no, &vert_bone2_no, &vert_bone3_no, &vert_bone4_no};
  std::vector<float>* wt[4] = {&vert_weight1, &vert_weight2, &vert_weight3, &vert_weight4};
  int slot = 0;
  while (slot < 4 && !(weight > (*wt[slot])[k])) ++slot;
  if (slot == 4) return;
  for (int j = 3; j > slot; --j) {
    (*no[j])[k] = (*no[j - 1])[k];
    (*wt[j])[k] = (*wt[j - 1])[k];
  }
  (*no[slot])[k] = n;
  (*wt[slot])[k] = weight;
}

void Surface::UpdateNormals() {
  const SmoothPart part{this, {}, 0};
  SmoothParts({&part, 1});
}

void SmoothCopies(Surface& surface, std::span<const int> source, size_t sources) {
  const SmoothPart part{&surface, source, sources};
  SmoothParts({&part, 1});
}

void Surface::UpdateTexCoords() {
  vert_tex_coords1.clear();
  const int verts = std::min(no_verts, static_cast<int>(vert_coords.size() / 3));
  if (verts <= 0) return;
  float lo[3] = {1e9f, 1e9f, 1e9f};
  float hi[3] = {-1e9f, -1e9f, -1e9f};
  for (int v = 0; v < verts; ++v) {
    const float p[3] = {vert_coords[3 * v], vert_coords[3 * v + 1], -vert_coords[3 * v + 2]};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  vert_tex_coords1.reserve(3 * static_cast<size_t>(no_verts));
  for (int v = 0; v < no_verts; ++v) {
    for (int a = 0; a < 3; ++a) {
      const float p = a == 2 ? -At(vert_coords, 3LL * v + 2) : At(vert_coords, 3LL * v + a);
      const float extent = hi[a] - lo[a];
      vert_tex_coords1.push_back(extent != 0.0f ? (p - lo[a]) / extent : 0.0f);  // flat axis: 0
    }
  }
}
