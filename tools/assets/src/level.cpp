// The level: reads the cell grid and prop list, builds the geometry of the open cells, places the
// entities and lights, bakes the lightmaps and writes the BSP file and its lightmap pictures.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "builder.h"
#include "game/bsp_format.h"
#include "level.h"
#include "v3.h"

namespace assets {
namespace {

constexpr float kCell = 128.0f;
constexpr float kStairDrop = 80.0f;
constexpr float kAltarHeight = 44.0f;
constexpr int kPage = 128;

float Len(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Norm(V3 a) { return a * (1.0f / Len(a)); }

// Grid space: x east, y south, z up; one cell is 128 units. The file frame is x east, y north, z up.
V3 ToFile(V3 g) { return {g.x, -g.y, g.z}; }

// Directions in grid space, indexed N, E, S, W.
const int kDx[4] = {0, 1, 0, -1};
const int kDy[4] = {-1, 0, 1, 0};

enum Tex {
  kStoneWall,
  kHallWall,
  kChamberWall,
  kChapelWall,
  kCeiling,
  kStoneFloor,
  kHallFloor,
  kChapelFloor,
  kWoodBeam,
  kWoodCeiling,
  kHallCeiling,
  kDoorWood,
  kMetal,
  kFireplaceBrick,
  kBanner,
  kGrate,
  kGlass,
  kClouds,
  kCaulk,
  kSky,
  kNoShader,
  kTexCount
};
struct TexInfo {
  const char* name;
  float repeat;  // world units per texture repeat, 0 for explicit coordinates
  int flags, contents;
};
const TexInfo kTextures[kTexCount] = {
    {"textures/castle/stone_wall", 256, 0, 1},
    {"textures/castle/hall_wall", 320, 0, 1},
    {"textures/castle/chamber_wall", 256, 0, 1},
    {"textures/castle/chapel_wall", 256, 0, 1},
    {"textures/castle/ceiling", 256, 0, 1},
    {"textures/castle/stone_floor", 256, 0, 1},
    {"textures/castle/hall_floor", 384, 0, 1},
    {"textures/castle/chapel_floor", 384, 0, 1},
    {"textures/castle/wood_beam", 128, 0, 1},
    {"textures/castle/wood_ceiling", 256, 0, 1},
    {"textures/castle/hall_ceiling", 256, 0, 1},
    {"textures/castle/door_wood", 0, 0, 1},
    {"textures/castle/metal", 128, 0, 1},
    {"textures/castle/fireplace_brick", 128, 0, 1},
    {"textures/castle/banner", 0, 0, 1},
    {"textures/castle/alpha/window_grate", 0, 0, 0x20000000},
    {"textures/castle/alpha/stained_glass", 0, 0, 0x20000000},
    {"textures/castle/alpha/night_clouds", 0, 0, 0x20000000},
    {"textures/common/caulk", 128, 0x80, 1},
    {"textures/sky/storm_night", 512, 0x4, 0},
    {"noshader", 128, 0, 0},
};

struct Quad {
  V3 o, u, v;  // grid space: corners o, o + u, o + u + v, o + v
  V3 n;        // grid-space normal, the side the quad is seen from
  int tex = 0;
  int model = 0;
  bool shadows = true;           // test shadow rays from this face's luxels
  bool explicit_st = false;      // texture coordinates 0..1 over u and v instead of world mapping
  bool lit = true;               // has a lightmap
};

struct Light {
  V3 pos;  // grid space
  V3 color;
  float radius;
  float size;  // radius of the emitting body, for soft shadows
};

struct Cell {
  char kind = '#';
  bool Open() const { return kind != '#' && kind != 'W' && kind != 'G'; }
  float Ceiling() const {
    switch (kind) {
      case 'H':
      case 'I':
        return 448;
      case 'C':
        return 384;
      case 'R':
        return 256;
      case 'D':
        return 176;
      default:
        return 192;
    }
  }
  int FloorTex() const {
    switch (kind) {
      case 'H':
      case 'I':
        return kHallFloor;
      case 'C':
        return kChapelFloor;
      default:
        return kStoneFloor;
    }
  }
  int CeilingTex() const {
    switch (kind) {
      case 'H':
      case 'I':
        return kHallCeiling;
      case 'R':
        return kWoodCeiling;
      case 'D':
        return kWoodBeam;
      default:
        return kCeiling;
    }
  }
  int WallTex() const {
    switch (kind) {
      case 'C':
        return kChapelWall;
      case 'H':
      case 'I':
        return kHallWall;
      case 'R':
        return kChamberWall;
      default:
        return kStoneWall;
    }
  }
};

struct Prop {
  std::string kind;
  int col = 0, row = 0;
  int facing = -1;  // 0..3 N E S W, -1 when not given
  std::vector<std::pair<std::string, std::string>> keys;
  int line = 0;
};

struct Entity {
  std::vector<std::pair<std::string, std::string>> kv;
  void Set(const std::string& k, const std::string& v) { kv.emplace_back(k, v); }
};

std::string Num(float v) {
  long r = std::lround(v);
  if (std::fabs(v - static_cast<float>(r)) < 0.001f) return std::to_string(r);
  std::ostringstream s;
  s.precision(4);
  s << v;
  return s.str();
}

std::string Origin(V3 g) {
  V3 f = ToFile(g);
  return Num(f.x) + " " + Num(f.y) + " " + Num(f.z);
}

// Yaw of a prop that faces direction d (0 north .. 3 west), as the game reads "angle".
int FacingAngle(int d) {
  static const int kAngles[4] = {0, 270, 180, 90};
  return kAngles[d & 3];
}

// The player start's "angle" for facing d: the game names its first view by the compass word
// of angle / 90 (N, E, S, W), so east is 90 here, unlike a prop's yaw.
int StartAngle(int d) { return (d & 3) * 90; }

// Unit vector of wall side d in grid space, pointing out of the cell.
V3 Outward(int d) { return {static_cast<float>(kDx[d]), static_cast<float>(kDy[d]), 0}; }

// An opening in a wall: the directions out of the cell and along the wall (left to right as seen
// from the cell), the centre of the wall's face, and the opening's edges a0 and a1 on that face.
struct Opening {
  V3 out, right, face, l, r;
  float a0, a1;
};

class Bytes;

class Level {
 public:
  explicit Level(const std::string& path) { Parse(path); }

  void Build(Output& out);

  // Faces in model order (the quads' numbers), with each model's first face and face count.
  struct FaceOrder {
    std::vector<int> quads;
    std::vector<int> first, count;
  };
  // Each model's box in the file's frame.
  struct Bounds {
    std::vector<V3> mins, maxs;
  };

 private:
  void Parse(const std::string& path);
  const Cell& At(int x, int y) const {
    static const Cell kSolid;
    if (x < 0 || y < 0 || y >= static_cast<int>(rows_.size()) || x >= static_cast<int>(rows_[y].size())) return kSolid;
    return rows_[y][x];
  }
  int WallSide(const Prop& p) const;
  V3 CellCentre(int x, int y) const { return {x * kCell + 64, y * kCell + 64, 0}; }

  void AddQuad(V3 o, V3 u, V3 v, V3 n, int tex, int model = 0, bool shadows = true) {
    Quad q;
    q.o = o;
    q.u = u;
    q.v = v;
    q.n = n;
    q.tex = tex;
    q.model = model;
    q.shadows = shadows;
    q.lit = tex != kSky && tex != kCaulk;
    quads_.push_back(q);
  }
  // A wall rectangle on the boundary plane of cell (x, y) toward direction d, seen from inside the
  // cell: horizontal span a0..a1 (0..128 along the wall, left to right as seen from the cell) and
  // height z0..z1, pushed `depth` units beyond the boundary.
  void Wall(int x, int y, int d, float a0, float a1, float z0, float z1, int tex, float depth = 0, int model = 0,
            bool shadows = true);
  // The frame of an opening a0..a1 wide in wall d of cell (x, y).
  Opening OpenWall(int x, int y, int d, float a0, float a1) const;
  // Lines an opening from bottom to top, depth units deep: its two sides, sill and head.
  void LineRecess(const Opening& o, float bottom, float top, float depth, int tex);
  void BuildCells();
  void BuildWindow(int x, int y, int d, const Cell& c, bool glass);
  void BuildFireplace(int x, int y, int d);
  void BuildDoor(int x, int y);
  void BuildStair(int x, int y);
  void BuildBanners();
  void BuildAltars();
  void PlaceProps();
  void MergeQuads();

  bool Blocked(V3 a, V3 b) const;
  void Bake(Output& out);

  // The level file: WriteBsp reads as its table of contents, one function per lump.
  void WriteBsp(Output& out);
  FaceOrder OrderFaces() const;
  Bounds ModelBounds(const FaceOrder& faces) const;
  void CornerTexCoords(int qi, const V3& f, int k, float& s, float& t) const;
  Bytes EntityLump() const;
  Bytes TextureLump() const;
  Bytes ModelLump(const FaceOrder& faces, const Bounds& bounds) const;
  Bytes VertexLump(const FaceOrder& faces) const;
  Bytes MeshVertexLump(const FaceOrder& faces) const;
  Bytes FaceLump(const FaceOrder& faces) const;
  Bytes LightmapLump() const;

  std::vector<std::vector<Cell>> rows_;
  std::vector<Prop> props_;
  std::vector<Quad> quads_;
  std::vector<Light> lights_;
  std::vector<Entity> entities_;
  std::vector<std::pair<int, int>> fireplaces_;  // cell and wall side
  std::vector<int> stairs_;                       // cells with a stair leading down
  // Per quad after baking.
  std::vector<int> lm_page_;
  std::vector<std::array<float, 4>> lm_rect_;  // x0, y0 of the luxel grid, luxels across, luxels down
  std::vector<float> lm_luxel_;                // world units per luxel
  std::vector<std::vector<uint8_t>> pages_;
};

void Level::Parse(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw std::runtime_error("cannot read level " + path);
  std::string line, section;
  int number = 0;
  while (std::getline(f, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || (line[0] == '#' && section != "[cells]")) continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    if (section == "[cells]") {
      std::vector<Cell> row;
      for (char ch : line) {
        if (std::string("#WG.RHICD").find(ch) == std::string::npos) {
          throw std::runtime_error(path + ":" + std::to_string(number) + ": unknown cell '" + ch + "'");
        }
        Cell c;
        c.kind = ch;
        row.push_back(c);
      }
      rows_.push_back(row);
      if (rows_.size() > 36 || row.size() > 36) throw std::runtime_error("level exceeds 36 x 36 cells");
    } else if (section == "[props]") {
      if (line[0] == '#') continue;
      std::istringstream s(line);
      Prop p;
      p.line = number;
      s >> p.kind >> p.col >> p.row;
      if (!s) throw std::runtime_error(path + ":" + std::to_string(number) + ": bad prop line");
      std::string word;
      while (s >> word) {
        auto eq = word.find('=');
        if (eq == std::string::npos) {
          const std::string dirs = "NESW";
          if (word.size() != 1 || dirs.find(word[0]) == std::string::npos) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": bad facing " + word);
          }
          p.facing = static_cast<int>(dirs.find(word[0]));
        } else {
          std::string v = word.substr(eq + 1);
          std::replace(v.begin(), v.end(), '*', ' ');
          p.keys.emplace_back(word.substr(0, eq), v);
        }
      }
      if (!At(p.col, p.row).Open()) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": prop in a solid cell");
      }
      props_.push_back(p);
    }
  }
  if (rows_.empty()) throw std::runtime_error("level has no cells");
}

