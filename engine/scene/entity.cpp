/*
 * Entities form a tree: each one is listed in its parent's child_list, or in the root pivot's when
 * it has no parent, and ListChild can list it under further hosts without changing its parent.
 * Local state (px, py, pz in the command frame, whose z is the negative of the matrix's, plus
 * rotmat and sx, sy, sz) becomes the world matrix mat through MQ_Update. MQ_Update rebuilds this
 * entity first and then every listed child, because a child's matrix is built from its parent's
 * mat; the transform commands call it after changing those members, except SetMatrix, which writes
 * mat directly. The TForm methods leave their answers in the shared tformed_x, tformed_y and
 * tformed_z, which the caller must read before the next transform. Appearance commands write each
 * entity's brush, optionally over its whole subtree, and EntityType moves entities between the
 * per-type collision lists.
 */
#include "engine/scene/entity.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/collision_impact.h"
#include "engine/scene/collision_pair.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"
#include "engine/scene/pivot.h"
#include "engine/scene/quaternion.h"
#include "engine/scene/references.h"

// Constant-initialised: the registries exist before any dynamic initialisation of the program.
constinit std::vector<Entity*> Entity::entity_list{};
constinit std::vector<Entity*> Entity::animate_list{};
constinit float Entity::tformed_x = 0;
constinit float Entity::tformed_y = 0;
constinit float Entity::tformed_z = 0;

