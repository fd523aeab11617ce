// Collision mesh building and the bounding-box tree over its triangles.
#include "engine/geometry/collision_tree.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

// The vector paths need SSE2; with COLLISION_TREE_PORTABLE defined the portable paths, which
// other processors take, are built in their place (the tests build and run both).
#if defined(__SSE2__) && !defined(COLLISION_TREE_PORTABLE)
#define COLLISION_TREE_SSE2 1
#include <emmintrin.h>
#endif

#include "engine/geometry/swept_sphere_inl.h"
#include "engine/scene/maths.h"

namespace {

constexpr int32_t kMaxLeafTriangles = 16;
constexpr float kInf = std::numeric_limits<float>::infinity();

inline CollVector Apply(const CollTransform& t, const CollVector& p) {
  const CollMatrix& m = t.matrix;
  return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z + t.position.x,
          m.i.y * p.x + m.j.y * p.y + m.k.y * p.z + t.position.y,
          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z + t.position.z};
}

// Boxes overlap when on each axis the larger minimum does not exceed the smaller maximum
// (touching counts; a box from +infinity to -infinity overlaps nothing).
inline bool Overlap(const CollBox& a, const CollBox& b) {
  return std::max(a.min_x, b.min_x) <= std::min(a.max_x, b.max_x) &&
         std::max(a.min_y, b.min_y) <= std::min(a.max_y, b.max_y) &&
         std::max(a.min_z, b.min_z) <= std::min(a.max_z, b.max_z);
}

inline CollBox BoxOf(const CollisionTreeNode& node) {
  return {node.min_x, node.min_y, node.min_z, node.max_x, node.max_y, node.max_z};
}

inline void Extend(CollBox& box, const CollVector& p) {
  box.min_x = std::min(box.min_x, p.x);
  box.min_y = std::min(box.min_y, p.y);
  box.min_z = std::min(box.min_z, p.z);
  box.max_x = std::max(box.max_x, p.x);
  box.max_y = std::max(box.max_y, p.y);
  box.max_z = std::max(box.max_z, p.z);
}

constexpr CollBox kEmptyBox{kInf, kInf, kInf, -kInf, -kInf, -kInf};

// The box around the 8 corners of `box` carried by the transform.
CollBox CarryBox(const CollBox& box, const CollTransform& t) {
  CollBox out = kEmptyBox;
  for (int k = 0; k < 8; ++k) {
    const CollVector corner{(k & 1) ? box.max_x : box.min_x, (k & 2) ? box.max_y : box.min_y,
                            (k & 4) ? box.max_z : box.min_z};
    Extend(out, Apply(t, corner));
  }
  return out;
}

// The inverse of an affine transform (adjugate over determinant, so scale and shear are undone),
// or false when the transform is singular or not finite.
bool Invert(const CollTransform& t, CollTransform& inv) {
  const CollVector& a = t.matrix.i;  // columns
  const CollVector& b = t.matrix.j;
  const CollVector& c = t.matrix.k;
  // Rows of the inverse are the cross products of the columns over the determinant.
  const CollVector r0{b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x};
  const CollVector r1{c.y * a.z - c.z * a.y, c.z * a.x - c.x * a.z, c.x * a.y - c.y * a.x};
  const CollVector r2{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const float det = a.x * r0.x + a.y * r0.y + a.z * r0.z;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float s = 1.0f / det;
  inv.matrix.i = {r0.x * s, r1.x * s, r2.x * s};
  inv.matrix.j = {r0.y * s, r1.y * s, r2.y * s};
  inv.matrix.k = {r0.z * s, r1.z * s, r2.z * s};
  const CollVector p = Apply(CollTransform{inv.matrix, {}}, t.position);
  inv.position = {-p.x, -p.y, -p.z};
  const auto finite = [](const CollVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  return finite(inv.matrix.i) && finite(inv.matrix.j) && finite(inv.matrix.k) &&
         finite(inv.position);
}

// False only when no sphere of the radius centred on the line at a time up to `until` can touch
// the triangle, so the triangle test would fail: every hit it accepts (face, edge or corner,
// including the slightly negative times its tolerance allows) has the centre within the radius
// of the triangle at the hit time. Tested against the triangle's bounding sphere with a margin
// well above float rounding. Not-a-number input answers true and is left to the full test.
struct Sphere {
  CollVector centre;
  float bound;
};

// The triangle's centre and the distance from it to the farthest corner.
inline Sphere BoundingSphere(const CollVector& a, const CollVector& b, const CollVector& c) {
  const CollVector centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f,
                          (a.z + b.z + c.z) / 3.0f};
  auto dist2 = [](const CollVector& p, const CollVector& q) {
    const float x = p.x - q.x, y = p.y - q.y, z = p.z - q.z;
    return x * x + y * y + z * z;
  };
  return {centre, std::sqrt(std::max({dist2(a, centre), dist2(b, centre), dist2(c, centre)}))};
}

#if defined(COLLISION_TREE_SSE2)
// A vertex of a tree's own copy as 16 bytes: x, y, z and the float after it (the next vertex's
// x, or the room the copy keeps after its last vertex). The build never reads the fourth lane
// back: what it stores from it, later stores overwrite or nothing reads.
inline __m128 LoadCorner(const CollVector& v) { return _mm_loadu_ps(&v.x); }

// BoundingSphere of the corners given in lanes x, y and z (nothing of the fourth lane is
// kept), to the same bits, written to a record of centre and bound.
template <typename SphereRecord>
inline void StoreBoundingSphere(__m128 a, __m128 b, __m128 c, SphereRecord& sphere) {
  // One 16-byte store writes the centre and, with its fourth lane, a place the bound's own store
  // then fills.
  static_assert(sizeof(SphereRecord) == 4 * sizeof(float));
  static_assert(offsetof(SphereRecord, bound) == 3 * sizeof(float));
  const __m128 mid = _mm_div_ps(_mm_add_ps(_mm_add_ps(a, b), c), _mm_set1_ps(3.0f));
  // x * x + y * y + z * z, added in that order.
  const auto dist2 = [mid](__m128 v) {
    const __m128 d = _mm_sub_ps(v, mid);
    const __m128 sq = _mm_mul_ps(d, d);
    const __m128 xy = _mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_add_ss(xy, _mm_movehl_ps(sq, sq));
  };
  // As std::max({a, b, c}): a later value replaces the largest so far only when it is greater.
  __m128 most = dist2(a);
  most = _mm_max_ss(dist2(b), most);
  most = _mm_max_ss(dist2(c), most);
  _mm_storeu_ps(&sphere.centre.x, mid);  // the fourth lane lands on the bound
  _mm_store_ss(&sphere.bound, _mm_sqrt_ss(most));
}
#endif

inline bool MayTouchSphere(const CollLine& line, float radius, float until, const CollVector& centre,
                           float bound) {
  const CollVector& o = line.origin;
  const CollVector& d = line.direction;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  if (!(dd > 0.0f)) return true;
  float t = ((centre.x - o.x) * d.x + (centre.y - o.y) * d.y + (centre.z - o.z) * d.z) / dd;
  if (t > until) t = until;
  const CollVector nearest{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
  // Rounding grows with the size of the coordinates: allow about a hundred units in the last
  // place of the largest of them on top of the relative margin.
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), std::fabs(d.x),
                               std::fabs(d.y), std::fabs(d.z), std::fabs(centre.x),
                               std::fabs(centre.y), std::fabs(centre.z)});
  const float reach = (radius + bound) * 1.001f + 1e-3f + size * 1e-5f;
  const float x = nearest.x - centre.x, y = nearest.y - centre.y, z = nearest.z - centre.z;
  return !(x * x + y * y + z * z > reach * reach);
}

inline bool MayTouch(const CollLine& line, float radius, float until, const CollVector& a,
                     const CollVector& b, const CollVector& c) {
  const Sphere sphere = BoundingSphere(a, b, c);
  return MayTouchSphere(line, radius, until, sphere.centre, sphere.bound);
}

// A float as an unsigned integer with the same order (-0 and 0 alike, NaN above +infinity).
[[maybe_unused]] inline uint32_t OrderedBits(float f) {
  f += 0.0f;  // -0 becomes 0
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  if ((bits & 0x7fffffffu) > 0x7f800000u) return 0xffffffffu;  // not a number
  const uint32_t negative = static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31);
  return bits ^ (negative | 0x80000000u);
}

