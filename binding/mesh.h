// TMesh, TSprite and TBone: the entity wrappers of engine meshes, sprites and bones. A mesh
// wrapper adds three mirrors (its surfaces, its animated surfaces and its bones) whose wrappers,
// unlike child wrappers, are made on the spot when missing: after every binding call each
// mirror holds one wrapper per engine element, in engine order.
//
// Lifetime (the registry's rule, binding/wrapper.h): freeing a mesh frees its engine tree once;
// its bones are retired as the entities they are, its surfaces with it (unless another mesh still
// holds them, as a repeated mesh does). Bones hanging beside the mesh stay with their own
// hierarchy; a bone freed first leaves every mesh's bone mirror (the engine rule: Mesh::bones).
#pragma once

#include <memory>
#include <string>

#include "binding/entity.h"
#include "binding/surface.h"

class Bone;
class Matrix;
class Mesh;
class Sprite;
class TAnimationKeys;
class TBone;
class TBrush;
class TMatrix;

using BoneMirror = TList<TBone>;
using BoneMirrorPtr = std::shared_ptr<BoneMirror>;

class TMesh : public TEntity {
 public:
  int* no_surfs = nullptr;
  SurfaceMirrorPtr surf_list = std::make_shared<SurfaceMirror>();
  SurfaceMirrorPtr anim_surf_list = std::make_shared<SurfaceMirror>();
  BoneMirrorPtr bones = std::make_shared<BoneMirror>();
  std::shared_ptr<TMatrix> mat_sp;
  int *reset_col_tree = nullptr, *reset_bounds = nullptr;
  float *min_x = nullptr, *min_y = nullptr, *min_z = nullptr;
  float *max_x = nullptr, *max_y = nullptr, *max_z = nullptr;
  int surf_list_id = 0, anim_surf_list_id = 0, bones_id = 0;

  // The binding's own model readers for LoadMesh with a set flag, by extension; a reader not
  // installed yields no object.
  using OwnReader = std::shared_ptr<TMesh> (*)(const std::string& file, const std::shared_ptr<TEntity>& parent);
  static inline OwnReader three_ds_reader = nullptr;
  static inline OwnReader b3d_reader = nullptr;

  // ---- Registry and mirrors ----
  static std::shared_ptr<TMesh> CreateObject(Mesh* mesh);
  static std::shared_ptr<TMesh> GetObject(const Entity* address);
  void InitFields() override;
  using TEntity::AddList;
  using TEntity::CopyList;
  using TEntity::ListPushBack;
  void AddList(const SurfaceMirrorPtr& list);
  void AddList(const BoneMirrorPtr& list);
  void CopyList(const SurfaceMirrorPtr& list);
  void CopyList(const BoneMirrorPtr& list);
  // Appends the surface to the engine list (surf_list or anim_surf_list) and its mirror; a push
  // onto surf_list raises no_surfs by one.
  void ListPushBack(const SurfaceMirrorPtr& list, const std::shared_ptr<TSurface>& surface);
  void ListPushBack(const BoneMirrorPtr& list, const std::shared_ptr<TBone>& bone);
  // Takes a retired surface wrapper out of every mesh's surface mirrors.
  static void ForgetSurfaceEverywhere(const TSurface* surface);
  // Posing a frame of baked animation puts other surfaces into anim_surf_list: every mesh
  // wrapper whose engine mesh draws baked frames rebuilds that mirror (RefreshPosedMirror).
  static void RefreshPosedMirrors();
  void RefreshPosedMirror() override;
  // Every surface wrapper in surf_list takes the shader its engine surface now has.
  void RefreshSurfaceShaders();

