// TEntity: the abstract base of every entity wrapper. It mirrors the engine Entity member by
// member (pointer fields aimed at the engine members), keeps the mirror of the entity's children
// and carries the entity commands.
//
// Mirrors. The class-wide mirrors (entity_list, animate_list, camera_list, light_list, pick_list)
// and every wrapper's child_list hold, after every binding call, the wrapper that entity_map finds
// for each entry of their engine list that has one, in engine order, and nothing else. Wrapping an
// object appends it when it is its engine list's newest entry and rebuilds the mirror otherwise;
// retiring a wrapper removes it. The running indices (entity_list_id ...) equal the length of the
// engine list after each refresh.
//
// Lifetime: exists is 1 from InitFields until the engine frees the entity (FreeEntity of this
// wrapper or of an ancestor's, the world clear, or a free the engine starts itself); from then on
// every method does nothing and answers 0 or no object, and the wrapper crosses to the engine as 0.
// Pointer fields aimed at scalar members are cached; members held in growable arrays or strings
// (sequence bounds, names) are read through accessors at each call, as the engine may move them.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "binding/wrapper.h"

class Entity;
class TEntity;
class TBrush;
class TMatrix;
class TSurface;
class TTexture;

using EntityMirror = TList<TEntity>;
using EntityMirrorPtr = std::shared_ptr<EntityMirror>;

class TEntity : public Object, public std::enable_shared_from_this<TEntity> {
 public:
  TEntity();
  ~TEntity() override;

  // ---- Mirrored engine members (null until InitFields, null again once retired) -------------
  EntityMirrorPtr child_list;
  std::shared_ptr<TEntity> parent;
  std::shared_ptr<TMatrix> mat, rotmat, old_mat;
  float *px = nullptr, *py = nullptr, *pz = nullptr;
  float *sx = nullptr, *sy = nullptr, *sz = nullptr;
  float *rx = nullptr, *ry = nullptr, *rz = nullptr;
  float *qw = nullptr, *qx = nullptr, *qy = nullptr, *qz = nullptr;
  std::shared_ptr<TBrush> brush;
  int* order = nullptr;
  float* alpha_order = nullptr;
  int* hide = nullptr;
  float* cull_radius = nullptr;
  int *anim = nullptr, *anim_render = nullptr, *anim_mode = nullptr;
  float *anim_time = nullptr, *anim_speed = nullptr;
  int *anim_seq = nullptr, *anim_trans = nullptr, *anim_dir = nullptr;
  int *no_seqs = nullptr, *anim_update = nullptr, *anim_list = nullptr;
  int* collision_type = nullptr;
  float *radius_x = nullptr, *radius_y = nullptr;
  float *box_x = nullptr, *box_y = nullptr, *box_z = nullptr;
  float *box_w = nullptr, *box_h = nullptr, *box_d = nullptr;
  int* no_collisions = nullptr;
  float *old_x = nullptr, *old_y = nullptr, *old_z = nullptr;
  float *old_pitch = nullptr, *old_yaw = nullptr, *old_roll = nullptr;
  float *new_x = nullptr, *new_y = nullptr, *new_z = nullptr;
  int* new_no = nullptr;
  int* dynamic = nullptr;
  float *dynamic_x = nullptr, *dynamic_y = nullptr, *dynamic_z = nullptr;
  float *dynamic_yaw = nullptr, *dynamic_pitch = nullptr, *dynamic_roll = nullptr;
  int *pick_mode = nullptr, *obscurer = nullptr;
  // Members that live in growable arrays or strings: resolved at each call (null once retired).
  int* anim_seqs_first() const;
  int* anim_seqs_last() const;
  const char* name() const;
  const char* class_name() const;

  Entity* instance = nullptr;  // the engine entity; null before binding and once retired
  int child_list_id = 0;
  int exists = 0;
  int is_anim = 0;

  // ---- Class-wide mirrors and statics ---------------------------------------------------------
  static InstanceMap<TEntity> entity_map;
  static const EntityMirrorPtr entity_list;
  static const EntityMirrorPtr animate_list;
  static const EntityMirrorPtr pending_parents;  // wrappers with an engine child that has no wrapper
  static int entity_list_id;
  static int animate_list_id;
  static float *tformed_x, *tformed_y, *tformed_z;