inline bool Finite(const CollVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline CollVector Sub(const CollVector& a, const CollVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// How much the transform and its inverse together can magnify a rounding error (the product of
// their matrices' Frobenius norms, at least 1): a ray carried into the tree's space and the
// triangles carried out of it differ by that much more than plain rounding.
float SquaredNorm(const CollMatrix& m) {
  const CollVector* columns[3] = {&m.i, &m.j, &m.k};
  float sum = 0.0f;
  for (const CollVector* c : columns) sum += c->x * c->x + c->y * c->y + c->z * c->z;
  return sum;
}

float Conditioning(const CollTransform& t, const CollTransform& inverse) {
  return std::max(1.0f, std::sqrt(SquaredNorm(t.matrix) * SquaredNorm(inverse.matrix)));
}

inline bool IsIdentity(const CollTransform& t) {
  const CollMatrix& m = t.matrix;
  return m.i.x == 1.0f && m.i.y == 0.0f && m.i.z == 0.0f && m.j.x == 0.0f && m.j.y == 1.0f &&
         m.j.z == 0.0f && m.k.x == 0.0f && m.k.y == 0.0f && m.k.z == 1.0f &&
         t.position.x == 0.0f && t.position.y == 0.0f && t.position.z == 0.0f;
}

struct KeyedElement {
  uint32_t key;
  int32_t element;
};

// One pass of a least-significant-digit radix sort on the kBits-bit digit at kShift, counted in
// `counts`.
template <int kBits, int kShift>
void RadixPass(const KeyedElement* from, KeyedElement* to, size_t n, uint32_t* counts) {
  constexpr uint32_t kMask = (1u << kBits) - 1;
  uint32_t offset = 0;
  for (uint32_t d = 0; d <= kMask; ++d) {
    const uint32_t here = counts[d];
    counts[d] = offset;
    offset += here;
  }
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    to[counts[(from[i].key >> kShift) & kMask]++] = from[i];
    to[counts[(from[i + 1].key >> kShift) & kMask]++] = from[i + 1];
    to[counts[(from[i + 2].key >> kShift) & kMask]++] = from[i + 2];
    to[counts[(from[i + 3].key >> kShift) & kMask]++] = from[i + 3];
  }
  for (; i < n; ++i) to[counts[(from[i].key >> kShift) & kMask]++] = from[i];
}

// Sorts the n keyed elements at `from` by every kBits-bit digit of their keys, lowest first,
// using `other` (n places) as room; hands back where they lie sorted (one of the two).
template <int kBits>
KeyedElement* SortByEveryDigit(KeyedElement* from, KeyedElement* other, size_t n) {
  constexpr uint32_t kMask = (1u << kBits) - 1;
  constexpr int kLow = 32 - 2 * kBits, kHigh = 32 - kBits;
  constexpr int kLowDigits = (kLow + kBits - 1) / kBits;  // the digits below kLow
  static_assert(kLowDigits <= 2);
  // The low digits first, then the top ones (each pass keeps the order of equal digits).
  uint32_t counts[kLowDigits + 2][kMask + 1] = {};
  for (size_t i = 0; i < n; ++i) {
    for (int d = 0; d < kLowDigits; ++d) ++counts[d][(from[i].key >> (d * kBits)) & kMask];
    ++counts[kLowDigits][(from[i].key >> kLow) & kMask];
    ++counts[kLowDigits + 1][from[i].key >> kHigh];
  }
  KeyedElement* to = other;
  const auto pass = [&](uint32_t* counted, int shift, auto run) {
    // (a digit every key shares needs no pass)
    if (n == 0 || counted[(from[0].key >> shift) & kMask] == n) return;
    run(from, to, n, counted);
    std::swap(from, to);
  };
  pass(counts[0], 0, RadixPass<kBits, 0>);
  if constexpr (kLowDigits > 1) pass(counts[1], kBits, RadixPass<kBits, kBits>);
  pass(counts[kLowDigits], kLow, RadixPass<kBits, kLow>);
  pass(counts[kLowDigits + 1], kHigh, RadixPass<kBits, kHigh>);
  return from;
}

// Writes the n elements listed to `sorted` (which may be the list) in key order (equal keys in
// any order), using `keyed` and `spare` (n places each) as room. A radix sort on two kBits-bit
// digits at the top of the keys (a float's sign, exponent and leading fraction bits) leaves each
// element among the few that share them; an insertion sort on whole keys then finishes the
// order. Should it meet long disordered runs (many keys alike in their top digits), passes on
// the lower digits and the top ones again sort the keys by every digit instead.
template <int kBits>
void SortElementsBy(const uint32_t* keys, const int32_t* elements, int32_t* sorted, size_t n,
                    KeyedElement* keyed, KeyedElement* spare) {
  constexpr uint32_t kMask = (1u << kBits) - 1;
  constexpr int kLow = 32 - 2 * kBits, kHigh = 32 - kBits;
  constexpr int kLowDigits = (kLow + kBits - 1) / kBits;  // the digits below kLow
  static_assert(kLowDigits <= 2);
  uint32_t counts[2][kMask + 1] = {};
  for (size_t i = 0; i < n; ++i) {
    const int32_t e = elements[i];
    const uint32_t k = keys[e];
    keyed[i] = {k, e};
    ++counts[0][(k >> kLow) & kMask];
    ++counts[1][k >> kHigh];
  }
  KeyedElement* from = keyed;
  KeyedElement* to = spare;
  const auto pass = [&](uint32_t* counted, int shift, auto run) {
    // (a digit every key shares needs no pass)
    if (n == 0 || counted[(from[0].key >> shift) & kMask] == n) return;
    run(from, to, n, counted);
    std::swap(from, to);
  };
  pass(counts[0], kLow, RadixPass<kBits, kLow>);
  pass(counts[1], kHigh, RadixPass<kBits, kHigh>);
  size_t moves = 0;
  const size_t most_moves = 2 * n;
  for (size_t i = 1; i < n; ++i) {
    const KeyedElement x = from[i];
    if (x.key >= from[i - 1].key) continue;
    size_t j = i;
    for (; j > 0 && x.key < from[j - 1].key; --j) from[j] = from[j - 1];
    from[j] = x;
    moves += i - j;
    if (moves > most_moves) break;
  }
  if (moves > most_moves) from = SortByEveryDigit<kBits>(from, from == keyed ? spare : keyed, n);
  for (size_t i = 0; i < n; ++i) sorted[i] = from[i].element;
}

// The float whose OrderedBits is the key.
inline float FromOrderedBits(uint32_t key) {
  const uint32_t positive = static_cast<uint32_t>(static_cast<int32_t>(key) >> 31);
  const uint32_t bits = key ^ (~positive | 0x80000000u);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Turns the counts (a multiple of 4, 16-byte aligned) into the offsets where each count's run
// starts.
inline void CountsToOffsets(uint32_t* counts, uint32_t n) {
#if defined(COLLISION_TREE_SSE2)
  __m128i carry = _mm_setzero_si128();  // the total so far, in every lane
  for (uint32_t d = 0; d < n; d += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(counts + d);
    const __m128i here = _mm_load_si128(at);
    __m128i sum = _mm_add_epi32(here, _mm_slli_si128(here, 4));
    sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 8));  // the totals up to each lane
    _mm_store_si128(at, _mm_add_epi32(_mm_sub_epi32(sum, here), carry));
    carry = _mm_add_epi32(carry, _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 3, 3, 3)));
  }
#else
  uint32_t offset = 0;
  for (uint32_t d = 0; d < n; ++d) {
    const uint32_t here = counts[d];
    counts[d] = offset;
    offset += here;
  }
#endif
}

constexpr int kMostBucketBits = 12;
constexpr size_t kLongestBucketSort = size_t{1} << kMostBucketBits;

