// TSurface: forwarding to the command layer, the array accessors and the surface lifetime.
#include "binding/surface.h"

#include <algorithm>

#include "binding/brush.h"
#include "binding/mesh.h"
#include "binding/shader.h"
#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/references.h"

namespace {

// An empty vector's data() is not required to be null, so this test gives every array accessor
// below a null answer for an empty array. A filled vector's data() is read afresh at each call
// because growing the vector can move its storage.
template <class T>
T* DataOf(std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}

}  // namespace

// ---- Registry and fields ----

namespace {

// The free hook that was installed before RetireFreedSurface. It is kept so that each freed
// surface is passed on to it after the wrappers are retired.
SurfaceFreeHook next_free_hook = nullptr;

// The engine is deleting a surface, however that came about (FreeSurface, the last mesh of its
// share, the world clear): every wrapper made for it, and for the brush it holds, is retired
// before the memory goes. The brush's wrapper is retired here too since it can outlive the
// surface's own (a mesh wrapper let go while its mesh lives takes its surface wrappers along).
void RetireFreedSurface(const Surface* surface) {
  // The Count tests skip the address lookups while no surface or brush wrapper exists. The surface
  // wrappers go first, and surface->brush is read while the surface is still whole.
  if (TSurface::surface_map.Count() != 0) TSurface::RetireAddress(surface);
  if (surface->brush != nullptr && TBrush::instance_map.Count() != 0) TBrush::RetireAddress(surface->brush);
  if (next_free_hook) next_free_hook(surface);
}

// Runs once. The flag keeps the hook from being installed over itself, which would leave
// RetireFreedSurface chained to itself through next_free_hook.
void InstallSurfaceRetirement() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  next_free_hook = SetSurfaceFreeHook(RetireFreedSurface);
}

}  // namespace

// The hook goes in before the first surface wrapper is bound, so no wrapper can outlive its engine
// surface unretired. Bind may answer no object, and InitFields is skipped then.
std::shared_ptr<TSurface> TSurface::CreateObject(Surface* surface) {
  InstallSurfaceRetirement();
  auto w = Bind<TSurface>(surface);
  if (w) w->InitFields();
  return w;
}

// The scalar fields point at the engine surface's own members, so reads through them see later
// engine changes without another call. The brush wrapper is made when missing, but ShaderMat is
// only looked up, so it stays no object for a shader that has no wrapper.
void TSurface::InitFields() {
  Surface* s = instance;
  if (!s) return;
  no_verts = &s->no_verts;
  no_tris = &s->no_tris;
  vbo_id = s->vbo_id;
  vert_array_size = &s->vert_array_size;
  tri_array_size = &s->tri_array_size;
  vmin = &s->vmin;
  vmax = &s->vmax;
  vbo_enabled = &s->vbo_enabled;
  reset_vbo = &s->reset_vbo;
  alpha_enable = &s->alpha_enable;
  brush = s->brush ? TBrush::GetOrCreateEmbedded(s->brush) : nullptr;
  ShaderMat = TShader::GetObject(s->ShaderMat);
}

// Every cached pointer is cleared so a retired wrapper cannot read a freed surface. The brush
// wrapper is retired along with the surface while it is still bound, since it wraps the surface's
// own brush.
void TSurface::UnbindFields() {
  no_verts = no_tris = nullptr;
  vbo_id = nullptr;
  vert_array_size = tri_array_size = vmin = vmax = nullptr;
  vbo_enabled = reset_vbo = alpha_enable = nullptr;
  if (brush && brush->instance) TBrush::RetireAddress(brush->instance);
  brush = nullptr;
  ShaderMat = nullptr;
}

// The instance test makes a second retirement do nothing. The mesh mirrors forget this wrapper and
// the fields are unbound before the base retirement takes it out of surface_map.
void TSurface::Retire() {
  if (!instance) return;
  TMesh::ForgetSurfaceEverywhere(this);
  UnbindFields();
  FamilyWrapper::Retire();
}

