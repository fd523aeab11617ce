// TEntity: registry, mirrors, retirement and the entity commands.
#include "binding/entity.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "binding/brush.h"
#include "binding/camera_light.h"
#include "binding/global.h"
#include "binding/pick_maths.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/scene/references.h"

InstanceMap<TEntity> TEntity::entity_map{InstanceMap<TEntity>::kKeysOnDemand};
// The pointers are constant but the mirrors they point at are filled and emptied at run time.
const EntityMirrorPtr TEntity::entity_list = std::make_shared<EntityMirror>();
const EntityMirrorPtr TEntity::animate_list = std::make_shared<EntityMirror>();
const EntityMirrorPtr TEntity::pending_parents = std::make_shared<EntityMirror>();
// The running indices follow the engine list sizes the mirrors were last brought up to.
int TEntity::entity_list_id = 0;
int TEntity::animate_list_id = 0;
// Bound by InitGlobals; null until then.
float* TEntity::tformed_x = nullptr;
float* TEntity::tformed_y = nullptr;
float* TEntity::tformed_z = nullptr;

// The root has no host, and an entity with a null parent is hosted by the root. A child of a pivot
// is hosted by that pivot.
Entity* TEntity::HostOf(const Entity* e) {
  if (e == nullptr || e == Global::root_ent) return nullptr;
  return e->parent != nullptr ? e->parent : Global::root_ent;
}