int Level::WallSide(const Prop& p) const {
  if (p.facing >= 0) return p.facing;
  for (int d = 0; d < 4; ++d) {
    if (At(p.col + kDx[d], p.row + kDy[d]).kind == '#') return d;
  }
  for (int d = 0; d < 4; ++d) {
    if (!At(p.col + kDx[d], p.row + kDy[d]).Open()) return d;
  }
  throw std::runtime_error("prop on line " + std::to_string(p.line) + " has no wall to hang on");
}

void Level::Wall(int x, int y, int d, float a0, float a1, float z0, float z1, int tex, float depth, int model,
                 bool shadows) {
  if (a1 <= a0 || z1 <= z0) return;
  V3 c = CellCentre(x, y);
  V3 out = Outward(d);
  // Seen from the cell looking toward d, "right" is d turned clockwise.
  V3 right = Outward((d + 1) & 3);
  V3 plane = c + out * (64 + depth);
  V3 o = plane + right * (a0 - 64);
  o.z = z0;
  AddQuad(o, right * (a1 - a0), V3{0, 0, z1 - z0}, out * -1.0f, tex, model, shadows);
}

Opening Level::OpenWall(int x, int y, int d, float a0, float a1) const {
  Opening o;
  o.out = Outward(d);
  o.right = Outward((d + 1) & 3);
  o.face = CellCentre(x, y) + o.out * 64;
  o.l = o.face + o.right * (a0 - 64);
  o.r = o.face + o.right * (a1 - 64);
  o.a0 = a0;
  o.a1 = a1;
  return o;
}

void Level::LineRecess(const Opening& o, float bottom, float top, float depth, int tex) {
  const V3 l = o.l, r = o.r, out = o.out, right = o.right;
  AddQuad(V3{l.x, l.y, bottom}, out * depth, V3{0, 0, top - bottom}, right, tex, 0, false);
  AddQuad(V3{r.x, r.y, bottom}, V3{0, 0, top - bottom}, out * depth, right * -1.0f, tex, 0, false);
  AddQuad(V3{l.x, l.y, bottom}, right * (o.a1 - o.a0), out * depth, V3{0, 0, 1}, tex, 0, false);
  AddQuad(V3{l.x, l.y, top}, out * depth, right * (o.a1 - o.a0), V3{0, 0, -1}, tex, 0, false);
}