// Each accessor asks the engine vector afresh rather than caching, and answers null once the
// wrapper is retired.
float* TSurface::vert_coords() const { return instance ? DataOf(instance->vert_coords) : nullptr; }
float* TSurface::vert_norm() const { return instance ? DataOf(instance->vert_norm) : nullptr; }
float* TSurface::vert_tex_coords0() const { return instance ? DataOf(instance->vert_tex_coords0) : nullptr; }
float* TSurface::vert_tex_coords1() const { return instance ? DataOf(instance->vert_tex_coords1) : nullptr; }
float* TSurface::vert_col() const { return instance ? DataOf(instance->vert_col) : nullptr; }
uint16_t* TSurface::tris() const { return instance ? DataOf(instance->tris) : nullptr; }
int* TSurface::vert_bone1_no() const { return instance ? DataOf(instance->vert_bone1_no) : nullptr; }
int* TSurface::vert_bone2_no() const { return instance ? DataOf(instance->vert_bone2_no) : nullptr; }
int* TSurface::vert_bone3_no() const { return instance ? DataOf(instance->vert_bone3_no) : nullptr; }
int* TSurface::vert_bone4_no() const { return instance ? DataOf(instance->vert_bone4_no) : nullptr; }
float* TSurface::vert_weight1() const { return instance ? DataOf(instance->vert_weight1) : nullptr; }
float* TSurface::vert_weight2() const { return instance ? DataOf(instance->vert_weight2) : nullptr; }
float* TSurface::vert_weight3() const { return instance ? DataOf(instance->vert_weight3) : nullptr; }
float* TSurface::vert_weight4() const { return instance ? DataOf(instance->vert_weight4) : nullptr; }

// ---- Building and painting ----

std::shared_ptr<TSurface> TSurface::CreateSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush) {
  // No mesh, or a retired one, gives no object and creates nothing.
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!m) return nullptr;
  auto w = CreateObject(commands::CreateSurface(m, TBrush::GetInstance(brush)));
  // The engine has already added the surface to the mesh. Copying the engine list back into
  // surf_list puts the new wrapper into the mesh wrapper's surface mirror.
  mesh->CopyList(mesh->surf_list);
  return w;
}

void TSurface::UpdateTexCoords() {
  if (instance) commands::UpdateTexCoords(instance);
}

std::shared_ptr<TBrush> TSurface::GetSurfaceBrush() {
  if (!instance) return nullptr;
  // The brush the command answers is wrapped on demand through GetOrCreate, unlike the embedded
  // brush field that InitFields sets.
  return TBrush::GetOrCreate(commands::GetSurfaceBrush(instance));
}

void TSurface::PaintSurface(const std::shared_ptr<TBrush>& b) {
  if (!instance) return;
  commands::PaintSurface(instance, TBrush::GetInstance(b));
  // The surface's own brush wrapper rereads its fields after the engine has repainted the brush.
  if (brush) brush->InitFields();
}

void TSurface::ClearSurface(int clear_verts, int clear_tris) {
  if (instance) commands::ClearSurface(instance, clear_verts, clear_tris);
}

// The header defaults u, v and w to 0. A retired wrapper answers 0 without reaching the engine.
int TSurface::AddVertex(float x, float y, float z, float u, float v, float w) {
  return instance ? commands::AddVertex(instance, x, y, z, u, v, w) : 0;
}

int TSurface::AddTriangle(int v0, int v1, int v2) {
  return instance ? commands::AddTriangle(instance, v0, v1, v2) : 0;
}

// ---- Queries and per-vertex edits ----

int TSurface::CountVertices() { return instance ? commands::CountVertices(instance) : 0; }
int TSurface::CountTriangles() { return instance ? commands::CountTriangles(instance) : 0; }

void TSurface::VertexCoords(int vid, float x, float y, float z) {
  if (instance) commands::VertexCoords(instance, vid, x, y, z);
}
void TSurface::VertexColor(int vid, float red, float green, float blue, float alpha) {
  if (instance) commands::VertexColor(instance, vid, red, green, blue, alpha);
}
void TSurface::VertexNormal(int vid, float nx, float ny, float nz) {
  if (instance) commands::VertexNormal(instance, vid, nx, ny, nz);
}
void TSurface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
  if (instance) commands::VertexTexCoords(instance, vid, u, v, w, coord_set);
}

