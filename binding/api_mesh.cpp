// Procedural commands of the mesh, sprite, bone and surface families.
#include "binding/api.h"
#include "binding/api_support.h"

namespace api {

// Forwards to the mesh's own AddMesh through With, so a null mesh makes the whole call do nothing.
// Only the receiver is tested here; target is passed on as given, null or not.
void AddMesh(const MeshP& mesh, const MeshP& target) {
  return With(mesh, [&](TMesh& self) { return self.AddMesh(target); });
}

// With default-constructs the result type when mesh is null, so the caller gets an empty MeshP and
// no copy is made; parent is forwarded unchecked.
MeshP CopyMesh(const MeshP& mesh, const EntityP& parent) {
  return With(mesh, [&](TMesh& self) { return self.CopyMesh(parent); });
}

// Answers 0 for a null mesh, the int zero that With builds, without asking any engine object.
int CountSurfaces(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.CountSurfaces(); });
}

// A null mesh gives an empty SurfaceP; brush goes to the member call as given and is not tested
// here.
SurfaceP FindSurface(const MeshP& mesh, const BrushP& brush) {
  return With(mesh, [&](TMesh& self) { return self.FindSurface(brush); });
}

// All six floats and the uniform flag pass through in the same order; nothing is clamped or
// validated at this layer.
void FitMesh(const MeshP& mesh, float x, float y, float z, float width, float height, float depth, int uniform) {
  return With(mesh, [&](TMesh& self) { return self.FitMesh(x, y, z, width, height, depth, uniform); });
}

void FlipMesh(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.FlipMesh(); });
}

// The index is not range-checked here; any bounds rule belongs to TMesh::GetSurface, and a null
// mesh yields an empty SurfaceP.
SurfaceP GetSurface(const MeshP& mesh, int index) {
  return With(mesh, [&](TMesh& self) { return self.GetSurface(index); });
}

// The three size queries answer 0.0f for a null mesh, so a caller cannot tell a missing mesh from
// a zero-size one by the value alone.
float MeshDepth(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.MeshDepth(); });
}

float MeshHeight(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.MeshHeight(); });
}

float MeshWidth(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.MeshWidth(); });
}

// Only the first mesh decides whether the call happens; with a null mesh the answer is 0 whatever
// other holds.
int MeshesIntersect(const MeshP& mesh, const MeshP& other) {
  return With(mesh, [&](TMesh& self) { return self.MeshesIntersect(other); });
}

void PaintMesh(const MeshP& mesh, const BrushP& brush) {
  return With(mesh, [&](TMesh& self) { return self.PaintMesh(brush); });
}

void PositionMesh(const MeshP& mesh, float x, float y, float z) {
  return With(mesh, [&](TMesh& self) { return self.PositionMesh(x, y, z); });
}

// Like CopyMesh, this gives an empty MeshP for a null mesh and otherwise returns whatever the
// member call builds under parent.
MeshP RepeatMesh(const MeshP& mesh, const EntityP& parent) {
  return With(mesh, [&](TMesh& self) { return self.RepeatMesh(parent); });
}

void RotateMesh(const MeshP& mesh, float pitch, float yaw, float roll) {
  return With(mesh, [&](TMesh& self) { return self.RotateMesh(pitch, yaw, roll); });
}

void ScaleMesh(const MeshP& mesh, float x, float y, float z) {
  return With(mesh, [&](TMesh& self) { return self.ScaleMesh(x, y, z); });
}

// Ten values follow the surface number and vertex id as four bone and weight pairs, forwarded in
// order with no normalising or checking of the weights here.
void SkinMesh(const MeshP& mesh, int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3, float weight3, int bone4, float weight4) {
  return With(mesh, [&](TMesh& self) { return self.SkinMesh(surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4); });
}

void UpdateNormals(const MeshP& mesh) {
  return With(mesh, [&](TMesh& self) { return self.UpdateNormals(); });
}

// The Create and Load makers have no receiver, so they skip With and always reach the static TMesh
// maker; a null parent is forwarded as is.
MeshP CreateCone(int segments, int solid, const EntityP& parent) {
  return TMesh::CreateCone(segments, solid, parent);
}

MeshP CreateCube(const EntityP& parent) {
  return TMesh::CreateCube(parent);
}

MeshP CreateCylinder(int segments, int solid, const EntityP& parent) {
  return TMesh::CreateCylinder(segments, solid, parent);
}

MeshP CreateMesh(const EntityP& parent) {
  return TMesh::CreateMesh(parent);
}

MeshP CreatePlane(int divisions, const EntityP& parent) {
  return TMesh::CreatePlane(divisions, parent);
}

MeshP CreateQuad(const EntityP& parent) {
  return TMesh::CreateQuad(parent);
}

// Neither operand is tested here: both handles and the int method go straight to TMesh::MeshCSG,
// which must handle null inputs itself.
MeshP MeshCSG(const MeshP& mesh1, const MeshP& mesh2, int method) {
  return TMesh::MeshCSG(mesh1, mesh2, method);
}

MeshP CreateSphere(int segments, const EntityP& parent) {
  return TMesh::CreateSphere(segments, parent);
}

MeshP LoadAnimMesh(const std::string& file, const EntityP& parent) {
  return TMesh::LoadAnimMesh(file, parent);
}

// The file name is passed by const reference and not checked; flag is forwarded untouched.
MeshP LoadMesh(const std::string& file, const EntityP& parent, int flag) {
  return TMesh::LoadMesh(file, parent, flag);
}

// Sprite commands follow the same With rule: a null sprite means no call and, for these void
// commands, no result.
void HandleSprite(const SpriteP& sprite, float x, float y) {
  return With(sprite, [&](TSprite& self) { return self.HandleSprite(x, y); });
}