namespace {

// The list code of an entity's children for the list functions.
constexpr int kChildList = 2;

// ---- Class-wide mirrors ------------------------------------------------------------------------

constexpr unsigned kClassMirrors[] = {TEntity::kEntityMirror, TEntity::kAnimateMirror, TEntity::kCameraMirror,
                                      TEntity::kLightMirror, TEntity::kPickMirror};

// The wrapper that mirrors hold for an engine entity (InstanceMap::Mirrored).
std::shared_ptr<TEntity> Mirrored(const Entity* e) { return TEntity::entity_map.Mirrored(e); }

// Any bit other than the first four selects the pick mirror.
const EntityMirrorPtr& MirrorOf(unsigned bit) {
  switch (bit) {
    case TEntity::kEntityMirror: return TEntity::entity_list;
    case TEntity::kAnimateMirror: return TEntity::animate_list;
    case TEntity::kCameraMirror: return TCamera::camera_list;
    case TEntity::kLightMirror: return TLight::light_list;
    default: return TPick::pick_list;
  }
}

// Kept in step with MirrorOf: the same bit gives the mirror and its running index.
int& RunningIndexOf(unsigned bit) {
  switch (bit) {
    case TEntity::kEntityMirror: return TEntity::entity_list_id;
    case TEntity::kAnimateMirror: return TEntity::animate_list_id;
    case TEntity::kCameraMirror: return TCamera::camera_list_id;
    case TEntity::kLightMirror: return TLight::light_list_id;
    default: return TPick::pick_list_id;
  }
}

// Calls f on every element of the engine list that a mirror follows, in engine order.
template <class F>
void ForEachEngineElement(unsigned bit, F f) {
  switch (bit) {
    // Camera and Light pointers are passed on as Entity pointers, so f takes one signature for all
    // five lists.
    case TEntity::kEntityMirror: for (Entity* e : Entity::entity_list) f(e); break;
    case TEntity::kAnimateMirror: for (Entity* e : Entity::animate_list) f(e); break;
    case TEntity::kCameraMirror: for (Camera* e : Camera::cam_list) f(e); break;
    case TEntity::kLightMirror: for (Light* e : Light::light_list) f(e); break;
    default: for (Entity* e : Picker::pick_list) f(e); break;
  }
}

// Null for an empty list, so comparing it with a live entity is false.
template <class E>
Entity* BackOf(const std::vector<E*>& list) {
  return list.empty() ? nullptr : list.back();
}

Entity* EngineBack(unsigned bit) {
  switch (bit) {
    case TEntity::kEntityMirror: return BackOf(Entity::entity_list);
    case TEntity::kAnimateMirror: return BackOf(Entity::animate_list);
    case TEntity::kCameraMirror: return BackOf(Camera::cam_list);
    case TEntity::kLightMirror: return BackOf(Light::light_list);
    default: return BackOf(Picker::pick_list);
  }
}

int EngineSize(unsigned bit) {
  switch (bit) {
    case TEntity::kEntityMirror: return static_cast<int>(Entity::entity_list.size());
    case TEntity::kAnimateMirror: return static_cast<int>(Entity::animate_list.size());
    case TEntity::kCameraMirror: return static_cast<int>(Camera::cam_list.size());
    case TEntity::kLightMirror: return static_cast<int>(Light::light_list.size());
    default: return static_cast<int>(Picker::pick_list.size());
  }
}

// Whether the engine may list e: a cheap test, so that wrapping does not rebuild mirrors of lists
// the entity cannot be on.
bool MayBeListed(unsigned bit, Entity* e) {
  // The root is never on a class mirror.
  if (e == Global::root_ent) return false;
  switch (bit) {
    case TEntity::kEntityMirror: return true;
    case TEntity::kAnimateMirror: return e->anim_list != 0;
    case TEntity::kCameraMirror: return IsA<Camera>(e);
    case TEntity::kLightMirror: return IsA<Light>(e);
    default: return e->pick_mode != 0;
  }
}

// The old entries lose this bit first, so a wrapper not found again is not left marked. The index
// ends at the engine size even when some entries have no wrapper.
void RebuildClassMirror(unsigned bit) {
  EntityMirror& mirror = *MirrorOf(bit);
  for (const auto& w : mirror) w->mirrored_in &= ~bit;
  mirror.Clear();
  ForEachEngineElement(bit, [&](Entity* e) {
    if (auto w = Mirrored(e)) {
      mirror.AddLast(w);
      w->mirrored_in |= bit;
    }
  });
  RunningIndexOf(bit) = EngineSize(bit);
}

// Takes a wrapper into a class-wide mirror: appended when its entity is the engine list's newest
// entry, else the mirror is rebuilt, so it lands in engine order.
void TakeIntoClassMirror(unsigned bit, const std::shared_ptr<TEntity>& w) {
  // A wrapper already in the mirror, or whose entity cannot be on the engine list, changes
  // nothing.
  if ((w->mirrored_in & bit) != 0 || !MayBeListed(bit, w->instance)) return;
  if (!TEntity::entity_map.IsMirrored(w->instance, w.get())) return;  // a second wrapper joins no mirror the first is in
  // Only the newest engine entry can be appended and stay in engine order; any other entity costs
  // a full rebuild.
  if (EngineBack(bit) == w->instance) {
    MirrorOf(bit)->AddLast(w);
    w->mirrored_in |= bit;
    RunningIndexOf(bit) = EngineSize(bit);
  } else {
    RebuildClassMirror(bit);
  }
}

// A wrapper not marked for this mirror leaves the mirror and its index as they are.
void LeaveClassMirror(unsigned bit, const std::shared_ptr<TEntity>& w) {
  if ((w->mirrored_in & bit) == 0) return;
  MirrorOf(bit)->Remove(w);
  w->mirrored_in &= ~bit;
  // The engine may still list the entity (it is being freed), so the index steps down by one.
  int& index = RunningIndexOf(bit);
  // Index 5 becomes 4; an index of 0 stays 0.
  if (index > 0) --index;
}

// ---- Hierarchy ---------------------------------------------------------------------------------

// Every entity of the subtree, e first, depth first.
void CollectSubtree(Entity* e, std::vector<Entity*>& out) {
  // Preorder: a parent comes before its children, and siblings keep their engine order. The
  // recursion is as deep as the tree.
  out.push_back(e);
  for (Entity* child : e->child_list) CollectSubtree(child, out);
}

// Walks up from candidate; true also when candidate is top itself.
bool IsInSubtree(const Entity* candidate, const Entity* top) {
  for (const Entity* e = candidate; e != nullptr; e = e->parent)
    if (e == top) return true;
  return false;
}

// True when an engine child of e other than leaving (one about to go) has no wrapper.
bool HasUnwrappedChild(const Entity* e, const Entity* leaving = nullptr) {
  // A child counts as unwrapped when no wrapper at all is filed for it, mirrored or not.
  for (const Entity* child : e->child_list)
    if (child != leaving && !TEntity::GetObject(child)) return true;
  return false;
}

// Puts w on pending_parents or takes it off; the wrapper's flag spares a walk of the list.
void SetPending(const std::shared_ptr<TEntity>& w, bool pending) {
  // The flag makes a second add or remove do nothing, so pending_parents never holds a wrapper
  // twice.
  if (w->on_pending_parents == pending) return;
  w->on_pending_parents = pending;
  if (pending) {
    TEntity::pending_parents->AddLast(w);
  } else {
    TEntity::pending_parents->Remove(w);
  }
}

// Takes w off pending_parents once none of its engine children but leaving is left unwrapped.
void LetGoIfNoneUnwrapped(const std::shared_ptr<TEntity>& w, const Entity* leaving = nullptr) {
  // Needs a bound wrapper on the list; leaving is skipped in the test because it is still listed
  // while it is freed.
  if (w && w->on_pending_parents && w->instance != nullptr && !HasUnwrappedChild(w->instance, leaving))
    SetPending(w, false);
}

// Kept so every free still reaches the hook that was installed before this one.
EntityFreeHook chained_free_hook = nullptr;  // whoever listened before the binding

// Called while the entity is still on its host's child list: the host wrapper, if the entity was
// its last unwrapped child, leaves pending_parents.
void OnEntityFreed(const Entity* entity) {
  // Every wrapper filed for the address is retired first, while the entity's memory is still
  // readable.
  TEntity::RetireAddress(entity);
  // What lives inside the entity goes with it, whether or not a wrapper of the entity is left to
  // retire them (its key may have been forgotten and the wrapper dropped).
  if (entity != Global::root_ent) {
    // The root is never retired, so its members keep their wrappers too.
    TMatrix::RetireAddress(&entity->mat);
    TMatrix::RetireAddress(&entity->rotmat);
    TMatrix::RetireAddress(&entity->old_mat);
    TBrush::RetireAddress(&entity->brush);
    // A bone carries further matrices and may carry keys; each lives inside it and goes with it.
    if (IsA<Bone>(entity)) {
      const auto* bone = static_cast<const Bone*>(entity);
      // Bones without keys skip the keys.
      if (bone->keys) TAnimationKeys::RetireAddress(bone->keys.get());
      TMatrix::RetireAddress(&bone->mat2);
      TMatrix::RetireAddress(&bone->inv_mat);
      TMatrix::RetireAddress(&bone->tform_mat);
    }
    if (IsA<Mesh>(entity)) TMatrix::RetireAddress(&static_cast<const Mesh*>(entity)->mat_sp);
  }
  // The freed entity is passed as leaving: it still counts among its host's children and must not
  // keep the host pending.
  if (Entity* host = TEntity::HostOf(entity)) LetGoIfNoneUnwrapped(Mirrored(host), entity);
  // The earlier hook runs last, after the binding has done its retirement.
  if (chained_free_hook != nullptr) chained_free_hook(entity);
}

// Null for an entity without a wrapper, such as a loaded model's node.
std::shared_ptr<TEntity> Found(const Entity* e) { return TEntity::GetObject(e); }

std::shared_ptr<TSurface> FoundSurface(const Surface* s) { return TSurface::GetObject(s); }

// ---- Field tables ------------------------------------------------------------------------------

// A wrapper field and the code of the engine member it points at.
template <class T>
using FieldRow = std::pair<T* TEntity::*, int>;

// Each row pairs a wrapper field with the engine's field code; FieldPlaces keeps one offset per
// row in this order.
constexpr FieldRow<float> kFloatFields[] = {
    {&TEntity::px, 6},
    {&TEntity::py, 7},
    {&TEntity::pz, 8},
    {&TEntity::sx, 9},
    {&TEntity::sy, 10},
    {&TEntity::sz, 11},
    {&TEntity::rx, 12},
    {&TEntity::ry, 13},
    {&TEntity::rz, 14},
    {&TEntity::qw, 15},
    {&TEntity::qx, 16},
    {&TEntity::qy, 17},
    {&TEntity::qz, 18},
    {&TEntity::alpha_order, 21},
    {&TEntity::cull_radius, 23},
    {&TEntity::anim_time, 30},
    {&TEntity::anim_speed, 31},
    {&TEntity::radius_x, 41},
    {&TEntity::radius_y, 42},
    {&TEntity::box_x, 43},
    {&TEntity::box_y, 44},
    {&TEntity::box_z, 45},
    {&TEntity::box_w, 46},
    {&TEntity::box_h, 47},
    {&TEntity::box_d, 48},
    {&TEntity::old_x, 51},
    {&TEntity::old_y, 52},
    {&TEntity::old_z, 53},
    {&TEntity::old_pitch, 54},
    {&TEntity::old_yaw, 55},
    {&TEntity::old_roll, 56},
    {&TEntity::new_x, 57},
    {&TEntity::new_y, 58},
    {&TEntity::new_z, 59},
    {&TEntity::dynamic_x, 63},
    {&TEntity::dynamic_y, 64},
    {&TEntity::dynamic_z, 65},
    {&TEntity::dynamic_yaw, 66},
    {&TEntity::dynamic_pitch, 67},
    {&TEntity::dynamic_roll, 68},
};

// The int fields, bound the same way as the float table.
constexpr FieldRow<int> kIntFields[] = {
    {&TEntity::order, 20},
    {&TEntity::hide, 22},
    {&TEntity::anim, 27},
    {&TEntity::anim_render, 28},
    {&TEntity::anim_mode, 29},
    {&TEntity::anim_seq, 32},
    {&TEntity::anim_trans, 33},
    {&TEntity::anim_dir, 34},
    {&TEntity::no_seqs, 37},
    {&TEntity::anim_update, 38},
    {&TEntity::anim_list, 39},
    {&TEntity::collision_type, 40},
    {&TEntity::no_collisions, 49},
    {&TEntity::new_no, 60},
    {&TEntity::dynamic, 62},
    {&TEntity::pick_mode, 69},
    {&TEntity::obscurer, 70},
};

}  // namespace

