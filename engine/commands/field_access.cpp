// The field-access functions: one switch per accessor from member code to member. The codes are
// the members' fixed numbers (1-based, statics counted, a derived class counting its own members
// from 1), written out here case by case: the engine classes are polymorphic, so no code is ever
// derived from memory layout.
#include "engine/commands/field_access.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shadow_object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/action.h"
#include "engine/scene/brush.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/matrix.h"
#include "engine/scene/pivot.h"
#include "engine/scene/quaternion.h"
#include "engine/terrain/terrain.h"

namespace commands {

namespace {

// A growable array's elements as they lie now; null while it holds none.
template <class T>
T* Elements(std::vector<T>& array) {
  // std::vector::data() on an empty vector may return null or some other pointer, so the empty
  // case is forced to null here and callers can test for null instead of reading through a pointer
  // with nothing behind it.
  return array.empty() ? nullptr : array.data();
}

// The element at *index, clamped into the list (a negative index gives the first element, one
// past the end the last), or null for an empty list; *index advances by one either way. Equal to
// walking from the head *index steps and stopping at the last element.
template <class T>
T* ElementAt(const std::vector<T*>& list, int* index) {
  // Traced for a list of three: *index -2 gives element 0 and leaves -1; 0, 1 and 2 give elements
  // 0, 1 and 2 and leave 3; 5 gives element 2, the last, and leaves 6.
  T* element = nullptr;
  if (!list.empty()) {
    // The non-empty test above keeps last at 0 or more, which std::clamp needs because its low
    // bound may not exceed its high bound; widening to long compares the int index and the size in
    // one signed type.
    const long last = static_cast<long>(list.size()) - 1;
    element = list[static_cast<size_t>(std::clamp(static_cast<long>(*index), 0L, last))];
  }
  // Stopping at INT_MAX keeps the increment from overflowing a signed int; an index already there
  // stays there and keeps answering the last element.
  if (*index < INT_MAX) ++*index;
  return element;
}

// The entity registries by (class code, list code); null for a pair that names none.
std::vector<Entity*>* StaticEntityList(int cls, int list) {
  // Entity's list codes share the numbering of its members: 1 and 26 are these registries, while 2
  // is the per-object child list that EntityListAt answers. Picker's list 1 also holds entities,
  // so it is served here.
  if (cls == kEntityClass && list == 1) return &Entity::entity_list;
  if (cls == kEntityClass && list == 26) return &Entity::animate_list;
  if (cls == kPickerClass && list == 1) return &Picker::pick_list;
  return nullptr;
}

// TextureListField never reads its texture argument, so passing null is allowed; only
// kTextureClass reaches it, and it answers only list codes 2 and 20.
std::vector<Texture*>* StaticTextureList(int cls, int list) {
  if (cls != kTextureClass) return nullptr;
  return TextureListField(nullptr, list);
}

// Only the two surface lists, 2 and 3; the bone list, code 4, holds Bone pointers and is handled
// by the callers before or instead of this lookup.
std::vector<Surface*>* MeshSurfaceList(Mesh* mesh, int list) {
  switch (list) {
    case 2: return &mesh->surf_list;
    case 3: return &mesh->anim_surf_list;
    default: return nullptr;
  }
}

}  // namespace

// ---- Statics -----------------------------------------------------------------------------------

uint8_t* StaticByteField(int cls, int member) {
  // ShadowObject code 10 is the only static byte; every other pair, including a valid code of
  // another type, gives null.
  return cls == kShadowObjectClass && member == 10 ? &ShadowObject::front_caps : nullptr;
}

// Within a class each code is answered by one accessor only: for Global, 6 to 8 and 13 are floats,
// 15 and 16 are object pointers, and 9 is answered by none, so all of those give null here.
int* StaticIntField(int cls, int member) {
  if (cls == kGlobalClass) {
    switch (member) {
      case 1: return &Global::width;
      case 2: return &Global::height;
      case 3: return &Global::depth;
      case 4: return &Global::mode;
      case 5: return &Global::rate;
      case 10: return &Global::vbo_enabled;
      case 11: return &Global::vbo_min_tris;
      case 12: return &Global::shadows_enabled;
      case 14: return &Global::fog_enabled;
      // The GL state caches, by meaning: 17 blend on, 18 blend mode, 19 normal array off,
      // 20 colour array on.
      case 17: return &Global::blend_enabled_cache;
      case 18: return &Global::blend_mode_cache;
      case 19: return &Global::fullbright_cache;
      case 20: return &Global::vertex_colour_cache;
      default: return nullptr;
    }
  }
  if (cls == kLightClass) {
    switch (member) {
      case 1: return &Light::light_no;
      case 2: return &Light::no_lights;
      case 3: return &Light::max_lights;
      // Callers see eight names from GL_LIGHT0; the engine's entry 0 is unused.
      case 4: return &Light::gl_light[1];
      default: return nullptr;
    }
  }
  // The ShadowObject int codes 11 and 15 sit between its static floats 9 and 12 to 14 in one
  // numbering, just as its byte 10 does.
  if (cls == kPickerClass && member == 11) return &Picker::picked_triangle;
  if (cls == kTerrainClass && member == 2) return &Terrain::tri_count;
  if (cls == kShadowObjectClass && member == 11) return &ShadowObject::light_push;
  if (cls == kShadowObjectClass && member == 15) return &ShadowObject::stencil_clear;
  return nullptr;
}

// Statics share the numbering of their class's per-object members: Camera's 26 to 28 and Entity's
// 71 to 73 lie among those classes' codes, and no per-object accessor shown answers them.
float* StaticFloatField(int cls, int member) {
  switch (cls) {
    case kCameraClass:
      switch (member) {
        case 26: return &Camera::projected_x;
        case 27: return &Camera::projected_y;
        case 28: return &Camera::projected_z;
        default: return nullptr;
      }
    case kEntityClass:
      switch (member) {
        case 71: return &Entity::tformed_x;
        case 72: return &Entity::tformed_y;
        case 73: return &Entity::tformed_z;
        default: return nullptr;
      }
    case kGlobalClass:
      switch (member) {
        case 6: return &Global::ambient_red;
        case 7: return &Global::ambient_green;
        case 8: return &Global::ambient_blue;
        case 13: return &Global::anim_speed_factor;
        default: return nullptr;
      }
    case kPickerClass:
      switch (member) {
        case 2: return &Picker::picked_x;
        case 3: return &Picker::picked_y;
        case 4: return &Picker::picked_z;
        case 5: return &Picker::picked_nx;
        case 6: return &Picker::picked_ny;
        case 7: return &Picker::picked_nz;
        case 8: return &Picker::picked_time;
        default: return nullptr;
      }
    case kShadowObjectClass:
      switch (member) {
        case 9: return &ShadowObject::volume_length;
        case 12: return &ShadowObject::light_x;
        case 13: return &ShadowObject::light_y;
        case 14: return &ShadowObject::light_z;
        case 16: return &ShadowObject::shadow_red;
        case 17: return &ShadowObject::shadow_green;
        case 18: return &ShadowObject::shadow_blue;
        case 19: return &ShadowObject::shadow_alpha;
        default: return nullptr;
      }
    default:
      return nullptr;
  }
}

// The camera that Global::camera_in_use points at when called. Writing through the result changes
// that camera, not which camera is in use, and a later reassignment is not seen through an earlier
// result.
Camera* StaticObjectField(int cls, int member) {
  return cls == kGlobalClass && member == 16 ? Global::camera_in_use : nullptr;
}

Pivot* StaticPivotField(int cls, int member) {
  return cls == kGlobalClass && member == 15 ? Global::root_ent : nullptr;
}

// The values Picker::picked_ent and picked_surface hold at the moment of the call; a null value
// comes back the same as an unknown code.
Entity* StaticEntityField(int cls, int member) {
  return cls == kPickerClass && member == 9 ? Picker::picked_ent : nullptr;
}

Surface* StaticSurfaceField(int cls, int member) {
  return cls == kPickerClass && member == 10 ? Picker::picked_surface : nullptr;
}

// ---- Static lists ------------------------------------------------------------------------------

int StaticListSize(int cls, int list) {
  // The class codes differ, so at most one of these checks matches. A pair naming no list gives 0,
  // the same as an empty list, so a size of 0 does not show that the pair was valid.
  if (const auto* entities = StaticEntityList(cls, list)) return static_cast<int>(entities->size());
  if (const auto* textures = StaticTextureList(cls, list)) return static_cast<int>(textures->size());
  if (cls == kActionClass && list == 1) return static_cast<int>(Action::action_list.size());
  if (cls == kCameraClass && list == 1) return static_cast<int>(Camera::cam_list.size());
  if (cls == kLightClass && list == 5) return static_cast<int>(Light::light_list.size());
  if (cls == kTerrainClass && list == 1) return static_cast<int>(Terrain::terrain_list.size());
  if (cls == kShadowObjectClass && list == 1) return static_cast<int>(ShadowObject::shadow_list.size());
  return 0;
}

// Each typed element function accepts only its own class and list pair, so the returned type
// matches the list. Any other pair gives null without touching *index, unlike an empty list, which
// still advances it.
Action* StaticActionListAt(int cls, int list, int* index) {
  if (cls != kActionClass || list != 1) return nullptr;
  return ElementAt(Action::action_list, index);
}

Camera* StaticCameraListAt(int cls, int list, int* index) {
  if (cls != kCameraClass || list != 1) return nullptr;
  return ElementAt(Camera::cam_list, index);
}

// Serves Entity lists 1 and 26 and Picker list 1, all found through StaticEntityList.
Entity* StaticEntityListAt(int cls, int list, int* index) {
  const auto* entities = StaticEntityList(cls, list);
  return entities != nullptr ? ElementAt(*entities, index) : nullptr;
}

// Light's list code is 5, after its static ints 1 to 4; codes 6 to 13 are the per-object Light
// members.
Light* StaticLightListAt(int cls, int list, int* index) {
  if (cls != kLightClass || list != 5) return nullptr;
  return ElementAt(Light::light_list, index);
}

ShadowObject* StaticShadowObjectListAt(int cls, int list, int* index) {
  if (cls != kShadowObjectClass || list != 1) return nullptr;
  return ElementAt(ShadowObject::shadow_list, index);
}

Texture* StaticTextureListAt(int cls, int list, int* index) {
  const auto* textures = StaticTextureList(cls, list);
  return textures != nullptr ? ElementAt(*textures, index) : nullptr;
}

Terrain* StaticTerrainListAt(int cls, int list, int* index) {
  if (cls != kTerrainClass || list != 1) return nullptr;
  return ElementAt(Terrain::terrain_list, index);
}

// The texture argument is unused: both lists are static members, so any texture, or null, gives
// the same vectors, which callers can then read or change directly.
std::vector<Texture*>* TextureListField(Texture* /*texture*/, int list) {
  switch (list) {
    case 2: return &Texture::tex_list;
    case 20: return &Texture::tex_list_all;
    default: return nullptr;
  }
}

// ---- Action ------------------------------------------------------------------------------------

int* ActionIntField(Action* action, int member) {
  switch (member) {
    // For Action, code 1 is the static list, 2, 11 and 12 are ints, 3 and 4 entity pointers and 5
    // to 8 floats; 9 and 10 are answered by none of these accessors.
    case 2: return &action->act;
    case 11: return &action->endact;
    case 12: return &action->lifetime;
    default: return nullptr;
  }
}

float* ActionFloatField(Action* action, int member) {
  switch (member) {
    case 5: return &action->rate;
    case 6: return &action->a;
    case 7: return &action->b;
    case 8: return &action->c;
    default: return nullptr;
  }
}

Entity* ActionEntityField(Action* action, int member) {
  switch (member) {
    // These are the pointer values held, so a null ent or target comes back the same as an unknown
    // code.
    case 3: return action->ent;
    case 4: return action->target;
    default: return nullptr;
  }
}

// ---- AnimationKeys -----------------------------------------------------------------------------

int* AnimationKeysIntField(AnimationKeys* keys, int member) {
  switch (member) {
    case 1: return &keys->frames;
    // Code 1 answers a scalar and code 2 a vector's storage. Nothing here compares frames with
    // flags.size(), so a caller bounding its reads by frames relies on the two matching.
    case 2: return Elements(keys->flags);
    default: return nullptr;
  }
}

float* AnimationKeysFloatField(AnimationKeys* keys, int member) {
  switch (member) {
    // Position, scale and quaternion keys are each a whole per-key array with its own code; an
    // empty one gives null.
    case 3: return Elements(keys->px);
    case 4: return Elements(keys->py);
    case 5: return Elements(keys->pz);
    case 6: return Elements(keys->sx);
    case 7: return Elements(keys->sy);
    case 8: return Elements(keys->sz);
    case 9: return Elements(keys->qw);
    case 10: return Elements(keys->qx);
    case 11: return Elements(keys->qy);
    case 12: return Elements(keys->qz);
    default: return nullptr;
  }
}

// ---- Bone --------------------------------------------------------------------------------------

float* BoneFloatField(Bone* bone, int member) {
  // Bone codes 14 to 17 are taken by the keys record and three matrices, so the float codes split
  // into 1 to 13 and 18 to 24.
  switch (member) {
    case 1: return &bone->n_px;
    case 2: return &bone->n_py;
    case 3: return &bone->n_pz;
    case 4: return &bone->n_sx;
    case 5: return &bone->n_sy;
    case 6: return &bone->n_sz;
    case 7: return &bone->n_rx;
    case 8: return &bone->n_ry;
    case 9: return &bone->n_rz;
    case 10: return &bone->n_qw;
    case 11: return &bone->n_qx;
    case 12: return &bone->n_qy;
    case 13: return &bone->n_qz;
    case 18: return &bone->kx;
    case 19: return &bone->ky;
    case 20: return &bone->kz;
    case 21: return &bone->kqw;
    case 22: return &bone->kqx;
    case 23: return &bone->kqy;
    case 24: return &bone->kqz;
    default: return nullptr;
  }
}

AnimationKeys* BoneAnimationKeysField(Bone* bone, int member) {
  // .get() hands back the pointer that the bone's holder keeps without releasing it, so the bone
  // still owns the keys and the caller must not delete them.
  return member == 14 ? bone->keys.get() : nullptr;
}

Matrix* BoneMatrixField(Bone* bone, int member) {
  switch (member) {
    // These matrices are held by value inside the bone, so the addresses stay valid as long as the
    // bone lives.
    case 15: return &bone->mat2;
    case 16: return &bone->inv_mat;
    case 17: return &bone->tform_mat;
    default: return nullptr;
  }
}

// ---- Brush -------------------------------------------------------------------------------------

int* BrushIntField(Brush* brush, int member) {
  switch (member) {
    // Brush code 2 is the name, 3 to 7 are floats, 10 is cache_frame and 11 the texture slots,
    // which leaves only 1, 8 and 9 as int codes.
    case 1: return &brush->no_texs;
    case 8: return &brush->blend;
    case 9: return &brush->fx;
    default: return nullptr;
  }
}

unsigned int* BrushUIntField(Brush* brush, int member) {
  // cache_frame is returned as it is held, without taking its address, unlike the scalar members.
  return member == 10 ? brush->cache_frame : nullptr;
}

float* BrushFloatField(Brush* brush, int member) {
  switch (member) {
    case 3: return &brush->red;
    case 4: return &brush->green;
    case 5: return &brush->blue;
    case 6: return &brush->alpha;
    case 7: return &brush->shine;
    default: return nullptr;
  }
}

const char* BrushStringField(Brush* brush, int member) {
  // The pointer stays valid only until the name is changed or the brush is destroyed.
  return member == 2 ? brush->name.c_str() : nullptr;
}

Texture* BrushTextureField(Brush* brush, int member, int slot) {
  // A slot outside the eight would read past the array.
  if (member != 11 || slot < 0 || slot >= kBrushTextureSlots) return nullptr;
  return brush->tex[slot];
}

// ---- Camera ------------------------------------------------------------------------------------

uint8_t* CameraByteField(Camera* camera, int member) {
  // Camera codes 10 and 11 are single bytes; asking for them through the int or float accessor
  // gives null, since those do not list them.
  switch (member) {
    case 10: return &camera->cls_color;
    case 11: return &camera->cls_zbuffer;
    default: return nullptr;
  }
}

int* CameraIntField(Camera* camera, int member) {
  switch (member) {
    case 3: return &camera->vx;
    case 4: return &camera->vy;
    case 5: return &camera->vwidth;
    case 6: return &camera->vheight;
    case 15: return &camera->proj_mode;
    case 16: return &camera->fog_mode;
    case 22: return &camera->project_enabled;
    // Viewport, like mod_mat and proj_mat below, is returned as held rather than by address,
    // unlike the scalar codes around it.
    case 25: return camera->Viewport;
    default: return nullptr;
  }
}

float* CameraFloatField(Camera* camera, int member) {
  switch (member) {
    case 7: return &camera->cls_r;
    case 8: return &camera->cls_g;
    case 9: return &camera->cls_b;
    case 12: return &camera->range_near;
    case 13: return &camera->range_far;
    case 14: return &camera->zoom;
    case 17: return &camera->fog_r;
    case 18: return &camera->fog_g;
    case 19: return &camera->fog_b;
    case 20: return &camera->fog_range_near;
    case 21: return &camera->fog_range_far;
    case 23: return camera->mod_mat;
    case 24: return camera->proj_mat;
    case 29: return &camera->frustum[0][0];
    default: return nullptr;
  }
}

// ---- Entity ------------------------------------------------------------------------------------

int* EntityIntField(Entity* entity, int member) {
  // No two Entity accessors answer the same code: 30 and 31 are floats lying between int codes 29
  // and 32, 24 and 25 are strings, and 26 is the static animate list.
  switch (member) {
    case 20: return &entity->order;
    case 22: return &entity->hide;
    case 27: return &entity->anim;
    case 28: return &entity->anim_render;
    case 29: return &entity->anim_mode;
    case 32: return &entity->anim_seq;
    case 33: return &entity->anim_trans;
    case 34: return &entity->anim_dir;
    // Both sequence tables are growable arrays, so after a sequence is added a result fetched
    // earlier may no longer point at the data.
    case 35: return Elements(entity->anim_seqs_first);
    case 36: return Elements(entity->anim_seqs_last);
    case 37: return &entity->no_seqs;
    case 38: return &entity->anim_update;
    case 39: return &entity->anim_list;
    case 40: return &entity->collision_type;
    case 49: return &entity->no_collisions;
    case 60: return &entity->new_no;
    case 62: return &entity->dynamic;
    case 69: return &entity->pick_mode;
    case 70: return &entity->obscurer;
    default: return nullptr;
  }
}

float* EntityFloatField(Entity* entity, int member) {
  switch (member) {
    // The float codes come in runs that the int codes split: 6 to 18, 41 to 48, 51 to 59 and 63 to
    // 68. Code 50 is answered by no Entity accessor.
    case 6: return &entity->px;
    case 7: return &entity->py;
    case 8: return &entity->pz;
    case 9: return &entity->sx;
    case 10: return &entity->sy;
    case 11: return &entity->sz;
    case 12: return &entity->rx;
    case 13: return &entity->ry;
    case 14: return &entity->rz;
    case 15: return &entity->qw;
    case 16: return &entity->qx;
    case 17: return &entity->qy;
    case 18: return &entity->qz;
    case 21: return &entity->alpha_order;
    case 23: return &entity->cull_radius;
    case 30: return &entity->anim_time;
    case 31: return &entity->anim_speed;
    case 41: return &entity->radius_x;
    case 42: return &entity->radius_y;
    case 43: return &entity->box_x;
    case 44: return &entity->box_y;
    case 45: return &entity->box_z;
    case 46: return &entity->box_w;
    case 47: return &entity->box_h;
    case 48: return &entity->box_d;
    case 51: return &entity->old_x;
    case 52: return &entity->old_y;
    case 53: return &entity->old_z;
    case 54: return &entity->old_pitch;
    case 55: return &entity->old_yaw;
    case 56: return &entity->old_roll;
    case 57: return &entity->new_x;
    case 58: return &entity->new_y;
    case 59: return &entity->new_z;
    case 63: return &entity->dynamic_x;
    case 64: return &entity->dynamic_y;
    case 65: return &entity->dynamic_z;
    case 66: return &entity->dynamic_yaw;
    case 67: return &entity->dynamic_pitch;
    case 68: return &entity->dynamic_roll;
    default: return nullptr;
  }
}

const char* EntityStringField(Entity* entity, int member) {
  switch (member) {
    // The c_str() data lives inside the entity's strings, so it stays valid only until that string
    // is changed or the entity is destroyed.
    case 24: return entity->name.c_str();
    case 25: return entity->class_name.c_str();
    default: return nullptr;
  }
}

Entity* EntityEntityField(Entity* entity, int member) {
  // Null comes back both for an unknown code and whenever parent itself is null.
  return member == 3 ? entity->parent : nullptr;
}

Brush* EntityBrushField(Entity* entity, int member) {
  // The brush is held by value, so its address is returned; passing it to the Brush accessors then
  // reads and writes the entity's own brush.
  return member == 19 ? &entity->brush : nullptr;
}

Matrix* EntityMatrixField(Entity* entity, int member) {
  switch (member) {
    // Codes 4, 5 and 61 all reach matrices stored inside the entity; MatrixFloatField on the
    // result reaches their grids.
    case 4: return &entity->mat;
    case 5: return &entity->rotmat;
    case 61: return &entity->old_mat;
    default: return nullptr;
  }
}

// ---- Light -------------------------------------------------------------------------------------

uint8_t* LightByteField(Light* light, int member) {
  switch (member) {
    case 6: return &light->cast_shadow;
    case 7: return reinterpret_cast<uint8_t*>(&light->light_type);  // one byte either way
    default: return nullptr;
  }
}

float* LightFloatField(Light* light, int member) {
  switch (member) {
    // Per-object Light codes start at 6 because 1 to 5 are its statics and its list: 6 and 7 are
    // bytes and 8 to 13 floats.
    case 8: return &light->Range;
    case 9: return &light->red;
    case 10: return &light->green;
    case 11: return &light->blue;
    case 12: return &light->inner_ang;
    case 13: return &light->outer_ang;
    default: return nullptr;
  }
}

// ---- Matrix and Quaternion ---------------------------------------------------------------------

float* MatrixFloatField(Matrix* matrix, int member) {
  // A matrix answers only code 1, its grid, which is returned as held.
  return member == 1 ? matrix->grid : nullptr;
}

float* QuaternionFloatField(Quaternion* quaternion, int member) {
  switch (member) {
    // The components come in x, y, z, w order, unlike Entity and Bone, whose quaternion codes put
    // w first.
    case 1: return &quaternion->x;
    case 2: return &quaternion->y;
    case 3: return &quaternion->z;
    case 4: return &quaternion->w;
    default: return nullptr;
  }
}

// ---- Shadow objects ----------------------------------------------------------------------------

uint8_t* ShadowObjectByteField(ShadowObject* shadow, int member) {
  switch (member) {
    // ShadowObject numbering interleaves the two kinds of member: 2 to 8 are answered here and in
    // the functions below, and 9 to 19 in the static accessors.
    case 6: return &shadow->Render;
    case 7: return &shadow->Static;
    case 8: return &shadow->VCreated;
    default: return nullptr;
  }
}

int* ShadowObjectIntField(ShadowObject* shadow, int member) {
  return member == 3 ? &shadow->cnt_tris : nullptr;
}

// The pointer values the members hold, not the members' addresses.
Mesh* ShadowObjectMeshField(ShadowObject* shadow, int member) {
  switch (member) {
    // A null Parent or ShadowMesh gives null, the same as an unknown code.
    case 2: return shadow->Parent;
    case 4: return shadow->ShadowMesh;
    default: return nullptr;
  }
}

Surface* ShadowObjectSurfaceField(ShadowObject* shadow, int member) {
  return member == 5 ? shadow->ShadowVolume : nullptr;
}

// ---- Mesh --------------------------------------------------------------------------------------

int* MeshIntField(Mesh* mesh, int member) {
  switch (member) {
    // Mesh codes 2, 3 and 4 are lists, 5 is a matrix, 6 has no accessor, 1, 7 and 8 are ints and 9
    // to 14 are the min and max floats.
    case 1: return &mesh->no_surfs;
    case 7: return &mesh->reset_col_tree;
    case 8: return &mesh->reset_bounds;
    default: return nullptr;
  }
}

float* MeshFloatField(Mesh* mesh, int member) {
  switch (member) {
    case 9: return &mesh->min_x;
    case 10: return &mesh->min_y;
    case 11: return &mesh->min_z;
    case 12: return &mesh->max_x;
    case 13: return &mesh->max_y;
    case 14: return &mesh->max_z;
    default: return nullptr;
  }
}

Matrix* MeshMatrixField(Mesh* mesh, int member) {
  return member == 5 ? &mesh->mat_sp : nullptr;
}

std::vector<Bone*>* MeshBoneListField(Mesh* mesh, int member) {
  // Member code 4 and list code 4 reach the same bones vector: this gives the vector itself, while
  // MeshListSize and MeshBoneListAt read it by count and index.
  return member == 4 ? &mesh->bones : nullptr;
}

// ---- Sprite ------------------------------------------------------------------------------------

int* SpriteIntField(Sprite* sprite, int member) {
  switch (member) {
    // Sprite codes 1 to 5 are floats and 6 and 7 ints; no other Sprite code is answered.
    case 6: return &sprite->view_mode;
    case 7: return &sprite->render_mode;
    default: return nullptr;
  }
}

float* SpriteFloatField(Sprite* sprite, int member) {
  switch (member) {
    case 1: return &sprite->angle;
    case 2: return &sprite->scale_x;
    case 3: return &sprite->scale_y;
    case 4: return &sprite->handle_x;
    case 5: return &sprite->handle_y;
    default: return nullptr;
  }
}

// ---- Surface -----------------------------------------------------------------------------------

uint16_t* SurfaceUShortField(Surface* surface, int member) {
  // Code 8 is the only 16-bit code of a surface.
  return member == 8 ? Elements(surface->tris) : nullptr;
}

int* SurfaceIntField(Surface* surface, int member) {
  switch (member) {
    // Surface codes 1 to 26 are each answered by exactly one accessor: ints here, floats at 3 to 7
    // and 13 to 16, 8 the triangle array, 17 the brush, 18 the shader and 19 vbo_id.
    case 1: return &surface->no_verts;
    case 2: return &surface->no_tris;
    case 9: return Elements(surface->vert_bone1_no);
    case 10: return Elements(surface->vert_bone2_no);
    case 11: return Elements(surface->vert_bone3_no);
    case 12: return Elements(surface->vert_bone4_no);
    case 20: return &surface->vert_array_size;
    case 21: return &surface->tri_array_size;
    case 22: return &surface->vmin;
    case 23: return &surface->vmax;
    case 24: return &surface->vbo_enabled;
    case 25: return &surface->reset_vbo;
    case 26: return &surface->alpha_enable;
    default: return nullptr;
  }
}

unsigned int* SurfaceUIntField(Surface* surface, int member) {
  // vbo_id is returned as held, without taking its address.
  return member == 19 ? surface->vbo_id : nullptr;
}

float* SurfaceFloatField(Surface* surface, int member) {
  switch (member) {
    case 3: return Elements(surface->vert_coords);
    case 4: return Elements(surface->vert_norm);
    case 5: return Elements(surface->vert_tex_coords0);
    case 6: return Elements(surface->vert_tex_coords1);
    case 7: return Elements(surface->vert_col);
    case 13: return Elements(surface->vert_weight1);
    case 14: return Elements(surface->vert_weight2);
    case 15: return Elements(surface->vert_weight3);
    case 16: return Elements(surface->vert_weight4);
    default: return nullptr;
  }
}

Brush* SurfaceBrushField(Surface* surface, int member) {
  // This is the brush pointer value, unlike EntityBrushField, which gives the address of a brush
  // the entity holds by value.
  return member == 17 ? surface->brush : nullptr;
}

Shader* SurfaceShaderField(Surface* surface, int member) {
  return member == 18 ? surface->ShaderMat : nullptr;
}

// ---- Terrain -----------------------------------------------------------------------------------

float* TerrainFloatField(Terrain* terrain, int member) {
  switch (member) {
    // size and vsize are scalars taken by address, while level2dzsize below is returned as held.
    case 4: return &terrain->size;
    case 5: return &terrain->vsize;
    case 6: return terrain->level2dzsize;
    case 7: return Elements(terrain->height);  // a terrain of size 0 or below has none
    default: return nullptr;
  }
}

Camera* TerrainCameraField(Terrain* terrain, int member) {
  // Writing through the returned camera changes that camera, not which camera the terrain uses.
  return member == 9 ? terrain->eyepoint : nullptr;
}

Shader* TerrainShaderField(Terrain* terrain, int member) {
  return member == 10 ? terrain->ShaderMat : nullptr;
}

// ---- Texture -----------------------------------------------------------------------------------

int* TextureIntField(Texture* texture, int member) {
  // Texture codes 1 to 20 are each answered by one accessor: 2 and 20 are static lists, 3 and 13
  // strings, 1, 4 and 17 unsigned, and 8 to 12 floats.
  switch (member) {
    case 5: return &texture->flags;
    case 6: return &texture->blend;
    case 7: return &texture->coords;
    case 14: return &texture->width;
    case 15: return &texture->height;
    case 16: return &texture->no_frames;
    case 18: return &texture->cube_face;
    case 19: return &texture->cube_mode;
    default: return nullptr;
  }
}

unsigned int* TextureUIntField(Texture* texture, int member) {
  switch (member) {
    case 1: return &texture->texture;
    case 4: return Elements(texture->frames);
    // framebuffer is returned as held, not by address.
    case 17: return texture->framebuffer;
    default: return nullptr;
  }
}

float* TextureFloatField(Texture* texture, int member) {
  switch (member) {
    case 8: return &texture->u_scale;
    case 9: return &texture->v_scale;
    case 10: return &texture->u_pos;
    case 11: return &texture->v_pos;
    case 12: return &texture->angle;
    default: return nullptr;
  }
}

const char* TextureStringField(Texture* texture, int member) {
  switch (member) {
    // Each c_str() pointer lasts only until that string is changed or the texture is destroyed.
    case 3: return texture->file.c_str();
    case 13: return texture->file_abs.c_str();
    default: return nullptr;
  }
}

// ---- Per-object lists --------------------------------------------------------------------------

int EntityListSize(Entity* entity, int list) {
  // Code 2, the child list, is the only per-object Entity list; any other code counts as empty.
  return list == 2 ? static_cast<int>(entity->child_list.size()) : 0;
}

Entity* EntityListAt(Entity* entity, int list, int* index) {
  // Reads child_list directly, so children are seen in the vector's order.
  return list == 2 ? ElementAt(entity->child_list, index) : nullptr;
}

void EntityListPushBack(Entity* entity, int list, Entity* child) {
  // Adding goes through the entity's ListChild rather than appending here, unlike
  // MeshBoneListPushBack; an unknown list code does nothing and reports nothing.
  if (list == 2) entity->ListChild(child);
}

void EntityListRemove(Entity* entity, int list, Entity* child) {
  // Removal likewise goes through UnlistChild; a list code other than 2 is ignored with no result.
  if (list == 2) entity->UnlistChild(child);
}

int MeshListSize(Mesh* mesh, int list) {
  // Code 4 is tested first because MeshSurfaceList knows only 2 and 3; any other code gives 0.
  if (list == 4) return static_cast<int>(mesh->bones.size());
  const auto* surfaces = MeshSurfaceList(mesh, list);
  return surfaces != nullptr ? static_cast<int>(surfaces->size()) : 0;
}

Surface* MeshSurfaceListAt(Mesh* mesh, int list, int* index) {
  const auto* surfaces = MeshSurfaceList(mesh, list);
  // Only lists 2 and 3 are accepted; for 4, the bone list, null is returned and *index is left as
  // it was.
  return surfaces != nullptr ? ElementAt(*surfaces, index) : nullptr;
}

Bone* MeshBoneListAt(Mesh* mesh, int list, int* index) {
  return list == 4 ? ElementAt(mesh->bones, index) : nullptr;
}

void MeshSurfaceListPushBack(Mesh* mesh, int list, Surface* surface) {
  // The flag is true only for list 3, so one call serves both surface lists; any other code adds
  // nothing.
  if (list == 2 || list == 3) mesh->ListSurface(surface, list == 3);
}

void MeshBoneListPushBack(Mesh* mesh, int list, Bone* bone) {
  // Bones are appended straight onto the vector, with no duplicate check and no mesh method in
  // between.
  if (list == 4) mesh->bones.push_back(bone);
}

// ---- Records -----------------------------------------------------------------------------------

AnimationKeys* NewAnimationKeys() { return new AnimationKeys; }

Matrix* NewMatrix() { return new Matrix; }  // the identity

Quaternion* NewQuaternion() { return new Quaternion; }  // all four zero, not the identity

}  // namespace commands
