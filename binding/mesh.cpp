// TMesh, TSprite and TBone: mirrors, forwarding to the command layer and the binding's own mesh
// operations (planes, transforms of descendants and vertices).
#include "binding/mesh.h"

#include <algorithm>
#include <cmath>

#include "binding/brush.h"
#include "binding/fluid.h"
#include "binding/particle.h"
#include "binding/pick_maths.h"
#include "binding/shader.h"
#include "engine/commands/commands.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/particle_batch.h"
#include "engine/render/sprite.h"
#include "engine/render/voxel_sprite.h"
#include "engine/terrain/fluid.h"
#include "framework/text.h"

namespace {

// Returns the engine's own wrapper for the surface, made on first request, so every mirror shares
// one wrapper per surface.
std::shared_ptr<TSurface> SurfaceWrapper(Surface* s) { return TSurface::GetOrCreate(s); }

// Reuses the wrapper already mirrored for this bone; a fresh one is made only when none exists or
// the mirrored one is not a TBone.
std::shared_ptr<TBone> BoneWrapper(Bone* b) {
  if (!b) return nullptr;
  if (auto w = std::dynamic_pointer_cast<TBone>(TEntity::entity_map.Mirrored(b))) return w;
  return TBone::CreateObject(b);
}

// Lowers only ASCII A to Z, so "MODEL.B3D" gives "model.b3d" and other bytes pass unchanged.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Euclidean length of the first three floats; SetMatrix applies it to each basis column of a 4x4
// grid.
float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

template <class W, class E>
std::shared_ptr<W> Cast(const std::shared_ptr<E>& w) {
  return std::dynamic_pointer_cast<W>(w);
}

}  // namespace

// ---- Registry and mirrors ----

Mesh* TMesh::Engine() const { return static_cast<Mesh*>(instance); }

// Picks the wrapper class from the dynamic type. An exact Mesh skips the casts; the subclasses are
// tried in a fixed order, and any other subclass still gets a plain TMesh wrapper.
std::shared_ptr<TMesh> TMesh::CreateObject(Mesh* mesh) {
  if (mesh == nullptr) return nullptr;
  if (typeid(*mesh) == typeid(Mesh)) return TEntity::Wrap<TMesh>(mesh);  // none of the classes below
  if (auto* sprite = dynamic_cast<Sprite*>(mesh)) return TSprite::CreateObject(sprite);
  if (auto* batch = dynamic_cast<ParticleBatch*>(mesh)) return TParticleBatch::CreateObject(batch);
  if (auto* fluid = dynamic_cast<Fluid*>(mesh)) return TFluid::CreateObject(fluid);
  if (auto* voxels = dynamic_cast<VoxelSprite*>(mesh)) return TVoxelSprite::CreateObject(voxels);
  return TEntity::Wrap<TMesh>(mesh);
}

std::shared_ptr<TMesh> TMesh::GetObject(const Entity* address) { return Cast<TMesh>(TEntity::GetObject(address)); }

// Rebuilds the mirrors first and only then binds the base fields and the pointers into the engine
// mesh. Without an engine object the pointer fields stay as they were.
void TMesh::InitFields() {
  RefreshMirrors();
  TEntity::InitFields();
  Mesh* m = Engine();
  if (!m) return;
  no_surfs = &m->no_surfs;
  mat_sp = TMatrix::GetOrCreate(&m->mat_sp);
  reset_col_tree = &m->reset_col_tree;
  reset_bounds = &m->reset_bounds;
  min_x = &m->min_x, min_y = &m->min_y, min_z = &m->min_z;
  max_x = &m->max_x, max_y = &m->max_y, max_z = &m->max_z;
}

// Retires the shared matrix wrapper for mat_sp before the pointers are cleared. All three mirrors
// are emptied and their counters reset to 0 before the base class unbinds.
void TMesh::UnbindFields() {
  // The surfaces' wrappers go when the engine deletes them (with the last mesh of their share).
  if (Mesh* m = Engine()) TMatrix::RetireAddress(&m->mat_sp);
  mat_sp = nullptr;
  no_surfs = reset_col_tree = reset_bounds = nullptr;
  min_x = min_y = min_z = max_x = max_y = max_z = nullptr;
  surf_list->Clear();
  anim_surf_list->Clear();
  bones->Clear();
  surf_list_id = anim_surf_list_id = bones_id = 0;
  TEntity::UnbindFields();
}