void Level::BuildWindow(int x, int y, int d, const Cell& c, bool glass) {
  float h = c.Ceiling();
  float bottom = h <= 192 ? 64 : 96;
  float top = h - (h <= 192 ? 32 : 64);
  float half = glass ? 32 : 24;
  float a0 = 64 - half, a1 = 64 + half;
  int wt = c.WallTex();
  Wall(x, y, d, 0, a0, 0, h, wt);
  Wall(x, y, d, a1, 128, 0, h, wt);
  Wall(x, y, d, a0, a1, 0, bottom, wt);
  Wall(x, y, d, a0, a1, top, h, wt);
  // The recess through the wall: sides, sill and head, then the night outside.
  const float depth = 32;
  const Opening o = OpenWall(x, y, d, a0, a1);
  const V3 out = o.out, right = o.right, face = o.face, l = o.l;
  LineRecess(o, bottom, top, depth, wt);
  Wall(x, y, d, a0, a1, bottom, top, kSky, depth, 0, false);
  // Behind the sky, a hidden back face toward the outside.
  V3 back = l + out * (depth + 8);
  AddQuad(V3{back.x, back.y, bottom}, V3{0, 0, top - bottom}, right * (a1 - a0), out, kCaulk, 0, false);
  // The stormy sky seen through the opening, in the translucent model so that its shader takes
  // the lightning flashes; drawn before the panes in front of it.
  Wall(x, y, d, a0, a1, bottom, top, kClouds, depth - 2, 1, false);
  quads_.back().explicit_st = true;
  // Bars or glass in the middle of the recess, in the translucent model.
  Quad q;
  V3 pane = l + out * 12;
  q.o = V3{pane.x, pane.y, bottom};
  q.u = right * (a1 - a0);
  q.v = V3{0, 0, top - bottom};
  q.n = out * -1.0f;
  q.tex = glass ? kGlass : kGrate;
  q.model = 1;
  q.shadows = false;
  q.explicit_st = true;
  quads_.push_back(q);
  // Cold light falls in through the opening.
  V3 lp = face - out * 40;
  lp.z = (bottom + top) / 2;
  float tall = (top - bottom) / 96.0f;
  Light light{lp, glass ? V3{0.30f, 0.32f, 0.62f} : V3{0.26f, 0.34f, 0.58f}, 300.0f + 60.0f * tall, 20.0f};
  lights_.push_back(light);
  Entity e;
  e.Set("classname", "light");
  e.Set("origin", Origin(lp));
  e.Set("light", Num(light.radius));
  e.Set("_color", "0.45 0.55 0.9");
  e.Set("_cs", "1");
  entities_.push_back(e);
}

void Level::BuildFireplace(int x, int y, int d) {
  const Cell& c = At(x, y);
  float h = c.Ceiling();
  int wt = c.WallTex();
  const float a0 = 8, a1 = 120, top = 96, depth = 56;
  Wall(x, y, d, 0, a0, 0, h, wt);
  Wall(x, y, d, a1, 128, 0, h, wt);
  Wall(x, y, d, a0, a1, top, h, wt);
  const Opening o = OpenWall(x, y, d, a0, a1);
  const V3 out = o.out, right = o.right, face = o.face;
  LineRecess(o, 0, top, depth, kFireplaceBrick);
  Wall(x, y, d, a0, a1, 0, top, kFireplaceBrick, depth, 0, false);
  // A wooden mantel shelf over the opening.
  V3 m0 = face + right * -64 - out * 20;
  const float mz0 = top, mz1 = top + 14;
  AddQuad(V3{m0.x, m0.y, mz0}, right * 128, V3{0, 0, mz1 - mz0}, out * -1.0f, kWoodBeam);
  AddQuad(V3{m0.x, m0.y, mz0}, out * 20, right * 128, V3{0, 0, -1}, kWoodBeam);
  AddQuad(V3{m0.x, m0.y, mz1}, right * 128, out * 20, V3{0, 0, 1}, kWoodBeam);
  V3 lp = face - out * 24;
  lp.z = 44;
  lights_.push_back(Light{lp, V3{1.6f, 0.75f, 0.28f}, 760.0f, 24.0f});
  V3 inner = face + out * 24;
  inner.z = 36;
  Entity e;
  e.Set("classname", "fireplace");
  e.Set("origin", Origin(inner));
  int into_room = (d + 2) & 3;
  // The flame sprite's front looks along its local -z; turn it toward the room.
  e.Set("angle", std::to_string((FacingAngle(into_room) + 90) % 360));
  entities_.push_back(e);
  Entity l2;
  l2.Set("classname", "light");
  l2.Set("origin", Origin(lp));
  l2.Set("light", "760");
  l2.Set("_color", "1 0.47 0.18");
  entities_.push_back(l2);
}

void Level::BuildDoor(int x, int y) {
  bool along_x = At(x - 1, y).Open() && At(x + 1, y).Open();
  bool along_y = At(x, y - 1).Open() && At(x, y + 1).Open();
  if (along_x == along_y) {
    throw std::runtime_error("doorway at " + std::to_string(x) + "," + std::to_string(y) +
                             " needs open cells on exactly two opposite sides");
  }
  const Cell& c = At(x, y);
  const float h = c.Ceiling(), inset = 24;
  // Jamb sides d (solid), passage sides p.
  int jamb[2], pass[2];
  if (along_x) {
    jamb[0] = 0, jamb[1] = 2, pass[0] = 1, pass[1] = 3;
  } else {
    jamb[0] = 1, jamb[1] = 3, pass[0] = 0, pass[1] = 2;
  }
  for (int d : jamb) Wall(x, y, d, 0, 128, 0, h, kStoneWall, -inset);
  // Faces of the jambs toward the neighbouring cells along the passage.
  // Seen from the neighbour, so they face out of the doorway; the wall above the lintel is made by
  // the neighbour, whose ceiling is higher.
  for (int d : pass) {
    int nx = x + kDx[d], ny = y + kDy[d], back = (d + 2) & 3;
    Wall(nx, ny, back, 0, inset, 0, h, kStoneWall);
    Wall(nx, ny, back, 128 - inset, 128, 0, h, kStoneWall);
  }
  // The open door leaf against the first jamb, in its own model.
  V3 cc = CellCentre(x, y);
  int dj = jamb[0], dp = pass[0];
  V3 toward_jamb{static_cast<float>(kDx[dj]), static_cast<float>(kDy[dj]), 0};
  V3 along{static_cast<float>(kDx[dp]), static_cast<float>(kDy[dp]), 0};
  const float thick = 6, length = 80, tall = h - 8;
  V3 inner = cc + toward_jamb * (64 - inset);       // on the jamb face
  V3 start = inner - along * 52;                    // hinge end
  V3 front = start - toward_jamb * thick;           // visible face plane
  Quad leaf;
  leaf.model = 2;
  leaf.tex = kDoorWood;
  leaf.explicit_st = true;
  // Visible broad side, facing away from the jamb.
  leaf.o = V3{front.x, front.y, 0};
  leaf.u = along * length;
  leaf.v = V3{0, 0, tall};
  leaf.n = toward_jamb * -1.0f;
  quads_.push_back(leaf);
  // Free edge.
  Quad edge = leaf;
  edge.tex = kMetal;
  edge.explicit_st = false;
  V3 e0 = front + along * length;
  edge.o = V3{e0.x, e0.y, 0};
  edge.u = toward_jamb * thick;
  edge.v = V3{0, 0, tall};
  edge.n = along;
  quads_.push_back(edge);
  // Top of the leaf: no shader of its own.
  Quad top = leaf;
  top.tex = kNoShader;
  top.explicit_st = false;
  top.o = V3{front.x, front.y, tall};
  top.u = along * length;
  top.v = toward_jamb * thick;
  top.n = V3{0, 0, 1};
  quads_.push_back(top);
}