// ---- Registry ------------------------------------------------------------------------------------

void InstallEntityRetirement() {
  // Installing only once keeps the hook from chaining to itself, which would run every retirement
  // twice.
  static bool installed = false;
  if (installed) return;
  installed = true;
  chained_free_hook = SetEntityFreeHook(&OnEntityFreed);
}

// Each wrapper owns its own child mirror from construction on.
TEntity::TEntity() : child_list(std::make_shared<EntityMirror>()) {}
// Children whose mirror entry this wrapper held must not point back at it once it is gone.
TEntity::~TEntity() {
  // Children that named this wrapper as their mirror host are cleared, not freed.
  for (const auto& w : *child_list)
    if (w->mirror_host == this) w->mirror_host = nullptr;
}

// Null for an address with no filed wrapper.
std::shared_ptr<TEntity> TEntity::GetObject(const Entity* address) { return entity_map.Get(address); }
void TEntity::FreeObject(const Entity* address) {
  // The wrapper the mirrors held for the address leaves them with its key: mirrors hold filed
  // wrappers only. It lives on (unbound from nothing) while the application references it.
  auto mirrored = entity_map.Mirrored(address);
  // Mirrored is read before Forget, which would hide it; the wrapper then leaves every mirror.
  entity_map.Forget(address);
  if (mirrored) mirrored->LeaveMirrors();
}
// Null for an empty wrapper pointer or an unbound wrapper.
Entity* TEntity::GetInstance(const std::shared_ptr<TEntity>& wrapper) {
  return wrapper ? wrapper->instance : nullptr;
}

void TEntity::InitGlobals() {
  // Codes 71 to 73 are the engine's class-wide transformed x, y and z that TFormPoint and the like
  // leave behind.
  tformed_x = commands::StaticFloatField(commands::kEntityClass, 71);
  tformed_y = commands::StaticFloatField(commands::kEntityClass, 72);
  tformed_z = commands::StaticFloatField(commands::kEntityClass, 73);
}

namespace {

// Where each bound member lies in an engine entity, in bytes from its start, as the field access
// functions give it for the first entity bound. Every member of the tables is a member of Entity
// itself, so it lies at the same place in every entity, whatever its class.
struct FieldPlaces {
  // One byte offset per table row, in the table's order.
  std::ptrdiff_t floats[std::size(kFloatFields)];
  std::ptrdiff_t ints[std::size(kIntFields)];
};

// The byte distance from the start of e to one of its members.
std::ptrdiff_t PlaceIn(Entity* e, const void* member) {
  return static_cast<const char*>(member) - reinterpret_cast<const char*>(e);
}

const FieldPlaces& PlacesFrom(Entity* e) {
  // Computed once, from whichever entity is bound first; later calls ignore e and reuse these
  // offsets.
  static const FieldPlaces places = [e] {
    FieldPlaces p{};
    for (size_t i = 0; i < std::size(kFloatFields); ++i) p.floats[i] = PlaceIn(e, commands::EntityFloatField(e, kFloatFields[i].second));
    for (size_t i = 0; i < std::size(kIntFields); ++i) p.ints[i] = PlaceIn(e, commands::EntityIntField(e, kIntFields[i].second));
    return p;
  }();
  return places;
}

template <class T>
T* At(Entity* e, std::ptrdiff_t place) {
  // Adds the stored offset to this entity's address to reach the same member in it.
  return reinterpret_cast<T*>(reinterpret_cast<char*>(e) + place);
}

}  // namespace

// Every table field is pointed into the bound entity at its recorded offset.
void TEntity::BindEntityFields() {
  Entity* e = instance;
  const FieldPlaces& places = PlacesFrom(e);
  for (size_t i = 0; i < std::size(kFloatFields); ++i) this->*kFloatFields[i].first = At<float>(e, places.floats[i]);
  for (size_t i = 0; i < std::size(kIntFields); ++i) this->*kIntFields[i].first = At<int>(e, places.ints[i]);
}

