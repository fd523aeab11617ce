// The props: low-polygon meshes built from boxes, cylinders and lathed profiles, written as B3D
// files. Each file lists its textures first; the root mesh has one surface per texture, in the
// order of the list. Props that carry flames have a child node whose children, named "flame...",
// mark where the flames burn.
#include <cstring>
#include <stdexcept>

#include "builder.h"
#include "level.h"
#include "v3.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265358979f;

// Returns a unit vector; a zero vector gives +y rather than a division by zero. Example: {3, 0, 4}
// has length 5 and becomes {0.6, 0, 0.8}.
V3 Norm(V3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1.0f / l) : V3{0, 1, 0};
}

// Placement of a primitive: scale, then rotate, then move.
struct Xf {
  // Rotation matrix applied to column vectors row by row in Rot; identity until Tilted or Rod
  // fills it.
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // t is the translation added last; s is a per-axis scale applied before rotation.
  V3 t, s{1, 1, 1};
  V3 Rot(V3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
  }
  V3 Point(V3 p) const { return Rot(V3{p.x * s.x, p.y * s.y, p.z * s.z}) + t; }
  // Normals are divided by the scale, not multiplied, so they stay perpendicular to non-uniformly
  // scaled surfaces. Example: with s = {1, 1, 0.5} the normal {0.707, 0, 0.707} becomes {0.707, 0,
  // 1.414}, which normalises to {0.447, 0, 0.894}, leaning toward the squashed axis as the
  // flattened surface does.
  V3 Normal(V3 n) const { return Norm(Rot(Norm(V3{n.x / s.x, n.y / s.y, n.z / s.z}))); }
};
// Placement with only a translation: identity rotation and unit scale.
Xf At(float x, float y, float z) {
  Xf f;
  f.t = {x, y, z};
  return f;
}
// Replaces the scale and keeps f's rotation and translation.
Xf Scaled(Xf f, float sx, float sy, float sz) {
  f.s = {sx, sy, sz};
  return f;
}
// Rotation about x (a) then z (b), degrees.
Xf Tilted(Xf f, float ax, float az) {
  // Angles arrive in degrees and are turned into radians.
  float ca = std::cos(ax * kPi / 180), sa = std::sin(ax * kPi / 180);
  float cb = std::cos(az * kPi / 180), sb = std::sin(az * kPi / 180);
  float rx[3][3] = {{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}};
  float rz[3][3] = {{cb, -sb, 0}, {sb, cb, 0}, {0, 0, 1}};
  // The product rz·rx rotates a point about x first and then about z, and it overwrites f.m rather
  // than composing with it. Example: ax = 0, az = -90 gives a matrix that sends local +y to +x,
  // which is how MakeChest lays a lathe along x.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      f.m[i][j] = 0;
      for (int k = 0; k < 3; ++k) f.m[i][j] += rz[i][k] * rx[k][j];
    }
  return f;
}
// A mesh vertex: position and normal in the model's frame, then texture coordinates.
struct Vtx {
  V3 p, n;
  float u, v;
};

// One surface: vertices and triangles of one texture.
struct Part {
  std::vector<Vtx> verts;
  // Triples of indices into this part's verts only; WriteNode shifts them when parts are merged
  // into one vertex array.
  std::vector<int> tris;
  int Add(V3 p, V3 n, float u, float v) {
    verts.push_back({p, n, u, v});
    // Index of the vertex just added, for use in Tri.
    return static_cast<int>(verts.size()) - 1;
  }
  // Front faces wind clockwise seen from the front in the model's left-handed frame, which is
  // counter-clockwise in the usual right-handed algebra: the cross product points outward.
  void Tri(int a, int b, int c) {
    V3 n = verts[a].n + verts[b].n + verts[c].n;
    V3 x = Cross(verts[b].p - verts[a].p, verts[c].p - verts[a].p);
    // The cross product of the edges is compared with the summed vertex normals; if it points away
    // from them, b and c are swapped, so callers may list corners in either order. A degenerate
    // triangle has a zero cross product and is kept as given.
    if (Dot(x, n) < 0) std::swap(b, c);
    tris.insert(tris.end(), {a, b, c});
  }
};

