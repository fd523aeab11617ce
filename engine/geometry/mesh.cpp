// Mesh record: creation, surfaces, the three kinds of copy, release and the loader dispatch.
// Surfaces and trees are owned by a share (see mesh.h) that repeats hold too.
#include "engine/geometry/mesh.h"

#include <algorithm>
#include <unordered_set>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/geometry/surface_copy.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/brush.h"
#include "engine/scene/collision_impact.h"
#include "engine/scene/global.h"


// Everything a mesh and its repeats own together; the last holder deletes it all. Meshes that
// list the same surfaces collide through one tree, and a tree goes as soon as no member uses it.
struct Mesh::Share {
  std::unordered_set<Surface*> surfaces;
  std::vector<CollisionTree*> trees;
  std::vector<Mesh*> members;  // every mesh holding this share

  void Take(Surface* s) {
    if (s) surfaces.insert(s);
  }
  void Take(CollisionTree* t) {
    if (t && std::find(trees.begin(), trees.end(), t) == trees.end()) trees.push_back(t);
  }
  // Deletes the tree once no member collides through it.
  void Release(CollisionTree* t) {
    if (!t) return;
    for (const Mesh* m : members)
      if (m->col_tree == t) return;
    std::erase(trees, t);
    DestroyTree(t);
  }
  // An edit through any member may have moved the shared surfaces: every member's tree is then
  // out of date and goes, and each builds (or takes from a twin) a new one on its next use.
  void DropTreesAfterEdits() {
    const bool edited = std::any_of(members.begin(), members.end(), [](const Mesh* m) { return m->reset_col_tree == 1; });
    if (!edited) return;
    for (Mesh* m : members) {
      m->reset_col_tree = 0;
      m->SetTree(nullptr);
    }
  }
  ~Share() {
    for (Surface* s : surfaces) delete s;
    for (CollisionTree* t : trees) DestroyTree(t);
  }
};

Mesh::Readers Mesh::readers;

Mesh::Mesh() : share_(std::make_shared<Share>()), live_index_(live_meshes_.size()) {
  share_->members.push_back(this);
  live_meshes_.push_back(this);
}

Mesh::~Mesh() {
  // Off the registry in constant time: the last entry takes this one's place.
  live_meshes_[live_index_] = live_meshes_.back();
  live_meshes_[live_index_]->live_index_ = live_index_;
  live_meshes_.pop_back();
  if (!share_) return;
  // Surfaces a reader put straight into the lists belong to the mesh as well.
  if (no_surfs >= 0) {
    for (Surface* s : surf_list) share_->Take(s);
    for (Surface* s : anim_surf_list) share_->Take(s);
  }
  std::erase(share_->members, this);
  share_->Take(col_tree);
  share_->Release(col_tree);
}

void Mesh::Own(Surface* s) { share_->Take(s); }

void Mesh::SetTree(CollisionTree* tree) {
  CollisionTree* old = col_tree;
  col_tree = tree;
  share_->Take(tree);
  if (old != tree) share_->Release(old);
}

void Mesh::DropTree() { SetTree(nullptr); }

void Mesh::ShareSurfaces(Mesh& other) const {
  if (other.share_ == share_) return;
  other.SetTree(nullptr);
  std::erase(other.share_->members, &other);
  other.share_ = share_;
  share_->members.push_back(&other);
}

CollisionTree* Mesh::TwinTree() const {
  for (const Mesh* m : share_->members)
    if (m != this && m->col_tree && m->surf_list == surf_list) return m->col_tree;
  return nullptr;
}

void Mesh::DropSharedTreesAfterEdits() { share_->DropTreesAfterEdits(); }

// ---- Creation and surfaces ----

Mesh* Mesh::CreateMesh(Entity* parent) {
  Mesh* mesh = new Mesh();
  mesh->class_name = "Mesh";
  mesh->AddParent(parent);
  entity_list.push_back(mesh);
  mesh->UpdateMat();
  return mesh;
}

Surface* Mesh::CreateSurface(const Brush* brush) {
  Surface* s = new Surface();
  if (brush) {
    delete s->brush;
    s->brush = brush->Copy();
  }
  Own(s);
  surf_list.push_back(s);
  ++no_surfs;
  reset_bounds = 1;
  reset_col_tree = 1;
  return s;
}

int Mesh::CountSurfaces() const { return no_surfs; }

Surface* Mesh::GetSurface(int n) const {
  if (n < 1 || static_cast<size_t>(n) > surf_list.size()) return nullptr;
  return surf_list[n - 1];
}