void TEntity::UnbindFields() {
  // The pointers are cleared before the owned wrappers go, so nothing is left pointing into a
  // freed entity.
  for (const auto& row : kFloatFields) this->*row.first = nullptr;
  for (const auto& row : kIntFields) this->*row.first = nullptr;
  Entity* e = instance;
  // The matrices and the brush live inside the entity and go with it; so do a bone's keys.
  TMatrix::RetireAddress(&e->mat);
  TMatrix::RetireAddress(&e->rotmat);
  TMatrix::RetireAddress(&e->old_mat);
  TBrush::RetireAddress(&e->brush);
  if (IsA<Bone>(e)) TAnimationKeys::RetireAddress(static_cast<Bone*>(e)->keys.get());
  // The wrappers of the retired matrices and brush are dropped as well.
  mat.reset();
  rotmat.reset();
  old_mat.reset();
  brush.reset();
}

// Looked up on every call rather than bound; null once the wrapper is unbound.
int* TEntity::anim_seqs_first() const { return instance ? commands::EntityIntField(instance, 35) : nullptr; }
int* TEntity::anim_seqs_last() const { return instance ? commands::EntityIntField(instance, 36) : nullptr; }
const char* TEntity::name() const { return instance ? commands::EntityStringField(instance, 24) : nullptr; }
const char* TEntity::class_name() const { return instance ? commands::EntityStringField(instance, 25) : nullptr; }

// The fields come first, then the parent, matrices and brush, then the mirrors; exists is set only
// after all of it. The wrapper must already be held by a shared_ptr, since the mirror steps call
// shared_from_this.
void TEntity::InitFields() {
  Entity* e = instance;
  BindEntityFields();
  // Null for an entity whose engine parent has no wrapper, and for no parent at all.
  parent = GetObject(commands::EntityEntityField(e, 3));
  mat = TMatrix::GetOrCreate(commands::EntityMatrixField(e, 4));
  rotmat = TMatrix::GetOrCreate(commands::EntityMatrixField(e, 5));
  old_mat = TMatrix::GetOrCreate(commands::EntityMatrixField(e, 61));
  brush = TBrush::GetOrCreateEmbedded(commands::EntityBrushField(e, 19));
  RebuildChildMirror();
  TakeIntoHostMirror();
  RefreshClassMirrors();
  exists = 1;
}

// The wrapper the mirrors hold may not be this one: a second wrapper of the same entity still
// refreshes the held one.
void TEntity::RefreshClassMirrors() {
  if (instance == nullptr) return;
  // Through whichever wrapper the command came, the mirrors take the one they hold.
  if (auto w = Mirrored(instance))
    for (unsigned bit : kClassMirrors) TakeIntoClassMirror(bit, w);
}

// Old entries are unlinked from this host, then the engine's children are mirrored afresh in
// engine order.
void TEntity::RebuildChildMirror() {
  for (const auto& w : *child_list)
    if (w->mirror_host == this) w->mirror_host = nullptr;
  child_list->Clear();
  // Only the wrapper the mirrors hold for the entity keeps its child mirror.
  if (instance != nullptr && !entity_map.IsMirrored(instance, this)) return;
  bool unwrapped_child = false;
  if (instance != nullptr) {
    // Children without a wrapper are skipped but mark this wrapper as pending.
    for (Entity* child : instance->child_list) {
      auto w = Mirrored(child);
      if (!w) {
        unwrapped_child = true;
        continue;
      }
      // A child held by another host's mirror leaves it first, so it is held by one host at a
      // time.
      if (w->mirror_host != nullptr && w->mirror_host != this) w->LeaveHostMirror();
      child_list->AddLast(w);
      w->mirror_host = this;
    }
    // The index matches the engine's child count, unwrapped children included.
    child_list_id = static_cast<int>(instance->child_list.size());
  }
  // On pending_parents only while some engine child has no wrapper.
  SetPending(shared_from_this(), unwrapped_child);
}

void TEntity::TakeIntoHostMirror() {
  // The root's children are mirrored under the root's wrapper.
  Entity* host = HostOf(instance);
  auto host_wrapper = Mirrored(host);
  if (mirror_host != nullptr && mirror_host != host_wrapper.get()) LeaveHostMirror();
  // A second wrapper of the entity, or a host without a wrapper, stays out of any host mirror.
  if (!host_wrapper || !entity_map.IsMirrored(instance, this)) return;
  if (mirror_host == host_wrapper.get()) return;
  // Appended when this entity is the host's newest engine child; otherwise the whole host mirror
  // is rebuilt to keep engine order.
  if (!host->child_list.empty() && host->child_list.back() == instance) {
    host_wrapper->child_list->AddLast(shared_from_this());
    host_wrapper->child_list_id = static_cast<int>(host->child_list.size());
    mirror_host = host_wrapper.get();
    LetGoIfNoneUnwrapped(host_wrapper);  // this may have been its last unwrapped child
  } else {
    host_wrapper->RebuildChildMirror();
  }
}

void TEntity::LeaveHostMirror() {
  // Nothing is done when no host holds this wrapper.
  if (mirror_host == nullptr) return;
  TEntity* host = mirror_host;
  mirror_host = nullptr;
  host->child_list->Remove(shared_from_this());
  // The host's index goes back to its engine child count; an unbound host keeps the index it had.
  if (host->instance != nullptr) host->child_list_id = static_cast<int>(host->instance->child_list.size());
}

// Class mirrors first, then the child mirror of every filed wrapper through the wrapper the
// mirrors hold for it.
void TEntity::ResyncAllMirrors() {
  for (unsigned bit : kClassMirrors) RebuildClassMirror(bit);
  entity_map.ForEachFiled([](const std::shared_ptr<TEntity>& w) {
    if (auto m = Mirrored(w->instance)) m->RebuildChildMirror();
  });
}

void TEntity::LeaveMirrors() {
  // Held so the wrapper stays alive while it is removed from each mirror.
  auto self = shared_from_this();
  for (unsigned bit : kClassMirrors) LeaveClassMirror(bit, self);
  LeaveHostMirror();
  for (const auto& w : *child_list)
    if (w->mirror_host == this) w->mirror_host = nullptr;
  child_list->Clear();
  // Off pending_parents too: a wrapper outside the mirrors has no children to wait for.
  SetPending(self, false);
}