// Writes the n elements listed to `sorted` (which may be the list) in key order (equal keys in
// any order), for keys of values that lie, but for rounding, between lo and hi: one pass deals
// the elements into buckets of equal width between lo and hi, in order, and an insertion sort on
// whole keys finishes the order within each. Keys that stray from their bucket (values outside
// lo to hi, or many crowded into one bucket) only make the insertion longer; past a bound, the
// digits of the keys sort them instead. `keyed` and `spare` hold n places each, `digits` n.
// There is a bucket for each element, or the most there may be.
void SortElementsInBuckets(const uint32_t* keys, const int32_t* elements, int32_t* sorted,
                           size_t n, float lo, float hi, KeyedElement* keyed, KeyedElement* spare,
                           uint32_t* digits) {
  int bits = 4;
  while (bits < kMostBucketBits && (size_t{1} << bits) < n) ++bits;
  const uint32_t buckets = 1u << bits;
  alignas(16) uint32_t counts[size_t{1} << kMostBucketBits];
  std::fill_n(counts, buckets, 0u);
  // A value's bucket: (value - lo) * scale, cut to the buckets there are. A value that is not a
  // number goes to the first.
  const float scale = static_cast<float>(buckets) / (hi - lo);
  size_t i = 0;
#if defined(COLLISION_TREE_SSE2)
  const float last = static_cast<float>(buckets - 1);
  // Four at a time, as FromOrderedBits and the scalar loop below answer: maxps and minps take
  // their second operand where the first is not a number.
  const __m128 lo4 = _mm_set1_ps(lo), scale4 = _mm_set1_ps(scale), last4 = _mm_set1_ps(last);
  const __m128i sign = _mm_set1_epi32(INT32_MIN), ones = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) {
    const int32_t e0 = elements[i], e1 = elements[i + 1], e2 = elements[i + 2],
                  e3 = elements[i + 3];
    const uint32_t k0 = keys[e0], k1 = keys[e1], k2 = keys[e2], k3 = keys[e3];
    keyed[i] = {k0, e0};
    keyed[i + 1] = {k1, e1};
    keyed[i + 2] = {k2, e2};
    keyed[i + 3] = {k3, e3};
    const __m128i k = _mm_set_epi32(static_cast<int32_t>(k3), static_cast<int32_t>(k2),
                                    static_cast<int32_t>(k1), static_cast<int32_t>(k0));
    const __m128i positive = _mm_srai_epi32(k, 31);
    const __m128 value =
        _mm_castsi128_ps(_mm_xor_si128(k, _mm_or_si128(_mm_xor_si128(positive, ones), sign)));
    const __m128 at = _mm_min_ps(
        _mm_max_ps(_mm_mul_ps(_mm_sub_ps(value, lo4), scale4), _mm_setzero_ps()), last4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + i), _mm_cvttps_epi32(at));
    ++counts[digits[i]];
    ++counts[digits[i + 1]];
    ++counts[digits[i + 2]];
    ++counts[digits[i + 3]];
  }
#endif
  for (; i < n; ++i) {
    const int32_t e = elements[i];
    const uint32_t k = keys[e];
    keyed[i] = {k, e};
    const uint32_t d = ClampedIndex((FromOrderedBits(k) - lo) * scale, 0u, buckets - 1);
    digits[i] = d;
    ++counts[d];
  }
  CountsToOffsets(counts, buckets);
  for (i = 0; i + 4 <= n; i += 4) {
    spare[counts[digits[i]]++] = keyed[i];
    spare[counts[digits[i + 1]]++] = keyed[i + 1];
    spare[counts[digits[i + 2]]++] = keyed[i + 2];
    spare[counts[digits[i + 3]]++] = keyed[i + 3];
  }
  for (; i < n; ++i) spare[counts[digits[i]]++] = keyed[i];
  KeyedElement* from = spare;
  size_t moves = 0;
  const size_t most_moves = 2 * n;
  uint32_t top = n ? from[0].key : 0;  // the largest key so far, the one at i - 1
  for (i = 1; i < n; ++i) {
    const uint32_t key = from[i].key;
    if (key >= top) {
      top = key;
      continue;
    }
    const KeyedElement x = from[i];
    size_t j = i;
    do {
      from[j] = from[j - 1];
      --j;
    } while (j > 0 && key < from[j - 1].key);
    from[j] = x;
    moves += i - j;
    if (moves > most_moves) break;
  }
  if (moves > most_moves) from = SortByEveryDigit<8>(from, keyed, n);
  i = 0;
#if defined(COLLISION_TREE_SSE2)
  for (; i + 4 <= n; i += 4) {
    const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(from + i));
    const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(from + i + 2));
    _mm_storeu_ps(reinterpret_cast<float*>(sorted + i),
                  _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
#endif
  for (; i < n; ++i) sorted[i] = from[i].element;
}

// SortElementsBy for any n, the values of the keys between lo and hi but for rounding. Lists
// up to kLongestBucketSort elements are dealt into buckets; longer ones, whose buckets would
// crowd, take 11-bit digits (the top 22 bits).
void SortElements(const uint32_t* keys, const int32_t* elements, int32_t* sorted, size_t n,
                  float lo, float hi, KeyedElement* keyed, KeyedElement* spare,
                  uint32_t* digits) {
  if (n <= kLongestBucketSort) {
    SortElementsInBuckets(keys, elements, sorted, n, lo, hi, keyed, spare, digits);
  } else {
    SortElementsBy<11>(keys, elements, sorted, n, keyed, spare);
  }
}

// Hands out arrays one after another from a block, each starting on a 16-byte boundary; a room
// without a block hands out nothing and only adds up the bytes its arrays take. A build names
// its arrays once, in one function that takes each of them from a room: run on a room without a
// block, it sizes the block; run on the block, it places the arrays there.
class ArrayRoom {
 public:
  static size_t Rounded(size_t bytes) { return (bytes + 15) & ~size_t{15}; }
  template <typename T>
  static size_t Bytes(size_t n) {
    return Rounded(n * sizeof(T));
  }
  ArrayRoom() = default;  // counts only
  ArrayRoom(std::byte* block, size_t size) : block_(block), size_(size) {}
  template <typename T>
  T* Take(size_t n) {
    const size_t bytes = Bytes<T>(n);
    T* p = nullptr;
    if (block_) {
      assert(bytes <= size_ - used_ && "an array past the end of its block");
      p = reinterpret_cast<T*>(block_ + used_);
    }
    used_ += bytes;
    return p;
  }
  size_t Used() const { return used_; }

 private:
  std::byte* block_ = nullptr;
  [[maybe_unused]] size_t size_ = 0;  // read by the bound check of debug builds only
  size_t used_ = 0;
};

// The block for a build's scratch arrays, kept for the thread's next build (up to
// kKeptScratchBytes): a build that took fresh pages from the system every time would spend more
// on them than on building.
class KeptBlock {
 public:
  // At least `size` bytes; what they held before is gone.
  std::byte* Reserve(size_t size) {
    if (size > size_) {
      bytes_.reset();
      bytes_.reset(new std::byte[size]);
      size_ = size;
    }
    return bytes_.get();
  }
  // Frees a block above the size worth keeping.
  void Trim(size_t keep) {
    if (size_ > keep) {
      bytes_.reset();
      size_ = 0;
    }
  }

 private:
  std::unique_ptr<std::byte[]> bytes_;
  size_t size_ = 0;
};

constexpr size_t kKeptScratchBytes = size_t{16} << 20;
thread_local KeptBlock scratch_block;

// True when the corner names one of `count` vertices, `count` at most 2^31.
bool ValidCorner(int32_t corner, uint32_t count) {
  return static_cast<uint32_t>(corner) < count;  // a negative corner wraps above 2^31
}

}  // namespace

// ---- Nodes.

void CollisionTreeNode::FitBox(const CollisionTree& tree, const std::vector<int32_t>& list) {
  CollBox box = kEmptyBox;
  for (int32_t index : list) {
    const CollisionMeshTriangle& tri = tree.triangles[index];
    Extend(box, tree.vertices[tri.corner0]);
    Extend(box, tree.vertices[tri.corner1]);
    Extend(box, tree.vertices[tri.corner2]);
  }
  min_x = box.min_x;
  min_y = box.min_y;
  min_z = box.min_z;
  max_x = box.max_x;
  max_y = box.max_y;
  max_z = box.max_z;
}

// ---- Tree building.
//
// A node orders its list by centre on its split axis, equal centres keeping their list order,
// and hands each half to a child in that order. Unfolded, a node's order is by centre on its
// own axis, then on the axes the splits above it used (latest first, each axis once; an axis
// seen again decides nothing new), then by place in the list given to the tree. The build sorts
// the elements on an axis where a split on it first comes (once for the whole tree, or once per
// subtree for an axis first used below the root) and divides each sorted array between the
// children at every split, keeping their order, so only two things need that full order: the
// run of equal centres where a node is cut in half, and the leaves' lists. The nodes come out
// as a sort per node would make them.

namespace {

// At most this many nodes over n triangles: leaves hold at least 8 triangles unless the root is
// the only one, and the tree is a full binary tree, with one split node fewer than leaves.
size_t MostNodes(size_t n) { return 2 * (n / 8 + 1) - 1; }

}  // namespace