  // ---- Creation and loading ----
  static std::shared_ptr<TMesh> CreateMesh(const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TMesh> CreateSphere(int segments, const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TMesh> CreateCylinder(int segments, int solid, const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TMesh> CreateCone(int segments, int solid, const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TMesh> CreateQuad(const std::shared_ptr<TEntity>& parent);
  // A new mesh in world space from two closed meshes: method 0 mesh1 minus mesh2, 1 their union,
  // 2 their common part. The operands are unchanged; no object when either is missing.
  static std::shared_ptr<TMesh> MeshCSG(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2,
                                        int method);
  // A flat square about 50000 units wide at height 0, divisions x divisions cells (below 1
  // counts as 1); a plane past one surface's 16-bit reach continues in further surfaces.
  static std::shared_ptr<TMesh> CreatePlane(int divisions, const std::shared_ptr<TEntity>& parent);
  // flag 0: the engine's readers; otherwise the binding's own by extension ("3ds", "b3d").
  static std::shared_ptr<TMesh> LoadMesh(const std::string& file, const std::shared_ptr<TEntity>& parent, int flag);
  static std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, const std::shared_ptr<TEntity>& parent);

  // ---- Bones, copies, geometry ----
  std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TEntity>& parent);
  int MeshesIntersect(const std::shared_ptr<TMesh>& other);
  std::shared_ptr<TMesh> RepeatMesh(const std::shared_ptr<TEntity>& parent);
  void SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3, float weight3,
                int bone4, float weight4);
  // Gives the mesh the matrix as its local transform: the parent's inverse world matrix times the
  // matrix, split into position, rotation and scale.
  void SetMatrix(const std::shared_ptr<TMatrix>& matrix);
  // The same from a matrix value.
  void SetMatrix(const Matrix& matrix);
  void PositionAnimMesh(float x, float y, float z);
  void RotateAnimMesh(float pitch, float yaw, float roll);
  void ScaleAnimMesh(float x, float y, float z);
  void TransformVertices(const std::shared_ptr<TMatrix>& matrix);
  std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TEntity>& parent);
  void AddMesh(const std::shared_ptr<TMesh>& target);
  void FlipMesh();
  void PaintMesh(const std::shared_ptr<TBrush>& brush);
  void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform);
  void ScaleMesh(float x, float y, float z);
  void RotateMesh(float pitch, float yaw, float roll);
  void PositionMesh(float x, float y, float z);
  void UpdateNormals();
  std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TBrush>& brush);
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  int CountSurfaces();
  std::shared_ptr<TSurface> GetSurface(int index);
  std::shared_ptr<TSurface> FindSurface(const std::shared_ptr<TBrush>& brush);
  // Sums over the engine surfaces, wrapped or not.
  int CountVertices();
  int CountTriangles();
  static void CopyBonesList(const std::shared_ptr<TEntity>& entity, const BoneMirrorPtr& list);
  std::shared_ptr<TMesh> CollapseAnimMesh(const std::shared_ptr<TMesh>& mesh);
  std::shared_ptr<TMesh> CollapseChildren(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TMesh>& mesh);
  void TransformMesh(const std::shared_ptr<TMatrix>& matrix);
  void GetBounds();
  int Alpha();
  void MeshColor(float red, float green, float blue, float alpha);
  void MeshRed(float red);
  void MeshGreen(float green);
  void MeshBlue(float blue);
  void MeshAlpha(float alpha);
  void TreeCheck();
  void Render();
  void UpdateShadow();

  void FreeEntity() override;
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override;

 protected:
  void UnbindFields() override;
  void RefreshOwnMirrors() override { RefreshMirrors(); }
  Mesh* Engine() const;
  // Rebuilds the three mirrors from the engine lists.
  void RefreshMirrors();

 private:
  // Rebuild this wrapper's own mirror; CopyList rebuilds the other reachable wrappers' too.
  void RebuildSurfaceMirror(bool animated);
  void RebuildBoneMirror();
  template <class F>
  void ForOtherWrappers(F f);
};

// mesh.ListPushBack(surf_list, surface) when flag is 0, else onto anim_surf_list.
void MeshListPushBack(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TSurface>& surface, int flag);

class TSprite : public TMesh {
 public:
  float *angle = nullptr, *scale_x = nullptr, *scale_y = nullptr, *handle_x = nullptr, *handle_y = nullptr;
  int *view_mode = nullptr, *render_mode = nullptr;

  static std::shared_ptr<TSprite> CreateObject(Sprite* sprite);
  void InitFields() override;
  static std::shared_ptr<TSprite> CreateSprite(const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TSprite> LoadSprite(const std::string& file, int flags, const std::shared_ptr<TEntity>& parent);
  void SpriteRenderMode(int mode);
  void RotateSprite(float angle);
  void ScaleSprite(float x, float y);
  void HandleSprite(float x, float y);
  void SpriteViewMode(int mode);
  void SpriteTexCoords(int x, int y, int width, int height, int texture_width, int texture_height, int coord_set);
  void SpriteVertexColor(int vertex, float red, float green, float blue);
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;

 protected:
  void UnbindFields() override;
  Sprite* Engine() const;
};

class TBone : public TEntity {
 public:
  float *n_px = nullptr, *n_py = nullptr, *n_pz = nullptr;
  float *n_sx = nullptr, *n_sy = nullptr, *n_sz = nullptr;
  float *n_rx = nullptr, *n_ry = nullptr, *n_rz = nullptr;
  float *n_qw = nullptr, *n_qx = nullptr, *n_qy = nullptr, *n_qz = nullptr;
  std::shared_ptr<TAnimationKeys> keys;
  std::shared_ptr<TMatrix> mat2, inv_mat, tform_mat;
  float *kx = nullptr, *ky = nullptr, *kz = nullptr;
  float *kqw = nullptr, *kqx = nullptr, *kqy = nullptr, *kqz = nullptr;

  static std::shared_ptr<TBone> CreateObject(Bone* bone);
  static std::shared_ptr<TBone> CreateBone(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent);
  void InitFields() override;
  void FreeEntity() override;
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override {}

 protected:
  void UnbindFields() override;
  Bone* Engine() const;
};