void TEntity::RetireAddress(const Entity* entity) {
  if (entity == nullptr || entity == Global::root_ent) return;  // the root outlives every free
  // Every wrapper filed for the address is retired, not only the one the mirrors hold.
  entity_map.RetireAll(entity, [](const std::shared_ptr<TEntity>& w) { w->Retire(); });
}

void TEntity::Retire() {
  // A wrapper already retired, or never bound, is left alone, so retiring twice is harmless.
  if (instance == nullptr) return;
  LeaveMirrors();
  child_list_id = 0;
  // The current camera and the picked entity no longer name this wrapper.
  if (TGlobal::current_camera.get() == this) TGlobal::current_camera.reset();
  if (TPick::picked_ent.get() == this) TPick::picked_ent.reset();
  // UnbindFields still reads instance, so instance is nulled last.
  UnbindFields();
  parent.reset();
  exists = 0;
  instance = nullptr;
}

// ---- Mirror operations ---------------------------------------------------------------------------

void TEntity::AddList(const EntityMirrorPtr& list) {
  // Only this wrapper's own child mirror is followed; it takes the newest engine child when that
  // one has a wrapper.
  if (instance == nullptr || list != child_list || instance->child_list.empty()) return;
  auto w = Mirrored(instance->child_list.back());
  if (w && w->mirror_host != this) w->TakeIntoHostMirror();
}

// Each class mirror the list matches takes the engine list's newest entry.
void TEntity::AddList_(const EntityMirrorPtr& list) {
  for (unsigned bit : kClassMirrors) {
    if (list != MirrorOf(bit)) continue;
    if (auto w = Mirrored(EngineBack(bit))) TakeIntoClassMirror(bit, w);
  }
}

// Copying the child list rebuilds the child mirror from the engine.
void TEntity::CopyList(const EntityMirrorPtr& list) {
  if (instance != nullptr && list == child_list) RebuildChildMirror();
}

// Copying a class list rebuilds that class mirror from the engine list.
void TEntity::CopyList_(const EntityMirrorPtr& list) {
  for (unsigned bit : kClassMirrors)
    if (list == MirrorOf(bit)) RebuildClassMirror(bit);
}

void TEntity::ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object) {
  // Does nothing unless the list is this wrapper's child mirror and both sides are bound.
  if (instance == nullptr || list != child_list || !object || object->instance == nullptr) return;
  Entity* e = object->instance;
  // An ancestor, or the entity itself, cannot become this entity's child.
  if (e == Global::root_ent || IsInSubtree(instance, e)) return;  // a cycle would make every walk endless
  const auto& children = instance->child_list;
  // Pushing an entity that is already a child here changes nothing.
  if (std::find(children.begin(), children.end(), e) != children.end()) return;  // listed here already
  // An entity is listed under one parent: one held elsewhere moves here, and its parent follows.
  Entity* old_host = HostOf(e);
  if (old_host != nullptr) {
    const auto& held = old_host->child_list;
    // Taken off the old host only when it is actually listed there.
    if (std::find(held.begin(), held.end(), e) != held.end()) commands::EntityListRemove(old_host, kChildList, e);
  }
  // A child of the root keeps a null engine parent, as HostOf expects.
  e->parent = instance == Global::root_ent ? nullptr : instance;
  object->parent = GetObject(e->parent);
  commands::EntityListPushBack(instance, kChildList, e);
  // The index follows the engine's child count after the push.
  child_list_id = static_cast<int>(children.size());
  // The mirrors and pending_parents now follow the move, for the new host and the old one.
  FollowHost(e, old_host);
}

void TEntity::EntityListRemove(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object) {
  // The same conditions as ListPushBack: this wrapper's child mirror and two bound sides.
  if (instance == nullptr || list != child_list || !object || object->instance == nullptr) return;
  Entity* e = object->instance;
  // The root keeps its own children: taken off it, one would be out of the world for good, drawn
  // by no camera and freed by no world clear.
  if (instance == Global::root_ent && HostOf(e) == Global::root_ent) return;
  // The engine list loses the entity before its wrapper leaves this host's mirror.
  commands::EntityListRemove(instance, kChildList, e);
  if (auto w = Mirrored(e); w && w->mirror_host != nullptr && w->mirror_host->instance == instance)
    w->LeaveHostMirror();
  // The index follows the engine's child count after the removal.
  child_list_id = static_cast<int>(instance->child_list.size());
  // A child still naming the receiver as its parent would be placed through it, and read it once
  // it is freed: it goes to the root where it stands in the world, so that its parent and the
  // lists agree again and a world clear still reaches it.
  if (e->parent == instance && instance != Global::root_ent) object->EntityParent(nullptr, 1);
}

void TEntity::FreeEntityList() {
  if (instance == nullptr) return;
  // Held so the wrapper outlives retirements that could drop its last other owner.
  auto self = shared_from_this();
  std::vector<Entity*> subtree;
  // Room for this entity and its direct children; deeper subtrees grow the vector.
  subtree.reserve(1 + instance->child_list.size());  // a loaded model is mostly one level deep
  CollectSubtree(instance, subtree);
  // Every wrapper in the subtree is retired, this one included; the engine entities themselves are
  // not freed here.
  for (Entity* e : subtree) RetireAddress(e);
}

// ---- Lifetime and hierarchy ----------------------------------------------------------------------

void TEntity::FreeEntity() {
  // A wrapper that is not bound, or whose exists is 0, frees nothing.
  if (exists == 0 || instance == nullptr) return;
  auto self = shared_from_this();
  // The address is kept because retirement nulls instance before the engine free.
  Entity* e = instance;
  FreeEntityList();
  // The engine free comes after the wrappers are retired; the free hook then finds them already
  // unbound.
  commands::FreeEntity(e);
}