// ---- Copies ----

namespace {

// Copies the listed members of one object into another.
template <typename T, typename... Member>
void CopyMembers(const T& from, T& to, Member T::*... members) {
  ((to.*members = from.*members), ...);
}

// A surface copy as CopyEntity makes it: geometry and brush, no bones, default shader.
Surface* CopyDrawnSurface(const Surface& src) {
  Surface* s = new Surface();
  engine::CopySurfaceGeometry(src, *s);
  delete s->brush;
  s->brush = src.brush->Copy();
  engine::CopySurfaceSizes(src, *s);
  return s;
}

// An animated surface copy: positions and (with_bones) the bone bindings, no triangles.
Surface* CopyAnimSurface(const Surface& src, bool with_bones) {
  Surface* s = new Surface();
  CopyMembers(src, *s, &Surface::no_verts, &Surface::vert_coords);
  if (with_bones) engine::CopyBoneBindings(src, *s);
  engine::CopySurfaceSizes(src, *s);
  return s;
}

// Animation state (anim_list aside: that says whether an entity is on animate_list).
void CopyAnimationState(const Entity& from, Entity& to) {
  CopyMembers(from, to, &Entity::anim, &Entity::anim_render, &Entity::anim_mode,
              &Entity::anim_time, &Entity::anim_speed, &Entity::anim_seq, &Entity::anim_trans,
              &Entity::anim_dir, &Entity::anim_seqs_first, &Entity::anim_seqs_last,
              &Entity::no_seqs, &Entity::anim_update);
}

// Collision and pick settings, names, order, brush and cull radius: what every copy shares.
void CopyEntitySettings(const Entity& from, Entity& to) {
  CopyMembers(from, to, &Entity::collision_type, &Entity::radius_x, &Entity::radius_y,
              &Entity::box_x, &Entity::box_y, &Entity::box_z, &Entity::box_w, &Entity::box_h,
              &Entity::box_d, &Entity::pick_mode, &Entity::obscurer, &Entity::name,
              &Entity::class_name, &Entity::order, &Entity::brush, &Entity::cull_radius);
  to.hide = 0;
}

void CopyBounds(const Mesh& from, Mesh& to) {
  CopyMembers(from, to, &Mesh::min_x, &Mesh::min_y, &Mesh::min_z, &Mesh::max_x, &Mesh::max_y,
              &Mesh::max_z);
}

}  // namespace

Mesh* Mesh::CopyEntity(Entity* parent) {
  Mesh* copy = engine::CopyChildren(*this, new Mesh());

  copy->AddParent(parent);
  entity_list.push_back(copy);
  CopyAnimationState(*this, *copy);
  // anim_list says "on animate_list": it holds for the copy only when the copy joins.
  copy->anim_list = 0;
  if (anim_update != 0) {
    animate_list.push_back(copy);
    copy->anim_list = 1;
  }
  engine::JoinSourceLists(*this, *copy);

  copy->mat = mat;
  if (parent) {
    copy->mat = parent->mat;
    copy->mat.Multiply(&mat);
  }
  copy->rotmat = rotmat;
  CopyMembers<Entity>(*this, *copy, &Entity::px, &Entity::py, &Entity::pz, &Entity::sx,
                      &Entity::sy, &Entity::sz, &Entity::rx, &Entity::ry, &Entity::rz,
                      &Entity::qw, &Entity::qx, &Entity::qy, &Entity::qz);
  CopyEntitySettings(*this, *copy);
  CopyBounds(*this, *copy);
  copy->no_surfs = no_surfs;

  for (Surface* s : surf_list) {
    Surface* c = CopyDrawnSurface(*s);
    copy->Own(c);
    copy->surf_list.push_back(c);
  }
  for (Surface* s : anim_surf_list) {
    Surface* c = CopyAnimSurface(*s, true);
    copy->Own(c);
    copy->anim_surf_list.push_back(c);
  }
  // The first frame's set: the copies made above where it is listed, else copies of its own.
  for (Surface* s : first_frame_set_) {
    const auto listed = std::find(anim_surf_list.begin(), anim_surf_list.end(), s);
    Surface* c = listed != anim_surf_list.end() ? copy->anim_surf_list[static_cast<size_t>(listed - anim_surf_list.begin())]
                                               : CopyAnimSurface(*s, true);
    copy->Own(c);
    copy->first_frame_set_.push_back(c);
  }
  // The copy builds its own tree on first use, so no tree is owned twice.
  copy->col_tree = nullptr;
  copy->reset_col_tree = 1;
  copy->reset_bounds = reset_bounds;
  CopyBonesList(copy, copy->bones);
  for (Bone* bone : copy->bones) bone->listed_in_ = copy;
  return copy;
}