// Steps leading down from the cell's one open side into the dark below the castle.
void Level::BuildStair(int x, int y) {
  int entry = -1;
  for (int d = 0; d < 4; ++d) {
    if (At(x + kDx[d], y + kDy[d]).Open()) {
      if (entry >= 0) throw std::runtime_error("a stair cell needs exactly one open neighbour");
      entry = d;
    }
  }
  if (entry < 0) throw std::runtime_error("a stair cell needs an open neighbour");
  int down = (entry + 2) & 3;
  V3 along{static_cast<float>(kDx[down]), static_cast<float>(kDy[down]), 0};
  V3 across{static_cast<float>(kDx[(down + 1) & 3]), static_cast<float>(kDy[(down + 1) & 3]), 0};
  V3 start = CellCentre(x, y) - along * 64 - across * 64;
  const int steps = 5;
  const float landing = 16, run = 24, rise = kStairDrop / steps;
  float s0 = 0, z = 0;
  for (int k = 0; k <= steps; ++k) {
    float s1 = k == 0 ? landing : (k == steps ? 128 : s0 + run);
    V3 p = start + along * s0;
    AddQuad(V3{p.x, p.y, z}, along * (s1 - s0), across * 128, V3{0, 0, 1}, kStoneFloor);
    if (k < steps) {
      V3 r = start + along * s1;
      AddQuad(V3{r.x, r.y, z - rise}, across * 128, V3{0, 0, rise}, along * -1.0f, kStoneFloor);
    }
    s0 = s1;
    z -= rise;
  }
}

// Cloth banners hung a little in front of the wall.
// A stone altar with an oak top; altar cells side by side join into one long block.
void Level::BuildAltars() {
  auto is_altar = [&](int x, int y) {
    for (const Prop& p : props_)
      if (p.kind == "altar" && p.col == x && p.row == y) return true;
    return false;
  };
  for (const Prop& p : props_) {
    if (p.kind != "altar") continue;
    V3 o{p.col * kCell, p.row * kCell, 0};
    bool west = is_altar(p.col - 1, p.row), east = is_altar(p.col + 1, p.row);
    float x0 = west ? 0 : 16, x1 = east ? 128 : 112, y0 = 40, y1 = 100, top = kAltarHeight;
    AddQuad(V3{o.x + x0, o.y + y0, top}, V3{x1 - x0, 0, 0}, V3{0, y1 - y0, 0}, V3{0, 0, 1}, kWoodBeam);
    AddQuad(V3{o.x + x0, o.y + y1, 0}, V3{x1 - x0, 0, 0}, V3{0, 0, top}, V3{0, 1, 0}, kChapelWall);
    AddQuad(V3{o.x + x0, o.y + y0, 0}, V3{x1 - x0, 0, 0}, V3{0, 0, top}, V3{0, -1, 0}, kChapelWall);
    if (!west) AddQuad(V3{o.x + x0, o.y + y0, 0}, V3{0, y1 - y0, 0}, V3{0, 0, top}, V3{-1, 0, 0}, kChapelWall);
    if (!east) AddQuad(V3{o.x + x1, o.y + y0, 0}, V3{0, y1 - y0, 0}, V3{0, 0, top}, V3{1, 0, 0}, kChapelWall);
  }
}

void Level::BuildBanners() {
  for (const Prop& p : props_) {
    if (p.kind != "banner") continue;
    int side = WallSide(p);
    float h = At(p.col, p.row).Ceiling();
    float height = std::min(176.0f, h - 96), width = height * 0.45f;
    float top = h - 40;
    Wall(p.col, p.row, side, 64 - width / 2, 64 + width / 2, top - height, top, kBanner, -2);
    quads_.back().explicit_st = true;
  }
}

void Level::BuildCells() {
  // Fireplace walls are built by the fireplace.
  for (const Prop& p : props_) {
    if (p.kind == "fireplace") fireplaces_.emplace_back(p.row * 64 + p.col, WallSide(p));
    if (p.kind == "stair") stairs_.push_back(p.row * 64 + p.col);
  }
  auto fireplace_side = [&](int x, int y, int d) {
    for (auto& f : fireplaces_) {
      if (f.first == y * 64 + x && f.second == d) return true;
    }
    return false;
  };
  for (int y = 0; y < static_cast<int>(rows_.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows_[y].size()); ++x) {
      const Cell& c = At(x, y);
      if (!c.Open()) continue;
      float h = c.Ceiling();
      V3 o{x * kCell, y * kCell, 0};
      if (c.kind == 'D') {
        bool along_x = At(x - 1, y).Open() && At(x + 1, y).Open();
        float i = 24;
        if (along_x) {
          AddQuad(V3{o.x, o.y + i, 0}, V3{128, 0, 0}, V3{0, 128 - 2 * i, 0}, V3{0, 0, 1}, c.FloorTex());
          AddQuad(V3{o.x, o.y + i, h}, V3{0, 128 - 2 * i, 0}, V3{128, 0, 0}, V3{0, 0, -1}, c.CeilingTex());
        } else {
          AddQuad(V3{o.x + i, o.y, 0}, V3{128 - 2 * i, 0, 0}, V3{0, 128, 0}, V3{0, 0, 1}, c.FloorTex());
          AddQuad(V3{o.x + i, o.y, h}, V3{0, 128, 0}, V3{128 - 2 * i, 0, 0}, V3{0, 0, -1}, c.CeilingTex());
        }
        BuildDoor(x, y);
        continue;
      }
      bool stair = std::find(stairs_.begin(), stairs_.end(), y * 64 + x) != stairs_.end();
      float bottom = stair ? -kStairDrop : 0;
      if (stair) {
        BuildStair(x, y);
      } else {
        AddQuad(o, V3{128, 0, 0}, V3{0, 128, 0}, V3{0, 0, 1}, c.FloorTex());
      }
      AddQuad(V3{o.x, o.y, h}, V3{0, 128, 0}, V3{128, 0, 0}, V3{0, 0, -1}, c.CeilingTex());
      for (int d = 0; d < 4; ++d) {
        const Cell& n = At(x + kDx[d], y + kDy[d]);
        if (!n.Open()) {
          if (fireplace_side(x, y, d)) {
            BuildFireplace(x, y, d);
          } else if (n.kind == 'W' || n.kind == 'G') {
            BuildWindow(x, y, d, c, n.kind == 'G');
          } else {
            Wall(x, y, d, 0, 128, bottom, h, c.WallTex());
          }
        } else if (n.Ceiling() < h) {
          Wall(x, y, d, 0, 128, n.Ceiling(), h, c.WallTex());
        }
      }
      if (c.kind == 'I') {
        // A square pillar in the middle of the cell.
        const float a = 40, b = 88;
        AddQuad(V3{o.x + a, o.y + a, 0}, V3{b - a, 0, 0}, V3{0, 0, h}, V3{0, -1, 0}, kHallWall);
        AddQuad(V3{o.x + b, o.y + a, 0}, V3{0, b - a, 0}, V3{0, 0, h}, V3{1, 0, 0}, kHallWall);
        AddQuad(V3{o.x + a, o.y + b, 0}, V3{b - a, 0, 0}, V3{0, 0, h}, V3{0, 1, 0}, kHallWall);
        AddQuad(V3{o.x + a, o.y + a, 0}, V3{0, b - a, 0}, V3{0, 0, h}, V3{-1, 0, 0}, kHallWall);
      }
      if ((c.kind == 'H' || c.kind == 'I') && y % 2 == 0) {
        // Oak beams under the hall ceiling, running east to west.
        const float w0 = 48, w1 = 80, z0 = h - 40;
        AddQuad(V3{o.x, o.y + w0, z0}, V3{128, 0, 0}, V3{0, w1 - w0, 0}, V3{0, 0, -1}, kWoodBeam);
        AddQuad(V3{o.x, o.y + w0, z0}, V3{128, 0, 0}, V3{0, 0, h - z0}, V3{0, -1, 0}, kWoodBeam);
        AddQuad(V3{o.x, o.y + w1, z0}, V3{128, 0, 0}, V3{0, 0, h - z0}, V3{0, 1, 0}, kWoodBeam);
      }
    }
  }
}

