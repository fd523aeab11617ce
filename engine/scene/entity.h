// Entity: the abstract base of every scene object. An entity has a parent and children, a local
// transform (position, rotation matrix, scale) and a world matrix `mat` rebuilt from them, a
// brush by value, render order, visibility, names, animation state and collision settings.
//
// Frames: operations take and return coordinates in the command frame (x right, y up, +z away
// from an unrotated camera); `mat`, `rotmat` and `old_mat` hold the stored frame (OpenGL's: z
// negated). The world matrix of an entity is parent.mat x T(px, py, -pz) x rotmat x S(sx, sy, sz).
//
// Lifetime: entities are made by the creation functions of their classes (Pivot::CreatePivot,
// Mesh::CreateMesh ...) and live until FreeEntity, which unlinks them from every registry and
// their parent, frees their children and destroys them. An entity made without a parent keeps a
// null `parent` but is listed among the children of the root pivot (Global::root_ent).
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position in this declaration, statics counted (entity_list 1 ... tformed_z 73).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/brush.h"
#include "engine/scene/matrix.h"

class Camera;
class CollisionImpact;
class CollisionTree;
struct CollisionInfo;
class Surface;
class Texture;

class Entity {
 public:
  // A copy of this entity with its children, hung under parent. Each concrete class supplies it.
  virtual Entity* CopyEntity(Entity* parent) = 0;
  // The base unlinks the entity from the registries and its parent and frees its children; a
  // concrete class's FreeEntity calls it, releases its own resources and destroys the object.
  virtual void FreeEntity();
  virtual void Update() {}  // per-frame hook
  virtual void Render() {}  // draws for Global::camera_in_use
  virtual ~Entity() = default;

  // Hooks through which the render walk, the collision pass and picking reach the terrain family
  // (a higher layer) without knowing its classes; every other entity keeps these defaults.
  virtual bool IsTerrain() const { return false; }
  // Draws the terrain at once for the camera being rendered, which it keeps as its eye.
  virtual void DrawTerrain(Camera*) {}
  // Rebuilds the terrain's collision tree around the query's line and answers it (owned by the
  // terrain, valid until its next rebuild or its free); null for an entity with none.
  virtual const CollisionTree* QueryTerrainTree(CollisionInfo*) { return nullptr; }
  // EntityBlend's reach into what the entity draws with: a mesh's surfaces take the blend too
  // (a mesh draws with the surface's blend where its own is 0); other entities have none.
  virtual void SurfacesFollowBlend(int /*blend*/) {}
  // The matrix the entity draws with: its world matrix, or for a sprite the billboard matrix the
  // camera pass built for it.
  virtual const Matrix& DrawMatrix() const { return mat; }

  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // Every entity made or copied, in order of creation; the root pivot is not on it.
  static std::vector<Entity*> entity_list;
  std::vector<Entity*> child_list;  // in the order they were attached
  Entity* parent = nullptr;
  Matrix mat;     // world matrix
  Matrix rotmat;  // local rotation
  float px = 0, py = 0, pz = 0;  // local position as the caller gave it (z not negated)
  float sx = 1, sy = 1, sz = 1;
  float rx = 0, ry = 0, rz = 0;  // kept by copying and animation; the transforms leave them
  float qw = 1, qx = 0, qy = 0, qz = 0;
  Brush brush;
  int order = 0;
  float alpha_order = 0;
  int hide = 0;  // 1 hidden
  float cull_radius = 0;
  std::string name;
  std::string class_name;
  // Entities that have been animated; an entity joins once (anim_list) and leaves when freed.
  static std::vector<Entity*> animate_list;
  int anim = 0;
  int anim_render = 0;
  int anim_mode = 0;
  float anim_time = 0;
  float anim_speed = 0;
  int anim_seq = 0;
  int anim_trans = 0;
  int anim_dir = 1;
  std::vector<int> anim_seqs_first{0};
  std::vector<int> anim_seqs_last{0};
  int no_seqs = 0;
  int anim_update = 0;
  int anim_list = 0;  // on animate_list
  int collision_type = 0;
  float radius_x = 1, radius_y = 1;
  float box_x = -1, box_y = -1, box_z = -1, box_w = 2, box_h = 2, box_d = 2;
  int no_collisions = 0;
  std::vector<CollisionImpact*> collision;  // records of the last collision pass, owned
  float old_x = 0, old_y = 0, old_z = 0;
  float old_pitch = 0, old_yaw = 0, old_roll = 0;
  float new_x = 0, new_y = 0, new_z = 0;
  int new_no = 0;
  Matrix old_mat;  // world matrix at the last render pass
  int dynamic = 0;
  float dynamic_x = 0, dynamic_y = 0, dynamic_z = 0;
  float dynamic_yaw = 0, dynamic_pitch = 0, dynamic_roll = 0;
  int pick_mode = 0;
  int obscurer = 0;
  // Result of the last TFormPoint, TFormVector or TFormNormal (command frame).
  static float tformed_x, tformed_y, tformed_z;