CollisionTree::CollisionTree(const CollisionMesh& mesh) {
  // A triangle whose corners name no vertex cannot be placed: leave it out.
  // Corners are 32-bit: vertices past 2^31 cannot be named.
  const size_t vertex_count = mesh.vertices.size();
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(vertex_count, 1u << 31));
  const auto usable = [count](const CollisionMeshTriangle& tri) {
    return ValidCorner(tri.corner0, count) && ValidCorner(tri.corner1, count) &&
           ValidCorner(tri.corner2, count);
  };
  // Room for every triangle of the mesh: the usable ones are picked out as they are copied.
  const size_t most = mesh.triangles.size();
  const size_t nodes = MostNodes(most);
  CollVector* vertex_copy;
  CollisionMeshTriangle* triangle_copy;
  CollisionTreeNode* node_array;
  int32_t* lists;
  // The copies, the nodes, the lists and the packed leaves, in one block.
  const auto take_arrays = [&](ArrayRoom& room) {
    // (Room for one float after the last vertex, so each vertex loads as 16 bytes.)
    vertex_copy = reinterpret_cast<CollVector*>(
        room.Take<std::byte>(vertex_count * sizeof(CollVector) + sizeof(float)));
    triangle_copy = room.Take<CollisionMeshTriangle>(most);
    node_array = room.Take<CollisionTreeNode>(nodes);
    lists = room.Take<int32_t>(most);
    packed_ = room.Take<PackedTriangle>(most);
    packed_boxes_ = room.Take<CollBox>(most);
    packed_spheres_ = room.Take<TriangleSphere>(most);
  };
  ArrayRoom counted;
  take_arrays(counted);
  storage_.reset(new std::byte[counted.Used()]);
  ArrayRoom room(storage_.get(), counted.Used());
  take_arrays(room);
  std::copy_n(mesh.vertices.data(), vertex_count, vertex_copy);
  const float after_last = 0.0f;
  std::memcpy(reinterpret_cast<std::byte*>(vertex_copy + vertex_count), &after_last,
              sizeof after_last);
  CollisionMeshTriangle* to = triangle_copy;
  for (const CollisionMeshTriangle& tri : mesh.triangles)
    if (usable(tri)) *to++ = tri;
  const size_t n = static_cast<size_t>(to - triangle_copy);
  vertices = {vertex_copy, vertex_count};
  triangles = {triangle_copy, n};
  BuildScratch scratch = MakeScratch(nullptr, n);
  lists_ = lists;
  leaves.reserve(nodes / 2 + 1);
  BuildOutput out{node_array, lists, packed_, packed_boxes_, packed_spheres_, &leaves};
  BuildNode(0, n, AxisHistory{}, 0, scratch.box, scratch, out);
  root = node_array;
  scratch_block.Trim(kKeptScratchBytes);
}

CollisionTree::~CollisionTree() = default;

CollisionTree::AxisHistory CollisionTree::AxisHistory::After(int axis) const {
  AxisHistory next;
  next.axes[next.count++] = axis;
  for (int i = 0; i < count; ++i)
    if (axes[i] != axis) next.axes[next.count++] = axes[i];
  return next;
}

namespace {

// Orders elements by their keys on the listed axes in turn, then by element number.
struct ListOrder {
  const uint32_t* keys[2] = {};
  int count = 0;  // at most 2: the axes besides the one whose keys tie
};

// ListOrder with its number of axes fixed, so a comparison reads no loop.
template <int kCount>
struct FixedListOrder {
  const uint32_t* k0;
  const uint32_t* k1;
  bool operator()(int32_t a, int32_t b) const {
    if constexpr (kCount >= 1) {
      if (k0[a] != k0[b]) return k0[a] < k0[b];
    }
    if constexpr (kCount >= 2) {
      if (k1[a] != k1[b]) return k1[a] < k1[b];
    }
    return a < b;
  }
};

// Calls f with the FixedListOrder for the order.
template <typename F>
void WithOrder(const ListOrder& order, F&& f) {
  switch (order.count) {
    case 0:
      f(FixedListOrder<0>{nullptr, nullptr});
      break;
    case 1:
      f(FixedListOrder<1>{order.keys[0], nullptr});
      break;
    default:
      f(FixedListOrder<2>{order.keys[0], order.keys[1]});
      break;
  }
}

// Sorts the n elements at s; short runs by insertion.
template <typename Order>
void SortRun(int32_t* s, size_t n, const Order& order) {
  if (n > 32) {
    std::sort(s, s + n, order);
    return;
  }
  for (size_t i = 1; i < n; ++i) {
    const int32_t e = s[i];
    size_t j = i;
    for (; j > 0 && order(e, s[j - 1]); --j) s[j] = s[j - 1];
    s[j] = e;
  }
}

// Sorts each run of equal keys among the n elements at s, which are in key order.
template <typename Order>
void SortTies(int32_t* s, size_t n, const uint32_t* key, const Order& order) {
  for (size_t i = 0; i + 1 < n;) {
    if (key[s[i]] != key[s[i + 1]]) {
      ++i;
      continue;
    }
    size_t j = i + 2;
    while (j < n && key[s[j]] == key[s[i]]) ++j;
    SortRun(s + i, j - i, order);
    i = j;
  }
}

// Grows a box by element boxes (four-lane arrays lo and hi), as Extend grows one by points.
class BoxGrower {
 public:
#if defined(COLLISION_TREE_SSE2)
  // minps and maxps answer as std::min(box, t) and std::max(box, t) do, lane by lane.
  template <typename Box>
  void Add(const Box& t) {
    lo_ = _mm_min_ps(_mm_loadu_ps(t.lo), lo_);
    hi_ = _mm_max_ps(_mm_loadu_ps(t.hi), hi_);
  }
  CollBox Get() const {
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo_);
    _mm_store_ps(h, hi_);
    return {l[0], l[1], l[2], h[0], h[1], h[2]};
  }

 private:
  __m128 lo_ = _mm_set1_ps(kInf), hi_ = _mm_set1_ps(-kInf);
#else
  template <typename Box>
  void Add(const Box& t) {
    box_ = {std::min(box_.min_x, t.lo[0]), std::min(box_.min_y, t.lo[1]),
            std::min(box_.min_z, t.lo[2]), std::max(box_.max_x, t.hi[0]),
            std::max(box_.max_y, t.hi[1]), std::max(box_.max_z, t.hi[2])};
  }
  CollBox Get() const { return box_; }

 private:
  CollBox box_ = kEmptyBox;
#endif
};

#if defined(COLLISION_TREE_SSE2)
// An element's centre keys (OrderedBits of each centre coordinate, in lanes x, y, z) and box
// (Extend by each corner in turn), for the corners as LoadCorner gives them.
inline __m128i KeysAndBox(__m128 va, __m128 vb, __m128 vc, __m128& lo, __m128& hi) {
  const __m128 centre = _mm_mul_ps(_mm_add_ps(_mm_add_ps(va, vb), vc), _mm_set1_ps(0.33333334f));
  // As OrderedBits: -0 + 0 is 0; a sign flips the other bits; not-a-number becomes all ones.
  const __m128i bits = _mm_castps_si128(_mm_add_ps(centre, _mm_setzero_ps()));
  const __m128i not_a_number = _mm_cmpgt_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7fffffff)),
                                               _mm_set1_epi32(0x7f800000));
  const __m128i flip = _mm_or_si128(_mm_srai_epi32(bits, 31), _mm_set1_epi32(INT32_MIN));
  lo = _mm_min_ps(vc, _mm_min_ps(vb, _mm_min_ps(va, _mm_set1_ps(kInf))));
  hi = _mm_max_ps(vc, _mm_max_ps(vb, _mm_max_ps(va, _mm_set1_ps(-kInf))));
  return _mm_or_si128(_mm_xor_si128(bits, flip), not_a_number);
}
#else
// An element's centre keys (OrderedBits of each centre coordinate) and box (Extend by each
// corner in turn).
template <typename Box>
void KeysAndBox(const CollVector& a, const CollVector& b, const CollVector& c, uint32_t keys[3],
                Box& box) {
  keys[0] = OrderedBits((a.x + b.x + c.x) * 0.33333334f);
  keys[1] = OrderedBits((a.y + b.y + c.y) * 0.33333334f);
  keys[2] = OrderedBits((a.z + b.z + c.z) * 0.33333334f);
  CollBox grown = kEmptyBox;
  Extend(grown, a);
  Extend(grown, b);
  Extend(grown, c);
  box = {{grown.min_x, grown.min_y, grown.min_z, 0.0f}, {grown.max_x, grown.max_y, grown.max_z, 0.0f}};
}
#endif