// The three mirrors as CopyList rebuilds each, in one pass over the other wrappers.
void TMesh::RefreshMirrors() {
  // With no engine mesh, every mirror is emptied rather than left holding wrappers of a freed
  // object.
  if (!Engine()) {
    surf_list->Clear();
    anim_surf_list->Clear();
    bones->Clear();
    return;
  }
  // Each wrapper rebuilds both surface mirrors and its bone mirror, so every wrapper of the same
  // engine mesh ends with the same lists.
  auto rebuild = [](TMesh& w) {
    w.RebuildSurfaceMirror(false);
    w.RebuildSurfaceMirror(true);
    w.RebuildBoneMirror();
  };
  rebuild(*this);
  ForOtherWrappers(rebuild);
}

template <class F>
void TMesh::ForOtherWrappers(F f) {
  // The map's wrapper and the one the mirrors hold, when the change came through another (nearly
  // always the change came through the one wrapper there is).
  if (TEntity::entity_map.SoleWrapper(instance, this)) return;
  // Gathers up to two further wrappers: the one filed in the map and the one the mirrors hold.
  // Each is counted only when it differs from this one, and the mirrored one also only when it
  // differs from the filed one, so f never runs twice on one wrapper.
  const std::shared_ptr<TEntity> filed_entity = TEntity::GetObject(instance);
  const std::shared_ptr<TEntity> mirrored_entity = TEntity::entity_map.Mirrored(instance);
  const bool filed_other = filed_entity && filed_entity.get() != this;
  const bool mirrored_other = mirrored_entity && mirrored_entity.get() != this && mirrored_entity != filed_entity;
  if (!filed_other && !mirrored_other) return;
  // A wrapper that is not a TMesh is skipped.
  auto filed = filed_other ? Cast<TMesh>(filed_entity) : nullptr;
  auto mirrored = mirrored_other ? Cast<TMesh>(mirrored_entity) : nullptr;
  if (filed) f(*filed);
  if (mirrored) f(*mirrored);
}

void TMesh::CopyList(const SurfaceMirrorPtr& list) {
  Mesh* m = Engine();
  // A list that is neither of this wrapper's surface mirrors is only cleared (when non-null); it
  // is never filled.
  if (!m || (list != surf_list && list != anim_surf_list)) {
    if (list) list->Clear();
    return;
  }
  const bool animated = list == anim_surf_list;
  RebuildSurfaceMirror(animated);
  ForOtherWrappers([animated](TMesh& other) { other.RebuildSurfaceMirror(animated); });
}

void TMesh::CopyList(const BoneMirrorPtr& list) {
  Mesh* m = Engine();
  // Unlike the surface overload, the given list is cleared first even when it is not this
  // wrapper's bone mirror.
  if (list) list->Clear();
  if (!m || list != bones) return;
  RebuildBoneMirror();
  ForOtherWrappers([](TMesh& other) { other.RebuildBoneMirror(); });
}

void TMesh::RebuildSurfaceMirror(bool animated) {
  Mesh* m = Engine();
  if (!m) return;
  const auto& engine_list = animated ? m->anim_surf_list : m->surf_list;
  // The stored counter becomes the engine list's size; for example, three engine surfaces leave
  // surf_list_id at 3.
  RebuildMirror(animated ? *anim_surf_list : *surf_list, engine_list, SurfaceWrapper);
  (animated ? anim_surf_list_id : surf_list_id) = static_cast<int>(engine_list.size());
}

void TMesh::RebuildBoneMirror() {
  Mesh* m = Engine();
  if (!m) return;
  RebuildMirror(*bones, m->bones, BoneWrapper);
  bones_id = static_cast<int>(m->bones.size());
}

// The mirrors are kept whole, so taking the newest element is a rebuild.
void TMesh::AddList(const SurfaceMirrorPtr& list) {
  if (list == surf_list || list == anim_surf_list) CopyList(list);
}

void TMesh::AddList(const BoneMirrorPtr& list) {
  if (list == bones) CopyList(list);
}