void TEntity::SetParent(const std::shared_ptr<TEntity>& new_parent) {
  Entity* e = Live();
  // The root cannot be given a parent.
  if (e == nullptr || e == Global::root_ent) return;
  engine::StartEngine();
  Entity* target = GetInstance(new_parent);
  // A null or unbound new parent means the root.
  if (target == nullptr) target = Global::root_ent;  // no parent is the root
  // The target cannot lie under the entity itself.
  if (IsInSubtree(target, e)) return;               // a cycle would make every tree walk endless
  Entity* old_host = HostOf(e);
  // Off the old host's list first, so the entity is listed under one host only.
  if (old_host != nullptr) commands::EntityListRemove(old_host, kChildList, e);
  // The engine parent follows the child list, so that freeing either side unlinks the entity.
  e->parent = target;
  parent = GetObject(target);
  commands::EntityListPushBack(target, kChildList, e);
  // The mirrors follow the move, for the new host and the old one.
  FollowHost(e, old_host);
}

void TEntity::FollowHost(const Entity* e, const Entity* old_host) {
  // A wrapped entity moves between host mirrors; an unwrapped one can only change which host is
  // pending.
  if (auto w = Mirrored(e)) {
    w->LeaveHostMirror();
    w->TakeIntoHostMirror();
  } else if (auto host = Mirrored(HostOf(e)); host && host->instance != nullptr) {
    SetPending(host, HasUnwrappedChild(host->instance));  // it may now have a child without a wrapper
  }
  // The old host may have lost its last unwrapped child.
  if (old_host != nullptr) LetGoIfNoneUnwrapped(Mirrored(old_host));
}

void TEntity::EntityParent(const std::shared_ptr<TEntity>& new_parent, int global) {
  Entity* e = Live();
  if (e == nullptr) return;
  Entity* old_host = HostOf(e);
  // The engine command does the reparenting and the placement; the wrapper's parent is then read
  // back from the engine.
  commands::EntityParent(e, GetInstance(new_parent), global);
  parent = GetObject(e->parent);
  FollowHost(e, old_host);
}

// Each of these reads returns null or 0 for a dead wrapper, and null for a found entity without a
// wrapper.
std::shared_ptr<TEntity> TEntity::GetParent() { return Live() ? Found(commands::GetParent(instance)) : nullptr; }
int TEntity::CountChildren() { return Live() ? commands::CountChildren(instance) : 0; }
std::shared_ptr<TEntity> TEntity::GetChild(int index) { return Live() ? Found(commands::GetChild(instance, index)) : nullptr; }
std::shared_ptr<TEntity> TEntity::FindChild(const std::string& name) {
  return Live() ? Found(commands::FindChild(instance, name.c_str())) : nullptr;
}
// count is passed to the engine unchanged, and 0 is returned for an entity that is not bound.
int TEntity::CountAllChildren(const std::shared_ptr<TEntity>& entity, int count) {
  Entity* e = GetInstance(entity);
  return e ? commands::CountAllChildren(e, count) : 0;
}
// The caller's counter is passed by reference and carries over from one call to the next.
std::shared_ptr<TEntity> TEntity::GetChildFromAll(int child_no, int& counter, const std::shared_ptr<TEntity>& start) {
  return Live() ? Found(commands::GetChildFromAll(instance, child_no, &counter, GetInstance(start))) : nullptr;
}
// The parents in order, nearest first, up to the last one with a wrapper.
void TEntity::ListParents(TList<TEntity>& list) {
  if (auto p = GetParent()) {
    list.AddLast(p);
    p->ListParents(list);
  }
}
// The wrapper's parent is read back from the engine afterwards, and the mirrors follow the move.
void TEntity::AddParent(const std::shared_ptr<TEntity>& new_parent) {
  if (Entity* e = Live()) {
    Entity* old_host = HostOf(e);
    commands::AddParent(e, GetInstance(new_parent));
    parent = GetObject(e->parent);
    FollowHost(e, old_host);
  }
}
// A null or unbound entity updates nothing.
void TEntity::UpdateChildren(const std::shared_ptr<TEntity>& entity) {
  if (Entity* e = GetInstance(entity)) commands::UpdateChildren(e);
}

// ---- Placement -------------------------------------------------------------------------------------