  // ---- Hierarchy --------------------------------------------------------------------------

  // Attaches a fresh entity (on no child list) to parent, or lists it under the root pivot when
  // parent is null (parent then stays null). With a parent, mat starts as the parent's mat.
  void AddParent(Entity* parent);
  // Moves the entity under new_parent (null: the top of the scene). With keep_global the world
  // matrix stays as it was (the world scale moves into rotmat and sx..sz become 1). Re-parenting
  // the root pivot, or under the entity itself or one of its descendants, is refused.
  void EntityParent(Entity* new_parent, int keep_global);
  Entity* GetParent() const { return parent; }
  int CountChildren() const;
  Entity* GetChild(int n) const;  // from 1; null out of range
  Entity* FindChild(const std::string& name) const;  // depth-first, exact match
  int CountAllChildren(int count) const;
  // The n-th descendant of start (of this entity when null) in depth-first pre-order; counter
  // counts the descendants visited and starts at 0.
  Entity* GetChildFromAll(int n, int& counter, Entity* start = nullptr);
  // The render walk: for each child of a visible entity, callback(child, camera), then the
  // child's own walk. Nothing below a hidden entity is visited. Children attached during the
  // walk are visited too.
  void VisitVisibleTree(const std::function<void(Entity*, Camera*)>& callback, Camera* camera);

  // Appends child to this entity's child list without making this entity its parent (the
  // command layer's list mirrors hang entities this way). Freeing the child later takes it off
  // this list too, as it does off its parent's, so no child list keeps a freed entity.
  void ListChild(Entity* child);
  // Takes every listing of child off this entity's child list.
  void UnlistChild(Entity* child);

  void NameEntity(const std::string& name);
  std::string EntityName() const;
  void NameClass(const std::string& name);
  std::string EntityClass() const;
  void HideEntity();
  void ShowEntity();
  int Hidden() const;  // 1 when this entity or an ancestor is hidden

  // ---- Transforms -------------------------------------------------------------------------

  void PositionEntity(float x, float y, float z, int global = 0);
  void MoveEntity(float x, float y, float z);  // along the entity's own axes
  // Adds the step to the position. With global set the step is a world-space vector, turned into
  // the parent's space first; otherwise it is taken along the parent's axes.
  void TranslateEntity(float x, float y, float z, int global = 0);
  void RotateEntity(float pitch, float yaw, float roll, int global = 0);
  void TurnEntity(float pitch, float yaw, float roll, int global = 0);
  void PointEntity(Entity* target, float roll = 0);
  // Turns the given axis (1 x, 2 y, 3 z) towards the world vector by rate (0 to 1). A bad axis, a
  // vector shorter than 0.000001 or an axis that measures zero changes nothing.
  void AlignToVector(float vx, float vy, float vz, int axis, float rate = 1);
  void ScaleEntity(float x, float y, float z, int global = 0);
  // Sets the world matrix alone; px..pz become its translation in the parent's space. rotmat,
  // the scale and the children are left as they are.
  void SetMatrix(const Matrix* matrix);

  float EntityX(int global = 0) const;
  float EntityY(int global = 0) const;
  float EntityZ(int global = 0) const;
  float EntityPitch(int global = 0) const;
  float EntityYaw(int global = 0) const;
  float EntityRoll(int global = 0) const;
  float EntityScaleX(int global = 0) const;
  float EntityScaleY(int global = 0) const;
  float EntityScaleZ(int global = 0) const;
  float EntityDistance(const Entity* other) const;
  float EntityDistanceSquared(const Entity* other) const;
  float DeltaYaw(const Entity* other) const;    // not wrapped into a range
  float DeltaPitch(const Entity* other) const;  // not wrapped into a range