namespace {

Pivot* Root() {
  engine::StartEngine();
  return Global::root_ent;
}

// The child list an entity is listed on: its parent's, or the root pivot's when it has none.
std::vector<Entity*>& HostList(const Entity* e) {
  // Any entity without a parent, the root pivot included, gets the root's own child list.
  return e->parent != nullptr ? e->parent->child_list : Root()->child_list;
}

// Applies f to e and, when recursive is 1, to every descendant, depth-first in child order.
template <class F>
void ForSubtree(Entity* e, int recursive, const F& f) {
  f(e);
  // Only a recursive value of exactly 1 descends; 2 or -1 touch this entity alone.
  if (recursive != 1) return;
  // The loop goes by index and rereads size(), so a child list that grows while f runs is still
  // walked to its end.
  for (size_t i = 0; i < e->child_list.size(); ++i) ForSubtree(e->child_list[i], 1, f);
}

// The walk goes from e up through its parents, e itself included. A null e (no new parent)
// therefore gives false, and an entity counts as inside its own subtree.
bool IsInSubtreeOf(const Entity* e, const Entity* ancestor) {
  for (const Entity* p = e; p != nullptr; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// World position in the command frame.
void WorldPosition(const Entity* e, float& x, float& y, float& z) {
  // The matrix keeps z negated against the command frame, so z is flipped back here; x and y are
  // the same in both frames.
  x = e->mat.grid[12];
  y = e->mat.grid[13];
  z = -e->mat.grid[14];
}

// The translation of a matrix cleared, so it only turns and scales.
void ClearTranslation(Matrix& m) { m.grid[12] = m.grid[13] = m.grid[14] = 0; }

// The product of one scale axis over the entity and all its ancestors.
float ChainScale(const Entity* e, float Entity::*axis) {
  // Only local scales are multiplied; turns between levels are not taken into account. Example: sx
  // 2 under a parent of sx 3 gives 6.
  float s = 1;
  for (const Entity* p = e; p != nullptr; p = p->parent) s *= p->*axis;
  return s;
}

// The rotation of the entity, optionally combined with every ancestor's (scales and positions
// left out).
Matrix ChainRotation(const Entity* e, int global) {
  // The result starts from the entity's own rotmat and folds in each ancestor's rotmat with
  // Multiply2, nearest parent first. With global 0, only the local rotation is read.
  Matrix r = e->rotmat;
  if (global)
    for (const Entity* p = e->parent; p != nullptr; p = p->parent) r.Multiply2(&p->rotmat);
  return r;
}

void Transform(float x, float y, float z, const Entity* src, const Entity* dest, int flag) {
  // A null src means the input starts in world space, and a null dest means it stays there. Flag 1
  // treats the input as a point, flag 0 as a vector. Dest's inverse is rebuilt from its members on
  // every call. The results go only to tformed_x..tformed_z, which the next transform overwrites.
  if (src != nullptr) src->mat.TransformVec(x, y, z, flag);
  if (dest != nullptr) {
    Matrix inv;
    dest->MQ_GetInvMatrix(&inv);
    inv.TransformVec(x, y, z, flag);
  }
  Entity::tformed_x = x;
  Entity::tformed_y = y;
  Entity::tformed_z = z;
}

// Carries a world-space point (flag 1) or vector (flag 0) into the parent's space, when there is
// a parent; the result also lands in tformed_x..tformed_z.
void IntoParentSpace(const Entity* e, float& x, float& y, float& z, int flag) {
  // Without a parent, world space is parent space: the values stay as given and
  // tformed_x..tformed_z are not written.
  if (e->parent == nullptr) return;
  Transform(x, y, z, nullptr, e->parent, flag);
  x = Entity::tformed_x;
  y = Entity::tformed_y;
  z = Entity::tformed_z;
}

}  // namespace

// ---- Hierarchy --------------------------------------------------------------------------------

void Entity::AddParent(Entity* new_parent) {
  // The parent's world matrix is copied so that mat is usable before the first MQ_Update. The
  // entity is appended without being taken off any earlier list, so it must not already be listed.
  parent = new_parent;
  if (parent != nullptr) mat = parent->mat;
  HostList(this).push_back(this);
}

void Entity::EntityParent(Entity* new_parent, int keep_global) {
  // A cycle would make every walk of the tree recurse without end.
  if (this == Global::root_ent || IsInSubtreeOf(new_parent, this)) return;

  // These are neutral values; without keep_global they are never read.
  float gx = 0, gy = 0, gz = 0, gsx = 1, gsy = 1, gsz = 1;
  Matrix world_basis;
  // The world position, the world basis (rotation with scale, no translation) and the world scale
  // are captured before unlinking, while they still come from the old parent chain.
  if (keep_global) {
    TFormPoint(0, 0, 0, this, nullptr);
    gx = tformed_x;
    gy = tformed_y;
    gz = tformed_z;
    MQ_GetMatrix(&world_basis);
    ClearTranslation(world_basis);
    MQ_GetScaleXYZ(&gsx, &gsy, &gsz);
  }

  // The entity leaves its old host list while parent still names the old parent, because HostList
  // picks the list by parent.
  std::erase(HostList(this), this);
  parent = nullptr;

  if (keep_global) {
    if (new_parent != nullptr) {
      // The saved world position, expressed in the new parent's space, becomes the local position.
      TFormPoint(gx, gy, gz, nullptr, new_parent);
      px = tformed_x;
      py = tformed_y;
      pz = tformed_z;
      Matrix inv;
      // The new parent's inverse, with its translation cleared, is multiplied by the saved world
      // basis to give the new rotmat. Both factors carry scale, so the scale members are corrected
      // further down.
      new_parent->MQ_GetInvMatrix(&inv);
      ClearTranslation(inv);
      inv.Multiply(&world_basis);
      rotmat = inv;
    } else {
      px = gx;
      py = gy;
      pz = gz;
      rotmat = world_basis;
    }
  }

  parent = new_parent;
  HostList(this).push_back(this);

  // With the new parent set, sx..sz are multiplied by the old world scale over the new one.
  // Example: a world x scale of 2 before and 4 as now computed halves sx. An axis whose new scale
  // is 0 is left alone.
  if (keep_global) {
    float nx = 0, ny = 0, nz = 0;
    MQ_GetScaleXYZ(&nx, &ny, &nz);
    if (nx != 0) sx = sx * gsx / nx;
    if (ny != 0) sy = sy * gsy / ny;
    if (nz != 0) sz = sz * gsz / nz;
  }
  // This rebuilds mat for the entity and all its children from the new parent's matrix. It is
  // needed even without keep_global, because the parent changed.
  MQ_Update();
}

int Entity::CountChildren() const { return static_cast<int>(child_list.size()); }

Entity* Entity::GetChild(int n) const {
  // n counts from 1; 0, negative values and any n beyond the count give none.
  if (n < 1 || n > CountChildren()) return nullptr;
  return child_list[n - 1];
}

Entity* Entity::FindChild(const std::string& child_name) const {
  // The search is depth-first: a child's whole subtree is searched before its next sibling, and
  // the first match in that order wins.
  for (Entity* child : child_list) {
    if (child->name == child_name) return child;
    if (Entity* found = child->FindChild(child_name)) return found;
  }
  return nullptr;
}

int Entity::CountAllChildren(int count) const {
  // count is a running total, and each descendant adds one. Example: called with 0 on an entity
  // with children A (holding C) and B, A's call gets 1 and returns 2, and B's call gets 3 and
  // returns 3.
  for (const Entity* child : child_list) count = child->CountAllChildren(count + 1);
  return count;
}

// Descendants are numbered from 1 in depth-first preorder through the shared counter, which the
// caller starts at 0. Example: children A (holding C) and B give n 1 to A, 2 to C and 3 to B. Once
// a match is found, later siblings still advance the counter but are not searched.
Entity* Entity::GetChildFromAll(int n, int& counter, Entity* start) {
  if (start == nullptr) start = this;
  Entity* found = nullptr;
  for (Entity* child : start->child_list) {
    ++counter;
    if (counter == n) return child;
    if (found == nullptr) found = GetChildFromAll(n, counter, child);
  }
  return found;
}

void Entity::VisitVisibleTree(const std::function<void(Entity*, Camera*)>& callback, Camera* camera) {
  // A hidden entity, or one under a hidden ancestor, stops the walk of its whole subtree. The
  // callback is given children only, never this entity. A hidden child is still given to the
  // callback before its own walk stops.
  if (Hidden()) return;
  // By index: the callback may attach new children (batches made during a render pass).
  for (size_t i = 0; i < child_list.size(); ++i) {
    Entity* child = child_list[i];
    callback(child, camera);
    child->VisitVisibleTree(callback, camera);
  }
}

void Entity::NameEntity(const std::string& n) { name = n; }
std::string Entity::EntityName() const { return name; }
void Entity::NameClass(const std::string& n) { class_name = n; }
std::string Entity::EntityClass() const { return class_name; }
void Entity::HideEntity() { hide = 1; }
void Entity::ShowEntity() { hide = 0; }

int Entity::Hidden() const {
  // The entity counts as hidden when it or any ancestor has hide exactly 1.
  for (const Entity* e = this; e != nullptr; e = e->parent)
    if (e->hide == 1) return 1;
  return 0;
}

void Entity::FreeEntity() {
  ForgetEntityReferences(this);
  std::erase(entity_list, this);
  if (anim_list) std::erase(animate_list, this);
  // Only types 1 to 99 have a list; type 0 is never joined.
  if (collision_type > 0 && collision_type < kCollisionTypes)
    std::erase(CollisionPair::ent_lists[collision_type], this);
  // The root has no parent, so HostList would give its own child list; the root is skipped here.
  if (this != Global::root_ent) std::erase(HostList(this), this);
  // Each child's own FreeEntity takes it off this list (a child put here by ListChild as well).
  while (!child_list.empty()) {
    // A child listed here through ListChild is freed along with this entity, even though its
    // parent is another entity.
    Entity* child = child_list.front();
    child->FreeEntity();
    // A child that failed to unlink itself must not make this loop spin for ever.
    if (!child_list.empty() && child_list.front() == child) child_list.erase(child_list.begin());
  }
  // Off the lists of the entities that listed this one, and forgotten by those it listed but no
  // longer holds.
  UnlinkListings();
}

void Entity::ListChild(Entity* child) {
  // The child keeps its own parent and is only added to this list, so MQ_Update, ForSubtree and
  // the tree walks visit it here as well. A repeated call adds another child_list entry but
  // records the link only once.
  child_list.push_back(child);
  if (std::ranges::find(child->listed_under_, this) != child->listed_under_.end()) return;
  child->listed_under_.push_back(this);
  listed_children_.push_back(child);
}

void Entity::UnlistChild(Entity* child) {
  // std::erase removes every entry for the child, repeats from ListChild included, and clears both
  // sides of the link record.
  std::erase(child_list, child);
  std::erase(child->listed_under_, this);
  std::erase(listed_children_, child);
}

void Entity::UnlinkListings() {
  // listed_under_ holds the hosts that listed this entity, and each host forgets it in both its
  // child_list and its listing record. listed_children_ covers the other direction: each of those
  // children forgets this host.
  for (Entity* host : listed_under_) {
    std::erase(host->child_list, this);
    std::erase(host->listed_children_, this);
  }
  listed_under_.clear();
  for (Entity* child : listed_children_) std::erase(child->listed_under_, this);
  listed_children_.clear();
}

// ---- Transforms -------------------------------------------------------------------------------

void Entity::MQ_GetMatrix(Matrix* out) const {
  // local is the translation (px, py, -pz) times rotmat times the scale, and the world matrix is
  // the parent's mat times local, so parent->mat must already be current. Example: no parent,
  // position (1, 0, 2) and no turn or scale give grid[12..14] of (1, 0, -2).
  Matrix local;
  local.Translate(px, py, -pz);
  local.Multiply(&rotmat);
  local.Scale(sx, sy, sz);
  if (parent != nullptr) {
    out->Overwrite(&parent->mat);
    out->Multiply(&local);
  } else {
    out->Overwrite(&local);
  }
}

void Entity::MQ_GetInvMatrix(Matrix* out) const {
  // The inverse is built from the members, not from mat: reciprocal scale, transposed rotmat,
  // negated position with z flipped back, then the parent's inverse computed the same way. When
  // any scale axis is 0, no scale is undone at all.
  Matrix inv;
  if (sx != 0 && sy != 0 && sz != 0) inv.Scale(1 / sx, 1 / sy, 1 / sz);
  Matrix rot_t = rotmat;
  rot_t.Transpose();
  inv.Multiply(&rot_t);
  inv.Translate(-px, -py, pz);
  if (parent != nullptr) {
    Matrix parent_inv;
    parent->MQ_GetInvMatrix(&parent_inv);
    inv.Multiply(&parent_inv);
  }
  out->Overwrite(&inv);
}

void Entity::MQ_GetScaleXYZ(float* x, float* y, float* z) const {
  Matrix w;
  MQ_GetMatrix(&w);
  const float* g = w.grid;
  // The bottom row sums to 1 for a matrix without projection, and it divides the lengths of the
  // first three columns, each of which includes every ancestor's scale. Example: grid[0..2] of (2,
  // 0, 0) gives x 2.
  const float div = g[3] + g[7] + g[11] + g[15];
  *x = veclength(g[0], g[1], g[2]) / div;
  *y = veclength(g[4], g[5], g[6]) / div;
  *z = veclength(g[8], g[9], g[10]) / div;
}

void Entity::MQ_Turn(float angle, float ax, float ay, float az, int global) {
  // The angle and axis become a quaternion and then a matrix. global picks Multiply2 instead of
  // Multiply, which sets the side on which the turn joins rotmat.
  float x = 0, y = 0, z = 0, w = 1;
  Quaternion::FromAngleAxis(angle, ax, ay, az, x, y, z, w);
  Matrix q;
  q.FromQuaternion(x, y, z, w);
  if (global)
    rotmat.Multiply2(&q);
  else
    rotmat.Multiply(&q);
}

void Entity::MQ_Update() {
  // This entity's matrix is rebuilt before any child's, because each child builds from its
  // parent's mat.
  MQ_GetMatrix(&mat);
  for (Entity* child : child_list) child->MQ_Update();
}

// The argument is ignored.
void Entity::UpdateMat(int) { MQ_Update(); }

void Entity::UpdateChildren(Entity* entity) {
  // Only the children and their subtrees are rebuilt, not the entity passed in.
  for (Entity* child : entity->child_list) child->MQ_Update();
}

void Entity::PositionEntity(float x, float y, float z, int global) {
  // With global, the world point is first carried into the parent's space.
  if (global) IntoParentSpace(this, x, y, z, 1);
  px = x;
  py = y;
  pz = z;
  MQ_Update();
}

void Entity::MoveEntity(float x, float y, float z) {
  // rotmat turns the step as a direction, so the step follows the entity's own axes but is added
  // in parent space.
  rotmat.TransformVec(x, y, z, 0);
  px += x;
  py += y;
  pz += z;
  MQ_Update();
}

void Entity::TranslateEntity(float x, float y, float z, int global) {
  // With global, the world step is carried into the parent's space as a direction. Otherwise it is
  // added as a parent-space step and ignores the entity's turn.
  if (global) IntoParentSpace(this, x, y, z, 0);
  px += x;
  py += y;
  pz += z;
  MQ_Update();
}

void Entity::RotateEntity(float pitch, float yaw, float roll, int global) {
  // The rotation is replaced, not added to.
  rotmat.LoadIdentity();
  rotmat.Rotate(pitch, yaw, roll);
  // For global, the parent's inverse is folded in with Multiply2, after clearing its translation
  // and multiplying its first three columns by the parent's local sx, sy and sz.
  if (global && parent != nullptr) {
    Matrix q;
    parent->MQ_GetInvMatrix(&q);
    ClearTranslation(q);
    const float scale[3] = {parent->sx, parent->sy, parent->sz};
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) q.grid[col * 4 + row] *= scale[col];
    rotmat.Multiply2(&q);
  }
  MQ_Update();
}

void Entity::TurnEntity(float pitch, float yaw, float roll, int global) {
  // The angles turn in the order pitch, yaw, roll, each as a separate turn about X, Y and Z. The
  // order changes the result, and zero angles are skipped.
  if (pitch != 0) MQ_Turn(pitch, 1, 0, 0, global);
  if (yaw != 0) MQ_Turn(yaw, 0, 1, 0, global);
  if (roll != 0) MQ_Turn(roll, 0, 0, 1, global);
  MQ_Update();
}

void Entity::PointEntity(Entity* target, float roll) {
  if (target == nullptr) return;  // nothing to point at
  float x0, y0, z0, x1, y1, z1;
  // Pitch comes from the height difference over the horizontal distance, and yaw from the x and z
  // differences. RotateEntity with global 1 then replaces the whole rotation, using the given
  // roll.
  WorldPosition(this, x0, y0, z0);
  WorldPosition(target, x1, y1, z1);
  const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  const float pitch = static_cast<float>(atan2deg(dy, std::sqrt(dx * dx + dz * dz)));
  const float yaw = static_cast<float>(atan2deg(-dx, dz));
  RotateEntity(pitch, yaw, roll, 1);
}

void Entity::AlignToVector(float vx, float vy, float vz, int axis, float rate) {
  // Only axis 1 (x), 2 (y) or 3 (z) is accepted, and a vector shorter than 0.000001 is ignored.
  if (axis < 1 || axis > 3) return;
  if (veclength(vx, vy, vz) < 0.000001f) return;

  // Both directions are measured in the parent's space, where rotmat turns.
  TFormVector(vx, vy, vz, nullptr, parent);
  // These values are read at once, because the TFormNormal call below overwrites
  // tformed_x..tformed_z. Both z values are negated alike.
  float tx = tformed_x, ty = tformed_y, tz = -tformed_z;
  const float target_len = veclength(tx, ty, tz);
  TFormNormal(axis == 1 ? 1.f : 0.f, axis == 2 ? 1.f : 0.f, axis == 3 ? 1.f : 0.f, this, parent);
  const float cx = tformed_x, cy = tformed_y, cz = -tformed_z;
  // TFormNormal gives zeros for an axis it cannot normalise, and that case leaves the rotation
  // alone.
  if (target_len < 0.000001f || veclength(cx, cy, cz) == 0) return;
  tx /= target_len;
  ty /= target_len;
  tz /= target_len;

  Matrix m;
  // This is the rotation that takes the current axis onto the unit target; Multiply2 folds it into
  // rotmat below.
  m.FromToRotation(cx, cy, cz, tx, ty, tz);
  if (rate < 1) {
    Matrix full = m;
    Matrix::InterpolateMatrix(&m, &full, rate);
  }
  rotmat.Multiply2(&m);
  MQ_Update();
}

void Entity::ScaleEntity(float x, float y, float z, int global) {
  // Dividing by the product of every ancestor's local scale makes the world scale equal the given
  // value. Example: a parent of sx 2 under a grandparent of sx 3, with global x 12, gives sx 2. A
  // zero product on an axis leaves that value undivided.
  if (global && parent != nullptr) {
    const float cx = ChainScale(parent, &Entity::sx);
    const float cy = ChainScale(parent, &Entity::sy);
    const float cz = ChainScale(parent, &Entity::sz);
    if (cx != 0) x /= cx;
    if (cy != 0) y /= cy;
    if (cz != 0) z /= cz;
  }
  sx = x;
  sy = y;
  sz = z;
  MQ_Update();
}

void Entity::SetMatrix(const Matrix* matrix) {
  // mat is written directly and px..pz are derived from it below, but rotmat and sx..sz keep their
  // values. The next MQ_Update on this entity or an ancestor rebuilds mat from the members and
  // keeps only the position. Children are not updated.
  mat.Overwrite(matrix);
  // The translation back in the command frame, then into the parent's space.
  TFormPoint(mat.grid[12], mat.grid[13], -mat.grid[14], nullptr, parent);
  px = tformed_x;
  py = tformed_y;
  pz = tformed_z;
}

// Global values come from mat as last rebuilt (z flipped back); local values come from the
// members.
float Entity::EntityX(int global) const { return global ? mat.grid[12] : px; }
float Entity::EntityY(int global) const { return global ? mat.grid[13] : py; }
float Entity::EntityZ(int global) const { return global ? -mat.grid[14] : pz; }
float Entity::EntityPitch(int global) const { return ChainRotation(this, global).GetPitch(); }
float Entity::EntityYaw(int global) const { return ChainRotation(this, global).GetYaw(); }
float Entity::EntityRoll(int global) const { return ChainRotation(this, global).GetRoll(); }
float Entity::EntityScaleX(int global) const { return global ? ChainScale(this, &Entity::sx) : sx; }
float Entity::EntityScaleY(int global) const { return global ? ChainScale(this, &Entity::sy) : sy; }
float Entity::EntityScaleZ(int global) const { return global ? ChainScale(this, &Entity::sz) : sz; }

float Entity::EntityDistanceSquared(const Entity* other) const {
  // World positions are read from mat. z is not flipped, which makes no difference once squared.
  const float dx = other->mat.grid[12] - mat.grid[12];
  const float dy = other->mat.grid[13] - mat.grid[13];
  const float dz = other->mat.grid[14] - mat.grid[14];
  return dx * dx + dy * dy + dz * dz;
}

float Entity::EntityDistance(const Entity* other) const { return std::sqrt(EntityDistanceSquared(other)); }

float Entity::DeltaYaw(const Entity* other) const {
  float x0, y0, z0, x1, y1, z1;
  WorldPosition(this, x0, y0, z0);
  WorldPosition(other, x1, y1, z1);
  // The result is the world heading toward the other entity minus this entity's own global yaw;
  // the difference is not wrapped into any range here.
  return static_cast<float>(-atan2deg(x1 - x0, z1 - z0) - EntityYaw(1));
}

float Entity::DeltaPitch(const Entity* other) const {
  float x0, y0, z0, x1, y1, z1;
  WorldPosition(this, x0, y0, z0);
  WorldPosition(other, x1, y1, z1);
  const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  // The elevation toward the other entity, measured with -dy, is added to the global pitch and the
  // sum is negated.
  return static_cast<float>(-(EntityPitch(1) + atan2deg(-dy, std::sqrt(dx * dx + dz * dz))));
}

void Entity::TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest) {
  Transform(x, y, z, src, dest, 1);
}