void Mesh::SurfacesFollowBlend(int blend) {
  for (Surface* s : surf_list)
    if (s != nullptr && s->brush != nullptr) s->brush->blend = blend;
}

Mesh* Mesh::CopyMesh(Entity* parent) {
  Mesh* copy = CreateMesh(parent);
  AddMesh(copy);
  return copy;
}

Mesh* Mesh::RepeatMesh(Entity* parent) {
  Mesh* rep = CreateMesh(parent);
  engine::JoinSourceLists(*this, *rep);

  CopyEntitySettings(*this, *rep);
  CopyAnimationState(*this, *rep);
  rep->anim_render = anim_mode != 0 ? 1 : 0;
  rep->anim_list = 0;  // the repeat is not on animate_list
  CopyBounds(*this, *rep);

  ShareSurfaces(*rep);
  rep->no_surfs = -1;
  rep->surf_list = surf_list;

  if ((anim & ~64) != 0) {
    // Bake every frame of sequence 0 into animated surfaces both meshes then pick from: set i
    // from entry i x S. The first S entries are also the ones drawn, so posing another frame
    // replaces them; the first frame's set is kept apart to go back to (Animation::AnimateMesh).
    const int first = anim_seqs_first.empty() ? 0 : anim_seqs_first[0];
    const int last = anim_seqs_last.empty() ? -1 : anim_seqs_last[0];
    const size_t per_frame = anim_surf_list.size();
    std::vector<Surface*> baked;
    for (long long k = first; k <= last; ++k) {  // wide: last may be the largest int
      Animation::AnimateMesh(this, static_cast<float>(k), first, last);
      for (Surface* s : anim_surf_list) {
        Surface* frame = CopyAnimSurface(*s, false);
        Own(frame);
        baked.push_back(frame);
      }
    }
    // The surfaces dropped from this mesh's list stay owned by the share: an earlier repeat
    // may still list them.
    if (no_surfs >= 0)
      for (Surface* s : anim_surf_list) share_->Take(s);
    first_frame_set_.assign(baked.begin(), baked.begin() + static_cast<ptrdiff_t>(std::min(per_frame, baked.size())));
    rep->first_frame_set_ = first_frame_set_;
    anim_surf_list = baked;
    rep->anim_surf_list = baked;
    anim = 64;
    rep->anim = 64;
  } else {
    rep->anim_surf_list = anim_surf_list;
    rep->first_frame_set_ = first_frame_set_;
    rep->anim = anim;
  }

  TreeCheck();
  rep->SetTree(col_tree);
  rep->reset_bounds = reset_bounds;
  return rep;
}

void Mesh::LendSurfaces(Mesh& copy) const {
  ShareSurfaces(copy);
  copy.no_surfs = -1;
  copy.surf_list = surf_list;
  if (anim_render == 0) return;
  copy.anim = anim;
  copy.anim_render = anim_render;
  copy.anim_surf_list = anim_surf_list;
}

void Mesh::CopyBonesList(Entity* ent, std::vector<Bone*>& out) {
  if (!ent) return;
  for (size_t i = 0; i < ent->child_list.size(); ++i) {
    Entity* child = ent->child_list[i];
    if (Bone* bone = dynamic_cast<Bone*>(child)) out.push_back(bone);
    CopyBonesList(child, out);
  }
}

// ---- Release ----

void Mesh::FreeEntity() {
  // Bones hung elsewhere outlive this list: they must not point back at it.
  for (Bone* bone : bones)
    if (bone && bone->listed_in_ == this) bone->listed_in_ = nullptr;
  bones.clear();
  Entity::FreeEntity();
  delete this;  // the destructor hands the surfaces and tree to the share, which the last holder frees
}

void Mesh::CollectTwins(const Surface* surface, std::vector<Surface*>& doomed) const {
  const size_t count = surf_list.size();
  auto doom = [&doomed](Surface* s) {
    if (s && std::find(doomed.begin(), doomed.end(), s) == doomed.end()) doomed.push_back(s);
  };
  // The twins of entry index sit at index in every set of count entries (any baked sets, the
  // first of them the one drawn) and in the first frame's set kept apart.
  for (size_t index = 0; index < count; ++index) {
    if (surf_list[index] != surface) continue;
    for (size_t k = index; k < anim_surf_list.size(); k += count) doom(anim_surf_list[k]);
    if (index < first_frame_set_.size()) doom(first_frame_set_[index]);
  }
}