  // Carry (x, y, z) from src's space to dest's (null: the world) into tformed_x..tformed_z.
  // TFormNormal also normalises; a vector that maps to length 0 comes back as 0, 0, 0.
  static void TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest);
  static void TFormVector(float x, float y, float z, const Entity* src, const Entity* dest);
  static void TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest);
  static float TFormedX() { return tformed_x; }
  static float TFormedY() { return tformed_y; }
  static float TFormedZ() { return tformed_z; }

  // The world matrix from the local transform and the parent's stored mat.
  void MQ_GetMatrix(Matrix* out) const;
  // The inverse world transform, from the local transforms up the chain. A zero scale on any
  // axis makes the entity's own scales ignored.
  void MQ_GetInvMatrix(Matrix* out) const;
  void MQ_GetScaleXYZ(float* x, float* y, float* z) const;  // scale contained in the world matrix
  // Turns rotmat about the axis: in the parent's frame with global, else in the entity's own.
  // mat is not rebuilt.
  void MQ_Turn(float angle, float ax, float ay, float az, int global);
  void MQ_Update();             // rebuilds mat, then every descendant's, depth-first
  void UpdateMat(int flag = 0);  // the same; the flag is ignored
  static void UpdateChildren(Entity* entity);  // rebuilds the children's subtrees only

  // ---- Appearance (recursive = 1 applies to every descendant too, depth-first) --------------

  void EntityColor(float red, float green, float blue, int recursive = 0);  // 0 to 255
  void EntityColor(float red, float green, float blue, float alpha, int recursive);
  void EntityRed(float red, int recursive = 0);
  void EntityGreen(float green, int recursive = 0);
  void EntityBlue(float blue, int recursive = 0);
  void EntityAlpha(float alpha, int recursive = 0);
  void EntityShininess(float shine, int recursive = 0);
  void EntityBlend(int blend, int recursive = 0);
  void EntityFX(int fx, int recursive = 0);
  // As Brush::BrushTexture on the entity's brush: slots outside 0 to 7 are ignored and a null
  // texture empties the slot.
  void EntityTexture(Texture* texture, int frame = 0, int index = 0, int recursive = 0);
  void PaintEntity(const Brush* brush);  // copies the brush in; no brush changes nothing
  Brush* GetEntityBrush() const;         // a new copy of the brush; the caller owns it
  void EntityOrder(int order, int recursive = 0);

  // ---- Animation sequences (act on meshes; sequence numbers outside 0..no_seqs do nothing) ----

  // Plays sequence seq: mode 0 pose once, 1 loop, 2 ping-pong, 3 once, 4 from the bones' own
  // transforms; speed in frames per world update; trans > 0 first blends over trans updates.
  // Joins animate_list once.
  void Animate(int mode = 1, float speed = 1, int seq = 0, int trans = 0);
  // Stops playing and shows sequence seq at time (from its first frame), wrapped into the
  // sequence when it has a length.
  void SetAnimTime(float time, int seq = 0);
  float AnimTime() const;  // time into the current sequence; 0 while stopped or blending
  int AnimLength() const;  // last minus first frame of the current sequence
  // A new sequence from first_frame to last_frame, counted from the start of sequence seq.
  // Returns its number, 0 when none was added.
  int ExtractAnimSeq(int first_frame, int last_frame, int seq = 0);
  // Appends length frames as a new sequence and returns its number. A static mesh becomes
  // vertex-animated instead (sequence 0 from 0 to length, its current shape keyed at both ends)
  // and 0 comes back. Nothing happens for a negative length.
  int AddAnimSeq(int length);
  // Appends the animation of a model file, matched to this mesh's bones by name, as a new
  // sequence and returns its number; 0 when the file gives no animated model.
  int LoadAnimSeq(const std::string& file);
  // Records the current pose as a key at frame: bones' own transforms for a bone-animated mesh
  // (frames the key arrays do not reach are left alone), the mesh's transform applied to its
  // rest shape for a vertex-animated one.
  void SetAnimKey(float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);

  // ---- Collision and pick settings ----------------------------------------------------------

  // Sets the collision type (0 none, 1 to 99) and moves the entity to the end of that type's
  // list; a negative type also makes this entity (not its descendants) a dynamic destination,
  // which nothing here undoes. Types outside -99 to 99 are ignored. The old position, from which
  // the next collision pass sweeps, becomes the current world position.
  void EntityType(int type, int recursive = 0);
  int GetEntityType() const;
  // Ellipsoid radii: radius_x along x and z, radius_y along y (radius_x when 0).
  void EntityRadius(float radius_x, float radius_y = 0);
  void EntityBox(float x, float y, float z, float w, float h, float d);  // in the entity's space
  // Releases the collision records and makes the next collision pass sweep from where the entity
  // stands now.
  void ResetEntity();
  // The records of the last collision pass, numbered from 1; other numbers give 0 or null.
  int CountCollisions() const;
  float CollisionX(int i) const;
  float CollisionY(int i) const;
  float CollisionZ(int i) const;
  float CollisionNX(int i) const;
  float CollisionNY(int i) const;
  float CollisionNZ(int i) const;
  float CollisionTime(int i) const;
  Entity* CollisionEntity(int i) const;
  Surface* CollisionSurface(int i) const;
  int CollisionTriangle(int i) const;
  // An entity of the given type that this entity hit, or that recorded a hit on this entity, or
  // null.
  Entity* EntityCollided(int type) const;
  // Pick mode 0 takes the entity off the pick list, any other value puts it on (once). The
  // obscurer flag is stored only. Defined with the picker (engine/geometry/picker.cpp), which
  // owns the pick list.
  void EntityPickMode(int mode, int obscurer = 0);

 protected:
  Entity() = default;

 private:
  // Drops the ListChild links in both directions: off the hosts' child lists, and the entities
  // this one hosts forget it.
  void UnlinkListings();

  std::vector<Entity*> listed_under_;     // entities whose child lists ListChild put this one on
  std::vector<Entity*> listed_children_;  // entities ListChild put on this one's child list
};