void Entity::TFormVector(float x, float y, float z, const Entity* src, const Entity* dest) {
  Transform(x, y, z, src, dest, 0);
}

void Entity::TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest) {
  // The result is normalised after the transform. Example: (3, 0, 4) with no src or dest gives
  // (0.6, 0, 0.8). A zero or non-finite length gives (0, 0, 0).
  Transform(x, y, z, src, dest, 0);
  const float len = veclength(tformed_x, tformed_y, tformed_z);
  if (len == 0 || !std::isfinite(len)) {  // no direction to normalise
    tformed_x = tformed_y = tformed_z = 0;
    return;
  }
  tformed_x /= len;
  tformed_y /= len;
  tformed_z /= len;
}

// ---- Appearance -------------------------------------------------------------------------------

void Entity::EntityColor(float red, float green, float blue, int recursive) {
  // Colours are given from 0 to 255 and stored from 0 to 1. recursive 1 repaints the whole
  // subtree.
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.BrushColor(red, green, blue); });
}

void Entity::EntityColor(float red, float green, float blue, float alpha, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) {
    e->brush.BrushColor(red, green, blue);
    e->brush.alpha = alpha;
  });
}

void Entity::EntityRed(float red, int recursive) {
  // This uses the same scaling as BrushColor: 255 becomes 1, and 128 becomes about 0.502.
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.red = static_cast<float>(red * kColourScale); });
}

