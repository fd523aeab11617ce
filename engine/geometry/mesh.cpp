// Mesh record: creation, surfaces, the three kinds of copy, release and the loader dispatch.
// Surfaces and trees are owned by a share (see mesh.h) that repeats hold too.
#include "engine/geometry/mesh.h"

#include <algorithm>
#include <unordered_set>

#include "engine/geometry/collision_pair.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/global.h"
#include "engine/scene/brush.h"

#if __has_include("engine/geometry/bone.h")
#include "engine/geometry/bone.h"
#define MESH_HAS_BONES 1
#endif
#if __has_include("engine/geometry/animation.h")
#include "engine/geometry/animation.h"
#define MESH_HAS_ANIMATION 1
#endif

// Everything a mesh and its repeats own together; the last holder deletes it all.
struct Mesh::Share {
  std::unordered_set<Surface*> surfaces;
  std::vector<CollisionTree*> trees;

  void Take(Surface* s) {
    if (s) surfaces.insert(s);
  }
  void Take(CollisionTree* t) {
    if (t && std::find(trees.begin(), trees.end(), t) == trees.end()) trees.push_back(t);
  }
  ~Share() {
    for (Surface* s : surfaces) delete s;
    for (CollisionTree* t : trees) DestroyTree(t);
  }
};

Mesh::Readers Mesh::readers;

Mesh::Mesh() : share_(std::make_shared<Share>()) {}

Mesh::~Mesh() {
  // Surfaces a reader put straight into the lists belong to the mesh as well.
  if (share_ && no_surfs >= 0) {
    for (Surface* s : surf_list) share_->Take(s);
    for (Surface* s : anim_surf_list) share_->Take(s);
  }
  if (share_) share_->Take(col_tree);
}

void Mesh::Own(Surface* s) { share_->Take(s); }

void Mesh::DropTree() {
  if (!col_tree) return;
  auto& trees = share_->trees;
  const bool listed = std::find(trees.begin(), trees.end(), col_tree) != trees.end();
  if (share_.use_count() == 1) {
    // Nobody else can hold this tree: delete it now.
    if (listed) std::erase(trees, col_tree);
    DestroyTree(col_tree);
  } else {
    share_->Take(col_tree);  // a repeat may still collide through it
  }
  col_tree = nullptr;
}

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

// A surface copy as CopyEntity makes it: geometry and brush, no bones, default shader.
Surface* CopyDrawnSurface(const Surface& src) {
  Surface* s = new Surface();
  s->no_verts = src.no_verts;
  s->no_tris = src.no_tris;
  s->vert_coords = src.vert_coords;
  s->vert_norm = src.vert_norm;
  s->vert_tex_coords0 = src.vert_tex_coords0;
  s->vert_tex_coords1 = src.vert_tex_coords1;
  s->vert_col = src.vert_col;
  s->tris = src.tris;
  delete s->brush;
  s->brush = src.brush->Copy();
  s->vert_array_size = src.vert_array_size;
  s->tri_array_size = src.tri_array_size;
  s->vmin = src.vmin;
  s->vmax = src.vmax;
  s->vbo_enabled = src.vbo_enabled;
  return s;
}

// An animated surface copy: positions and (with_bones) the bone bindings, no triangles.
Surface* CopyAnimSurface(const Surface& src, bool with_bones) {
  Surface* s = new Surface();
  s->no_verts = src.no_verts;
  s->vert_coords = src.vert_coords;
  if (with_bones) {
    s->vert_bone1_no = src.vert_bone1_no;
    s->vert_bone2_no = src.vert_bone2_no;
    s->vert_bone3_no = src.vert_bone3_no;
    s->vert_bone4_no = src.vert_bone4_no;
    s->vert_weight1 = src.vert_weight1;
    s->vert_weight2 = src.vert_weight2;
    s->vert_weight3 = src.vert_weight3;
    s->vert_weight4 = src.vert_weight4;
  }
  s->vert_array_size = src.vert_array_size;
  s->tri_array_size = src.tri_array_size;
  s->vmin = src.vmin;
  s->vmax = src.vmax;
  s->vbo_enabled = src.vbo_enabled;
  return s;
}

void CopyAnimationState(const Entity& from, Entity& to) {
  to.anim = from.anim;
  to.anim_render = from.anim_render;
  to.anim_mode = from.anim_mode;
  to.anim_time = from.anim_time;
  to.anim_speed = from.anim_speed;
  to.anim_seq = from.anim_seq;
  to.anim_trans = from.anim_trans;
  to.anim_dir = from.anim_dir;
  to.anim_seqs_first = from.anim_seqs_first;
  to.anim_seqs_last = from.anim_seqs_last;
  to.no_seqs = from.no_seqs;
  to.anim_update = from.anim_update;
}

