// Surface: one drawable part of a mesh. It owns its vertex arrays (kept in the layout OpenGL's
// client arrays and buffer objects take), its 16-bit triangle list, up to four bone bindings per
// vertex, one Brush, and the names and dirty bits of its vertex buffer objects.
//
// Coordinates go in and come out in the command frame (x right, y up, +z away from the viewer)
// and are stored with z negated. Triangle corners are stored in the reverse of the order given.
// Colours are given 0-255 and stored divided by 255; alpha is 0-1 both ways.
//
// Vertex, triangle, corner and texture-set numbers outside the arrays are safe: setters ignore
// them and getters return 0. Members are declared in their field-code order; keep it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class Brush;
class Shader;

// The most vertices one surface holds: its triangle corners are 16-bit. Builders that would pass
// it open a new surface with the same brush.
inline constexpr int kSurfaceMaxVertices = 65536;

class Surface;

// A layer above the engine hears of every surface that is about to be deleted through this hook,
// whoever deletes it (FreeSurface, the last mesh of its share, a loader's scratch copy). The hook
// must not touch the surface's data. Returns the previous hook; null removes it.
using SurfaceFreeHook = void (*)(const Surface* surface);
SurfaceFreeHook SetSurfaceFreeHook(SurfaceFreeHook hook);

// Engine parts above the geometry that keep the address of a surface they do not own (a shader's
// attribute binding) add a forgetter once, at start-up; every surface deleted from then on is
// passed to each, in the order added, before the hook above runs and before its data goes.
// Adding it again changes nothing.
using SurfaceForgetter = void (*)(const Surface* surface);
void AddSurfaceForgetter(SurfaceForgetter forgetter);

class Surface {
 public:
  int no_verts = 0;
  int no_tris = 0;
  std::vector<float> vert_coords;       // x, y, -z per vertex
  std::vector<float> vert_norm;         // nx, ny, -nz per vertex
  std::vector<float> vert_tex_coords0;  // u, v per vertex
  std::vector<float> vert_tex_coords1;  // u, v per vertex; u, v, w after UpdateTexCoords
  std::vector<float> vert_col;          // r, g, b, a per vertex, 0-1
  std::vector<uint16_t> tris;           // three corners per triangle, reversed
  std::vector<int> vert_bone1_no;
  std::vector<int> vert_bone2_no;
  std::vector<int> vert_bone3_no;
  std::vector<int> vert_bone4_no;
  std::vector<float> vert_weight1;
  std::vector<float> vert_weight2;
  std::vector<float> vert_weight3;
  std::vector<float> vert_weight4;
  Brush* brush = nullptr;      // owned
  Shader* ShaderMat = nullptr;  // not owned
  unsigned int vbo_id[7] = {};  // 0 coords, 1 set 0, 2 set 1, 3 normals, 4 colours, 5 triangles
  int vert_array_size = 1;
  int tri_array_size = 1;
  int vmin = 1000000;
  int vmax = 0;
  int vbo_enabled = 1;
  int reset_vbo = -1;  // 1 coords, 2 texture coords, 4 normals, 8 colours, 16 triangles; -1 all
  int alpha_enable = 0;

  // Buffer sizes in bytes as last filled, one per buffer in vbo_id order; a buffer whose array
  // has outgrown it is refilled whole by UpdateVBO whatever the dirty bits say.
  int vbo_size[6] = {};