void RotateSprite(const SpriteP& sprite, float angle) {
  return With(sprite, [&](TSprite& self) { return self.RotateSprite(angle); });
}

void ScaleSprite(const SpriteP& sprite, float x, float y) {
  return With(sprite, [&](TSprite& self) { return self.ScaleSprite(x, y); });
}

void SpriteRenderMode(const SpriteP& sprite, int mode) {
  return With(sprite, [&](TSprite& self) { return self.SpriteRenderMode(mode); });
}

void SpriteViewMode(const SpriteP& sprite, int mode) {
  return With(sprite, [&](TSprite& self) { return self.SpriteViewMode(mode); });
}

// Static maker with no receiver to test, so it always runs.
SpriteP CreateSprite(const EntityP& parent) {
  return TSprite::CreateSprite(parent);
}

SpriteP LoadSprite(const std::string& file, int flags, const EntityP& parent) {
  return TSprite::LoadSprite(file, flags, parent);
}

// Neither the mesh nor the parent is tested before TBone::CreateBone receives them.
BoneP CreateBone(const MeshP& mesh, const EntityP& parent) {
  return TBone::CreateBone(mesh, parent);
}

// A null surface gives 0 here instead of any index from the member call; the three vertex ids are
// not checked against the surface at this layer.
int AddTriangle(const SurfaceP& surface, int v0, int v1, int v2) {
  return With(surface, [&](TSurface& self) { return self.AddTriangle(v0, v1, v2); });
}

// Same zero-on-null rule as AddTriangle; all six coordinates go through in order.
int AddVertex(const SurfaceP& surface, float x, float y, float z, float u, float v, float w) {
  return With(surface, [&](TSurface& self) { return self.AddVertex(x, y, z, u, v, w); });
}

// The two int flags pass through as given, so what each one clears is decided inside
// TSurface::ClearSurface.
void ClearSurface(const SurfaceP& surface, int clear_verts, int clear_tris) {
  return With(surface, [&](TSurface& self) { return self.ClearSurface(clear_verts, clear_tris); });
}

int CountTriangles(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.CountTriangles(); });
}

int CountVertices(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.CountVertices(); });
}

// The caller's handle comes in by const reference, so this call leaves the caller's SurfaceP
// itself unchanged.
void FreeSurface(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.FreeSurface(); });
}

BrushP GetSurfaceBrush(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.GetSurfaceBrush(); });
}

void PaintSurface(const SurfaceP& surface, const BrushP& brush) {
  return With(surface, [&](TSurface& self) { return self.PaintSurface(brush); });
}

// Named apart from the member it calls, which is Copy; a null surface gives an empty SurfaceP.
SurfaceP SurfaceCopy(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.Copy(); });
}

// Neither the triangle index nor the corner is checked here; a null surface answers 0.
int TriangleVertex(const SurfaceP& surface, int triangle, int corner) {
  return With(surface, [&](TSurface& self) { return self.TriangleVertex(triangle, corner); });
}

void UpdateTexCoords(const SurfaceP& surface) {
  return With(surface, [&](TSurface& self) { return self.UpdateTexCoords(); });
}

// Each per-vertex getter answers 0.0f for a null surface, and vid is passed unchecked to the
// member call.
float VertexAlpha(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexAlpha(vid); });
}

float VertexBlue(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexBlue(vid); });
}

// Four colour channels go through in order; nothing here clamps them to a range.
void VertexColor(const SurfaceP& surface, int vid, float red, float green, float blue, float alpha) {
  return With(surface, [&](TSurface& self) { return self.VertexColor(vid, red, green, blue, alpha); });
}

void VertexCoords(const SurfaceP& surface, int vid, float x, float y, float z) {
  return With(surface, [&](TSurface& self) { return self.VertexCoords(vid, x, y, z); });
}

float VertexGreen(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexGreen(vid); });
}

void VertexNormal(const SurfaceP& surface, int vid, float nx, float ny, float nz) {
  return With(surface, [&](TSurface& self) { return self.VertexNormal(vid, nx, ny, nz); });
}

float VertexNX(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexNX(vid); });
}

float VertexNY(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexNY(vid); });
}

float VertexNZ(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexNZ(vid); });
}

float VertexRed(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexRed(vid); });
}

// coord_set picks which texture coordinate set is written and is forwarded untouched, as in the
// VertexU, VertexV and VertexW getters.
void VertexTexCoords(const SurfaceP& surface, int vid, float u, float v, float w, int coord_set) {
  return With(surface, [&](TSurface& self) { return self.VertexTexCoords(vid, u, v, w, coord_set); });
}

float VertexU(const SurfaceP& surface, int vid, int coord_set) {
  return With(surface, [&](TSurface& self) { return self.VertexU(vid, coord_set); });
}

float VertexV(const SurfaceP& surface, int vid, int coord_set) {
  return With(surface, [&](TSurface& self) { return self.VertexV(vid, coord_set); });
}

float VertexW(const SurfaceP& surface, int vid, int coord_set) {
  return With(surface, [&](TSurface& self) { return self.VertexW(vid, coord_set); });
}

float VertexX(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexX(vid); });
}

float VertexY(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexY(vid); });
}

float VertexZ(const SurfaceP& surface, int vid) {
  return With(surface, [&](TSurface& self) { return self.VertexZ(vid); });
}

// Static maker: reaches TSurface::CreateSurface even when mesh or brush is null.
SurfaceP CreateSurface(const MeshP& mesh, const BrushP& brush) {
  return TSurface::CreateSurface(mesh, brush);
}

}  // namespace api