// Joins wall, floor and ceiling pieces that continue one another in the same plane into longer
// faces: fewer faces, and lightmaps without a seam at every cell.
void Level::MergeQuads() {
  auto key = [](const Quad& q, V3 at) {
    V3 ud = Norm(q.u);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.1f %.1f %.1f", q.tex,
                  q.model, q.shadows, q.explicit_st, q.n.x, q.n.y, q.n.z, ud.x, ud.y, ud.z, q.v.x, q.v.y, q.v.z, at.x,
                  at.y, at.z);
    return std::string(buf);
  };
  std::map<std::string, std::vector<int>> starts;
  for (size_t i = 0; i < quads_.size(); ++i) starts[key(quads_[i], quads_[i].o)].push_back(static_cast<int>(i));
  std::vector<int> order(quads_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    V3 ua = Norm(quads_[a].u), ub = Norm(quads_[b].u);
    return Dot(quads_[a].o, ua) < Dot(quads_[b].o, ub);
  });
  std::vector<bool> gone(quads_.size(), false);
  for (int i : order) {
    if (gone[i] || quads_[i].explicit_st) continue;
    for (;;) {
      Quad& q = quads_[i];
      if (Len(q.u) >= 1024) break;
      auto it = starts.find(key(q, q.o + q.u));
      int next = -1;
      if (it != starts.end()) {
        for (int j : it->second) {
          if (j != i && !gone[j]) {
            next = j;
            break;
          }
        }
      }
      if (next < 0) break;
      q.u = q.u + quads_[next].u;
      gone[next] = true;
    }
  }
  std::vector<Quad> kept;
  for (size_t i = 0; i < quads_.size(); ++i)
    if (!gone[i]) kept.push_back(quads_[i]);
  quads_.swap(kept);
}

void Level::PlaceProps() {
  bool door_model_named = false;
  for (const Prop& p : props_) {
    const Cell& c = At(p.col, p.row);
    V3 cc = CellCentre(p.col, p.row);
    Entity e;
    auto model = [&](const std::string& key, int spawnflags, V3 pos, int facing) {
      e.Set("classname", "misc_gamemodel");
      e.Set("model", "models/castle/" + key + ".md3");
      e.Set("origin", Origin(pos));
      int angle = FacingAngle(facing);
      e.Set("angle", std::to_string(angle));
      e.Set("angles", "0 " + std::to_string(angle) + " 0");
      e.Set("spawnflags", std::to_string(spawnflags));
    };
    auto light = [&](V3 pos, V3 color, float radius, float size, const std::string& col) {
      lights_.push_back(Light{pos, color, radius, size});
      Entity l;
      l.Set("classname", "light");
      l.Set("origin", Origin(pos));
      l.Set("light", Num(radius));
      l.Set("_color", col);
      entities_.push_back(l);
    };
    auto wall_point = [&](int side, float out_from_wall, float height) {
      V3 dir{static_cast<float>(kDx[side]), static_cast<float>(kDy[side]), 0};
      V3 pnt = cc + dir * (64 - out_from_wall);
      pnt.z = height;
      return pnt;
    };
    const std::string& k = p.kind;
    if (k == "player") {
      e.Set("classname", "info_player_start");
      e.Set("origin", Origin(V3{cc.x, cc.y, 32}));
      e.Set("angle", std::to_string(StartAngle(p.facing < 0 ? 0 : p.facing)));
    } else if (k == "torch" || k == "deadtorch") {
      int side = WallSide(p);
      model("torch", k == "torch" ? 1 : 0, wall_point(side, 0, kTorchHeight), (side + 2) & 3);
      if (k == "torch") {
        V3 f = wall_point(side, kTorchFlame.z, kTorchHeight + kTorchFlame.y + 10);
        light(f, V3{1.25f, 0.62f, 0.24f}, 440, 6, "1 0.55 0.25");
      }
    } else if (k == "candlewall") {
      int side = WallSide(p);
      model("candlewall", 1, wall_point(side, 0, kCandleWallHeight), (side + 2) & 3);
      light(wall_point(side, kCandleWallFlame.z, kCandleWallHeight + kCandleWallFlame.y + 5),
            V3{0.85f, 0.6f, 0.32f}, 300, 3, "1 0.7 0.4");
    } else if (k == "candle") {
      model("candle", 1, cc, p.facing < 0 ? 2 : p.facing);
      light(V3{cc.x, cc.y, 112}, V3{1.0f, 0.7f, 0.38f}, 340, 10, "1 0.7 0.4");
    } else if (k == "candlesingle") {
      // Stands on an altar when the cell has one; the flame sprite sits on its wick.
      float base = 0;
      for (const Prop& a : props_) {
        if (a.kind == "altar" && a.col == p.col && a.row == p.row) base = kAltarHeight;
      }
      model("candlesingle", 0, V3{cc.x, cc.y, base}, p.facing < 0 ? 2 : p.facing);
      Entity flame;
      flame.Set("classname", "info_candle");
      flame.Set("origin", Origin(V3{cc.x, cc.y, base + kCandleSingleFlame.y}));
      entities_.push_back(flame);
      light(V3{cc.x, cc.y, base + kCandleSingleFlame.y + 6}, V3{0.7f, 0.5f, 0.28f}, 240, 2, "1 0.7 0.4");
    } else if (k == "chandelier") {
      float z = c.Ceiling() - kChandelierDrop;
      model("chandelier1", 1, V3{cc.x, cc.y, z}, p.facing < 0 ? 0 : p.facing);
      light(V3{cc.x, cc.y, z + kChandelierFlameY}, V3{1.2f, 0.85f, 0.5f}, 700, kChandelierRadius, "1 0.75 0.45");
    } else if (k == "altar") {
      continue;  // level geometry
    } else if (k == "banner") {
      continue;  // cloth on the wall, part of the level's geometry
    } else if (k == "fireplace") {
      continue;  // made with the wall it sits in
    } else if (k == "knight" || k == "knightstone" || k == "chair" || k == "man" || k == "chest" || k == "bench") {
      model(k, 0, cc, p.facing < 0 ? 2 : p.facing);
    } else if (k == "door") {
      e.Set("classname", "func_door");
      e.Set("origin", Origin(V3{cc.x, cc.y, 0}));
      if (!door_model_named) {
        e.Set("model", "*2");
        door_model_named = true;
      }
      e.Set("targetname", "door_" + std::to_string(p.col) + "_" + std::to_string(p.row));
      if (c.kind != 'D') throw std::runtime_error("door prop on line " + std::to_string(p.line) + " not in a doorway");
    } else if (k == "event" || k == "stair" || k == "trap") {
      e.Set("classname", "info_" + k);
      e.Set("origin", Origin(V3{cc.x, cc.y, 16}));
    } else {
      throw std::runtime_error("unknown prop '" + k + "' on line " + std::to_string(p.line));
    }
    for (auto& kv : p.keys) e.Set(kv.first, kv.second);
    entities_.push_back(e);
  }
}