void Entity::EntityGreen(float green, int recursive) {
  ForSubtree(this, recursive,
             [&](Entity* e) { e->brush.green = static_cast<float>(green * kColourScale); });
}

void Entity::EntityBlue(float blue, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.blue = static_cast<float>(blue * kColourScale); });
}

void Entity::EntityAlpha(float alpha, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.alpha = alpha; });
}

void Entity::EntityShininess(float shine, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.shine = shine; });
}

void Entity::EntityBlend(int blend, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) {
    e->brush.blend = blend;
    // A mesh draws with the surface's blend where its own is 0, so its surfaces follow too.
    e->SurfacesFollowBlend(blend);
  });
}

void Entity::EntityFX(int fx, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.fx = fx; });
}

void Entity::EntityTexture(Texture* texture, int frame, int index, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->brush.BrushTexture(texture, frame, index); });
}

void Entity::PaintEntity(const Brush* b) {
  // The whole brush is copied by value, name included; textures are shared, not copied. A null
  // brush leaves the entity's brush as it was.
  if (b != nullptr) brush = *b;
}

// The result is a new heap copy of the entity's brush, which the caller frees with
// Brush::FreeBrush.
Brush* Entity::GetEntityBrush() const { return brush.Copy(); }

void Entity::EntityOrder(int new_order, int recursive) {
  ForSubtree(this, recursive, [&](Entity* e) { e->order = new_order; });
}