// Moves the elements that go right after the others, each side keeping its order: those
// whose flag in `left` is 0.
void SplitBySide(int32_t* s, size_t n, const uint8_t* left_flags, int32_t* spare) {
  // Without branches: the side an element takes follows no pattern a processor could predict.
  // Each element is written to both sides' next places, and only its own side's count grows
  // (the right side's count is the number seen less the left side's).
  size_t left = 0;
  const auto put = [&](size_t i, int32_t e) {
    s[left] = e;
    spare[i - left] = e;
    left += left_flags[e];
  };
  // Four at a time: the left side is written behind the reading place, never ahead of it.
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const int32_t e0 = s[i], e1 = s[i + 1], e2 = s[i + 2], e3 = s[i + 3];
    put(i, e0);
    put(i + 1, e1);
    put(i + 2, e2);
    put(i + 3, e3);
  }
  for (; i < n; ++i) put(i, s[i]);
  std::copy_n(spare, n - left, s + left);
}

}  // namespace

CollisionTree::BuildScratch CollisionTree::MakeScratch(const int32_t* list, size_t n) const {
  const bool sorting = n > static_cast<size_t>(kMaxLeafTriangles);
  // Every array of the scratch, in one place (a single leaf needs no sorts).
  const auto take_arrays = [&](ArrayRoom& room) {
    BuildScratch taken{};
    if (list) taken.list = room.Take<int32_t>(n);
    for (auto& keys : taken.keys) keys = room.Take<uint32_t>(n);
    taken.boxes = room.Take<ElementBox>(n);
    taken.spare = room.Take<int32_t>(n);
    taken.sorted[0] = room.Take<int32_t>(n);
    if (sorting) {
      taken.sorted[1] = room.Take<int32_t>(n);
      taken.sorted[2] = room.Take<int32_t>(n);
      taken.sort_room = reinterpret_cast<std::byte*>(room.Take<KeyedElement>(2 * n));
      taken.left = room.Take<uint8_t>(n);
    }
    return taken;
  };
  ArrayRoom counted;
  take_arrays(counted);
  ArrayRoom room(scratch_block.Reserve(counted.Used()), counted.Used());
  BuildScratch scratch = take_arrays(room);
  if (list) std::copy(list, list + n, scratch.list);
  // Keys: -0 counts as 0, and a centre that is not a number sorts last, so the order stays
  // well defined.
  const auto fill = [&](auto triangle_of) {
#if defined(COLLISION_TREE_SSE2)
    __m128 all_lo = _mm_set1_ps(kInf), all_hi = _mm_set1_ps(-kInf);
    // Element e's box stored and added to the whole box; its keys handed back in lanes x, y, z.
    const auto element = [&](size_t e) {
      const CollisionMeshTriangle& tri = triangles[triangle_of(e)];
      const __m128 va = LoadCorner(vertices[static_cast<size_t>(tri.corner0)]);
      const __m128 vb = LoadCorner(vertices[static_cast<size_t>(tri.corner1)]);
      const __m128 vc = LoadCorner(vertices[static_cast<size_t>(tri.corner2)]);
      __m128 lo, hi;
      const __m128i keys = KeysAndBox(va, vb, vc, lo, hi);
      _mm_store_ps(scratch.boxes[e].lo, lo);
      _mm_store_ps(scratch.boxes[e].hi, hi);
      all_lo = _mm_min_ps(lo, all_lo);  // as BoxGrower adds
      all_hi = _mm_max_ps(hi, all_hi);
      return _mm_castsi128_ps(keys);
    };
    size_t e = 0;
    for (; e + 4 <= n; e += 4) {
      __m128 k0 = element(e), k1 = element(e + 1), k2 = element(e + 2), k3 = element(e + 3);
      _MM_TRANSPOSE4_PS(k0, k1, k2, k3);  // now the four elements' keys on each axis
      _mm_storeu_ps(reinterpret_cast<float*>(scratch.keys[0] + e), k0);
      _mm_storeu_ps(reinterpret_cast<float*>(scratch.keys[1] + e), k1);
      _mm_storeu_ps(reinterpret_cast<float*>(scratch.keys[2] + e), k2);
    }
    for (; e < n; ++e) {
      alignas(16) uint32_t keys[4];
      _mm_store_ps(reinterpret_cast<float*>(keys), element(e));
      for (int axis = 0; axis < 3; ++axis) scratch.keys[axis][e] = keys[axis];
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, all_lo);
    _mm_store_ps(h, all_hi);
    scratch.box = {l[0], l[1], l[2], h[0], h[1], h[2]};
#else
    BoxGrower all;
    for (size_t e = 0; e < n; ++e) {
      const CollisionMeshTriangle& tri = triangles[triangle_of(e)];
      uint32_t keys[3];
      KeysAndBox(vertices[static_cast<size_t>(tri.corner0)],
                 vertices[static_cast<size_t>(tri.corner1)],
                 vertices[static_cast<size_t>(tri.corner2)], keys, scratch.boxes[e]);
      for (int axis = 0; axis < 3; ++axis) scratch.keys[axis][e] = keys[axis];
      all.Add(scratch.boxes[e]);
    }
    scratch.box = all.Get();
#endif
  };
  if (scratch.list)
    fill([list = scratch.list](size_t e) { return static_cast<size_t>(list[e]); });
  else
    fill([](size_t e) { return e; });
  // The elements start in list order in the first array, sorted on no axis yet (a single leaf
  // keeps that order); each axis is sorted where a split first needs it.
  size_t e = 0;
#if defined(COLLISION_TREE_SSE2)
  for (__m128i at = _mm_setr_epi32(0, 1, 2, 3); e + 4 <= n; e += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch.sorted[0] + e), at);
    at = _mm_add_epi32(at, _mm_set1_epi32(4));
  }
#endif
  for (; e < n; ++e) scratch.sorted[0][e] = static_cast<int32_t>(e);
  return scratch;
}

CollisionSubtree CollisionTree::MakeNode(const std::vector<int32_t>& list) const {
  std::vector<int32_t> valid;
  valid.reserve(list.size());
  for (int32_t index : list)
    if (index >= 0 && static_cast<size_t>(index) < triangles.size()) valid.push_back(index);
  const size_t n = valid.size();
  BuildScratch scratch = MakeScratch(valid.data(), n);
  CollisionSubtree subtree;
  subtree.nodes_.reset(new CollisionTreeNode[MostNodes(n)]);
  subtree.lists_.reset(new int32_t[std::max<size_t>(n, 1)]);
  BuildOutput out{subtree.nodes_.get(), subtree.lists_.get(), nullptr, nullptr, nullptr, nullptr};
  BuildNode(0, n, AxisHistory{}, 0, scratch.box, scratch, out);
  scratch_block.Trim(kKeptScratchBytes);
  return subtree;
}