// Shadow test in grid space: does anything solid lie between a and b? Walls, floors, ceilings and
// pillars are tested; props and the thin door leaves cast no shadow.
bool Level::Blocked(V3 a, V3 b) const {
  V3 d = b - a;
  int ix = static_cast<int>(std::floor(a.x / kCell)), iy = static_cast<int>(std::floor(a.y / kCell));
  int ex = static_cast<int>(std::floor(b.x / kCell)), ey = static_cast<int>(std::floor(b.y / kCell));
  int sx = d.x > 0 ? 1 : -1, sy = d.y > 0 ? 1 : -1;
  float tdx = d.x != 0 ? std::fabs(kCell / d.x) : 1e30f, tdy = d.y != 0 ? std::fabs(kCell / d.y) : 1e30f;
  float nx = d.x > 0 ? (ix + 1) * kCell : ix * kCell, ny = d.y > 0 ? (iy + 1) * kCell : iy * kCell;
  float tmx = d.x != 0 ? (nx - a.x) / d.x : 1e30f, tmy = d.y != 0 ? (ny - a.y) / d.y : 1e30f;
  float t = 0;
  for (int guard = 0; guard < 256; ++guard) {
    float tn = std::min(std::min(tmx, tmy), 1.0f);
    const Cell& c = At(ix, iy);
    if (!c.Open()) return true;
    float z0 = a.z + d.z * t, z1 = a.z + d.z * tn;
    float h = c.Ceiling();
    if (std::max(z0, z1) > h + 0.01f || std::min(z0, z1) < -0.01f) return true;
    if (c.kind == 'I') {
      // Slab test against the pillar box over [t, tn].
      float lo = t, hi = tn;
      const float bmin[2] = {ix * kCell + 40, iy * kCell + 40}, bmax[2] = {ix * kCell + 88, iy * kCell + 88};
      const float org[2] = {a.x, a.y}, dir[2] = {d.x, d.y};
      bool hit = true;
      for (int k = 0; k < 2 && hit; ++k) {
        if (std::fabs(dir[k]) < 1e-6f) {
          if (org[k] < bmin[k] || org[k] > bmax[k]) hit = false;
        } else {
          float t0 = (bmin[k] - org[k]) / dir[k], t1 = (bmax[k] - org[k]) / dir[k];
          if (t0 > t1) std::swap(t0, t1);
          lo = std::max(lo, t0);
          hi = std::min(hi, t1);
          if (lo > hi) hit = false;
        }
      }
      if (hit) return true;
    }
    if (tn >= 1.0f || (ix == ex && iy == ey)) return false;
    if (tmx < tmy) {
      ix += sx;
      t = tmx;
      tmx += tdx;
    } else {
      iy += sy;
      t = tmy;
      tmy += tdy;
    }
  }
  return false;
}