void TMesh::ListPushBack(const SurfaceMirrorPtr& list, const std::shared_ptr<TSurface>& surface) {
  Mesh* m = Engine();
  Surface* s = TSurface::GetInstance(surface);
  // Nothing happens for a missing engine mesh, a surface with no engine object or a list that is
  // not one of this wrapper's.
  if (!m || !s || (list != surf_list && list != anim_surf_list)) return;
  // Refused for a surface that a mesh of another share lists: both would delete it.
  if (!m->ListSurface(s, list == anim_surf_list)) return;
  if (list == surf_list) m->no_surfs++;  // the engine counts only surf_list in no_surfs
  AddList(list);
}

void TMesh::ListPushBack(const BoneMirrorPtr& list, const std::shared_ptr<TBone>& bone) {
  Mesh* m = Engine();
  auto* b = static_cast<Bone*>(TEntity::GetInstance(bone));
  if (!m || !b || list != bones) return;
  // The engine bone list grows first, then AddList rebuilds the mirror from it.
  m->bones.push_back(b);
  AddList(list);
}

void TMesh::ForgetSurfaceEverywhere(const TSurface* surface) {
  TEntity::entity_map.ForEachFiled([surface](const std::shared_ptr<TEntity>& wrapper) {
    auto* mesh = dynamic_cast<TMesh*>(wrapper.get());
    if (!mesh) return;
    // Each surface mirror of every filed mesh wrapper loses every entry holding this surface. Each
    // removal lowers the matching counter by one, never below 0.
    for (const SurfaceMirrorPtr& list : {mesh->surf_list, mesh->anim_surf_list}) {
      // Matches are collected before removal so the list is not changed while it is being walked.
      std::vector<std::shared_ptr<TSurface>> gone;
      for (const auto& s : *list)
        if (s.get() == surface) gone.push_back(s);
      for (const auto& s : gone) {
        list->Remove(s);
        int& id = list == mesh->surf_list ? mesh->surf_list_id : mesh->anim_surf_list_id;
        id = std::max(0, id - 1);
      }
    }
  });
}

void TMesh::RefreshPosedMirrors() {
  TEntity::entity_map.ForEachFiled([](const std::shared_ptr<TEntity>& wrapper) { wrapper->RefreshPosedMirror(); });
}

void TMesh::RefreshPosedMirror() {
  // The animated surface mirror is rebuilt only when bit 64 of the engine's anim value is set.
  if (Engine() && (Engine()->anim & 64) != 0) CopyList(anim_surf_list);
}

void TMesh::RefreshSurfaceShaders() {
  for (const auto& s : *surf_list)
    if (s->instance) s->ShaderMat = TShader::GetObject(s->instance->ShaderMat);
}

void MeshListPushBack(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TSurface>& surface, int flag) {
  // Flag 0 targets surf_list; any other value targets anim_surf_list.
  if (mesh) mesh->ListPushBack(flag == 0 ? mesh->surf_list : mesh->anim_surf_list, surface);
}

// ---- Creation and loading ----

