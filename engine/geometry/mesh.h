// Mesh: the entity that carries geometry. It holds its surfaces (numbered from 1), a parallel
// list of animated surfaces that animation rewrites, its bones, the sprite matrix, a bounding box
// and a collision tree built on demand.
//
// Ownership. Surfaces and collision trees are owned by a share that every mesh made by
// RepeatMesh from this one (and repeats of those) holds too; the last of them to be freed deletes
// the surfaces and trees, so whichever is freed first, the others keep drawing and colliding
// through valid objects. A repeat lists the shared surfaces with no_surfs -1: it neither counts
// nor edits them. Meshes that list the same surfaces collide through one tree: an edit through
// any of them rebuilds it for all, and a tree goes as soon as no mesh uses it. A CopyEntity copy
// owns its own surfaces and starts without a collision tree.
// Bones are entities of the hierarchy that `bones` only lists (the rule is stated there).
//
// Members after Entity's are declared in their field-code order; keep it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/matrix.h"

class Bone;
class Brush;
class CollisionTree;
class Surface;

class Mesh : public Entity {
 public:
  int no_surfs = 0;                      // -1: surfaces borrowed from the mesh repeated
  std::vector<Surface*> surf_list;       // surface n is entry n - 1
  // Animated twins of surf_list; with anim 64 one set per baked frame (set i from entry i x
  // surface count), the first set being the one drawn.
  std::vector<Surface*> anim_surf_list;
  // The bones that skin the mesh, bone number n at entry n - 1. The list owns none of them: a
  // bone is freed with the hierarchy it hangs in, below the mesh or beside it (a skeleton next to
  // its skinned mesh under one node), so either side may go first. A freed bone leaves a null at
  // its number in every mesh that lists it, and skinning stops at a number that names no bone; a
  // freed mesh leaves its bones where they hang. A CopyEntity copy lists the copied bones found
  // below it only.
  std::vector<Bone*> bones;
  Matrix mat_sp;
  CollisionTree* col_tree = nullptr;
  int reset_col_tree = 0;
  int reset_bounds = 1;
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;

  // A mesh with the entity and mesh defaults, registered nowhere (no class name, no parent) but
  // in AllMeshes. Creation functions register it; CollapseAnimMesh uses it bare.
  Mesh();
  // Leaves AllMeshes and hands the surfaces and tree to the share; the share's last holder
  // deletes them.
  ~Mesh() override;
  // Every live mesh, registered or not (a pass's sprite-batch meshes, an octree's temporary
  // copies), in no particular order: what must reach every mesh that may list a surface or a
  // bone walks this, not the entity list.
  static const std::vector<Mesh*>& AllMeshes() { return live_meshes_; }

  // ---- Record, creation, copying and freeing ----

  // A new registered mesh (class "Mesh") under parent; with none it is listed under the root.
  static Mesh* CreateMesh(Entity* parent = nullptr);
  // Appends a new surface; with a brush the surface gets its own copy of it.
  Surface* CreateSurface(const Brush* brush = nullptr);
  int CountSurfaces() const;
  // Surface n counting from 1, or none.
  Surface* GetSurface(int n) const;
  // A deep copy with all children, registered as this mesh is.
  Mesh* CopyEntity(Entity* parent = nullptr) override;
  // A new mesh holding this mesh's geometry merged by brush (AddMesh); no settings, no children.
  Mesh* CopyMesh(Entity* parent = nullptr);
  // A new mesh sharing this mesh's surfaces and collision tree.
  Mesh* RepeatMesh(Entity* parent = nullptr);
  // Makes copy (a bare mesh, registered nowhere) list this mesh's surfaces as a repeat does
  // (no_surfs -1), holding the share, so deleting either mesh never deletes what the other
  // draws. While anim_render is set, the animation state and animated surfaces come along too.
  void LendSurfaces(Mesh& copy) const;
  // Appends every Bone below ent, depth first, to out.
  static void CopyBonesList(Entity* ent, std::vector<Bone*>& out);
  // A new bone for this mesh under parent (none: listed under the root), appended to `bones`.
  // The first bone of a static mesh makes it bone-animated: anim 1, sequence 0 from 0 to 0, and
  // one animated twin per surface with zeroed bone bindings. Freed with the hierarchy it is in.
  Bone* CreateBone(Entity* parent = nullptr);
  // Releases the mesh, its children and (with the last user of the share) its surfaces and tree.
  void FreeEntity() override;
  // Frees a surface exactly once, first taking it off every live mesh that lists it (repeats
  // sharing it included, and meshes on no list): out of surf_list with no_surfs lowered (a
  // repeat keeps -1), its animated twins out of anim_surf_list and freed with it, bounds and
  // collision tree marked for rebuilding. The last pick and the collision records forget it. A surface that no mesh
  // lists (a Surface::Copy) is freed as it is. Every entry goes: a surface listed twice, and an
  // animated twin freed by itself (it leaves anim_surf_list; its base stays).
  static void FreeSurface(Surface* surface);
  // Appends a surface to surf_list or, with animated, to anim_surf_list (counts are the
  // caller's to keep); the mesh's share then owns it. Refused (false) when another share owns it
  // or a mesh of another share lists it: both would delete it.
  bool ListSurface(Surface* surface, bool animated);
  void Update() override;
  // Draws the mesh for the camera being rendered (its view matrix on the modelview stack), surface
  // by surface with the entity brush combined with each surface's brush, placed by DrawMatrix()
  // (a sprite's billboard matrix mat_sp in place of mat). Leaves the modelview stack as it found it.
  void Render() override;
  // Sets the blend of every listed surface's brush.
  void SurfacesFollowBlend(int blend) override;