void Level::Bake(Output& out) {
  // Sample offsets on a small sphere for soft shadows, and hemisphere directions for occlusion.
  static const V3 kJitter[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const V3 ambient{0.030f, 0.036f, 0.055f};
  lm_page_.assign(quads_.size(), -1);
  lm_rect_.assign(quads_.size(), {0, 0, 0, 0});
  lm_luxel_.assign(quads_.size(), 16.0f);
  // The game gives all faces of one colour texture a single shader, which samples the lightmap page
  // of the first such face; so every texture's faces must share one page. Faces without a shader of
  // their own are drawn with the shader of the face before them and join that face's group. Each
  // group takes the finest luxel size at which it fits into one page.
  std::vector<std::vector<int>> groups(kTexCount);
  int previous_tex = -1;
  for (size_t i = 0; i < quads_.size(); ++i) {
    const Quad& q = quads_[i];
    if (!q.lit) continue;
    int g = q.tex;
    if (q.tex == kNoShader && previous_tex >= 0) g = previous_tex;
    groups[g].push_back(static_cast<int>(i));
    previous_tex = g;
  }
  struct Shelf {
    int x = 0, y = 0, height = 0;
  };
  std::vector<Shelf> shelves;
  struct Item {
    int quad, w, h;
  };
  std::vector<Item> items;
  for (int g = 0; g < kTexCount; ++g) {
    if (groups[g].empty()) continue;
    bool placed = false;
    for (float luxel : {8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 24.0f, 28.0f, 32.0f, 40.0f, 48.0f, 64.0f}) {
      std::vector<Item> group;
      for (int qi : groups[g]) {
        const Quad& q = quads_[qi];
        int nu = static_cast<int>(std::ceil(Len(q.u) / luxel - 0.01f)) + 1;
        int nv = static_cast<int>(std::ceil(Len(q.v) / luxel - 0.01f)) + 1;
        group.push_back({qi, nu, nv});
      }
      std::stable_sort(group.begin(), group.end(), [](const Item& a, const Item& b) { return a.h > b.h; });
      // Try the open pages in order, then a fresh one.
      for (size_t page = 0; page <= shelves.size() && !placed; ++page) {
        Shelf st = page < shelves.size() ? shelves[page] : Shelf{};
        std::vector<std::array<float, 4>> rects;
        bool fits = true;
        for (const Item& it : group) {
          int w = it.w + 2, h = it.h + 2;
          if (w > kPage || h > kPage) {
            fits = false;
            break;
          }
          if (st.x + w > kPage) {
            st.x = 0;
            st.y += st.height;
            st.height = 0;
          }
          if (st.y + h > kPage) {
            fits = false;
            break;
          }
          rects.push_back({static_cast<float>(st.x + 1), static_cast<float>(st.y + 1), static_cast<float>(it.w),
                           static_cast<float>(it.h)});
          st.x += w;
          st.height = std::max(st.height, h);
        }
        if (!fits) continue;
        if (page == shelves.size()) {
          shelves.push_back(st);
          pages_.emplace_back(size_t(kPage) * kPage * 3, 0);
        } else {
          shelves[page] = st;
        }
        for (size_t k = 0; k < group.size(); ++k) {
          lm_page_[group[k].quad] = static_cast<int>(page);
          lm_rect_[group[k].quad] = rects[k];
          lm_luxel_[group[k].quad] = luxel;
          items.push_back(group[k]);
        }
        placed = true;
      }
      if (placed) {
        out.Note("lightmap_luxel " + std::string(kTextures[g].name) + " " + std::to_string(static_cast<int>(luxel)));
        break;
      }
    }
    if (!placed) throw std::runtime_error(std::string("faces of ") + kTextures[g].name + " do not fit one lightmap page");
  }
  // Light every luxel.
  for (const Item& it : items) {
    const Quad& q = quads_[it.quad];
    V3 n = Norm(q.n);
    float lu = Len(q.u), lv = Len(q.v);
    V3 du = q.u * (1.0f / lu), dv = q.v * (1.0f / lv);
    std::vector<uint8_t>& pg = pages_[lm_page_[it.quad]];
    int x0 = static_cast<int>(lm_rect_[it.quad][0]), y0 = static_cast<int>(lm_rect_[it.quad][1]);
    std::vector<V3> values(size_t(it.w) * it.h);
    for (int j = 0; j < it.h; ++j) {
      for (int i = 0; i < it.w; ++i) {
        float a = std::clamp(lu * i / (it.w - 1), std::min(1.0f, lu / 2), std::max(lu - 1.0f, lu / 2));
        float b = std::clamp(lv * j / (it.h - 1), std::min(1.0f, lv / 2), std::max(lv - 1.0f, lv / 2));
        V3 p = q.o + du * a + dv * b + n * 1.0f;
        // Ambient, darkened where nearby geometry closes in.
        int open = 0;
        static const V3 kHemi[5] = {{0, 0, 1}, {0.7f, 0, 0.7f}, {-0.7f, 0, 0.7f}, {0, 0.7f, 0.7f}, {0, -0.7f, 0.7f}};
        V3 t1 = std::fabs(n.z) > 0.9f ? V3{1, 0, 0} : V3{0, 0, 1};
        V3 t2 = Cross(n, t1);
        for (const V3& hd : kHemi) {
          V3 dir = t1 * hd.x + t2 * hd.y + n * hd.z;
          if (!q.shadows || !Blocked(p, p + dir * 48.0f)) ++open;
        }
        V3 sum = ambient * (0.45f + 0.55f * open / 5.0f);
        for (const Light& l : lights_) {
          V3 to = l.pos - p;
          float dist = Len(to);
          if (dist >= l.radius) continue;
          float ndotl = Dot(n, to) / std::max(dist, 0.001f);
          if (ndotl <= 0) continue;
          float fall = 1.0f - dist / l.radius;
          float vis = 1.0f;
          if (q.shadows) {
            int seen = 0;
            for (const V3& j6 : kJitter) {
              if (!Blocked(p, l.pos + j6 * l.size)) ++seen;
            }
            vis = seen / 6.0f;
          }
          if (vis <= 0) continue;
          float s = ndotl * fall * fall * vis;
          sum = sum + l.color * s;
        }
        values[size_t(j) * it.w + i] = sum;
      }
    }
    // Encode with a square root so that the dark end keeps its steps; the shaders square it back.
    auto put = [&](int x, int y, V3 v) {
      uint8_t* o = &pg[(size_t(y) * kPage + x) * 3];
      float c[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) {
        o[k] = static_cast<uint8_t>(std::lround(std::sqrt(Clamp01(c[k] * 0.5f)) * 255.0f));
      }
    };
    for (int j = -1; j <= it.h; ++j) {
      for (int i = -1; i <= it.w; ++i) {
        int ci = std::clamp(i, 0, it.w - 1), cj = std::clamp(j, 0, it.h - 1);
        put(x0 + i, y0 + j, values[size_t(cj) * it.w + ci]);
      }
    }
  }
  for (size_t i = 0; i < pages_.size(); ++i) {
    Image img(kPage, kPage, 3);
    for (size_t k = 0; k < pages_[i].size(); ++k) img.p[k] = pages_[i][k] / 255.0f;
    char name[64];
    std::snprintf(name, sizeof name, "maps/castle1/lm_%04zu.jpg", i);
    out.WriteJpg(name, img, 95);
  }
}

// Little-endian record writer.
class Bytes {
 public:
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void U8(uint8_t v) { data.push_back(v); }
  void Str(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) data.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
  template <class Record>
  void Put(const Record& r) {
    Raw(&r, sizeof r);
  }
  std::vector<uint8_t> data;
};

// Faces in model order: world, translucent panes, door leaves.
Level::FaceOrder Level::OrderFaces() const {
  FaceOrder faces;
  int models = 0;
  for (const Quad& q : quads_) models = std::max(models, q.model + 1);
  faces.first.assign(models, 0);
  faces.count.assign(models, 0);
  for (int m = 0; m < models; ++m) {
    faces.first[m] = static_cast<int>(faces.quads.size());
    for (size_t i = 0; i < quads_.size(); ++i) {
      if (quads_[i].model == m) faces.quads.push_back(static_cast<int>(i));
    }
    faces.count[m] = static_cast<int>(faces.quads.size()) - faces.first[m];
  }
  return faces;
}

namespace {

// The four corners of a quad, counter-clockwise from its origin, with their place on the quad.
struct QuadCorners {
  V3 at[4];
  float u[4] = {0, 1, 1, 0};
  float v[4] = {0, 0, 1, 1};
  explicit QuadCorners(const Quad& q) : at{q.o, q.o + q.u, q.o + q.u + q.v, q.o + q.v} {}
};

// Front faces wind clockwise seen from the front in the file's frame: the corner order of the
// quad's two triangles.
const int* QuadWinding(const Quad& q) {
  static const int kCw[6] = {0, 2, 1, 0, 3, 2}, kCcw[6] = {0, 1, 2, 0, 2, 3};
  const QuadCorners c(q);
  const V3 f0 = ToFile(c.at[0]), f1 = ToFile(c.at[1]), f2 = ToFile(c.at[2]);
  const bool ccw = Dot(Cross(f1 - f0, f2 - f0), ToFile(Norm(q.n))) > 0;
  return ccw ? kCw : kCcw;
}

}  // namespace

Level::Bounds Level::ModelBounds(const FaceOrder& faces) const {
  const size_t models = faces.first.size();
  Bounds b{std::vector<V3>(models, V3{1e9f, 1e9f, 1e9f}), std::vector<V3>(models, V3{-1e9f, -1e9f, -1e9f})};
  for (int qi : faces.quads) {
    const Quad& q = quads_[qi];
    const QuadCorners c(q);
    for (const V3& corner : c.at) {
      const V3 f = ToFile(corner);
      V3& mn = b.mins[q.model];
      V3& mx = b.maxs[q.model];
      mn = V3{std::min(mn.x, f.x), std::min(mn.y, f.y), std::min(mn.z, f.z)};
      mx = V3{std::max(mx.x, f.x), std::max(mx.y, f.y), std::max(mx.z, f.z)};
    }
  }
  return b;
}

// The texture coordinates of corner k of quad qi: explicit ones, or the texture repeated over
// the face's dominant plane.
void Level::CornerTexCoords(int qi, const V3& f, int k, float& s, float& t) const {
  const Quad& q = quads_[qi];
  const QuadCorners c(q);
  const V3 fn = ToFile(Norm(q.n));
  if (q.explicit_st) {
    s = c.u[k];
    t = 1.0f - c.v[k];
    return;
  }
  const float rep = kTextures[q.tex].repeat;
  if (std::fabs(fn.z) > 0.5f) {
    s = f.x / rep;
    t = -f.y / rep;
  } else if (std::fabs(fn.x) > 0.5f) {
    s = (fn.x > 0 ? f.y : -f.y) / rep;
    t = -f.z / rep;
  } else {
    s = (fn.y > 0 ? -f.x : f.x) / rep;
    t = -f.z / rep;
  }
}

Bytes Level::VertexLump(const FaceOrder& faces) const {
  Bytes lump;
  for (int qi : faces.quads) {
    const Quad& q = quads_[qi];
    const QuadCorners c(q);
    const V3 fn = ToFile(Norm(q.n));
    for (int k = 0; k < 4; ++k) {
      const V3 f = ToFile(c.at[k]);
      float s, t;
      CornerTexCoords(qi, f, k, s, t);
      float ls = 0, lt = 0;
      if (lm_page_[qi] >= 0) {
        const auto& r = lm_rect_[qi];
        ls = (r[0] + c.u[k] * (r[2] - 1) + 0.5f) / kPage;
        lt = (r[1] + c.v[k] * (r[3] - 1) + 0.5f) / kPage;
      }
      lump.Put(bsp::DiskVertex{{f.x, f.y, f.z}, {s, t}, {ls, lt}, {fn.x, fn.y, fn.z}, {255, 255, 255, 255}});
    }
  }
  return lump;
}

Bytes Level::MeshVertexLump(const FaceOrder& faces) const {
  Bytes lump;
  for (int qi : faces.quads) {
    const int* winding = QuadWinding(quads_[qi]);
    for (int k = 0; k < 6; ++k) lump.Put(bsp::DiskMeshVertex{winding[k]});
  }
  return lump;
}

// Every face is a quad: four vertices and two triangles (six mesh vertices) of its own, in order.
Bytes Level::FaceLump(const FaceOrder& faces) const {
  Bytes lump;
  for (size_t fi = 0; fi < faces.quads.size(); ++fi) {
    const int qi = faces.quads[fi];
    const Quad& q = quads_[qi];
    const auto& r = lm_rect_[qi];
    const float lx = lm_luxel_.empty() ? 16.0f : lm_luxel_[qi];
    const V3 fo = ToFile(q.o), fu = ToFile(Norm(q.u)) * (1.0f / lx), fv = ToFile(Norm(q.v)) * (1.0f / lx);
    const V3 fn = ToFile(Norm(q.n));
    bsp::DiskFace face{};
    face.texture = q.tex;
    face.effect = -1;
    face.type = bsp::kPolygon;
    face.first_vertex = static_cast<int32_t>(4 * fi);
    face.vertex_count = 4;
    face.first_mesh_vertex = static_cast<int32_t>(6 * fi);
    face.mesh_vertex_count = 6;
    face.lightmap = lm_page_[qi];
    for (int k = 0; k < 2; ++k) {
      face.lightmap_start[k] = static_cast<int32_t>(r[k]);
      face.lightmap_size[k] = static_cast<int32_t>(r[k + 2]);
    }
    const V3 frame[4] = {fo, fu, fv, fn};
    float* frame_out[4] = {face.lightmap_origin, face.lightmap_axes[0], face.lightmap_axes[1], face.normal};
    for (int k = 0; k < 4; ++k) {
      frame_out[k][0] = frame[k].x, frame_out[k][1] = frame[k].y, frame_out[k][2] = frame[k].z;
    }
    lump.Put(face);
  }
  return lump;
}

Bytes Level::ModelLump(const FaceOrder& faces, const Bounds& bounds) const {
  Bytes lump;
  for (size_t m = 0; m < faces.first.size(); ++m) {
    const V3& mn = bounds.mins[m];
    const V3& mx = bounds.maxs[m];
    lump.Put(bsp::DiskModel{{mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z}, faces.first[m], faces.count[m], 0, 0});
  }
  return lump;
}

Bytes Level::EntityLump() const {
  std::string text;
  text += "{\n\"classname\" \"worldspawn\"\n\"message\" \"Quellmoor castle by night\"\n\"_color\" \"0.2 0.25 0.4\"\n"
          "\"ambient\" \"4\"\n}\n";
  for (const Entity& e : entities_) {
    text += "{\n";
    for (auto& kv : e.kv) text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
    text += "}\n";
  }
  Bytes lump;
  lump.Raw(text.data(), text.size());
  lump.U8(0);
  return lump;
}

Bytes Level::TextureLump() const {
  Bytes lump;
  for (const TexInfo& t : kTextures) {
    bsp::DiskTexture record{};
    std::memcpy(record.name, t.name, std::min(std::strlen(t.name), sizeof record.name));
    record.flags = t.flags;
    record.contents = t.contents;
    lump.Put(record);
  }
  return lump;
}

// A one-leaf tree that holds every world face, for readers that walk the tree: one plane, one
// node with the world's leaf in front and an empty leaf behind, both the size of the world.
namespace {

void WorldBox(const Level::Bounds& bounds, int32_t (&mins)[3], int32_t (&maxs)[3]) {
  const float lo[3] = {bounds.mins[0].x, bounds.mins[0].y, bounds.mins[0].z};
  const float hi[3] = {bounds.maxs[0].x, bounds.maxs[0].y, bounds.maxs[0].z};
  for (int k = 0; k < 3; ++k) {
    mins[k] = static_cast<int32_t>(std::floor(lo[k])) - 1;
    maxs[k] = static_cast<int32_t>(std::ceil(hi[k])) + 1;
  }
}

Bytes PlaneLump() {
  Bytes lump;
  lump.Put(bsp::DiskPlane{{0, 0, 1}, 0});
  return lump;
}

Bytes NodeLump(const Level::Bounds& bounds) {
  bsp::DiskNode node{0, {-1, -2}, {}, {}};
  WorldBox(bounds, node.mins, node.maxs);
  Bytes lump;
  lump.Put(node);
  return lump;
}

Bytes LeafLump(const Level::FaceOrder& faces, const Level::Bounds& bounds) {
  bsp::DiskLeaf world{0, 0, {}, {}, 0, faces.count[0], 0, 0};
  bsp::DiskLeaf outside{-1, 0, {}, {}, 0, 0, 0, 0};
  WorldBox(bounds, world.mins, world.maxs);
  WorldBox(bounds, outside.mins, outside.maxs);
  Bytes lump;
  lump.Put(world);
  lump.Put(outside);
  return lump;
}

Bytes LeafFaceLump(const Level::FaceOrder& faces) {
  Bytes lump;
  for (int i = 0; i < faces.count[0]; ++i) lump.Put(bsp::DiskLeafFace{faces.first[0] + i});
  return lump;
}

// One cluster that sees itself.
Bytes VisLump() {
  Bytes lump;
  lump.Put(bsp::DiskVisHeader{1, 1});
  lump.U8(0xFF);
  return lump;
}

}  // namespace

Bytes Level::LightmapLump() const {
  Bytes lump;
  for (const auto& p : pages_) lump.Raw(p.data(), p.size());
  return lump;
}

// The file: header, directory, then the lumps in directory order, each padded to four bytes.
void Level::WriteBsp(Output& out) {
  const FaceOrder faces = OrderFaces();
  const Bounds bounds = ModelBounds(faces);
  Bytes lumps[bsp::kLumpCount];
  lumps[bsp::kEntities] = EntityLump();
  lumps[bsp::kTextures] = TextureLump();
  lumps[bsp::kPlanes] = PlaneLump();
  lumps[bsp::kNodes] = NodeLump(bounds);
  lumps[bsp::kLeafs] = LeafLump(faces, bounds);
  lumps[bsp::kLeafFaces] = LeafFaceLump(faces);
  lumps[bsp::kModels] = ModelLump(faces, bounds);
  lumps[bsp::kVertices] = VertexLump(faces);
  lumps[bsp::kMeshVertices] = MeshVertexLump(faces);
  lumps[bsp::kFaces] = FaceLump(faces);
  lumps[bsp::kLightmaps] = LightmapLump();
  lumps[bsp::kVisData] = VisLump();
  // Leaf brushes, brushes, brush sides, effects and light volumes stay empty.

  Bytes file;
  bsp::DiskHeader header{};
  std::memcpy(header.magic, bsp::kMagic, sizeof header.magic);
  header.version = bsp::kVersion;
  file.Put(header);
  int32_t offset = sizeof header + bsp::kLumpCount * sizeof(bsp::DiskLump);
  for (const Bytes& l : lumps) {
    file.Put(bsp::DiskLump{offset, static_cast<int32_t>(l.data.size())});
    offset += static_cast<int32_t>((l.data.size() + 3) & ~size_t(3));
  }
  for (const Bytes& l : lumps) {
    file.Raw(l.data.data(), l.data.size());
    while (file.data.size() % 4) file.U8(0);
  }
  out.WriteFile("maps/castle1/castle1.bsp", file.data);
  out.Note("bsp_faces " + std::to_string(faces.quads.size()));
  out.Note("bsp_triangles " + std::to_string(2 * faces.quads.size()));
  out.Note("bsp_models " + std::to_string(faces.first.size()));
  out.Note("bsp_lightmaps " + std::to_string(pages_.size()));
  out.Note("bsp_entities " + std::to_string(entities_.size() + 1));
}

void Level::Build(Output& out) {
  BuildCells();
  BuildBanners();
  BuildAltars();
  MergeQuads();
  PlaceProps();
  Bake(out);
  WriteBsp(out);
}

}  // namespace

void BuildLevel(Output& out, const std::string& level_source) {
  Level level(level_source);
  level.Build(out);
}

}  // namespace assets