  // ---- Registry ---------------------------------------------------------------------------------
  static std::shared_ptr<TEntity> GetObject(const Entity* address);
  static void FreeObject(const Entity* address);
  static Entity* GetInstance(const std::shared_ptr<TEntity>& wrapper);
  static void InitGlobals();
  // Binds the fields, takes the wrapper into every mirror its engine object is on, exists = 1.
  // Subclasses bind their own members after calling this.
  virtual void InitFields();
  virtual std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) = 0;
  virtual void Update() = 0;

  // ---- Mirror operations ----------------------------------------------------------------------
  void AddList(const EntityMirrorPtr& list);        // takes the newest engine child into list
  static void AddList_(const EntityMirrorPtr& list);  // the same for a class-wide mirror
  void CopyList(const EntityMirrorPtr& list);       // rebuilds the receiver's child mirror
  static void CopyList_(const EntityMirrorPtr& list);  // rebuilds a class-wide mirror
  // Appends object to the receiver's engine child list and its mirror (list must be child_list).
  void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object);
  // Removes object from the receiver's engine child list and its mirror; a child whose parent
  // was the receiver goes to the root, keeping its place in the world. The root keeps its own
  // children.
  void EntityListRemove(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object);
  // Retires the wrapper and the wrappers of every engine descendant (wrapped descendants under
  // unwrapped nodes included): they leave every map and mirror. The engine entity is not touched.
  void FreeEntityList();

  // ---- Commands ---------------------------------------------------------------------------------
  int AddAnimSeq(int length);
  void SetAnimKey(float frame, int pos_key, int rot_key, int scale_key);
  void AlignToVector(float x, float y, float z, int axis, float rate);
  virtual void FreeEntity();
  void SetParent(const std::shared_ptr<TEntity>& new_parent);
  void PositionEntity(float x, float y, float z, int global);
  void MoveEntity(float x, float y, float z);
  void TranslateEntity(float x, float y, float z, int global);
  void ScaleEntity(float x, float y, float z, int global);
  void RotateEntity(float pitch, float yaw, float roll, int global);
  void TurnEntity(float pitch, float yaw, float roll, int global);
  void PointEntity(const std::shared_ptr<TEntity>& target, float roll);
  int LoadAnimSeq(const std::string& file);
  int ExtractAnimSeq(int first_frame, int last_frame, int seq);
  void Animate(int mode, float speed, int seq, int trans);
  void SetAnimTime(float time, int seq);
  int AnimSeq();
  int AnimLength();
  float AnimTime();
  int Animating();
  void EntityColor(float red, float green, float blue);
  void EntityAlpha(float alpha);
  void EntityShininess(float shine);
  void EntityTexture(const std::shared_ptr<TTexture>& texture, int frame, int index);
  void EntityBlend(int blend);
  void EntityFX(int fx);
  void PaintEntity(const std::shared_ptr<TBrush>& brush);
  std::shared_ptr<TBrush> GetEntityBrush();
  void EntityOrder(int order);
  void ShowEntity();
  void HideEntity();
  void NameEntity(const std::string& name);
  void EntityParent(const std::shared_ptr<TEntity>& new_parent, int global);
  std::shared_ptr<TEntity> GetParent();
  float EntityX(int global);
  float EntityY(int global);
  float EntityZ(int global);
  float EntityPitch(int global);
  float EntityYaw(int global);
  float EntityRoll(int global);
  std::string EntityClass();
  std::string EntityName();
  int CountChildren();
  std::shared_ptr<TEntity> GetChild(int index);
  std::shared_ptr<TEntity> FindChild(const std::string& name);
  std::shared_ptr<TEntity> EntityPick(float range);
  std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  int EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest);
  float EntityDistance(const std::shared_ptr<TEntity>& other);
  float DeltaYaw(const std::shared_ptr<TEntity>& other);
  float DeltaPitch(const std::shared_ptr<TEntity>& other);
  static void TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest);
  static void TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                          const std::shared_ptr<TEntity>& dest);
  static void TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                          const std::shared_ptr<TEntity>& dest);
  static float TFormedX();
  static float TFormedY();
  static float TFormedZ();
  // The float at row * 4 + column of the world matrix; 0 for a row or column outside 0 to 3.
  float GetMatElement(int row, int column);
  void ResetEntity();
  void EntityRadius(float radius_x, float radius_y);
  void EntityBox(float x, float y, float z, float w, float h, float d);
  void EntityType(int type, int recursive);
  void EntityPickMode(int mode, int obscurer);
  std::shared_ptr<TEntity> EntityCollided(int type);
  int CountCollisions();
  float CollisionX(int index);
  float CollisionY(int index);
  float CollisionZ(int index);
  float CollisionNX(int index);
  float CollisionNY(int index);
  float CollisionNZ(int index);
  float CollisionTime(int index);
  std::shared_ptr<TEntity> CollisionEntity(int index);
  std::shared_ptr<TSurface> CollisionSurface(int index);
  int CollisionTriangle(int index);
  int GetEntityType();
  void MeshCullRadius(float radius);
  float EntityScaleX(int global);
  float EntityScaleY(int global);
  float EntityScaleZ(int global);
  int Hidden();
  void NameClass(const std::string& name);
  static int CountAllChildren(const std::shared_ptr<TEntity>& entity, int count);
  std::shared_ptr<TEntity> GetChildFromAll(int child_no, int& counter, const std::shared_ptr<TEntity>& start);
  void ListParents(TList<TEntity>& list);
  void UpdateMat(int flag);
  void AddParent(const std::shared_ptr<TEntity>& parent);
  static void UpdateChildren(const std::shared_ptr<TEntity>& entity);
  float EntityDistanceSquared(const std::shared_ptr<TEntity>& other);
  void MQ_Update();
  void MQ_GetInvMatrix(const std::shared_ptr<TMatrix>& matrix);
  void MQ_GetMatrix(const std::shared_ptr<TMatrix>& matrix);
  void MQ_GetScaleXYZ(float& x, float& y, float& z);
  void MQ_Turn(float angle, float ax, float ay, float az, int global);

  // ---- Registry internals shared with the subclasses -------------------------------------------
  // Makes a wrapper of class W for an engine entity and binds it; no object for null.
  template <class W, class E>
  static std::shared_ptr<W> Wrap(E* entity) {
    if (entity == nullptr) return nullptr;
    InstallEntityRetirement();
    auto w = std::make_shared<W>();
    w->instance = entity;
    entity_map.Insert(entity, w);  // a wrapper it replaces stays in the mirrors (InstanceMap::Mirrored)
    w->InitFields();
    return w;
  }
  // Retires every wrapper of the engine entity (the engine is about to free it).
  static void RetireAddress(const Entity* entity);
  // Rebuilds every class-wide mirror and every child mirror from the engine.
  static void ResyncAllMirrors();
  // Brings the class-wide mirror of an engine list up to date for this wrapper after a command
  // that may have put its entity on that list (pick mode, animation, copies).
  void RefreshClassMirrors();
  // After a call that posed the entity outside the world update (SetAnimTime, the TAnimation
  // functions): a mesh wrapper whose engine mesh draws baked frames takes the surfaces the pose
  // put into anim_surf_list (TMesh); other wrappers mirror nothing a pose changes.
  virtual void RefreshPosedMirror() {}
  // After a command moved e between child lists: the wrapper the mirrors hold for it leaves its
  // old host's child mirror and joins its new one; pending_parents follows.
  static void FollowHost(const Entity* e, const Entity* old_host = nullptr);
  // The entity whose child list the engine lists e on: its parent, or the root for an entity
  // without one; none for the root itself or null.
  static Entity* HostOf(const Entity* e);

  // Membership of the class-wide mirrors, one bit each.
  enum MirrorBit : unsigned {
    kEntityMirror = 1,
    kAnimateMirror = 2,
    kCameraMirror = 4,
    kLightMirror = 8,
    kPickMirror = 16,
  };
  unsigned mirrored_in = 0;
  TEntity* mirror_host = nullptr;  // the wrapper whose child_list holds this one
  bool on_pending_parents = false;  // whether pending_parents holds this one

 protected:
  Entity* Live() const { return instance; }
  // Called after a command that may have changed engine lists or arrays the wrapper mirrors
  // besides the entity lists (AddAnimSeq, LoadAnimSeq, ExtractAnimSeq): a mesh wrapper refreshes
  // its surface and bone mirrors here.
  virtual void RefreshOwnMirrors() {}
  // Undoes the binding: every pointer field null, matrix and brush wrappers retired. Subclasses
  // that bind more extend it and call the base.
  virtual void UnbindFields();
  // Brings the engine entity's host child mirror up to date after the entity joined its list.
  void TakeIntoHostMirror();
  void LeaveHostMirror();
  // Out of every mirror: the class-wide ones, its host's child mirror and pending_parents; its
  // own child mirror emptied.
  void LeaveMirrors();
  // Rebuilds child_list from the engine children and updates pending_parents.
  void RebuildChildMirror();

 private:
  void Retire();
  void BindEntityFields();
};

// Whether the engine object e is of class T or one derived from it, as dynamic_cast answers. The
// answer depends on e's dynamic class only, so it is kept for the last few classes asked about: a
// model load asks about the same two or three classes thousands of times. Each thread keeps its
// own answers.
template <class T, class E>
bool IsA(const E* e) {
  struct Seen {
    const std::type_info* type = nullptr;
    bool is = false;
  };
  thread_local Seen seen[4];
  thread_local unsigned next = 0;
  if (e == nullptr) return false;
  const std::type_info* type = &typeid(*e);
  for (const Seen& s : seen)
    if (s.type == type) return s.is;
  const bool is = dynamic_cast<const T*>(e) != nullptr;
  seen[next++ % 4] = {type, is};
  return is;
}

// A wrapper's engine address cast to the engine class of its subclass.
template <class E, class W>
E* EngineOf(const std::shared_ptr<W>& w) {
  return w ? static_cast<E*>(TEntity::GetInstance(w)) : nullptr;
}
