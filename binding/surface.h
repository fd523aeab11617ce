// TSurface: the wrapper of one engine Surface: vertex and triangle building, per-vertex queries
// and edits, painting and freeing. Counts and scalar members are cached pointer fields; the
// vertex, triangle, bone and weight arrays are accessors that read the array's current address
// at each call, so a reader never reaches memory the engine has moved.
//
// Lifetime: a surface wrapper is made by CreateSurface, Copy or its mesh's mirror and lives in
// surface_map. It is retired (leaves the map and every mesh's mirrors, answers 0 and crosses to
// the engine as no object) when the engine deletes the surface, which the engine announces
// through its surface free hook: FreeSurface (the surface and its animated twins), the last mesh
// of the share that owns it, the world clear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/wrapper.h"

class Surface;
class Mesh;
class TBrush;
class TMesh;
class TShader;
class TSurface;

using SurfaceMirror = TList<TSurface>;
using SurfaceMirrorPtr = std::shared_ptr<SurfaceMirror>;

class TSurface : public FamilyWrapper<TSurface, Surface> {
 public:
  int *no_verts = nullptr, *no_tris = nullptr;
  unsigned int* vbo_id = nullptr;  // seven buffer names
  int *vert_array_size = nullptr, *tri_array_size = nullptr;
  int *vmin = nullptr, *vmax = nullptr;
  int *vbo_enabled = nullptr, *reset_vbo = nullptr, *alpha_enable = nullptr;
  std::shared_ptr<TBrush> brush;     // the surface's own brush
  std::shared_ptr<TShader> ShaderMat;  // the surface's shader when it has a wrapper

  // Arrays, read at each call (null when empty or once retired).
  float* vert_coords() const;  // x, y, -z per vertex
  float* vert_norm() const;
  float* vert_tex_coords0() const;
  float* vert_tex_coords1() const;
  float* vert_col() const;
  uint16_t* tris() const;  // three corners per triangle, reversed
  int* vert_bone1_no() const;
  int* vert_bone2_no() const;
  int* vert_bone3_no() const;
  int* vert_bone4_no() const;
  float* vert_weight1() const;
  float* vert_weight2() const;
  float* vert_weight3() const;
  float* vert_weight4() const;

  static inline InstanceMap<TSurface>& surface_map = instance_map;

  static std::shared_ptr<TSurface> CreateObject(Surface* surface);
  void InitFields();
  void Retire() override;

  void UpdateTexCoords();
  std::shared_ptr<TBrush> GetSurfaceBrush();
  static std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush);
  void PaintSurface(const std::shared_ptr<TBrush>& brush);
  void ClearSurface(int clear_verts, int clear_tris);
  int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
  int AddTriangle(int v0, int v1, int v2);
  int CountVertices();
  int CountTriangles();
  void VertexCoords(int vid, float x, float y, float z);
  void VertexColor(int vid, float red, float green, float blue, float alpha);
  void VertexNormal(int vid, float nx, float ny, float nz);
  void VertexTexCoords(int vid, float u, float v, float w, int coord_set);
  float VertexX(int vid);
  float VertexY(int vid);
  float VertexZ(int vid);
  float VertexRed(int vid);
  float VertexGreen(int vid);
  float VertexBlue(int vid);
  float VertexAlpha(int vid);
  float VertexNX(int vid);
  float VertexNY(int vid);
  float VertexNZ(int vid);
  float VertexU(int vid, int coord_set);
  float VertexV(int vid, int coord_set);
  float VertexW(int vid, int coord_set);
  int TriangleVertex(int triangle, int corner);
  std::shared_ptr<TSurface> Copy();
  void UpdateNormals();
  float TriangleNX(int triangle);
  float TriangleNY(int triangle);
  float TriangleNZ(int triangle);
  void UpdateVBO();
  void FreeVBO();
  static void RemoveTri(const std::shared_ptr<TSurface>& surface, int triangle);
  void SurfaceColor(float red, float green, float blue, float alpha);
  void SurfaceRed(float red);
  void SurfaceGreen(float green);
  void SurfaceBlue(float blue);
  void SurfaceAlpha(float alpha);
  // Frees the engine surface (it leaves every mesh, its animated twins go with it) and retires
  // every wrapper made for them; a second call does nothing.
  void FreeSurface();

 private:
  void UnbindFields();
};