  // A new surface: default brush, the world's ambient shader and buffer switch. It joins
  // AllSurfaces.
  Surface();
  // Leaves AllSurfaces, tells the forgetters and the free hook, then deletes the buffers (when
  // any were made) and the brush.
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Every live surface, listed by a mesh or not (a Copy no mesh took, a pass's batch surface), in
  // no particular order: what must reach each surface there is walks this, not the meshes.
  static const std::vector<Surface*>& AllSurfaces() { return live_surfaces_; }

  // A new independent surface with the same data and a copy of the brush; no buffers. The
  // caller owns it.
  Surface* Copy() const;
  // Clears the vertices when clear_verts is 1 and the triangles when clear_tris is 1; every call
  // marks all buffers dirty.
  void ClearSurface(int clear_verts, int clear_tris);

  // Building.
  int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
  // Room for n more vertices in every array AddVertex appends to (readers that know the count).
  void ReserveVertices(size_t n);
  int AddTriangle(int first, int second, int third);
  void RemoveTri(int tri);

  // Per-vertex setters.
  void VertexCoords(int vid, float x, float y, float z);
  void VertexNormal(int vid, float nx, float ny, float nz);
  void VertexColor(int vid, float r, float g, float b, float a = 1);
  void VertexTexCoords(int vid, float u, float v, float w = 0, int coord_set = 0);

  // Per-vertex getters.
  float VertexX(int vid) const;
  float VertexY(int vid) const;
  float VertexZ(int vid) const;
  float VertexRed(int vid) const;
  float VertexGreen(int vid) const;
  float VertexBlue(int vid) const;
  float VertexAlpha(int vid) const;
  float VertexNX(int vid) const;
  float VertexNY(int vid) const;
  float VertexNZ(int vid) const;
  float VertexU(int vid, int coord_set = 0) const;
  float VertexV(int vid, int coord_set = 0) const;
  float VertexW(int vid, int coord_set = 0) const;

  // Counts and triangles.
  int CountVertices() const;
  int CountTriangles() const;
  // The vertex at corner 0, 1 or 2 in the order the corners were given; 0 when out of range.
  int TriangleVertex(int tri, int corner) const;
  // Face normal (not normalised), command frame.
  float TriangleNX(int tri) const;
  float TriangleNY(int tri) const;
  float TriangleNZ(int tri) const;

  // Whole-surface colour; no dirty bits.
  void SurfaceColor(float r, float g, float b, float a);
  void SurfaceColor3(float r, float g, float b);
  void SurfaceRed(float r);
  void SurfaceGreen(float g);
  void SurfaceBlue(float b);
  void SurfaceAlpha(float a);

  // Appearance. PaintSurface copies b's settings into the surface's own brush (the caller keeps
  // b); GetSurfaceBrush returns a new copy of the brush that the caller owns.
  void PaintSurface(const Brush* b);
  Brush* GetSurfaceBrush() const;

  // Geometry.
  void UpdateNormals();
  // Puts bone n with the weight among vertex k's four bone slots, heaviest first; a weight no
  // heavier than the fourth's is dropped. k must lie within all eight bone arrays.
  void InsertBoneWeight(size_t k, int n, float weight);
  void UpdateTexCoords();

  // Vertex buffer objects (need the OpenGL context). UpdateVBO makes the six buffers on first
  // use and refills the dirty ones and any that the arrays outgrew; FreeVBO deletes them but
  // keeps the names, which the next UpdateVBO fills again.
  void UpdateVBO();
  void FreeVBO();
  // True when UpdateVBO would load something: dirty bits set, no buffers yet, or a buffer
  // smaller than its array.
  bool VBOStale() const;

  // True when every corner of the triangle names an existing vertex (drawing and collision skip
  // the others).
  bool TriangleValid(int tri) const;

  // One past the highest vertex that the first no_tris triangles name (0 without triangles), for
  // drawing to check its arrays against each frame. Remembered between calls and worked out
  // again when the triangle list has changed: when its storage or length differ, while the
  // triangle bit (16) of reset_vbo is set, or after TrianglesChanged. Code that rewrites corners
  // in place sets that bit, as the index buffer needs it too, or calls TrianglesChanged.
  size_t CornerLimit() const;
  void TrianglesChanged() { corner_limit_.known = false; }

 private:
  struct CornerLimitMemo {
    const uint16_t* data = nullptr;  // the triangle list it was worked out from
    size_t corners = 0;
    size_t limit = 0;
    bool known = false;
  };
  // Worked out afresh; UpdateVBO calls it as it takes the triangle bit away.
  size_t RefreshCornerLimit() const;

  mutable CornerLimitMemo corner_limit_;
  // Constant-initialised: ready for surfaces made during any file's dynamic initialisation, and
  // destroyed only after every dynamically initialised object.
  static inline constinit std::vector<Surface*> live_surfaces_{};
  size_t live_index_ = 0;  // position in live_surfaces_
};

// The smoothing of Surface::UpdateNormals over several surfaces at once, positions grouped
// across all of them: for one shape split over surfaces, so that no seam shows at the split.
void SmoothNormalsTogether(const std::vector<Surface*>& surfaces);
// The smoothing of Surface::UpdateNormals for a surface whose vertices are copies: vertex v
// copies vertex source[v] (below sources) of some other array, so that copies of one vertex lie
// at the same position bit for bit. The answer is UpdateNormals' own; positions are grouped once
// per vertex copied instead of once per copy. A source list shorter than the vertices is ignored.
void SmoothCopies(Surface& surface, std::span<const int> source, size_t sources);