void CopyCollisionSettings(const Entity& from, Entity& to) {
  to.collision_type = from.collision_type;
  to.radius_x = from.radius_x;
  to.radius_y = from.radius_y;
  to.box_x = from.box_x;
  to.box_y = from.box_y;
  to.box_z = from.box_z;
  to.box_w = from.box_w;
  to.box_h = from.box_h;
  to.box_d = from.box_d;
  to.pick_mode = from.pick_mode;
  to.obscurer = from.obscurer;
}

void CopyBounds(const Mesh& from, Mesh& to) {
  to.min_x = from.min_x;
  to.min_y = from.min_y;
  to.min_z = from.min_z;
  to.max_x = from.max_x;
  to.max_y = from.max_y;
  to.max_z = from.max_z;
}

// Lists a copy where its source's settings say it belongs.
void JoinLists(const Entity& source, Entity& copy) {
  if (source.collision_type > 0 && source.collision_type < kCollisionTypes)
    CollisionPair::ent_lists[source.collision_type].push_back(&copy);
  if (source.pick_mode != 0) Picker::pick_list.push_back(&copy);
}

}  // namespace

Mesh* Mesh::CopyEntity(Entity* parent) {
  Mesh* copy = new Mesh();
  // By index: copying under one of our own descendants must not disturb this walk.
  for (size_t i = 0; i < child_list.size(); ++i) child_list[i]->CopyEntity(copy);

  copy->AddParent(parent);
  entity_list.push_back(copy);
  CopyAnimationState(*this, *copy);
  // anim_list says "on animate_list": it holds for the copy only when the copy joins.
  copy->anim_list = 0;
  if (anim_update != 0) {
    animate_list.push_back(copy);
    copy->anim_list = 1;
  }
  JoinLists(*this, *copy);

  copy->mat = mat;
  if (parent) {
    copy->mat = parent->mat;
    copy->mat.Multiply(&mat);
  }
  copy->rotmat = rotmat;
  copy->px = px, copy->py = py, copy->pz = pz;
  copy->sx = sx, copy->sy = sy, copy->sz = sz;
  copy->rx = rx, copy->ry = ry, copy->rz = rz;
  copy->qw = qw, copy->qx = qx, copy->qy = qy, copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->brush = brush;
  copy->cull_radius = cull_radius;
  CopyCollisionSettings(*this, *copy);
  CopyBounds(*this, *copy);
  copy->no_surfs = no_surfs;
  copy->hide = 0;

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
  // The copy builds its own tree on first use, so no tree is owned twice.
  copy->col_tree = nullptr;
  copy->reset_col_tree = 1;
  copy->reset_bounds = reset_bounds;
  CopyBonesList(copy, copy->bones);
  return copy;
}

Mesh* Mesh::CopyMesh(Entity* parent) {
  Mesh* copy = CreateMesh(parent);
  AddMesh(copy);
  return copy;
}

Mesh* Mesh::RepeatMesh(Entity* parent) {
  Mesh* rep = CreateMesh(parent);
  JoinLists(*this, *rep);

  rep->name = name;
  rep->class_name = class_name;
  rep->order = order;
  rep->hide = 0;
  rep->brush = brush;
  CopyAnimationState(*this, *rep);
  rep->anim_render = anim_mode != 0 ? 1 : 0;
  rep->anim_list = 0;  // the repeat is not on animate_list
  rep->cull_radius = cull_radius;
  CopyCollisionSettings(*this, *rep);
  CopyBounds(*this, *rep);

  rep->share_ = share_;
  rep->no_surfs = -1;
  rep->surf_list = surf_list;

  if ((anim & ~64) != 0) {
    // Bake every frame of sequence 0 into animated surfaces both meshes then pick from.
    const int first = anim_seqs_first.empty() ? 0 : anim_seqs_first[0];
    const int last = anim_seqs_last.empty() ? -1 : anim_seqs_last[0];
    std::vector<Surface*> baked;
    for (int k = first; k <= last; ++k) {
#ifdef MESH_HAS_ANIMATION
      Animation::AnimateMesh(this, static_cast<float>(k), first, last);
#endif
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
    anim_surf_list = baked;
    rep->anim_surf_list = baked;
    anim = 64;
    rep->anim = 64;
  } else {
    rep->anim_surf_list = anim_surf_list;
    rep->anim = anim;
  }

  TreeCheck();
  rep->col_tree = col_tree;
  rep->reset_bounds = reset_bounds;
  return rep;
}

void Mesh::CopyBonesList(Entity* ent, std::vector<Bone*>& out) {
  if (!ent) return;
  for (size_t i = 0; i < ent->child_list.size(); ++i) {
    Entity* child = ent->child_list[i];
#ifdef MESH_HAS_BONES
    if (Bone* bone = dynamic_cast<Bone*>(child)) out.push_back(bone);
#else
    (void)out;  // no bone can exist without the bone class
#endif
    CopyBonesList(child, out);
  }
}

// ---- Release ----

void Mesh::FreeEntity() {
  Entity::FreeEntity();
  bones.clear();
  delete this;  // the destructor hands the surfaces and tree to the share, which the last holder frees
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