// ---- Collision and pick settings --------------------------------------------------------------

namespace {

// Record i (from 1) of the entity, or null out of range.
const CollisionImpact* Impact(const Entity* e, int i) {
  // Records count from 1 and are bounded by whichever is smaller, no_collisions or the number of
  // stored records.
  if (i < 1 || i > e->no_collisions || i > static_cast<int>(e->collision.size())) return nullptr;
  return e->collision[i - 1];
}

template <class T>
T ImpactValue(const Entity* e, int i, T CollisionImpact::*member) {
  const CollisionImpact* impact = Impact(e, i);
  // An index out of range gives a value-initialised T: 0 for numbers, null for pointers.
  return impact != nullptr ? impact->*member : T{};
}

// old_x..old_z take the current world position in the command frame.
void RecordOldPosition(Entity* e) { WorldPosition(e, e->old_x, e->old_y, e->old_z); }

}  // namespace

void Entity::EntityType(int type, int recursive) {
  // Accepted types run from -99 to 99. A negative type sets dynamic on this entity only, never on
  // its descendants, and is then used as its positive value; a positive type leaves dynamic as it
  // was. Example: -5 sets dynamic to 1 and the type to 5.
  if (type <= -kCollisionTypes || type >= kCollisionTypes) return;
  if (type < 0) {
    dynamic = 1;
    type = -type;
  }
  ForSubtree(this, recursive, [type](Entity* e) {
    // An entity that already has the type is not listed again, but its old position is still
    // recorded. Type 0 only takes the entity off its old list.
    if (e->collision_type != type) {
      if (e->collision_type > 0 && e->collision_type < kCollisionTypes)
        std::erase(CollisionPair::ent_lists[e->collision_type], e);
      if (type != 0) CollisionPair::ent_lists[type].push_back(e);
    }
    RecordOldPosition(e);
    e->collision_type = type;
  });
}