void TEntity::PositionEntity(float x, float y, float z, int global) {
  // The placement commands here do nothing on a dead wrapper.
  if (Entity* e = Live()) commands::PositionEntity(e, x, y, z, global);
}
void TEntity::MoveEntity(float x, float y, float z) {
  if (Entity* e = Live()) commands::MoveEntity(e, x, y, z);
}
void TEntity::TranslateEntity(float x, float y, float z, int global) {
  if (Entity* e = Live()) commands::TranslateEntity(e, x, y, z, global);
}
void TEntity::ScaleEntity(float x, float y, float z, int global) {
  if (Entity* e = Live()) commands::ScaleEntity(e, x, y, z, global);
}
// Pitch crosses with its sign turned, both ways.
void TEntity::RotateEntity(float pitch, float yaw, float roll, int global) {
  if (Entity* e = Live()) commands::RotateEntity(e, -pitch, yaw, roll, global);
}
void TEntity::TurnEntity(float pitch, float yaw, float roll, int global) {
  // Turning negates pitch in the same way as RotateEntity.
  if (Entity* e = Live()) commands::TurnEntity(e, -pitch, yaw, roll, global);
}
void TEntity::PointEntity(const std::shared_ptr<TEntity>& target, float roll) {
  if (Entity* e = Live()) commands::PointEntity(e, GetInstance(target), roll);
}
void TEntity::AlignToVector(float x, float y, float z, int axis, float rate) {
  if (Entity* e = Live()) commands::AlignToVector(e, x, y, z, axis, rate);
}
// These readers return 0 for a dead wrapper.
float TEntity::EntityX(int global) { return Live() ? commands::EntityX(instance, global) : 0; }
float TEntity::EntityY(int global) { return Live() ? commands::EntityY(instance, global) : 0; }
float TEntity::EntityZ(int global) { return Live() ? commands::EntityZ(instance, global) : 0; }
// The engine's pitch comes back negated, matching what RotateEntity sends.
float TEntity::EntityPitch(int global) { return Live() ? -commands::EntityPitch(instance, global) : 0; }
float TEntity::EntityYaw(int global) { return Live() ? commands::EntityYaw(instance, global) : 0; }
float TEntity::EntityRoll(int global) { return Live() ? commands::EntityRoll(instance, global) : 0; }
float TEntity::EntityScaleX(int global) { return Live() ? commands::EntityScaleX(instance, global) : 0; }
float TEntity::EntityScaleY(int global) { return Live() ? commands::EntityScaleY(instance, global) : 0; }
float TEntity::EntityScaleZ(int global) { return Live() ? commands::EntityScaleZ(instance, global) : 0; }
float TEntity::EntityDistance(const std::shared_ptr<TEntity>& other) {
  Entity* o = GetInstance(other);
  // 0 when either side is not bound.
  return Live() && o ? commands::EntityDistance(instance, o) : 0;
}
float TEntity::EntityDistanceSquared(const std::shared_ptr<TEntity>& other) {
  Entity* o = GetInstance(other);
  return Live() && o ? commands::EntityDistanceSquared(instance, o) : 0;
}
float TEntity::DeltaYaw(const std::shared_ptr<TEntity>& other) {
  Entity* o = GetInstance(other);
  return Live() && o ? commands::DeltaYaw(instance, o) : 0;
}
float TEntity::DeltaPitch(const std::shared_ptr<TEntity>& other) {
  Entity* o = GetInstance(other);
  // Negated to match the wrapper's pitch sign.
  return Live() && o ? -commands::DeltaPitch(instance, o) : 0;
}
void TEntity::TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                         const std::shared_ptr<TEntity>& dest) {
  // A null or unbound src or dest reaches the engine as a null entity; the result is read through
  // TFormedX, TFormedY and TFormedZ.
  commands::TFormPoint(x, y, z, GetInstance(src), GetInstance(dest));
}
void TEntity::TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                          const std::shared_ptr<TEntity>& dest) {
  commands::TFormVector(x, y, z, GetInstance(src), GetInstance(dest));
}
void TEntity::TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src,
                          const std::shared_ptr<TEntity>& dest) {
  commands::TFormNormal(x, y, z, GetInstance(src), GetInstance(dest));
}
float TEntity::TFormedX() { return commands::TFormedX(); }
float TEntity::TFormedY() { return commands::TFormedY(); }
float TEntity::TFormedZ() { return commands::TFormedZ(); }

float TEntity::GetMatElement(int row, int column) {
  // Any row or column outside 0 to 3 gives 0, as does a dead wrapper.
  if (!Live() || row < 0 || row > 3 || column < 0 || column > 3) return 0;
  // Row-major in the grid: row 2, column 1 reads element 9.
  return instance->mat.grid[row * 4 + column];
}

void TEntity::UpdateMat(int flag) {
  if (Entity* e = Live()) commands::UpdateMat(e, flag);
}
void TEntity::MQ_Update() {
  if (Entity* e = Live()) commands::MQ_Update(e);
}
void TEntity::MQ_GetInvMatrix(const std::shared_ptr<TMatrix>& matrix) {
  // A null matrix, or one that is not bound, skips the call.
  Matrix* m = TMatrix::GetInstance(matrix);
  if (Live() && m) commands::MQ_GetInvMatrix(instance, m);
}
void TEntity::MQ_GetMatrix(const std::shared_ptr<TMatrix>& matrix) {
  Matrix* m = TMatrix::GetInstance(matrix);
  if (Live() && m) commands::MQ_GetMatrix(instance, m);
}
void TEntity::MQ_GetScaleXYZ(float& x, float& y, float& z) {
  // On a dead wrapper x, y and z keep whatever values they held.
  if (Live()) commands::MQ_GetScaleXYZ(instance, &x, &y, &z);
}
void TEntity::MQ_Turn(float angle, float ax, float ay, float az, int global) {
  if (Entity* e = Live()) commands::MQ_Turn(e, angle, ax, ay, az, global);
}

// ---- Animation -----------------------------------------------------------------------------------

int TEntity::AddAnimSeq(int length) {
  if (!Live()) return 0;
  // Adding a sequence can change which engine lists hold the entity, so the class mirrors are
  // refreshed afterwards.
  const int seq = commands::AddAnimSeq(instance, length);
  RefreshClassMirrors();
  RefreshOwnMirrors();
  return seq;
}
void TEntity::SetAnimKey(float frame, int pos_key, int rot_key, int scale_key) {
  if (Entity* e = Live()) commands::SetAnimKey(e, frame, pos_key, rot_key, scale_key);
}
int TEntity::LoadAnimSeq(const std::string& file) {
  if (!Live()) return 0;
  const int seq = commands::LoadAnimSeq(instance, file.c_str());
  RefreshClassMirrors();
  RefreshOwnMirrors();
  return seq;
}
int TEntity::ExtractAnimSeq(int first_frame, int last_frame, int seq) {
  if (!Live()) return 0;
  // Only the entity's own mirrors are refreshed after extracting.
  const int result = commands::ExtractAnimSeq(instance, first_frame, last_frame, seq);
  RefreshOwnMirrors();
  return result;
}
void TEntity::Animate(int mode, float speed, int seq, int trans) {
  if (Entity* e = Live()) {
    commands::Animate(e, mode, speed, seq, trans);
    // Starting an animation can change which engine lists hold the entity, so the class mirrors
    // are refreshed.
    RefreshClassMirrors();
  }
}
// Times from -0.01 to 0.01 change nothing.
void TEntity::SetAnimTime(float time, int seq) {
  // A time of 0.005 is ignored, while 0.02 is set.
  if (Entity* e = Live(); e && (time < -0.01f || time > 0.01f)) {
    commands::SetAnimTime(e, time, seq);
    RefreshClassMirrors();
    RefreshPosedMirror();
  }
}
int TEntity::AnimSeq() { return Live() ? commands::AnimSeq(instance) : 0; }
int TEntity::AnimLength() { return Live() ? commands::AnimLength(instance) : 0; }
float TEntity::AnimTime() { return Live() ? commands::AnimTime(instance) : 0; }
int TEntity::Animating() { return Live() ? commands::Animating(instance) : 0; }

// ---- Appearance ----------------------------------------------------------------------------------