void CollisionTree::BuildNode(size_t begin, size_t n, const AxisHistory& history,
                              unsigned sorted_axes, const CollBox& box, BuildScratch& scratch,
                              BuildOutput& out) const {
  const size_t at = out.node_count++;
  CollisionTreeNode& node = out.nodes[at];
  node = {box.min_x, box.min_y, box.min_z, box.max_x, box.max_y, box.max_z, 0, 0, nullptr};
  // The array of the parent's split axis is always divided for this node; the root's elements
  // are in the first array.
  const int holder = history.count > 0 ? history.axes[0] : 0;
  int32_t* elements = scratch.sorted[holder] + begin;
  ListOrder order;
  if (n <= static_cast<size_t>(kMaxLeafTriangles)) {
    // In key order on the parent's axis already; equal keys go by the axes before it.
    if (history.count > 0) {
      for (int i = 1; i < history.count; ++i) order.keys[order.count++] = scratch.keys[history.axes[i]];
      WithOrder(order, [&](const auto& fixed) {
        SortTies(elements, n, scratch.keys[history.axes[0]], fixed);
      });
    }
    int32_t* list = out.lists + out.list_count;
    if (scratch.list) {
      for (size_t i = 0; i < n; ++i) list[i] = scratch.list[static_cast<size_t>(elements[i])];
    } else {
      std::copy_n(elements, n, list);
    }
    node.count = static_cast<int32_t>(n);
    node.list = list;
    if (out.leaves) out.leaves->push_back(&node);
    if (out.triangles) PackLeaf(elements, n, scratch, out);
    out.list_count += n;
    return;
  }
  const float dx = box.max_x - box.min_x;
  const float dy = box.max_y - box.min_y;
  const float dz = box.max_z - box.min_z;
  const int axis = (dy >= dx && dy >= dz) ? 1 : (dz >= dx ? 2 : 0);

  // The cut falls between places half - 1 and half of the node's order. Of the elements whose
  // centre equals the one at `half`, those that come before the cut in that order are moved
  // before it; every other element is on its side by centre alone. (The order on each side is
  // worked out again where it matters: at the next cut and in the leaves.)
  int32_t* split = scratch.sorted[axis] + begin;
  const uint32_t* key = scratch.keys[axis];
  if (!(sorted_axes & (1u << axis))) {
    // The first split on this axis in this subtree: its array is sorted for the node's range.
    KeyedElement* keyed = reinterpret_cast<KeyedElement*>(scratch.sort_room);
    const float lo[3] = {box.min_x, box.min_y, box.min_z};
    const float hi[3] = {box.max_x, box.max_y, box.max_z};
    // (The spare room is not in use here: it holds the sort's digits.)
    SortElements(key, elements, split, n, lo[axis], hi[axis], keyed, keyed + n,
                 reinterpret_cast<uint32_t*>(scratch.spare));
    sorted_axes |= 1u << axis;
  }
  const size_t half = n / 2;
  const uint32_t cut_key = key[split[half]];
  size_t run_begin = half, run_end = half + 1;
  while (run_begin > 0 && key[split[run_begin - 1]] == cut_key) --run_begin;
  while (run_end < n && key[split[run_end]] == cut_key) ++run_end;
  if (run_begin < half) {
    for (int i = 0; i < history.count; ++i)
      if (history.axes[i] != axis) order.keys[order.count++] = scratch.keys[history.axes[i]];
    WithOrder(order, [&](const auto& fixed) {
      std::nth_element(split + run_begin, split + half, split + run_end, fixed);
    });
  }

  // The children's boxes, grown in the split order; the children need the other sorted arrays
  // divided only when one of them splits again, an element going right when its place in the
  // split order is `half` or later (its flag in `left` is then 0).
  const unsigned others = sorted_axes & ~(1u << axis);
  const bool divide = n - half > static_cast<size_t>(kMaxLeafTriangles) && others != 0;
  CollBox child_boxes[2];
  for (int side = 0; side < 2; ++side) {
    const size_t from = side ? half : 0, to = side ? n : half;
    BoxGrower grower;
    if (divide) {
      uint8_t* left = scratch.left;
      const uint8_t flag = side == 0;
      const auto add = [&](size_t i) {
        const int32_t e = split[i];
        left[e] = flag;
        grower.Add(scratch.boxes[e]);
      };
      size_t i = from;
      for (; i + 4 <= to; i += 4) {
        add(i);
        add(i + 1);
        add(i + 2);
        add(i + 3);
      }
      for (; i < to; ++i) add(i);
    } else {
      size_t i = from;
      for (; i + 4 <= to; i += 4) {
        grower.Add(scratch.boxes[split[i]]);
        grower.Add(scratch.boxes[split[i + 1]]);
        grower.Add(scratch.boxes[split[i + 2]]);
        grower.Add(scratch.boxes[split[i + 3]]);
      }
      for (; i < to; ++i) grower.Add(scratch.boxes[split[i]]);
    }
    child_boxes[side] = grower.Get();
  }
  if (divide) {
    for (int other = 0; other < 3; ++other) {
      if (!(others & (1u << other))) continue;
      SplitBySide(scratch.sorted[other] + begin, n, scratch.left, scratch.spare);
    }
  }
  const AxisHistory below = history.After(axis);
  BuildNode(begin, half, below, sorted_axes, child_boxes[0], scratch, out);
  node.right = static_cast<int32_t>(out.node_count - at);
  BuildNode(begin + half, n - half, below, sorted_axes, child_boxes[1], scratch, out);
}

void CollisionTree::PackLeaf(const int32_t* elements, size_t n, const BuildScratch& scratch,
                             BuildOutput& out) const {
  PackedTriangle* packed = out.triangles + out.list_count;
  CollBox* boxes = out.boxes + out.list_count;
  TriangleSphere* spheres = out.spheres + out.list_count;
  // Only a tree's own build packs its leaves, and there element e is triangle e (no list).
  const CollisionMeshTriangle* tris = triangles.data();
  const CollVector* points = vertices.data();
#if defined(COLLISION_TREE_SSE2)
  // The corners and the boxes are written with 16-byte stores that reach 4 bytes into the next
  // field, which its own store then writes: each store needs the next field right behind.
  static_assert(sizeof(CollVector) == 3 * sizeof(float));
  static_assert(offsetof(PackedTriangle, b) == offsetof(PackedTriangle, a) + sizeof(CollVector));
  static_assert(offsetof(PackedTriangle, c) == offsetof(PackedTriangle, b) + sizeof(CollVector));
  static_assert(offsetof(PackedTriangle, surface) ==
                offsetof(PackedTriangle, c) + sizeof(CollVector));
  static_assert(offsetof(CollBox, max_x) == offsetof(CollBox, min_x) + 3 * sizeof(float));
  static_assert(offsetof(CollBox, max_y) == offsetof(CollBox, max_x) + sizeof(float));
  static_assert(offsetof(CollBox, max_z) == offsetof(CollBox, max_y) + sizeof(float));
  // Packs entry i and hands back its corners as LoadCorner gives them.
  const auto pack = [&](size_t i, __m128& va, __m128& vb, __m128& vc) {
    const size_t e = static_cast<size_t>(elements[i]);
    const CollisionMeshTriangle& tri = tris[e];
    va = LoadCorner(points[static_cast<size_t>(tri.corner0)]);
    vb = LoadCorner(points[static_cast<size_t>(tri.corner1)]);
    vc = LoadCorner(points[static_cast<size_t>(tri.corner2)]);
    // Each corner's 16 bytes reach into the next field, which the next store then writes.
    _mm_storeu_ps(&packed[i].a.x, va);
    _mm_storeu_ps(&packed[i].b.x, vb);
    _mm_storeu_ps(&packed[i].c.x, vc);
    packed[i].surface = tri.surface;
    packed[i].index = tri.index;
    const ElementBox& box = scratch.boxes[e];
    const __m128 hi = _mm_loadu_ps(box.hi);
    _mm_storeu_ps(&boxes[i].min_x, _mm_loadu_ps(box.lo));  // the fourth lane lands on max_x
    _mm_storel_pi(reinterpret_cast<__m64*>(&boxes[i].max_x), hi);
    _mm_store_ss(&boxes[i].max_z, _mm_movehl_ps(hi, hi));
  };
  size_t i = 0;
  // Four at a time, the spheres worked out lane by lane with one triangle in each lane: the
  // same operations in the same order as StoreBoundingSphere, so the same bits.
  for (; i + 4 <= n; i += 4) {
    __m128 a[4], b[4], c[4];
    for (int k = 0; k < 4; ++k) pack(i + static_cast<size_t>(k), a[k], b[k], c[k]);
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);  // now x, y, z of the four triangles
    _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
    _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
    const __m128 three = _mm_set1_ps(3.0f);
    __m128 mid[4];
    for (int k = 0; k < 3; ++k) mid[k] = _mm_div_ps(_mm_add_ps(_mm_add_ps(a[k], b[k]), c[k]), three);
    const auto dist2 = [&mid](const __m128* v) {
      const __m128 x = _mm_sub_ps(v[0], mid[0]), y = _mm_sub_ps(v[1], mid[1]),
                   z = _mm_sub_ps(v[2], mid[2]);
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    };
    __m128 most = dist2(a);
    most = _mm_max_ps(dist2(b), most);
    most = _mm_max_ps(dist2(c), most);
    mid[3] = _mm_sqrt_ps(most);
    _MM_TRANSPOSE4_PS(mid[0], mid[1], mid[2], mid[3]);  // now centre and bound of each
    for (int k = 0; k < 4; ++k) _mm_storeu_ps(&spheres[i + static_cast<size_t>(k)].centre.x, mid[k]);
  }
  for (; i < n; ++i) {
    __m128 va, vb, vc;
    pack(i, va, vb, vc);
    StoreBoundingSphere(va, vb, vc, spheres[i]);
  }
#else
  for (size_t i = 0; i < n; ++i) {
    const size_t e = static_cast<size_t>(elements[i]);
    const CollisionMeshTriangle& tri = tris[e];
    const CollVector& a = points[static_cast<size_t>(tri.corner0)];
    const CollVector& b = points[static_cast<size_t>(tri.corner1)];
    const CollVector& c = points[static_cast<size_t>(tri.corner2)];
    const ElementBox& box = scratch.boxes[e];
    packed[i] = {a, b, c, tri.surface, tri.index};
    boxes[i] = {box.lo[0], box.lo[1], box.lo[2], box.hi[0], box.hi[1], box.hi[2]};
    const Sphere sphere = BoundingSphere(a, b, c);
    spheres[i] = {sphere.centre, sphere.bound};
  }