// Corners a, b, c, d go round the face and all four share one transformed normal, so neighbouring
// quads never share vertices and edges stay hard. Texture corners are (0,0), (us,0), (us,vs),
// (0,vs), and the face is split along the a–c diagonal.
void Quad(Part& p, const Xf& f, V3 a, V3 b, V3 c, V3 d, V3 n, float us, float vs) {
  V3 wn = f.Normal(n);
  int i0 = p.Add(f.Point(a), wn, 0, 0), i1 = p.Add(f.Point(b), wn, us, 0);
  int i2 = p.Add(f.Point(c), wn, us, vs), i3 = p.Add(f.Point(d), wn, 0, vs);
  p.Tri(i0, i1, i2);
  p.Tri(i0, i2, i3);
}

// Box centred on the placement's origin with half sizes hx, hy, hz; texture scaled by world size.
void Box(Part& p, const Xf& f, float hx, float hy, float hz, float tex_scale = 64) {
  // Repeats across a face equal its world size over tex_scale: a seat with hx = 18 and tex_scale
  // 48 spans 36 units, so u runs to 0.75. Each of the six faces adds its own four vertices and two
  // triangles.
  float sx = 2 * hx / tex_scale, sy = 2 * hy / tex_scale, sz = 2 * hz / tex_scale;
  Quad(p, f, {-hx, hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}, {-hx, hy, hz}, {0, 1, 0}, sx, sz);
  Quad(p, f, {-hx, -hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}, {-hx, -hy, -hz}, {0, -1, 0}, sx, sz);
  Quad(p, f, {-hx, hy, hz}, {hx, hy, hz}, {hx, -hy, hz}, {-hx, -hy, hz}, {0, 0, 1}, sx, sy);
  Quad(p, f, {hx, hy, -hz}, {-hx, hy, -hz}, {-hx, -hy, -hz}, {hx, -hy, -hz}, {0, 0, -1}, sx, sy);
  Quad(p, f, {hx, hy, hz}, {hx, hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {1, 0, 0}, sz, sy);
  Quad(p, f, {-hx, hy, -hz}, {-hx, hy, hz}, {-hx, -hy, hz}, {-hx, -hy, -hz}, {-1, 0, 0}, sz, sy);
}

// Surface of revolution about the local y axis from a profile of (radius, height) points, bottom
// first; a zero radius closes the shape there.
void Lathe(Part& p, const Xf& f, const std::vector<std::pair<float, float>>& prof, int segs, float vrep = 1) {
  size_t n = prof.size();
  std::vector<V3> pn(n);
  for (size_t i = 0; i < n; ++i) {
    // Each point's normal comes from the slope between its neighbours, one-sided at the ends,
    // turned a quarter turn: (dr, dy) becomes (dy, -dr). Example: a wall from (5, 0) to (5, 10)
    // gives (10, 0), pointing outward; a bottom running out from (0, 0) to (9, 0) gives (0, -9),
    // facing down. A repeated point takes its left neighbour on one copy and its right on the
    // other, which is how Cylinder gets separate cap and side normals at a rim.
    size_t a = i == 0 ? 0 : i - 1, b = i + 1 < n ? i + 1 : n - 1;
    float dr = prof[b].first - prof[a].first, dy = prof[b].second - prof[a].second;
    pn[i] = Norm(V3{dy, -dr, 0});
  }
  // v follows arc length along the profile, scaled to 0..vrep; a profile whose points all coincide
  // has total 0 and gets v = 0 everywhere.
  float total = 0;
  std::vector<float> vs(n, 0);
  for (size_t i = 1; i < n; ++i) {
    float dr = prof[i].first - prof[i - 1].first, dy = prof[i].second - prof[i - 1].second;
    total += std::sqrt(dr * dr + dy * dy);
    vs[i] = total;
  }
  // The part may already hold vertices, so indices of the new ones start here.
  int base = static_cast<int>(p.verts.size());
  // segs + 1 rings of vertices: the last repeats the first ring's positions with u = 2, so the
  // texture wraps round twice without jumping back to 0 at the seam.
  for (int s = 0; s <= segs; ++s) {
    float a = 2 * kPi * s / segs, c = std::cos(a), sn = std::sin(a);
    for (size_t i = 0; i < n; ++i) {
      V3 pos{prof[i].first * c, prof[i].second, prof[i].first * sn};
      V3 nr{pn[i].x * c, pn[i].y, pn[i].x * sn};
      p.Add(f.Point(pos), f.Normal(nr), static_cast<float>(s) / segs * 2, total > 0 ? vs[i] / total * vrep : 0);
    }
  }
  for (int s = 0; s < segs; ++s) {
    for (size_t i = 0; i + 1 < n; ++i) {
      // Repeated profile points mark a hard corner and span no surface, so no triangles join them.
      if (prof[i] == prof[i + 1]) continue;
      // Ring s holds the n profile points from base + s * n; b is the same point on the next ring
      // and b + 1 the next point along it.
      int a = base + s * static_cast<int>(n) + static_cast<int>(i), b = a + static_cast<int>(n);
      // At a point on the axis (radius under 0.001) one of the quad's two triangles collapses to a
      // line and is left out, so a closed end becomes a fan.
      if (prof[i].first > 0.001f) p.Tri(a, b, b + 1);
      if (prof[i + 1].first > 0.001f) p.Tri(a, b + 1, a + 1);
    }
  }
}

// With caps the profile starts and ends on the axis and doubles each rim point, giving flat ends
// with their own normals; without caps it is an open tube from radius r0 at y0 to r1 at y1.
void Cylinder(Part& p, const Xf& f, float r0, float r1, float y0, float y1, int segs, bool caps = true) {
  if (caps) {
    Lathe(p, f, {{0, y0}, {r0, y0}, {r0, y0}, {r1, y1}, {r1, y1}, {0, y1}}, segs);
  } else {
    Lathe(p, f, {{r0, y0}, {r1, y1}}, segs);
  }
}

void Sphere(Part& p, const Xf& f, float r, int segs, int rings) {
  std::vector<std::pair<float, float>> prof;
  for (int i = 0; i <= rings; ++i) {
    // rings + 1 points from the bottom pole at -90 degrees to the top one.
    float a = -kPi / 2 + kPi * i / rings;
    prof.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  // cos(±π/2) is not exactly zero in float, so the pole radii are set to 0 and the poles close on
  // the axis.
  prof.front().first = 0;
  prof.back().first = 0;
  Lathe(p, f, prof, segs);
}

// A cylinder between two points.
void Rod(Part& p, V3 a, V3 b, float r, int segs = 6) {
  V3 d = b - a;
  float len = std::sqrt(Dot(d, d));
  // Unit direction from a to b, used as the local y axis.
  V3 y = d * (1.0f / len);
  // The helper axis is +y unless the rod lies within about 26 degrees of vertical (|y.y| ≥ 0.9),
  // where +x is used so the cross product does not shrink toward zero.
  V3 x = Norm(Cross(std::fabs(y.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0}, y));
  V3 z = Cross(x, y);
  Xf f;
  f.t = a;
  // Columns are x, y and z, so Rot sends local y along the rod and the open cylinder from 0 to len
  // spans a to b.
  float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
  std::memcpy(f.m, m, sizeof m);
  Cylinder(p, f, r, r, 0, len, segs, false);
}

struct Node {
  std::string name;
  // Written as the node's translation relative to its parent; the flame markers are placed by it.
  V3 pos;
  std::vector<Part> parts;  // one per texture index; empty parts are skipped
  std::vector<Node> children;
  bool bone = false;  // written with a BONE chunk that weighs no vertex
};

struct Model {
  // Used for the file name and as the root node's name.
  std::string key;
  std::vector<std::string> textures;
  Node root;
};

// A model named key whose root has one empty part per texture, in the order of the list.
Model NewModel(const std::string& key, std::vector<std::string> textures) {
  Model m;
  m.key = key;
  m.root.name = key;
  // Sized before the list is moved out of textures, whose size is no longer reliable after the
  // move.
  m.root.parts.resize(textures.size());
  m.textures = std::move(textures);
  return m;
}

// Builds nested tagged chunks in memory: each chunk is a four-byte tag, a 32-bit length and a
// body, and the length counts only the body.
class ChunkWriter {
 public:
  void Begin(const char* tag) {
    data_.insert(data_.end(), tag, tag + 4);
    // Remembers where the length field starts and writes a zero for End to patch; tag must have at
    // least four bytes.
    starts_.push_back(data_.size());
    I32(0);
  }
  void End() {
    size_t s = starts_.back();
    starts_.pop_back();
    // The length is everything written since the placeholder, minus the placeholder itself.
    // Example: Begin, I32, F32, End stores 8; Begin then End at once stores 0. Begin and End must
    // pair last-in first-out.
    int32_t len = static_cast<int32_t>(data_.size() - s - 4);
    std::memcpy(&data_[s], &len, 4);
  }
  // Integers and floats are copied in the host's byte order.
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Str(const std::string& s) {
    data_.insert(data_.end(), s.begin(), s.end());
    // Strings end with a zero byte.
    data_.push_back(0);
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  std::vector<size_t> starts_;
};

int WriteNode(ChunkWriter& w, const Node& node) {
  int triangles = 0;
  w.Begin("NODE");
  w.Str(node.name);
  // Position, then a scale of 1, 1, 1 and an identity rotation written as 1, 0, 0, 0.
  for (float v : {node.pos.x, node.pos.y, node.pos.z, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) w.F32(v);
  bool has_mesh = false;
  // A node with no triangles in any part, such as a flame marker, gets no MESH chunk.
  for (const Part& p : node.parts) has_mesh = has_mesh || !p.tris.empty();
  if (has_mesh) {
    w.Begin("MESH");
    // Brush -1 for the mesh as a whole; each TRIS chunk names its own brush.
    w.I32(-1);
    w.Begin("VRTS");
    // Vertex flags 1 (normals present), one texture coordinate set of two values, so each vertex
    // is eight floats.
    w.I32(1);
    w.I32(1);
    w.I32(2);
    // Vertices of all parts go into one array in part order, so a part's local indices must be
    // shifted by the count of vertices before it.
    for (const Part& p : node.parts) {
      for (const Vtx& v : p.verts) {
        for (float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.u, v.v}) w.F32(f);
      }
    }
    w.End();
    int base = 0;
    for (size_t b = 0; b < node.parts.size(); ++b) {
      const Part& p = node.parts[b];
      if (!p.tris.empty()) {
        w.Begin("TRIS");
        // The brush number is the part's index, matching the BRUS order, which follows the texture
        // list.
        w.I32(static_cast<int32_t>(b));
        for (int i : p.tris) w.I32(base + i);
        w.End();
        triangles += static_cast<int>(p.tris.size() / 3);
      }
      // Advanced for every part, even one without triangles, since its vertices were written too.
      // Example: after a 24-vertex wood part, the iron part's index 0 becomes 24.
      base += static_cast<int>(p.verts.size());
    }
    w.End();
  }
  if (node.bone) {
    w.Begin("BONE");
    // An empty BONE chunk: a bone with no vertex weights.
    w.End();
  }
  // Children are written inside this NODE chunk before it closes, which is how the file records
  // the hierarchy; their triangles add to the count.
  for (const Node& c : node.children) triangles += WriteNode(w, c);
  w.End();
  return triangles;
}

void Write(Output& out, const Model& m) {
  ChunkWriter w;
  w.Begin("BB3D");
  // File version 1.
  w.I32(1);
  w.Begin("TEXS");
  for (const std::string& t : m.textures) {
    w.Str(t + ".jpg");
    // Each texture is its name plus .jpg, with flags 9 and blend 2, then offset 0, 0, scale 1, 1
    // and rotation 0.
    w.I32(9);
    w.I32(2);
    for (float v : {0.0f, 0.0f, 1.0f, 1.0f, 0.0f}) w.F32(v);
  }
  w.End();
  w.Begin("BRUS");
  // Each brush uses one texture layer.
  w.I32(1);
  for (size_t i = 0; i < m.textures.size(); ++i) {
    w.Str(m.textures[i]);
    // White colour, full alpha and zero shininess, then blend 1, no effects and texture i, so
    // brush i draws with texture i.
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f}) w.F32(v);
    w.I32(1);
    w.I32(0);
    w.I32(static_cast<int32_t>(i));
  }
  w.End();
  int triangles = WriteNode(w, m.root);
  w.End();
  out.WriteFile("models/castle/" + m.key + ".b3d", w.Data());
  // The manifest line records the triangle count of the whole hierarchy, the fitting included.
  out.Note("b3d models/castle/" + m.key + ".b3d triangles " + std::to_string(triangles));
}

// Flame markers: a child node holding one "flame" node per spot, and a trailing node with a small
// mesh so that every marker is followed by another node in the file. The markers are bones that
// weigh no vertex: a loaded model's bones are what the game can reach from the model down.
void AddFlames(Model& m, const std::vector<FlameSpot>& spots, Part cap) {
  // The holder sits at the root's origin with no mesh, so marker positions are in the prop's
  // frame; markers are named flame1, flame2 and on, counting from one.
  Node holder;
  holder.name = "flames";
  holder.bone = true;
  for (size_t i = 0; i < spots.size(); ++i) {
    Node f;
    f.name = "flame" + std::to_string(i + 1);
    f.bone = true;
    f.pos = {spots[i].x, spots[i].y, spots[i].z};
    holder.children.push_back(f);
  }
  m.root.children.push_back(holder);
  Node tail;
  tail.name = "fitting";
  // The cap becomes the fitting's only part, index 0, so it is drawn with brush 0: the first
  // texture in the model's list.
  tail.parts.push_back(std::move(cap));
  m.root.children.push_back(tail);
}

void Knight(Part& p, float lift) {
  // Everything is raised by lift; the statue uses 18 to stand the figure on its plinth.
  float y = lift;
  Box(p, At(0, y + 2, 0), 18, 2, 14);
  // Left and right pieces are mirrored by the sign of sx; shoulders and arms sit further out
  // through the factors on sx.
  for (float sx : {-8.0f, 8.0f}) {
    Box(p, At(sx, y + 6, 3), 5, 3, 9);                                      // sabatons
    Cylinder(p, At(sx, y, 0), 5.5f, 6.5f, 8, 26, 8);                       // greaves
    Sphere(p, At(sx, y + 27, 1.5f), 5, 8, 4);                              // knee cops
    Cylinder(p, At(sx, y, 0), 6.5f, 7.5f, 28, 44, 8);                      // cuisses
    Sphere(p, At(sx * 2.1f, y + 65, 0), 7, 8, 5);                          // pauldrons
    // Upper arms hang from the shoulder (y -22 to 0) and lean outward by 8 degrees about z, the
    // sign following the side.
    Cylinder(p, Tilted(At(sx * 2.2f, y + 62, 0), 0, sx > 0 ? 8 : -8), 4.5f, 4, -22, 0, 8);  // upper arms
    Cylinder(p, Tilted(At(sx * 2.4f, y + 40, 2), -35, 0), 4, 4.5f, -2, 16, 8);              // gauntlets
  }
  // Scaled 0.7 in z so the chest is flatter front to back than side to side.
  Lathe(p, Scaled(At(0, y, 0), 1, 1, 0.7f),
        {{0, 42}, {13, 42}, {15, 46}, {13, 52}, {15, 58}, {17, 64}, {14, 68}, {6, 70}, {0, 70}}, 14);  // cuirass
  Cylinder(p, At(0, y, 0), 4.5f, 4.5f, 69, 74, 8);                                                  // neck
  Lathe(p, At(0, y, 0), {{0, 72}, {8, 73}, {9, 78}, {8.5f, 84}, {6, 88}, {0, 89}}, 12);             // helm
  Box(p, At(0, y + 80, 8.6f), 6, 0.8f, 0.5f);                                                        // visor slit
  Box(p, At(0, y + 92, 0), 0.8f, 4, 6);                                                              // crest
  // Sword held point down in front.
  Box(p, At(0, y + 26, 16), 1.2f, 22, 0.4f);
  Box(p, At(0, y + 49, 16), 7, 1, 1.2f);
  Cylinder(p, At(0, y + 50, 16), 1, 1, 0, 8, 6);
  Sphere(p, At(0, y + 59, 16), 1.8f, 6, 4);
}

Model MakeKnight(bool stone) {
  Model m = NewModel(stone ? "knightstone" : "knight", {stone ? "statue_stone" : "knight_steel"});
  Part& p = m.root.parts[0];
  if (stone) {
    // Plinth: a block from 0 to 16 and a ledge from 16 to 18, where the lifted figure stands.
    Box(p, At(0, 8, 0), 24, 8, 20, 48);
    Box(p, At(0, 17, 0), 22, 1, 18, 48);
    Knight(p, 18);
  } else {
    Knight(p, 0);
  }
  return m;
}

Model MakeChair() {
  Model m = NewModel("chair", {"chair_wood"});
  Part& p = m.root.parts[0];
  Box(p, At(0, 38, 0), 18, 2.5f, 18, 48);
  for (float x : {-15.0f, 15.0f}) {
    // Legs run from the floor to 36, just into the seat slab, which spans 35.5 to 40.5.
    for (float z : {-15.0f, 15.0f}) Box(p, At(x, 18, z), 2, 18, 2, 48);
    Box(p, At(x, 70, -16), 2.2f, 30, 2.2f, 48);  // back posts
    Box(p, At(x, 12, 0), 1.2f, 1.2f, 14, 48);    // side stretchers
  }
  for (float y : {58.0f, 76.0f, 94.0f}) Box(p, At(0, y, -16), 14, 4, 1.2f, 48);
  Sphere(p, At(-15, 101, -16), 2.8f, 6, 4);
  Sphere(p, At(15, 101, -16), 2.8f, 6, 4);
  return m;
}

Model MakeMan() {
  Model m = NewModel("man", {"ghost_cloth"});
  Part& p = m.root.parts[0];
  // Robe profile with vrep 2, so the cloth texture repeats twice from hem to shoulders.
  Lathe(p, Scaled(At(0, 0, 0), 1, 1, 0.8f),
        {{0, 4}, {22, 4}, {19, 14}, {15, 34}, {13, 50}, {15, 62}, {16, 66}, {10, 70}, {5, 72}, {0, 72}}, 16, 2);
  Lathe(p, At(0, 0, 1), {{0, 70}, {7, 72}, {9, 79}, {8.5f, 86}, {5, 90}, {0, 91}}, 12);   // hood and head
  for (float sx : {-1.0f, 1.0f}) {
    Cylinder(p, Tilted(At(sx * 15, 64, 0), -40, sx * 12), 5, 6.5f, -24, 0, 8);            // sleeves
    Sphere(p, At(sx * 14, 46, 16), 3, 6, 4);                                               // hands
  }
  return m;
}

Model MakeChest() {
  Model m = NewModel("chest", {"chest_wood", "iron_black"});
  Part& wood = m.root.parts[0];
  Part& iron = m.root.parts[1];
  // The body spans y 0 to 28. Tilted by -90 about z, the lid's lathe axis runs along +x from x =
  // -26 for 52 units, the box's width, at the lid line y 28; its radius 16 equals the box's half
  // depth, so the lower half of the revolution lies inside the box.
  Box(wood, At(0, 14, 0), 26, 14, 16, 52);
  // Rounded lid: a half cylinder along x.
  Lathe(wood, Scaled(Tilted(At(-26, 28, 0), 0, -90), 1, 1, 1), {{0, 0}, {16, 0}, {16, 52}, {0, 52}}, 12);
  for (float x : {-18.0f, 18.0f}) {
    Box(iron, At(x, 14, 0), 2.5f, 14.4f, 16.4f, 32);
    // Iron bands: open rings 5 wide centred on each x, radius 16.4, just outside the lid's 16 so
    // the faces do not coincide.
    Lathe(iron, Tilted(At(x - 2.5f, 28, 0), 0, -90), {{16.4f, 0}, {16.4f, 5}}, 12);
  }
  Box(iron, At(0, 24, 16.5f), 4, 5, 0.8f, 16);
  Box(iron, At(-27, 18, 0), 1, 2, 6, 16);
  Box(iron, At(27, 18, 0), 1, 2, 6, 16);
  return m;
}

Model MakeTorch() {
  Model m = NewModel("torch", {"torch_wood", "iron_black"});
  Part& wood = m.root.parts[0];
  Part& iron = m.root.parts[1];
  const float z = kTorchFlame.z;
  // Handle and head stand on the flame's z, and the head ends at kTorchFlame.y, so the flame spot
  // is at the centre of its top.
  Cylinder(wood, At(0, 0, z), 1.8f, 2.6f, -6, 36, 8);
  Cylinder(wood, At(0, 0, z), 3.6f, 4.2f, 36, kTorchFlame.y, 8);
  Box(iron, At(0, 6, 1), 6, 12, 1, 24);                     // wall plate
  // Stays run from the wall plate, near z 2, out to the handle.
  Rod(iron, {0, -2, 2}, {0, 10, z}, 1.2f);                 // lower stay
  Rod(iron, {0, 14, 2}, {0, 20, z}, 1.2f);                 // arm
  Lathe(iron, At(0, 0, z), {{4.2f, 18}, {4.2f, 22}}, 10);   // collar
  Lathe(iron, At(0, 0, z), {{3.0f, 6}, {3.0f, 9}}, 10);     // lower collar
  Part cap;
  Sphere(cap, At(0, 6, 2), 2.2f, 6, 4);                    // rivet on the plate
  AddFlames(m, {kTorchFlame}, cap);
  return m;
}

Model MakeCandleWall() {
  Model m = NewModel("candlewall", {"iron_black", "candle_wax"});
  Part& iron = m.root.parts[0];
  Part& wax = m.root.parts[1];
  const FlameSpot f = kCandleWallFlame;
  Box(iron, At(0, 6, 1), 5, 10, 1, 24);
  // The bracket rises to the cup; cup, wax and flame share the flame spot's x and z.
  Rod(iron, {0, 0, 2}, {0, f.y - 12, f.z}, 1.0f);
  Lathe(iron, At(f.x, 0, f.z), {{0, f.y - 13}, {5, f.y - 12}, {5.5f, f.y - 10}}, 10);
  // Wax runs from 12 below the flame to the flame height: 12 to 24 for kCandleWallFlame.
  Cylinder(wax, At(f.x, 0, f.z), 2.2f, 2.0f, f.y - 12, f.y, 8);
  Part cap;
  Sphere(cap, At(0, 14, 2), 1.8f, 6, 4);
  AddFlames(m, {f}, cap);
  return m;
}

Model MakeCandleSingle() {
  Model m = NewModel("candlesingle", {"candle_wax", "iron_black"});
  Part& wax = m.root.parts[0];
  Part& iron = m.root.parts[1];
  const FlameSpot f = kCandleSingleFlame;
  Lathe(iron, At(0, 0, 0), {{0, 0}, {9, 0}, {8, 2}, {2, 4}, {1.5f, 10}, {7, 11}, {7.5f, 13}, {0, 12.5f}}, 12);
  Cylinder(wax, At(0, 0, 0), 3.2f, 3.0f, 12.5f, f.y, 10);
  Part cap;
  // The cap is a wick standing 1.5 units above the flame spot, carried in the fitting node.
  Cylinder(cap, At(0, 0, 0), 0.4f, 0.3f, f.y, f.y + 1.5f, 4);
  AddFlames(m, {f}, cap);
  return m;
}

Model MakeCandleStand() {
  Model m = NewModel("candle", {"iron_black", "candle_wax"});
  Part& iron = m.root.parts[0];
  Part& wax = m.root.parts[1];
  for (int i = 0; i < 3; ++i) {
    float a = 2 * kPi * i / 3;
    Rod(iron, {0, 14, 0}, {std::cos(a) * 18, 0, std::sin(a) * 18}, 1.4f);
    Sphere(iron, At(std::cos(a) * 18, 1, std::sin(a) * 18), 2.2f, 6, 4);
  }
  Cylinder(iron, At(0, 0, 0), 1.6f, 1.3f, 12, 92, 8);
  Sphere(iron, At(0, 52, 0), 3, 8, 4);
  Rod(iron, {-16, 86, 0}, {16, 86, 0}, 1.2f);
  for (const FlameSpot& f : kCandleStandFlames) {
    // The centre candle starts 18 below its flame, the outer ones 10. Example: the centre flame at
    // 110 gives a base of 92, the top of the central stem; the outer flames at 100 give 90,
    // reached by drops from the crossbar at 86 down to 89.
    float base = f.y - (f.x == 0 ? 18 : 10);
    Lathe(iron, At(f.x, 0, f.z), {{0, base - 2}, {4.5f, base - 1}, {5, base + 1}}, 10);
    if (f.x != 0) Rod(iron, {f.x, 86, 0}, {f.x, base - 1, 0}, 1.1f);
    Cylinder(wax, At(f.x, 0, f.z), 2.4f, 2.2f, base, f.y, 8);
  }
  Part cap;
  Lathe(cap, At(0, 0, 0), {{0, 12}, {4, 12}, {3, 16}, {0, 16}}, 8);
  // Passed in table order, so flame1 to flame3 are left, centre and right.
  AddFlames(m, {kCandleStandFlames[0], kCandleStandFlames[1], kCandleStandFlames[2]}, cap);
  return m;
}

Model MakeChandelier() {
  Model m = NewModel("chandelier1", {"iron_black", "candle_wax"});
  Part& iron = m.root.parts[0];
  Part& wax = m.root.parts[1];
  const float r = kChandelierRadius, fy = kChandelierFlameY;
  // Ring as a torus.
  {
    // 33 rings of 7 points: the last ring and the last point of each ring repeat the first, so
    // texture coordinates wrap; ring s starts at base + s * (tube + 1).
    const int segs = 32, tube = 6;
    const float tr = 2.2f;
    int base = static_cast<int>(iron.verts.size());
    for (int s = 0; s <= segs; ++s) {
      float a = 2 * kPi * s / segs;
      for (int t = 0; t <= tube; ++t) {
        float b = 2 * kPi * t / tube;
        // The normal points from the tube's centre line outward and is already unit length.
        V3 n{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
        V3 pnt{(r + tr * std::cos(b)) * std::cos(a), tr * std::sin(b), (r + tr * std::cos(b)) * std::sin(a)};
        iron.Add(pnt, n, 4.0f * s / segs, static_cast<float>(t) / tube);
      }
    }
    for (int s = 0; s < segs; ++s) {
      for (int t = 0; t < tube; ++t) {
        int a = base + s * (tube + 1) + t, b = a + tube + 1;
        iron.Tri(a, b, b + 1);
        iron.Tri(a, b + 1, a + 1);
      }
    }
  }
  Lathe(iron, At(0, 0, 0), {{0, -14}, {3, -10}, {5, -4}, {5, 4}, {2.5f, 8}, {1.5f, 12}}, 10);
  // Chain from 10 up to 4 short of kChandelierDrop.
  Cylinder(iron, At(0, 0, 0), 1.4f, 1.4f, 10, kChandelierDrop - 4, 6, false);
  std::vector<FlameSpot> spots;
  for (int i = 0; i < kChandelierArms; ++i) {
    // Half-step offset: with six arms the candles sit at 30, 90, 150 degrees and so on.
    float a = 2 * kPi * (i + 0.5f) / kChandelierArms;
    float x = std::cos(a) * r, z = std::sin(a) * r;
    Rod(iron, {0, 0, 0}, {x * 0.95f, 0, z * 0.95f}, 1.3f);
    // Thinner four-sided stays from each candle up to a point 60 above the centre.
    Rod(iron, {x, 2, z}, {0, 60, 0}, 0.8f, 4);
    Lathe(iron, At(x, 0, z), {{0, 1}, {4, 2}, {4.5f, 4}}, 8);
    Cylinder(wax, At(x, 0, z), 2.2f, 2.0f, 3, fy, 8);
    // Flame spots are the candle tops in the prop's frame: the wax runs from 3 to fy = 14.
    spots.push_back({x, fy, z});
  }
  Part cap;
  // Ceiling rose from 6 below kChandelierDrop up to kChandelierDrop, so its top meets the ceiling
  // the prop hangs from.
  Lathe(cap, At(0, 0, 0), {{0, kChandelierDrop - 6}, {6, kChandelierDrop - 4}, {6, kChandelierDrop}, {0, kChandelierDrop}}, 8);
  AddFlames(m, spots, cap);
  return m;
}

// A chapel pew: seat, back and two solid ends, facing +z.
Model MakeBench() {
  Model m = NewModel("bench", {"chair_wood"});
  Part& p = m.root.parts[0];
  Box(p, At(0, 27, 2), 50, 2, 12, 64);                      // seat
  Box(p, Tilted(At(0, 46, -11), -8, 0), 50, 18, 1.5f, 64);   // back
  for (float x : {-48.0f, 48.0f}) {
    Box(p, At(x, 24, 0), 2, 24, 14, 64);                    // ends
    Box(p, At(x, 50, -11), 2, 8, 2.5f, 64);
  }
  Box(p, At(0, 8, -6), 46, 1.5f, 1.5f, 64);                 // stretcher
  return m;
}

}  // namespace

void BuildModels(Output& out) {
  // Written in list order, which is also the order of their manifest lines.
  for (const Model& m : {MakeKnight(false), MakeKnight(true), MakeChair(), MakeMan(), MakeChest(), MakeTorch(),
                         MakeCandleWall(), MakeCandleSingle(), MakeCandleStand(), MakeChandelier(), MakeBench()}) {
    Write(out, m);
  }
}

}  // namespace assets