int Entity::GetEntityType() const { return collision_type; }

void Entity::EntityRadius(float rx, float ry) {
  radius_x = rx;
  // A zero ry copies rx.
  radius_y = ry != 0 ? ry : rx;
}

void Entity::EntityBox(float x, float y, float z, float w, float h, float d) {
  box_x = x;
  box_y = y;
  box_z = z;
  box_w = w;
  box_h = h;
  box_d = d;
}

void Entity::ResetEntity() {
  // The entity owns these records, so they are deleted here. The current world position then
  // becomes the old one.
  no_collisions = 0;
  for (CollisionImpact* impact : collision) delete impact;
  collision.clear();
  RecordOldPosition(this);
}

// no_collisions may exceed the number of stored records; the accessors below check both.
int Entity::CountCollisions() const { return no_collisions; }
float Entity::CollisionX(int i) const { return ImpactValue(this, i, &CollisionImpact::x); }
float Entity::CollisionY(int i) const { return ImpactValue(this, i, &CollisionImpact::y); }
float Entity::CollisionZ(int i) const { return ImpactValue(this, i, &CollisionImpact::z); }
float Entity::CollisionNX(int i) const { return ImpactValue(this, i, &CollisionImpact::nx); }
float Entity::CollisionNY(int i) const { return ImpactValue(this, i, &CollisionImpact::ny); }
float Entity::CollisionNZ(int i) const { return ImpactValue(this, i, &CollisionImpact::nz); }
float Entity::CollisionTime(int i) const { return ImpactValue(this, i, &CollisionImpact::time); }
Entity* Entity::CollisionEntity(int i) const { return ImpactValue(this, i, &CollisionImpact::entity); }
Surface* Entity::CollisionSurface(int i) const {
  return ImpactValue(this, i, &CollisionImpact::surface);
}
int Entity::CollisionTriangle(int i) const { return ImpactValue(this, i, &CollisionImpact::triangle); }

Entity* Entity::EntityCollided(int type) const {
  // The entity's own records are searched first, in order, and the first hit entity of the given
  // type is returned. Only after that is the type range-checked, before indexing ent_lists. The
  // answer is then the first entity of that type whose records name this entity.
  for (int i = 1; i <= no_collisions; ++i) {
    Entity* hit = CollisionEntity(i);
    if (hit != nullptr && hit->collision_type == type) return hit;
  }
  if (type < 0 || type >= kCollisionTypes) return nullptr;
  for (Entity* other : CollisionPair::ent_lists[type])
    for (int j = 1; j <= other->no_collisions; ++j)
      if (other->CollisionEntity(j) == this) return other;
  return nullptr;
}