std::shared_ptr<TMesh> TMesh::CreateMesh(const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateMesh(GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::CreateCube(const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateCube(GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::CreateSphere(int segments, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateSphere(segments, GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::CreateCylinder(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateCylinder(segments, solid, GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::CreateCone(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateCone(segments, solid, GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::CreateQuad(const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateQuad(GetInstance(parent)));
}
std::shared_ptr<TMesh> TMesh::MeshCSG(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2,
                                      int method) {
  Mesh* a = EngineOf<Mesh>(mesh1);
  Mesh* b = EngineOf<Mesh>(mesh2);
  // Both operands need engine meshes; otherwise no command is issued and null is returned.
  return a && b ? CreateObject(commands::MeshCSG(a, b, method)) : nullptr;
}

namespace {

// Cells per side of one surface's tile: (254 + 1)^2 = 65025 vertices stay within 16-bit reach.
constexpr int kPlaneTileCells = 254;

// One tile of the plane: cells [i0, i1) x [j0, j1), vertices from the global grid.
void BuildPlaneTile(TSurface& s, int d, int step, int i0, int i1, int j0, int j1) {
  // Centres the grid on the origin. For example, d = 1 gives step 50000 and origin 25000, so the
  // vertices sit at -25000 and +25000 on each axis.
  const float origin = static_cast<float>(step) * static_cast<float>(d) * 0.5f;
  // Vertices per row of this tile; the loops below include i1 and j1, so a tile of 254 cells has
  // 255 x 255 vertices.
  const int columns = j1 - j0 + 1;
  for (int i = i0; i <= i1; ++i) {
    for (int j = j0; j <= j1; ++j) {
      // Positions and texture coordinates use the global indices i and j, so adjacent tiles line
      // up; the boundary row and column are added again in each tile.
      int v = s.AddVertex(static_cast<float>(j * step) - origin, 0, static_cast<float>(i * step) - origin, 0, 0, 0);
      s.VertexTexCoords(v, static_cast<float>(10 * i), static_cast<float>(10 * j), 0, 0);
      s.VertexNormal(v, 0, 1, 0);
    }
  }
  for (int i = 0; i < i1 - i0; ++i) {
    for (int j = 0; j < j1 - j0; ++j) {
      // The index is local to the tile's surface. For a 1 x 1 tile (columns 2), b = 0 gives the
      // triangles (0,2,3) and (3,1,0).
      int b = j + columns * i;
      s.AddTriangle(b, b + columns, b + columns + 1);
      s.AddTriangle(b + columns + 1, b + 1, b);
    }
  }
}

}  // namespace

std::shared_ptr<TMesh> TMesh::CreatePlane(int divisions, const std::shared_ptr<TEntity>& parent) {
  // Divisions below 1 count as 1, which also keeps the division by d safe.
  const int d = std::max(1, divisions);
  // Integer division. For example, d = 300 gives step 166 and origin 24900, so the plane spans
  // 49800 units rather than exactly 50000.
  const int step = 50000 / d;
  auto mesh = CreateMesh(parent);
  if (!mesh) return nullptr;
  // For example, d = 300 gives tiles starting at 0 and 254 along each axis, so four surfaces of
  // 254 or 46 cells per side.
  for (int i0 = 0; i0 < d; i0 += kPlaneTileCells) {
    for (int j0 = 0; j0 < d; j0 += kPlaneTileCells) {
      auto surface = TSurface::CreateSurface(mesh, nullptr);
      // If a surface cannot be created, the mesh is returned with the tiles built so far, and the
      // rotation below is skipped.
      if (!surface) return mesh;
      BuildPlaneTile(*surface, d, step, i0, std::min(d, i0 + kPlaneTileCells), j0, std::min(d, j0 + kPlaneTileCells));
    }
  }
  mesh->RotateMesh(0, -90, 0);
  return mesh;
}

std::shared_ptr<TMesh> TMesh::LoadMesh(const std::string& file, const std::shared_ptr<TEntity>& parent, int flag) {
  // Flag 0 uses the command layer's loader. Otherwise the lowered extension picks this binding's
  // own 3ds or b3d reader; any other extension, or a reader that is not set, gives null.
  if (flag == 0) return CreateObject(commands::LoadMesh(file.c_str(), GetInstance(parent)));
  const std::string ext = Lowered(ExtractExt(file));
  OwnReader reader = ext == "3ds" ? three_ds_reader : ext == "b3d" ? b3d_reader : nullptr;
  return reader ? reader(file, parent) : nullptr;
}

std::shared_ptr<TMesh> TMesh::LoadAnimMesh(const std::string& file, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::LoadAnimMesh(file.c_str(), GetInstance(parent)));
}

// ---- Bones and copies ----

std::shared_ptr<TBone> TMesh::CreateBone(const std::shared_ptr<TEntity>& parent) {
  Mesh* m = Engine();
  if (!m) return nullptr;
  Bone* bone = commands::CreateBone(m, GetInstance(parent));
  // The bone mirror is rebuilt after the command adds the bone.
  CopyList(bones);
  // The first bone marks the mesh animated and refills the animated surface mirror.
  if (is_anim == 0) {
    is_anim = 1;
    CopyList(anim_surf_list);
  }
  // The wrapper the mirror made: a second one would leave the mirror holding a stale twin.
  return Cast<TBone>(TEntity::GetObject(bone));
}

std::shared_ptr<TMesh> TMesh::RepeatMesh(const std::shared_ptr<TEntity>& parent) {
  Mesh* m = Engine();
  if (!m) return nullptr;
  auto copy = CreateObject(commands::RepeatMesh(m, GetInstance(parent)));
  // The copy's class-specific mirrors are refreshed after its wrapper is made.
  if (copy) copy->RefreshClassMirrors();
  RefreshMirrors();  // an animated source now draws from the baked frames it shares with the copy
  return copy;
}

std::shared_ptr<TMesh> TMesh::CopyMesh(const std::shared_ptr<TEntity>& parent) {
  Mesh* m = Engine();
  return m ? CreateObject(commands::CopyMesh(m, GetInstance(parent))) : nullptr;
}

std::shared_ptr<TEntity> TMesh::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  Mesh* m = Engine();
  if (!m) return nullptr;
  // The copy is wrapped through CreateObject, so its wrapper class follows its dynamic type.
  auto copy = CreateObject(static_cast<Mesh*>(commands::CopyEntity(m, GetInstance(parent))));
  if (copy) copy->RefreshClassMirrors();
  return copy;
}

void TMesh::FreeEntity() { TEntity::FreeEntity(); }

void TMesh::Update() {
  if (Mesh* m = Engine()) m->Render();
}

void TMesh::Render() {
  if (Mesh* m = Engine()) m->Render();
}

// ---- Geometry ----

int TMesh::MeshesIntersect(const std::shared_ptr<TMesh>& other) {
  Mesh* m = Engine();
  Mesh* o = EngineOf<Mesh>(other);
  return m && o ? commands::MeshesIntersect(m, o) : 0;
}

void TMesh::SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
                     float weight3, int bone4, float weight4) {
  if (Mesh* m = Engine())
    commands::SkinMesh(m, surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}

void TMesh::SetMatrix(const std::shared_ptr<TMatrix>& matrix) {
  if (Matrix* given = TMatrix::GetInstance(matrix)) SetMatrix(*given);
}

void TMesh::SetMatrix(const Matrix& matrix) {
  Mesh* m = Engine();
  const Matrix* given = &matrix;
  if (!m) return;
  Matrix local;
  // Without a parent, local stays as default-constructed before the given matrix is multiplied in;
  // with a parent, the parent's inverse matrix is applied first.
  if (m->parent) m->parent->MQ_GetInvMatrix(&local);
  local.Multiply(given);
  float* g = local.grid;
  m->px = g[12];
  m->py = g[13];
  m->pz = -g[14];  // stored frame back to the command frame
  float* scale[3] = {&m->sx, &m->sy, &m->sz};
  // Each basis column's length becomes the scale on that axis and the column is normalised. For
  // example, a column (2,0,0) gives sx = 2 and becomes (1,0,0). A zero-length column leaves its
  // scale at 0 and is not divided.
  for (int col = 0; col < 3; ++col) {
    float length = Length3(g + col * 4);
    *scale[col] = length;
    if (length != 0)
      for (int row = 0; row < 3; ++row) g[col * 4 + row] /= length;
  }
  // The translation is cleared, so rotmat keeps only the normalised rotation part.
  g[12] = g[13] = g[14] = 0;
  m->rotmat.Overwrite(&local);
  m->MQ_Update();
}

void TMesh::PositionAnimMesh(float x, float y, float z) {
  auto self = std::static_pointer_cast<TEntity>(shared_from_this());
  // Applies the mesh command to each descendant that CountAllChildren counts, asking
  // GetChildFromAll for indices 1 to total with a fresh counter each time; non-mesh descendants
  // are skipped.
  int total = CountAllChildren(self, 0);
  for (int n = 1; n <= total; ++n) {
    int counter = 0;
    if (auto mesh = Cast<TMesh>(GetChildFromAll(n, counter, nullptr))) mesh->PositionMesh(x, y, z);
  }
}

void TMesh::RotateAnimMesh(float pitch, float yaw, float roll) {
  auto self = std::static_pointer_cast<TEntity>(shared_from_this());
  int total = CountAllChildren(self, 0);
  for (int n = 1; n <= total; ++n) {
    int counter = 0;
    if (auto mesh = Cast<TMesh>(GetChildFromAll(n, counter, nullptr))) mesh->RotateMesh(pitch, yaw, roll);
  }
}

void TMesh::ScaleAnimMesh(float x, float y, float z) {
  auto self = std::static_pointer_cast<TEntity>(shared_from_this());
  int total = CountAllChildren(self, 0);
  for (int n = 1; n <= total; ++n) {
    int counter = 0;
    if (auto mesh = Cast<TMesh>(GetChildFromAll(n, counter, nullptr))) mesh->ScaleMesh(x, y, z);
  }
}

void TMesh::TransformVertices(const std::shared_ptr<TMatrix>& matrix) {
  Matrix* mat = TMatrix::GetInstance(matrix);
  if (!Engine() || !mat) return;
  // Only surfaces in surf_list are changed. Each vertex's three stored floats are transformed in
  // place, as a point (w = 1).
  for (const auto& s : *surf_list) {
    float* coords = s->vert_coords();
    int count = s->no_verts ? *s->no_verts : 0;
    for (int v = 0; coords && v < count; ++v) {
      float* p = coords + 3 * v;
      mat->TransformVec(p[0], p[1], p[2], 1);
    }
    // Sets bit 1 of reset_vbo on each visited surface that has an engine object.
    if (s->instance) s->instance->reset_vbo |= 1;
  }
}

void TMesh::AddMesh(const std::shared_ptr<TMesh>& target) {
  Mesh* m = Engine();
  Mesh* t = EngineOf<Mesh>(target);
  if (!m || !t) return;
  commands::AddMesh(m, t);
  // The target's mirrors are rebuilt because the command changes the target mesh.
  target->RefreshMirrors();
}

void TMesh::FlipMesh() {
  if (Mesh* m = Engine()) commands::FlipMesh(m);
}

void TMesh::PaintMesh(const std::shared_ptr<TBrush>& brush) {
  Mesh* m = Engine();
  if (!m) return;
  commands::PaintMesh(m, TBrush::GetInstance(brush));
  // Each surface's brush wrapper rebinds its fields after painting.
  for (const auto& s : *surf_list)
    if (s->brush) s->brush->InitFields();
}

void TMesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
  if (Mesh* m = Engine()) commands::FitMesh(m, x, y, z, width, height, depth, uniform);
}
void TMesh::ScaleMesh(float x, float y, float z) {
  if (Mesh* m = Engine()) commands::ScaleMesh(m, x, y, z);
}
void TMesh::RotateMesh(float pitch, float yaw, float roll) {
  if (Mesh* m = Engine()) commands::RotateMesh(m, pitch, yaw, roll);
}
void TMesh::PositionMesh(float x, float y, float z) {
  if (Mesh* m = Engine()) commands::PositionMesh(m, x, y, z);
}
void TMesh::UpdateNormals() {
  if (Mesh* m = Engine()) commands::UpdateNormals(m);
}

std::shared_ptr<TSurface> TMesh::CreateSurface(const std::shared_ptr<TBrush>& brush) {
  return TSurface::CreateSurface(Cast<TMesh>(shared_from_this()), brush);
}

float TMesh::MeshWidth() { return Engine() ? commands::MeshWidth(Engine()) : 0; }
float TMesh::MeshHeight() { return Engine() ? commands::MeshHeight(Engine()) : 0; }
float TMesh::MeshDepth() { return Engine() ? commands::MeshDepth(Engine()) : 0; }
int TMesh::CountSurfaces() { return Engine() ? commands::CountSurfaces(Engine()) : 0; }

std::shared_ptr<TSurface> TMesh::GetSurface(int index) {
  Mesh* m = Engine();
  return m ? TSurface::GetObject(commands::GetSurface(m, index)) : nullptr;
}

std::shared_ptr<TSurface> TMesh::FindSurface(const std::shared_ptr<TBrush>& brush) {
  for (const auto& s : *surf_list)
    if (TBrush::CompareBrushes(s->brush, brush) == 1) return s;
  return nullptr;
}

int TMesh::CountVertices() {
  Mesh* m = Engine();
  int total = 0;
  // Surface indices run from 1 to the count; the loop stops at once when there is no engine mesh.
  for (int n = 1; m && n <= commands::CountSurfaces(m); ++n) total += commands::CountVertices(commands::GetSurface(m, n));
  return total;
}

int TMesh::CountTriangles() {
  Mesh* m = Engine();
  int total = 0;
  for (int n = 1; m && n <= commands::CountSurfaces(m); ++n)
    total += commands::CountTriangles(commands::GetSurface(m, n));
  return total;
}

void TMesh::CopyBonesList(const std::shared_ptr<TEntity>& entity, const BoneMirrorPtr& list) {
  auto mesh = Cast<TMesh>(entity);
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!m) return;
  // The engine copies its own bone list; the mirror is rebuilt only when a list is given.
  Mesh::CopyBonesList(m, m->bones);
  if (list) mesh->CopyList(list);
}

std::shared_ptr<TMesh> TMesh::CollapseAnimMesh(const std::shared_ptr<TMesh>& mesh) {
  Mesh* m = Engine();
  if (!m) return nullptr;
  Mesh* result = m->CollapseAnimMesh(EngineOf<Mesh>(mesh));
  // An existing wrapper of the result is reused with fresh mirrors; only a result without one gets
  // a new wrapper.
  if (auto w = GetObject(result)) {
    w->RefreshMirrors();
    return w;
  }
  return CreateObject(result);
}

std::shared_ptr<TMesh> TMesh::CollapseChildren(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TMesh>& mesh) {
  Entity* e = GetInstance(entity);
  if (!e) return nullptr;
  Mesh* result = Mesh::CollapseChildren(e, EngineOf<Mesh>(mesh));
  if (auto w = GetObject(result)) {
    w->RefreshMirrors();
    return w;
  }
  return CreateObject(result);
}

void TMesh::TransformMesh(const std::shared_ptr<TMatrix>& matrix) {
  Matrix* mat = TMatrix::GetInstance(matrix);
  if (Mesh* m = Engine(); m && mat) m->TransformMesh(*mat);
}
void TMesh::GetBounds() {
  if (Mesh* m = Engine()) m->GetBounds();
}
int TMesh::Alpha() { return Engine() ? Engine()->Alpha() : 0; }
void TMesh::MeshColor(float red, float green, float blue, float alpha) {
  if (Mesh* m = Engine()) m->MeshColor(red, green, blue, alpha);
}
void TMesh::MeshRed(float red) {
  if (Mesh* m = Engine()) m->MeshRed(red);
}
void TMesh::MeshGreen(float green) {
  if (Mesh* m = Engine()) m->MeshGreen(green);
}
void TMesh::MeshBlue(float blue) {
  if (Mesh* m = Engine()) m->MeshBlue(blue);
}
void TMesh::MeshAlpha(float alpha) {
  if (Mesh* m = Engine()) m->MeshAlpha(alpha);
}
void TMesh::TreeCheck() {
  if (Mesh* m = Engine()) m->TreeCheck();
}
void TMesh::UpdateShadow() {
  if (Mesh* m = Engine()) m->UpdateShadow();
}

// ---- TSprite ----

Sprite* TSprite::Engine() const { return static_cast<Sprite*>(instance); }

std::shared_ptr<TSprite> TSprite::CreateObject(Sprite* sprite) { return TEntity::Wrap<TSprite>(sprite); }

void TSprite::InitFields() {
  TMesh::InitFields();
  Sprite* s = Engine();
  if (!s) return;
  angle = &s->angle;
  scale_x = &s->scale_x, scale_y = &s->scale_y;
  handle_x = &s->handle_x, handle_y = &s->handle_y;
  view_mode = &s->view_mode, render_mode = &s->render_mode;
}

void TSprite::UnbindFields() {
  angle = scale_x = scale_y = handle_x = handle_y = nullptr;
  view_mode = render_mode = nullptr;
  TMesh::UnbindFields();
}

std::shared_ptr<TSprite> TSprite::CreateSprite(const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateSprite(GetInstance(parent)));
}

std::shared_ptr<TSprite> TSprite::LoadSprite(const std::string& file, int flags, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::LoadSprite(file.c_str(), flags, GetInstance(parent)));
}

void TSprite::SpriteRenderMode(int mode) {
  if (Sprite* s = Engine()) commands::SpriteRenderMode(s, mode);
}
void TSprite::RotateSprite(float a) {
  if (Sprite* s = Engine()) commands::RotateSprite(s, a);
}
void TSprite::ScaleSprite(float x, float y) {
  if (Sprite* s = Engine()) commands::ScaleSprite(s, x, y);
}
void TSprite::HandleSprite(float x, float y) {
  if (Sprite* s = Engine()) commands::HandleSprite(s, x, y);
}
void TSprite::SpriteViewMode(int mode) {
  if (Sprite* s = Engine()) commands::SpriteViewMode(s, mode);
}
void TSprite::SpriteTexCoords(int x, int y, int width, int height, int texture_width, int texture_height,
                              int coord_set) {
  if (Sprite* s = Engine()) s->SpriteTexCoords(x, y, width, height, texture_width, texture_height, coord_set);
}
void TSprite::SpriteVertexColor(int vertex, float red, float green, float blue) {
  if (Sprite* s = Engine()) s->SpriteVertexColor(vertex, red, green, blue);
}

std::shared_ptr<TEntity> TSprite::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  Sprite* s = Engine();
  if (!s) return nullptr;
  Entity* copy = commands::CopyEntity(s, GetInstance(parent));
  std::shared_ptr<TMesh> w;
  // The copy may not be a Sprite, so the general mesh wrapper serves as the fallback.
  if (auto* sprite = dynamic_cast<Sprite*>(copy))
    w = CreateObject(sprite);
  else
    w = TMesh::CreateObject(static_cast<Mesh*>(copy));
  if (w) w->RefreshClassMirrors();
  return w;
}

// ---- TBone ----

Bone* TBone::Engine() const { return static_cast<Bone*>(instance); }

std::shared_ptr<TBone> TBone::CreateObject(Bone* bone) { return TEntity::Wrap<TBone>(bone); }

std::shared_ptr<TBone> TBone::CreateBone(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent) {
  return mesh ? mesh->CreateBone(parent) : nullptr;
}

void TBone::InitFields() {
  TEntity::InitFields();
  Bone* b = Engine();
  if (!b) return;
  n_px = &b->n_px, n_py = &b->n_py, n_pz = &b->n_pz;
  n_sx = &b->n_sx, n_sy = &b->n_sy, n_sz = &b->n_sz;
  n_rx = &b->n_rx, n_ry = &b->n_ry, n_rz = &b->n_rz;
  n_qw = &b->n_qw, n_qx = &b->n_qx, n_qy = &b->n_qy, n_qz = &b->n_qz;
  // Bones without keys get no keys wrapper.
  keys = b->keys ? TAnimationKeys::GetOrCreate(b->keys.get()) : nullptr;
  mat2 = TMatrix::GetOrCreate(&b->mat2);
  inv_mat = TMatrix::GetOrCreate(&b->inv_mat);
  tform_mat = TMatrix::GetOrCreate(&b->tform_mat);
  kx = &b->kx, ky = &b->ky, kz = &b->kz;
  kqw = &b->kqw, kqx = &b->kqx, kqy = &b->kqy, kqz = &b->kqz;
}

void TBone::UnbindFields() {
  // The shared wrappers of the keys and of the three matrices are retired while the engine bone is
  // still reachable.
  if (Bone* b = Engine()) {
    if (b->keys) TAnimationKeys::RetireAddress(b->keys.get());
    TMatrix::RetireAddress(&b->mat2);
    TMatrix::RetireAddress(&b->inv_mat);
    TMatrix::RetireAddress(&b->tform_mat);
  }
  keys = nullptr;
  mat2 = inv_mat = tform_mat = nullptr;
  n_px = n_py = n_pz = n_sx = n_sy = n_sz = n_rx = n_ry = n_rz = nullptr;
  n_qw = n_qx = n_qy = n_qz = kx = ky = kz = kqw = kqx = kqy = kqz = nullptr;
  // Out of every mesh's bone mirror.
  TEntity::entity_map.ForEachFiled([this](const std::shared_ptr<TEntity>& wrapper) {
    auto* mesh = dynamic_cast<TMesh*>(wrapper.get());
    if (!mesh) return;
    // Collected first, then removed. Each removal lowers bones_id by one, never below 0.
    std::vector<std::shared_ptr<TBone>> gone;
    for (const auto& b : *mesh->bones)
      if (b.get() == this) gone.push_back(b);
    for (const auto& b : gone) {
      mesh->bones->Remove(b);
      mesh->bones_id = std::max(0, mesh->bones_id - 1);
    }
  });
  TEntity::UnbindFields();
}

void TBone::FreeEntity() { TEntity::FreeEntity(); }

std::shared_ptr<TEntity> TBone::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  Bone* b = Engine();
  if (!b) return nullptr;
  return CreateObject(static_cast<Bone*>(commands::CopyEntity(b, GetInstance(parent))));
}