void TEntity::EntityColor(float red, float green, float blue) {
  if (Entity* e = Live()) commands::EntityColor(e, red, green, blue);
}
void TEntity::EntityAlpha(float alpha) {
  if (Entity* e = Live()) commands::EntityAlpha(e, alpha);
}
void TEntity::EntityShininess(float shine) {
  if (Entity* e = Live()) commands::EntityShininess(e, shine);
}
void TEntity::EntityTexture(const std::shared_ptr<TTexture>& texture, int frame, int index) {
  Entity* e = Live();
  if (e == nullptr) return;
  // A null or unbound texture reaches the engine as a null texture.
  commands::EntityTexture(e, TTexture::GetInstance(texture), frame, index);
  // The brush wrappers read their fields again after the engine change, this one's and those of
  // every child in its child mirror.
  if (brush) brush->InitFields();
  for (const auto& child : *child_list)
    if (child->brush) child->brush->InitFields();
}
void TEntity::EntityBlend(int blend) {
  if (Entity* e = Live()) commands::EntityBlend(e, blend);
}
void TEntity::EntityFX(int fx) {
  if (Entity* e = Live()) commands::EntityFX(e, fx);
}
void TEntity::PaintEntity(const std::shared_ptr<TBrush>& new_brush) {
  Entity* e = Live();
  if (e == nullptr) return;
  commands::PaintEntity(e, TBrush::GetInstance(new_brush));
  // Only this entity's brush wrapper reads its fields again.
  if (brush) brush->InitFields();
}
std::shared_ptr<TBrush> TEntity::GetEntityBrush() { return TBrush::GetEntityBrush(shared_from_this()); }
void TEntity::EntityOrder(int new_order) {
  if (Entity* e = Live()) commands::EntityOrder(e, new_order);
}
void TEntity::ShowEntity() {
  Entity* e = Live();
  if (e == nullptr) return;
  // Showing a camera makes it the current camera.
  if (auto camera = std::dynamic_pointer_cast<TCamera>(shared_from_this())) TGlobal::current_camera = camera;
  commands::ShowEntity(e);
}
void TEntity::HideEntity() {
  if (Entity* e = Live()) commands::HideEntity(e);
}
int TEntity::Hidden() { return Live() ? commands::Hidden(instance) : 0; }
void TEntity::NameEntity(const std::string& new_name) {
  if (Entity* e = Live()) commands::NameEntity(e, new_name.c_str());
}
void TEntity::NameClass(const std::string& new_name) {
  if (Entity* e = Live()) commands::NameClass(e, new_name.c_str());
}
// An empty string for a dead wrapper.
std::string TEntity::EntityName() { return Live() ? commands::EntityName(instance) : std::string(); }
std::string TEntity::EntityClass() { return Live() ? commands::EntityClass(instance) : std::string(); }
void TEntity::MeshCullRadius(float radius) {
  if (Entity* e = Live()) commands::MeshCullRadius(e, radius);
}

// ---- Picking and collisions ---------------------------------------------------------------------

std::shared_ptr<TEntity> TEntity::EntityPick(float range) { return TPick::EntityPick(shared_from_this(), range); }
std::shared_ptr<TEntity> TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  // The receiver is not used: the line is given in world values.
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
int TEntity::EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest) {
  return TPick::EntityVisible(src, dest);
}
void TEntity::EntityPickMode(int mode, int new_obscurer) {
  Entity* e = Live();
  if (e == nullptr) return;
  // The pick mirror then follows the mode: nonzero takes the wrapper in, zero takes it out.
  commands::EntityPickMode(e, mode, new_obscurer);
  auto w = Mirrored(e);
  // An entity whose wrapper is not the one the mirrors hold changes no mirror.
  if (!w) return;
  if (mode != 0) {
    TakeIntoClassMirror(kPickMirror, w);
  } else {
    LeaveClassMirror(kPickMirror, w);
  }
}
void TEntity::ResetEntity() {
  if (Entity* e = Live()) commands::ResetEntity(e);
}
void TEntity::EntityRadius(float x_radius, float y_radius) {
  if (Entity* e = Live()) commands::EntityRadius(e, x_radius, y_radius);
}
void TEntity::EntityBox(float x, float y, float z, float w, float h, float d) {
  if (Entity* e = Live()) commands::EntityBox(e, x, y, z, w, h, d);
}
void TEntity::EntityType(int type, int recursive) {
  if (Entity* e = Live()) commands::EntityType(e, type, recursive);
}
int TEntity::GetEntityType() { return Live() ? commands::GetEntityType(instance) : 0; }
std::shared_ptr<TEntity> TEntity::EntityCollided(int type) {
  // Null when the collided entity has no wrapper.
  return Live() ? Found(commands::EntityCollided(instance, type)) : nullptr;
}
int TEntity::CountCollisions() { return Live() ? commands::CountCollisions(instance) : 0; }
float TEntity::CollisionX(int index) { return Live() ? commands::CollisionX(instance, index) : 0; }
float TEntity::CollisionY(int index) { return Live() ? commands::CollisionY(instance, index) : 0; }
float TEntity::CollisionZ(int index) { return Live() ? commands::CollisionZ(instance, index) : 0; }
float TEntity::CollisionNX(int index) { return Live() ? commands::CollisionNX(instance, index) : 0; }
float TEntity::CollisionNY(int index) { return Live() ? commands::CollisionNY(instance, index) : 0; }
float TEntity::CollisionNZ(int index) { return Live() ? commands::CollisionNZ(instance, index) : 0; }
float TEntity::CollisionTime(int index) { return Live() ? commands::CollisionTime(instance, index) : 0; }
std::shared_ptr<TEntity> TEntity::CollisionEntity(int index) {
  return Live() ? Found(commands::CollisionEntity(instance, index)) : nullptr;
}
std::shared_ptr<TSurface> TEntity::CollisionSurface(int index) {
  // Null when the surface has no wrapper.
  return Live() ? FoundSurface(commands::CollisionSurface(instance, index)) : nullptr;
}
int TEntity::CollisionTriangle(int index) { return Live() ? commands::CollisionTriangle(instance, index) : 0; }