// Like every query here, a retired wrapper answers 0 instead of reaching the engine.
float TSurface::VertexX(int vid) { return instance ? commands::VertexX(instance, vid) : 0; }
float TSurface::VertexY(int vid) { return instance ? commands::VertexY(instance, vid) : 0; }
float TSurface::VertexZ(int vid) { return instance ? commands::VertexZ(instance, vid) : 0; }
float TSurface::VertexRed(int vid) { return instance ? commands::VertexRed(instance, vid) : 0; }
float TSurface::VertexGreen(int vid) { return instance ? commands::VertexGreen(instance, vid) : 0; }
float TSurface::VertexBlue(int vid) { return instance ? commands::VertexBlue(instance, vid) : 0; }
float TSurface::VertexAlpha(int vid) { return instance ? commands::VertexAlpha(instance, vid) : 0; }
float TSurface::VertexNX(int vid) { return instance ? commands::VertexNX(instance, vid) : 0; }
float TSurface::VertexNY(int vid) { return instance ? commands::VertexNY(instance, vid) : 0; }
float TSurface::VertexNZ(int vid) { return instance ? commands::VertexNZ(instance, vid) : 0; }
float TSurface::VertexU(int vid, int set) { return instance ? commands::VertexU(instance, vid, set) : 0; }
float TSurface::VertexV(int vid, int set) { return instance ? commands::VertexV(instance, vid, set) : 0; }
float TSurface::VertexW(int vid, int set) { return instance ? commands::VertexW(instance, vid, set) : 0; }

int TSurface::TriangleVertex(int triangle, int corner) {
  return instance ? commands::TriangleVertex(instance, triangle, corner) : 0;
}

// ---- Whole-surface operations (engine operations the command layer has no command for) ----

std::shared_ptr<TSurface> TSurface::Copy() { return instance ? CreateObject(instance->Copy()) : nullptr; }
// These call the engine surface directly, and each does nothing, or answers 0, once the wrapper is
// retired.
void TSurface::UpdateNormals() {
  if (instance) instance->UpdateNormals();
}
float TSurface::TriangleNX(int triangle) { return instance ? instance->TriangleNX(triangle) : 0; }
float TSurface::TriangleNY(int triangle) { return instance ? instance->TriangleNY(triangle) : 0; }
float TSurface::TriangleNZ(int triangle) { return instance ? instance->TriangleNZ(triangle) : 0; }
void TSurface::UpdateVBO() {
  if (instance) instance->UpdateVBO();
}
void TSurface::FreeVBO() {
  if (instance) instance->FreeVBO();
}
// Static: it works on the surface passed in, not on this wrapper, and does nothing for no surface
// or a retired one.
void TSurface::RemoveTri(const std::shared_ptr<TSurface>& surface, int triangle) {
  if (Surface* s = GetInstance(surface)) s->RemoveTri(triangle);
}
void TSurface::SurfaceColor(float red, float green, float blue, float alpha) {
  if (instance) instance->SurfaceColor(red, green, blue, alpha);
}
void TSurface::SurfaceRed(float red) {
  if (instance) instance->SurfaceRed(red);
}
void TSurface::SurfaceGreen(float green) {
  if (instance) instance->SurfaceGreen(green);
}
void TSurface::SurfaceBlue(float blue) {
  if (instance) instance->SurfaceBlue(blue);
}
void TSurface::SurfaceAlpha(float alpha) {
  if (instance) instance->SurfaceAlpha(alpha);
}

void TSurface::FreeSurface() {
  Surface* s = instance;
  if (!s) return;
  // The engine deletes the surface and its animated twins; the free hook retires every wrapper
  // made for any of them.
  auto self = shared_from_this();
  // self keeps this wrapper alive across the call, because the hook retires it and drops the
  // registry's and mirrors' hold on it while this method is still running. Afterwards the wrapper
  // has no instance, so a second call returns at the test above.
  commands::FreeSurface(s);
}