bool Mesh::UnlistSurfaces(const std::vector<Surface*>& doomed) {
  auto gone = [&doomed](const Surface* s) { return std::find(doomed.begin(), doomed.end(), s) != doomed.end(); };
  const bool listed = std::any_of(surf_list.begin(), surf_list.end(), gone) ||
                      std::any_of(anim_surf_list.begin(), anim_surf_list.end(), gone) ||
                      std::any_of(first_frame_set_.begin(), first_frame_set_.end(), gone);
  for (Surface* s : doomed) share_->surfaces.erase(s);  // owned here though no longer listed, too
  if (!listed) return false;
  // Each base entry goes with the entries that pair with it, highest first so that the lower
  // entries keep their places; what is left over is then taken out wherever it stands.
  for (size_t index = surf_list.size(); index-- > 0;) {
    if (!gone(surf_list[index])) continue;
    const size_t count = surf_list.size();
    for (size_t set = anim_surf_list.size() / count + 1; set-- > 0;) {
      const size_t k = set * count + index;
      if (k < anim_surf_list.size() && gone(anim_surf_list[k]))
        anim_surf_list.erase(anim_surf_list.begin() + static_cast<ptrdiff_t>(k));
    }
    if (index < first_frame_set_.size() && gone(first_frame_set_[index]))
      first_frame_set_.erase(first_frame_set_.begin() + static_cast<ptrdiff_t>(index));
    surf_list.erase(surf_list.begin() + static_cast<ptrdiff_t>(index));
    if (no_surfs > 0) --no_surfs;
  }
  std::erase_if(anim_surf_list, gone);
  std::erase_if(first_frame_set_, gone);
  reset_bounds = 1;
  reset_col_tree = 1;
  return true;
}

void Mesh::FreeSurface(Surface* surface) {
  if (!surface) return;
  // What goes: the surface, and the animated twins of every entry that lists it as a base.
  std::vector<Surface*> doomed{surface};
  for (Mesh* mesh : live_meshes_) mesh->CollectTwins(surface, doomed);
  // No mesh may list or own any of them afterwards, registered or not, wherever and however
  // often it lists them.
  for (Mesh* mesh : live_meshes_) mesh->UnlistSurfaces(doomed);
  for (Entity* entity : entity_list)
    for (CollisionImpact* impact : entity->collision)
      if (impact && std::find(doomed.begin(), doomed.end(), impact->surface) != doomed.end())
        impact->surface = nullptr;
  if (std::find(doomed.begin(), doomed.end(), Picker::picked_surface) != doomed.end())
    Picker::picked_surface = nullptr;
  for (Surface* s : doomed) delete s;  // the destructor deletes its buffers and brush
}

bool Mesh::ListSurface(Surface* surface, bool animated) {
  if (!surface) return false;
  // A surface belongs to the share of the meshes that list it; one that another share owns or
  // lists would be deleted by both.
  for (const Mesh* other : live_meshes_) {
    if (other->share_ == share_) continue;
    if (other->share_->surfaces.count(surface) != 0) return false;  // owned there, listed or not
    for (const auto* list : {&other->surf_list, &other->anim_surf_list, &other->first_frame_set_})
      if (std::find(list->begin(), list->end(), surface) != list->end()) return false;
  }
  (animated ? anim_surf_list : surf_list).push_back(surface);
  Own(surface);
  return true;
}

void Mesh::Update() {}

// ---- Loading ----

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Mesh* Mesh::LoadAnimMesh(const std::string& file, Entity* parent) {
  Readers::Reader reader = readers.b3d;
  if (EndsWith(file, ".3ds"))
    reader = readers.three_ds;
  else if (EndsWith(file, ".md2"))
    reader = readers.md2;
  return reader ? reader(file, parent) : nullptr;
}

Mesh* Mesh::LoadMesh(const std::string& file, Entity* parent) {
  if (EndsWith(file, ".3ds")) return readers.three_ds ? readers.three_ds(file, parent) : nullptr;
  if (EndsWith(file, ".x")) return readers.x ? readers.x(file, parent) : nullptr;
  Mesh* loaded = LoadAnimMesh(file, nullptr);
  if (!loaded) return nullptr;
  Mesh* mesh = loaded->CollapseAnimMesh(nullptr);
  loaded->FreeEntity();
  mesh->class_name = "Mesh";
  mesh->AddParent(parent);
  entity_list.push_back(mesh);
  mesh->UpdateMat();
  return mesh;
}