#endif
}

// ---- Queries.

bool CollisionTree::Collide(const CollLine& line, float radius, const CollTransform& transform,
                            CollisionResult& result) const {
  if (!root) return false;
  const CollVector& o = line.origin;
  const CollVector e{o.x + line.direction.x, o.y + line.direction.y, o.z + line.direction.z};
  // The triangle test takes a start up to the behind tolerance past a touching plane as a
  // contact, at a time below 0, so on the start's side the query reaches that far (and a little
  // more for rounding) beyond the swept sphere's box.
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), std::fabs(e.x),
                               std::fabs(e.y), std::fabs(e.z)});
  const float behind = collision_internal::kBehindTolerance * 1.01f + size * 1e-6f;
  const auto low = [&](float start, float end) {
    return std::min(start, end) - radius - (start <= end ? behind : 0.0f);
  };
  const auto high = [&](float start, float end) {
    return std::max(start, end) + radius + (start >= end ? behind : 0.0f);
  };
  const CollBox query{low(o.x, e.x), low(o.y, e.y), low(o.z, e.z),
                      high(o.x, e.x), high(o.y, e.y), high(o.z, e.z)};
  CollTransform inverse;
  if (!Invert(transform, inverse)) return false;
  CollBox local = CarryBox(query, inverse);
  const bool identity = IsIdentity(transform);
  // A length in the line's space reaches, along each axis of the tree's space, that length times
  // the length of the inverse matrix's row for the axis.
  const CollMatrix& m = inverse.matrix;
  const auto row = [](float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); };
  const CollVector rows{row(m.i.x, m.j.x, m.k.x), row(m.i.y, m.j.y, m.k.y), row(m.i.z, m.j.z, m.k.z)};
  // Placing the triangles in the line's space, and carrying the query and the line into the
  // tree's, round at the size of the line's coordinates and the transform's place, which may lie
  // far beyond the tree's own coordinates: the query grows by a margin well above that rounding,
  // seen in the tree's space. (Without a transform nothing is carried.)
  CollVector slack{0.0f, 0.0f, 0.0f};
  if (!identity) {
    const CollVector& p = transform.position;
    const float placed =
        std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) * 1e-5f;
    slack = {placed * rows.x, placed * rows.y, placed * rows.z};
    local = {local.min_x - slack.x, local.min_y - slack.y, local.min_z - slack.z,
             local.max_x + slack.x, local.max_y + slack.y, local.max_z + slack.z};
  }
  if (!Overlap(local, BoxOf(*root))) return false;

  // Rays, and spheres through a transform, walk the nodes nearest first.
  if ((radius == 0.0f || (!identity && radius > 0.0f && std::isfinite(radius))) && Finite(o) &&
      Finite(e)) {
    if (identity)
      return CollideNearest<false>(line, line, transform, 1.0f, 0.0f, {}, slack, local, result);
    const CollVector tree_origin = Apply(inverse, o);
    const CollLine tree_line{tree_origin, Sub(Apply(inverse, e), tree_origin)};
    // The ball of the radius in the line's space is an ellipsoid in the tree's space.
    const CollVector reach{radius * rows.x, radius * rows.y, radius * rows.z};
    // A sphere whose path is short beside its reach (a step of a walking mover) meets few nodes
    // beyond those around its start: ordering them costs more than it saves, so it takes the
    // depth-first walk below, which answers the same.
    const CollVector& d = tree_line.direction;
    const float path = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const bool long_path = radius == 0.0f || path > 2.0f * std::max({reach.x, reach.y, reach.z});
    if (Finite(tree_line.origin) && Finite(tree_line.direction) && Finite(reach) && long_path)
      return CollideNearest<true>(line, tree_line, transform, Conditioning(transform, inverse),
                                  radius, reach, slack, local, result);
  }

  // Depth first, left before right, as CollideNodeInBox visits the nodes.
  bool hit = false;
  const CollisionTreeNode* stack[64];  // at most one entry per level (halving splits: depth under 32)
  int depth = 0;
  stack[depth++] = root;
  while (depth > 0) {
    const CollisionTreeNode& node = *stack[--depth];
    if (!Overlap(local, BoxOf(node))) continue;
    if (!node.IsLeaf()) {
      stack[depth++] = &node + node.right;
      stack[depth++] = &node + 1;
      continue;
    }
    const size_t first = PackedIndex(node);
    const PackedTriangle* tri = packed_ + first;
    const CollBox* tri_box = packed_boxes_ + first;
    for (int32_t k = 0; k < node.count; ++k, ++tri, ++tri_box) {
      if (!Overlap(*tri_box, local)) continue;
      if (identity) {
        const TriangleSphere& sphere = packed_spheres_[first + static_cast<size_t>(k)];
        if (!MayTouchSphere(line, radius, result.time, sphere.centre, sphere.bound)) continue;
      }
      const CollVector a = identity ? tri->a : Apply(transform, tri->a);
      const CollVector b = identity ? tri->b : Apply(transform, tri->b);
      const CollVector c = identity ? tri->c : Apply(transform, tri->c);
      if (!identity && !MayTouch(line, radius, result.time, a, b, c)) continue;
      if (collision_internal::TriangleSweep(result, line, radius, a, b, c)) {
        result.surface = tri->surface;
        result.triangle = tri->index;
        hit = true;
      }
    }
  }
  return hit;
}

template <bool kCarried>
bool CollisionTree::CollideNearest(const CollLine& line, const CollLine& tree_line,
                                   const CollTransform& transform, float stretch, float radius,
                                   const CollVector& reach, const CollVector& slack,
                                   const CollBox& query, CollisionResult& result) const {
  const CollVector& o = tree_line.origin;
  const CollVector& d = tree_line.direction;
  // A hit at time t puts o + t * d within the radius of the triangle (inside it for a ray), so
  // inside its box and every box above it grown by the radius's reach in the tree's space, up to
  // rounding: boxes are grown by that, a margin far above the rounding of the tree's space and
  // the slack for the rounding of the line's, before the line's entry time into them is
  // compared with the best hit so far. Times before 0 are kept, as the contact tolerance
  // accepts hits slightly behind the origin.
  const CollBox all = BoxOf(*root);
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z),
                               std::fabs(o.x + d.x), std::fabs(o.y + d.y), std::fabs(o.z + d.z),
                               std::fabs(all.min_x), std::fabs(all.min_y), std::fabs(all.min_z),
                               std::fabs(all.max_x), std::fabs(all.max_y), std::fabs(all.max_z)});
  const float rounding =
      1e-3f + (size + std::max({reach.x, reach.y, reach.z})) * 1e-5f * stretch;
  const float grow[3] = {rounding + reach.x * 1.001f + slack.x,
                         rounding + reach.y * 1.001f + slack.y,
                         rounding + reach.z * 1.001f + slack.z};
  const float origin[3] = {o.x, o.y, o.z};
  const float along[3] = {d.x, d.y, d.z};
  const float inverse[3] = {1.0f / d.x, 1.0f / d.y, 1.0f / d.z};
  // The time the line enters the grown box (+infinity when it misses it or the query box).
  const auto enter = [&](const CollBox& box) {
    if (!Overlap(query, box)) return kInf;
    const float lo[3] = {box.min_x - grow[0], box.min_y - grow[1], box.min_z - grow[2]};
    const float hi[3] = {box.max_x + grow[0], box.max_y + grow[1], box.max_z + grow[2]};
    float first = -kInf, last = kInf;
    for (int k = 0; k < 3; ++k) {
      if (along[k] == 0.0f) {
        if (origin[k] < lo[k] || origin[k] > hi[k]) return kInf;
        continue;
      }
      float t0 = (lo[k] - origin[k]) * inverse[k];
      float t1 = (hi[k] - origin[k]) * inverse[k];
      if (t0 > t1) std::swap(t0, t1);
      first = std::max(first, t0);
      last = std::min(last, t1);
    }
    return first <= last ? first : kInf;
  };

  // Nearest child first. Equal times go to the triangle the depth-first walk would test last,
  // which is the one packed last.
  struct Pending {
    const CollisionTreeNode* node;
    float enter;
  };
  Pending stack[64];  // one entry per level and the node in hand (halving splits: depth under 32)
  int depth = 0;
  stack[depth++] = {root, enter(BoxOf(*root))};
  int64_t best = -1;
  while (depth > 0) {
    const Pending top = stack[--depth];
    if (!(top.enter <= result.time)) continue;
    const CollisionTreeNode& node = *top.node;
    if (!node.IsLeaf()) {
      const CollisionTreeNode* l = &node + 1;
      const CollisionTreeNode* r = &node + node.right;
      const Pending left{l, enter(BoxOf(*l))};
      const Pending right{r, enter(BoxOf(*r))};
      const Pending& near = left.enter <= right.enter ? left : right;
      const Pending& far = left.enter <= right.enter ? right : left;
      if (far.enter <= result.time) stack[depth++] = far;
      if (near.enter <= result.time) stack[depth++] = near;
      continue;
    }
    const int64_t first = static_cast<int64_t>(PackedIndex(node));
    for (int64_t k = first; k < first + node.count; ++k) {
      if (!Overlap(packed_boxes_[static_cast<size_t>(k)], query)) continue;
      const PackedTriangle& tri = packed_[static_cast<size_t>(k)];
      CollVector a = tri.a, b = tri.b, c = tri.c;
      if constexpr (kCarried) {
        // Placed and culled exactly as the depth-first walk does, so the answers are its own.
        a = Apply(transform, tri.a);
        b = Apply(transform, tri.b);
        c = Apply(transform, tri.c);
        if (!MayTouch(line, radius, result.time, a, b, c)) continue;
      } else {
        const TriangleSphere& sphere = packed_spheres_[static_cast<size_t>(k)];
        if (!MayTouchSphere(line, 0.0f, result.time, sphere.centre, sphere.bound)) continue;
      }
      CollisionResult trial = result;
      if (!collision_internal::TriangleSweep(trial, line, radius, a, b, c)) continue;
      if (trial.time == result.time && k < best) continue;
      result = trial;
      result.surface = tri.surface;
      result.triangle = tri.index;
      best = k;
    }
  }
  return best >= 0;
}