  // Reads a model by the name's ending (".3ds", ".md2", otherwise B3D); none when the reader
  // yields none. The caller owns the result.
  static Mesh* LoadAnimMesh(const std::string& file, Entity* parent = nullptr);
  // Reads a model as one static mesh: ".3ds" and ".x" directly, others through LoadAnimMesh
  // collapsed into one mesh in world space.
  static Mesh* LoadMesh(const std::string& file, Entity* parent = nullptr);

  // The model readers LoadAnimMesh and LoadMesh dispatch to. A reader left empty yields none;
  // the model loaders install theirs at start-up.
  struct Readers {
    using Reader = Mesh* (*)(const std::string& file, Entity* parent);
    Reader b3d = nullptr;
    Reader md2 = nullptr;
    Reader three_ds = nullptr;
    Reader x = nullptr;
  };
  static Readers readers;

  // ---- Bounds ----

  // Recomputes the box (command frame) and the cull radius when reset_bounds is 1.
  void GetBounds();
  // 1 when the mesh needs sorting by distance as a transparent one. Also marks which surfaces
  // blend (alpha_enable): from the first surface that needs it on, or all when the entity does.
  int Alpha();
  // Draws the triangles of every surface from client arrays under the world matrix, changing no
  // other state: the stencil passes set their own.
  void UpdateShadow();

  // ---- Primitives (none for a segment count outside 3 to 100) ----

  static Mesh* CreateQuad(Entity* parent = nullptr);
  static Mesh* CreatePlane(int divisions = 1, Entity* parent = nullptr);
  static Mesh* CreateCube(Entity* parent = nullptr);
  static Mesh* CreateSphere(int segments = 8, Entity* parent = nullptr);
  static Mesh* CreateCylinder(int segments = 8, int solid = 1, Entity* parent = nullptr);
  static Mesh* CreateCone(int segments = 8, int solid = 1, Entity* parent = nullptr);

  // ---- Geometry operations ----

  // A new mesh in world space: method 0 a minus b, 1 union, 2 intersection (other values as 0
  // with b's part left unflipped). See csg.h.
  static Mesh* MeshCSG(Mesh* a, Mesh* b, int method);
  // The same with this mesh as the first operand.
  Mesh* MeshCSG(Mesh* other, int method) { return MeshCSG(this, other, method); }

  void AddMesh(Mesh* dest);
  void FlipMesh();
  void PaintMesh(const Brush* brush);
  void MeshColor(float r, float g, float b, float a);
  void MeshColor3(float r, float g, float b);
  void MeshRed(float r);
  void MeshGreen(float g);
  void MeshBlue(float b);
  void MeshAlpha(float a);
  void ScaleMesh(float sx, float sy, float sz);
  void PositionMesh(float px, float py, float pz);
  void RotateMesh(float pitch, float yaw, float roll);
  void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform = 0);
  void TransformMesh(const Matrix& m);
  void UpdateNormals();
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  // Binds a vertex of animated surface surf_no (below 1 or past the list: the last one) to up to
  // four bones. A vertex or surface that does not exist is ignored.
  void SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2,
                int bone3, float weight3, int bone4, float weight4);
  // Moves the child meshes' vertices into world space and merges them into dest, recursively.
  static Mesh* CollapseChildren(Entity* ent, Mesh* dest);
  // This mesh and every mesh below it in world space, merged into dest (a new unregistered mesh
  // when none is given). The caller owns a new result.
  Mesh* CollapseAnimMesh(Mesh* dest = nullptr);
  // Makes sure col_tree matches the surfaces.
  void TreeCheck();
  // With anim 64: the first baked frame's set, kept apart from anim_surf_list, whose first
  // entries are replaced by each frame posed.
  const std::vector<Surface*>& FirstFrameSet() const { return first_frame_set_; }

  // ---- Intersection ----

  // 1 when a triangle of this mesh meets a triangle of other (world space), else 0.
  int MeshesIntersect(Mesh* other);

 protected:
  struct Share;
  // Takes a surface made for this mesh into the share's ownership.
  void Own(Surface* s);
  // Retires the current tree: deleted once no mesh of the share collides through it.
  void DropTree();
  // Makes tree the one this mesh collides through, retiring the old one as DropTree does.
  void SetTree(CollisionTree* tree);
  static void DestroyTree(CollisionTree* tree);
  // Makes other hold this mesh's share, so that surfaces both list are freed by the last of them.
  void ShareSurfaces(Mesh& other) const;
  // The tree of another mesh of the share that lists the same surfaces, or none.
  CollisionTree* TwinTree() const;
  // When any mesh of the share was edited (reset_col_tree 1), retires every member's tree.
  void DropSharedTreesAfterEdits();

 private:
  // Adds the animated twins of every entry listing surface as a base to doomed.
  void CollectTwins(const Surface* surface, std::vector<Surface*>& doomed) const;
  // Takes the doomed surfaces off its share's ownership and every entry of them off this mesh's
  // lists (a base with the twins paired with it); false when it listed none of them.
  bool UnlistSurfaces(const std::vector<Surface*>& doomed);

  std::shared_ptr<Share> share_;
  std::vector<Surface*> first_frame_set_;  // see FirstFrameSet; owned through the share
  // Constant-initialised: ready for meshes made during any file's dynamic initialisation.
  static inline constinit std::vector<Mesh*> live_meshes_{};
  size_t live_index_ = 0;  // position in live_meshes_
};