bool CollisionTree::CollideNodeInBox(const CollBox& box, const CollLine& line, float radius,
                                     const CollTransform& transform, CollisionResult& result,
                                     const CollisionTreeNode* node) const {
  if (!node || !Overlap(box, BoxOf(*node))) return false;
  if (node->IsLeaf()) {
    bool hit = false;
    for (int32_t index : node->Triangles()) {
      const CollisionMeshTriangle& tri = triangles[index];
      const CollVector& a = vertices[tri.corner0];
      const CollVector& b = vertices[tri.corner1];
      const CollVector& c = vertices[tri.corner2];
      CollBox tri_box = kEmptyBox;
      Extend(tri_box, a);
      Extend(tri_box, b);
      Extend(tri_box, c);
      if (!Overlap(tri_box, box)) continue;
      if (SweptSphereTriangle(result, line, radius, Apply(transform, a), Apply(transform, b),
                              Apply(transform, c))) {
        result.surface = tri.surface;
        result.triangle = tri.index;
        hit = true;
      }
    }
    return hit;
  }
  const bool left = CollideNodeInBox(box, line, radius, transform, result, node->Left());
  const bool right = CollideNodeInBox(box, line, radius, transform, result, node->Right());
  return left || right;
}

bool CollisionTree::Intersect(const CollisionTree& other, const CollTransform& transform) const {
  if (!root || !other.root) return false;
  if (!Overlap(CarryBox(BoxOf(*root), transform), BoxOf(*other.root))) return false;
  std::array<CollVector, 3> carried[kMaxLeafTriangles];
  for (const CollisionTreeNode* a : leaves) {
    if (a->count == 0) continue;
    const CollBox a_box = CarryBox(BoxOf(*a), transform);
    bool loaded = false;
    for (const CollisionTreeNode* b : other.leaves) {
      if (b->count == 0 || !Overlap(a_box, BoxOf(*b))) continue;
      if (!loaded) {
        for (int32_t t = 0; t < a->count; ++t) {
          const CollisionMeshTriangle& tri = triangles[a->list[t]];
          carried[t] = {Apply(transform, vertices[tri.corner0]),
                        Apply(transform, vertices[tri.corner1]),
                        Apply(transform, vertices[tri.corner2])};
        }
        loaded = true;
      }
      for (int32_t index : b->Triangles()) {
        const CollisionMeshTriangle& tri = other.triangles[index];
        const std::array<CollVector, 3> tb{other.vertices[tri.corner0],
                                           other.vertices[tri.corner1],
                                           other.vertices[tri.corner2]};
        for (int32_t t = 0; t < a->count; ++t) {
          if (TriangleEdgesCross(carried[t], tb) || TriangleEdgesCross(tb, carried[t])) return true;
        }
      }
    }
  }
  return false;
}

bool TriangleEdgesCross(const std::array<CollVector, 3>& a, const std::array<CollVector, 3>& b) {
  const auto sub = [](const CollVector& p, const CollVector& q) {
    return CollVector{p.x - q.x, p.y - q.y, p.z - q.z};
  };
  const auto dot = [](const CollVector& p, const CollVector& q) {
    return p.x * q.x + p.y * q.y + p.z * q.z;
  };
  const auto cross = [](const CollVector& p, const CollVector& q) {
    return CollVector{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  };
  const CollVector n = cross(sub(a[1], a[0]), sub(a[2], a[0]));
  if (!(dot(n, n) > 0.0f)) return false;  // a has no plane
  // Edge side planes: normal n x edge points to the inside (the sign is all that matters).
  CollVector side[3];
  for (int e = 0; e < 3; ++e) side[e] = cross(n, sub(a[(e + 1) % 3], a[e]));
  for (int e = 0; e < 3; ++e) {
    const CollVector& p = b[e];
    const CollVector dir = sub(b[(e + 1) % 3], p);
    const float denom = dot(n, dir);
    if (denom == 0.0f) continue;
    const float s = dot(n, sub(a[0], p)) / denom;
    if (!(s >= 0.0f && s <= 1.0f)) continue;
    const CollVector x{p.x + s * dir.x, p.y + s * dir.y, p.z + s * dir.z};
    if (dot(side[0], sub(x, a[0])) >= 0.0f && dot(side[1], sub(x, a[1])) >= 0.0f &&
        dot(side[2], sub(x, a[2])) >= 0.0f)
      return true;
  }
  return false;
}

// ---- Building functions.

CollisionMesh* NewCollisionMesh() { return new CollisionMesh; }

void CollisionMeshAddVertex(CollisionMesh* mesh, float x, float y, float z) {
  if (mesh) mesh->vertices.push_back({x, y, z});
}

void CollisionMeshAddTriangle32(CollisionMesh* mesh, int32_t index, int32_t c0, int32_t c1,
                                int32_t c2, int32_t surface) {
  if (mesh) mesh->triangles.push_back({surface, c0, c1, c2, index});
}

void CollisionMeshAddTriangle(CollisionMesh* mesh, int32_t index, int16_t c0, int16_t c1,
                              int16_t c2, int32_t surface) {
  CollisionMeshAddTriangle32(mesh, index, c0, c1, c2, surface);
}

namespace {

template <typename Corner>
void AddSurface(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts, const Corner* corners,
                const float* coords, int32_t surface) {
  if (!mesh) return;
  if (n_tris > 0 && corners) {
    mesh->triangles.reserve(mesh->triangles.size() + static_cast<size_t>(n_tris));
    for (int32_t i = 0; i < n_tris; ++i) {
      const Corner* c = corners + 3 * static_cast<size_t>(i);
      mesh->triangles.push_back({surface, c[0], c[1], c[2], i});
    }
  }
  if (n_verts > 0 && coords) {
    mesh->vertices.reserve(mesh->vertices.size() + static_cast<size_t>(n_verts));
    for (int32_t i = 0; i < n_verts; ++i) {
      const float* v = coords + 3 * static_cast<size_t>(i);
      mesh->vertices.push_back({v[0], v[1], v[2]});
    }
  }
}

}  // namespace

void CollisionMeshAddSurface(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                             const int16_t* corners, const float* coords, int32_t surface) {
  AddSurface(mesh, n_tris, n_verts, corners, coords, surface);
}

void CollisionMeshAddSurface32(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                               const int32_t* corners, const float* coords, int32_t surface) {
  AddSurface(mesh, n_tris, n_verts, corners, coords, surface);
}

void DeleteCollisionMesh(CollisionMesh* mesh) { delete mesh; }

CollisionTree* NewCollisionTree(const CollisionMesh* mesh) {
  // (A conditional expression here would copy the whole mesh.)
  if (mesh) return new CollisionTree(*mesh);
  return new CollisionTree(CollisionMesh{});
}

void DeleteCollisionTree(CollisionTree* tree) { delete tree; }
