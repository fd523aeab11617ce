// The glue functions: forwarders to one engine operation each (virtual ones through the object),
// and the few with work of their own that the binding's model reader and record wrappers need.
#include "engine/commands/glue.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shadow_object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/matrix.h"
#include "engine/scene/quaternion.h"
#include "engine/terrain/terrain.h"

namespace commands {

namespace {

// Text from the caller as an engine string; no text reads as empty.
std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

// ---- Animation ---------------------------------------------------------------------------------

void AnimateMesh(Mesh* mesh, float time, int first, int last) {
  // Animation rows call static Animation operations with the mesh as an argument; time and the
  // frame range first to last pass through without clamping or order checks.
  Animation::AnimateMesh(mesh, time, first, last);
}
void AnimateMesh2(Mesh* mesh, float time, int first, int last) {
  Animation::AnimateMesh2(mesh, time, first, last);
}
void AnimateMesh3(Mesh* mesh) { Animation::AnimateMesh3(mesh); }
void VertexDeform(Mesh* mesh) { Animation::VertexDeform(mesh); }

// ---- Brushes -----------------------------------------------------------------------------------

Brush* BrushCopy(Brush* brush) { return brush->Copy(); }
// A class-level comparison on Brush rather than a call on the first brush; its int result passes
// back unchanged.
int CompareBrushes(Brush* brush, Brush* other) { return Brush::CompareBrushes(brush, other); }

// ---- Cameras -----------------------------------------------------------------------------------

void ExtractFrustum(Camera* camera) { camera->ExtractFrustum(); }
float EntityInFrustum(Camera* camera, Entity* entity) { return camera->EntityInFrustum(entity); }
void CameraUpdate(Camera* camera) { camera->Update(); }
void CameraRender(Camera* camera) { camera->Render(); }
void UpdateSprite(Camera* camera, Sprite* sprite) { camera->UpdateSprite(sprite); }
void AddTransformedSpriteToSurface(Camera* camera, Sprite* sprite, Surface* surface) {
  camera->AddTransformedSpriteToSurface(sprite, surface);
}
void RenderListAdd(Camera* camera, Mesh* mesh) { camera->RenderListAdd(mesh); }
// The nine projection values reach the camera in the order given; glue neither checks nor reorders
// them.
void accPerspective(Camera* camera, float fovy, float aspect, float near, float far, float pixdx,
                    float pixdy, float eyedx, float eyedy, float focus) {
  camera->accPerspective(fovy, aspect, near, far, pixdx, pixdy, eyedx, eyedy, focus);
}
void accFrustum(Camera* camera, float left, float right, float bottom, float top, float near,
                float far, float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  camera->accFrustum(left, right, bottom, top, near, far, pixdx, pixdy, eyedx, eyedy, focus);
}
void UpdateProjMatrix(Camera* camera) { camera->UpdateProjMatrix(); }
// The only camera row that takes the entity first: UpdateEntityRender is a class-level Camera
// call, not a call on the camera.
void UpdateEntityRender(Entity* entity, Camera* camera) {
  Camera::UpdateEntityRender(entity, camera);
}

// ---- Entities ----------------------------------------------------------------------------------

int CountAllChildren(Entity* entity, int count) { return entity->CountAllChildren(count); }
// count is dereferenced, so it must point to a live int; the engine call gets that int, and start
// is forwarded as given.
Entity* GetChildFromAll(Entity* entity, int n, int* count, Entity* start) {
  return entity->GetChildFromAll(n, *count, start);
}
int Hidden(Entity* entity) { return entity->Hidden(); }
void AlignToVector(Entity* entity, float x, float y, float z, int axis, float rate) {
  entity->AlignToVector(x, y, z, axis, rate);
}
// Only the low byte of flag survives the cast: 1 stays 1, 256 becomes 0 and 257 becomes 1.
void UpdateMat(Entity* entity, int flag) { entity->UpdateMat(static_cast<uint8_t>(flag)); }
void AddParent(Entity* entity, Entity* parent) { entity->AddParent(parent); }
void UpdateChildren(Entity* entity) { Entity::UpdateChildren(entity); }
float EntityDistanceSquared(Entity* entity, Entity* other) {
  return entity->EntityDistanceSquared(other);
}
void MQ_Update(Entity* entity) { entity->MQ_Update(); }
void MQ_GetInvMatrix(Entity* entity, Matrix* out) { entity->MQ_GetInvMatrix(out); }
void MQ_GetMatrix(Entity* entity, Matrix* out) { entity->MQ_GetMatrix(out); }
void MQ_GetScaleXYZ(Entity* entity, float* x, float* y, float* z) {
  entity->MQ_GetScaleXYZ(x, y, z);
}
// global is cut to its low byte like UpdateMat's flag, so 512 arrives as 0.
void MQ_Turn(Entity* entity, float angle, float ax, float ay, float az, int global) {
  entity->MQ_Turn(angle, ax, ay, az, static_cast<uint8_t>(global));
}
void SetMatrix(Entity* entity, Matrix* matrix) { entity->SetMatrix(matrix); }
void UpdateEntityAnim(Mesh* mesh) { Global::UpdateEntityAnim(mesh); }
void LightUpdate(Light* light) { light->Update(); }

// ---- Quaternions and interpolation -------------------------------------------------------------

void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float* x, float* y,
                              float* z, float* w) {
  // Each output pointer is dereferenced before the call, so all four must be non-null even when
  // the caller wants only some of the components.
  Quaternion::FromAngleAxis(angle, ax, ay, az, *x, *y, *z, *w);
}
void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2,
                             float w2, float* x, float* y, float* z, float* w) {
  Quaternion::MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, *x, *y, *z, *w);
}
void InterpolateMatrix(Matrix* dst, Matrix* src, float t) { Matrix::InterpolateMatrix(dst, src, t); }
// QuatToMat and QuatToEuler take w first, while the Quaternion_ and Slerp rows take x, y, z, w;
// callers must match the order of each row.
void QuatToMat(float w, float x, float y, float z, Matrix* out) {
  Quaternion::QuatToMat(w, x, y, z, out);
}
void QuatToEuler(float w, float x, float y, float z, float* pitch, float* yaw, float* roll) {
  Quaternion::QuatToEuler(w, x, y, z, *pitch, *yaw, *roll);
}
// t comes last, after the four output pointers, all of which are dereferenced and so must be
// valid.
void Slerp(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x,
           float* y, float* z, float* w, float t) {
  Quaternion::Slerp(x1, y1, z1, w1, x2, y2, z2, w2, *x, *y, *z, *w, t);
}

// ---- Meshes ------------------------------------------------------------------------------------

void MeshColor(Mesh* mesh, float red, float green, float blue, float alpha) {
  mesh->MeshColor(red, green, blue, alpha);
}
void MeshRed(Mesh* mesh, float red) { mesh->MeshRed(red); }
void MeshGreen(Mesh* mesh, float green) { mesh->MeshGreen(green); }
void MeshBlue(Mesh* mesh, float blue) { mesh->MeshBlue(blue); }
void MeshAlpha(Mesh* mesh, float alpha) { mesh->MeshAlpha(alpha); }
// TrimVerts runs the model reader's class-level operation and hands back the Surface pointer it
// returns.
Surface* TrimVerts(Surface* surface) { return B3D::TrimVerts(surface); }
// bones is dereferenced, so a null vector pointer is not allowed; entity goes to Mesh's
// class-level call as given.
void CopyBonesList(Entity* entity, std::vector<Bone*>* bones) { Mesh::CopyBonesList(entity, *bones); }
Mesh* CollapseAnimMesh(Mesh* mesh, Mesh* dest) { return mesh->CollapseAnimMesh(dest); }
// The mesh argument is unused: the row keeps the receiver-first shape, but the work is Mesh's
// class-level call on entity and dest.
Mesh* CollapseChildren(Mesh* /*mesh*/, Entity* entity, Mesh* dest) {
  return Mesh::CollapseChildren(entity, dest);
}
// The matrix pointer is dereferenced, so it must point to a live Matrix.
void TransformMesh(Mesh* mesh, Matrix* matrix) { mesh->TransformMesh(*matrix); }
void GetBounds(Mesh* mesh) { mesh->GetBounds(); }
int Alpha(Mesh* mesh) { return mesh->Alpha(); }
void TreeCheck(Mesh* mesh) { mesh->TreeCheck(); }
void MeshRender(Mesh* mesh) { mesh->Render(); }
void UpdateShadow(Mesh* mesh) { mesh->UpdateShadow(); }

// ---- Picking -----------------------------------------------------------------------------------

Entity* Pick(float x0, float y0, float z0, float x1, float y1, float z1, float radius) {
  // A class-level Picker call: no camera or entity takes part, only the two points and the radius
  // as passed.
  return Picker::Pick(x0, y0, z0, x1, y1, z1, radius);
}

// ---- Shadows -----------------------------------------------------------------------------------

void ShadowColor(float red, float green, float blue, float alpha) {
  // ShadowColor and ShadowInit are class-level ShadowObject calls; no shadow object is passed.
  ShadowObject::ShadowColor(red, green, blue, alpha);
}
void ShadowInit() { ShadowObject::ShadowInit(); }
// The shadow is not the receiver here: the first shadow object of the mesh leaves the list.
void RemoveShadowfromMesh(ShadowObject* /*shadow*/, Mesh* mesh) { ShadowObject::RemoveShadowfromMesh(mesh); }
void ShadowObjectUpdate(Camera* camera) { ShadowObject::Update(camera); }
void RenderVolume() { ShadowObject::RenderVolume(); }
void UpdateAnim(ShadowObject* shadow) { shadow->UpdateAnim(); }
void Init(ShadowObject* shadow) { shadow->Init(); }
void InitShadow(ShadowObject* shadow) { shadow->InitShadow(); }
void UpdateCaster(ShadowObject* shadow) { shadow->UpdateCaster(); }
void ShadowRenderWorldZFail() { ShadowObject::ShadowRenderWorldZFail(); }

// ---- Sprites -----------------------------------------------------------------------------------

void SpriteTexCoords(Sprite* sprite, int x, int y, int width, int height, int texture_width,
                     int texture_height, int coord_set) {
  // All seven ints reach the sprite unchanged; glue does no scaling of pixel values into texture
  // coordinates.
  sprite->SpriteTexCoords(x, y, width, height, texture_width, texture_height, coord_set);
}
void SpriteVertexColor(Sprite* sprite, int vertex, float red, float green, float blue) {
  sprite->SpriteVertexColor(vertex, red, green, blue);
}

// ---- Surfaces ----------------------------------------------------------------------------------

Surface* SurfaceCopy(Surface* surface) { return surface->Copy(); }
void SurfaceColor(Surface* surface, float red, float green, float blue, float alpha) {
  surface->SurfaceColor(red, green, blue, alpha);
}
void SurfaceRed(Surface* surface, float red) { surface->SurfaceRed(red); }
void SurfaceGreen(Surface* surface, float green) { surface->SurfaceGreen(green); }
void SurfaceBlue(Surface* surface, float blue) { surface->SurfaceBlue(blue); }
void SurfaceAlpha(Surface* surface, float alpha) { surface->SurfaceAlpha(alpha); }
void SurfaceUpdateNormals(Surface* surface) { surface->UpdateNormals(); }
// TriangleNX, TriangleNY and TriangleNZ each return one float per call, so the three values for a
// triangle take three calls with the same index.
float TriangleNX(Surface* surface, int triangle) { return surface->TriangleNX(triangle); }
float TriangleNY(Surface* surface, int triangle) { return surface->TriangleNY(triangle); }
float TriangleNZ(Surface* surface, int triangle) { return surface->TriangleNZ(triangle); }
void UpdateVBO(Surface* surface) { surface->UpdateVBO(); }
void FreeVBO(Surface* surface) { surface->FreeVBO(); }
void RemoveTri(Surface* surface, int triangle) { surface->RemoveTri(triangle); }

// ---- Terrains ----------------------------------------------------------------------------------

// Through the virtual operation: every kind of terrain rebuilds and draws in its own way.
void UpdateTerrain(Terrain* terrain) { terrain->UpdateTerrain(); }
void RecreateROAM(Terrain* terrain) { terrain->RecreateROAM(); }
// The three float pointers go to the terrain as given, without being dereferenced here; the
// terrain's operation decides how many floats each must hold.
void drawsub(Terrain* terrain, int level, float* v0, float* v1, float* v2) {
  terrain->drawsub(level, v0, v1, v2);
}
void TerrainUpdateNormals(Terrain* terrain) { terrain->UpdateNormals(); }
void col_tree_sub(Terrain* terrain, int level, float* v0, float* v1, float* v2) {
  terrain->col_tree_sub(level, v0, v1, v2);
}

// ---- Textures ----------------------------------------------------------------------------------

Texture* TextureCopy(Texture* texture) { return texture->Copy(); }
// list is dereferenced, so it must be non-null; the Texture pointer that TexInList returns passes
// back unchanged.
Texture* TexInList(Texture* texture, std::vector<Texture*>* list) { return texture->TexInList(*list); }
void FilterFlags(Texture* texture) { texture->FilterFlags(); }

// ---- With logic --------------------------------------------------------------------------------

void NameBrush(Brush* brush, const char* name) { brush->NameBrush(Text(name)); }

// Text is needed because building a std::string from a null pointer is undefined; with it a null
// name arrives as an empty string.
void NameClass(Entity* entity, const char* name) { entity->NameClass(Text(name)); }

// Copies the five vertex arrays of source over dest by assignment; the vertex count, the bone
// arrays and every other field of dest are left as they were, so a caller that changes the length
// sets those itself.
void CopySurfaceVertices(Surface* dest, Surface* source) {
  // Copying a surface onto itself would change nothing, so it returns before any assignment.
  if (dest == source) return;
  dest->vert_coords = source->vert_coords;
  dest->vert_col = source->vert_col;
  dest->vert_norm = source->vert_norm;
  dest->vert_tex_coords0 = source->vert_tex_coords0;
  dest->vert_tex_coords1 = source->vert_tex_coords1;
}

// Gives dest's four bone-number and four weight arrays a length taken from source's vertex count,
// and copies source's vertex coordinates across first when the two surfaces differ.
void ResizeSurfaceBoneArrays(Surface* dest, Surface* source) {
  if (dest != source) dest->vert_coords = source->vert_coords;
  // One entry more than the vertex count: no_verts = 3 gives 4 entries, indices 0 to 3; a negative
  // count is treated as 0, giving a single entry.
  const size_t entries = static_cast<size_t>(std::max(source->no_verts, 0)) + 1;
  // The four bone-number arrays; resize keeps existing entries up to the new length and fills
  // added ones with 0.
  for (auto* bones : {&dest->vert_bone1_no, &dest->vert_bone2_no, &dest->vert_bone3_no,
                      &dest->vert_bone4_no})
    bones->resize(entries, 0);
  // The four weight arrays get the same length, with added entries set to 0.0f.
  for (auto* weights : {&dest->vert_weight1, &dest->vert_weight2, &dest->vert_weight3,
                        &dest->vert_weight4})
    weights->resize(entries, 0.0f);
}

void MeshSetBone(Mesh* mesh, Bone* bone, int n) {
  // Bones count from 1: entry n - 1 of a smaller n does not exist.
  if (n < 1) return;
  // A bone made by Mesh::CreateBone is on the entity list already; a second entry would count it
  // twice and leave a freed bone behind on the list.
  if (std::ranges::find(Entity::entity_list, bone) == Entity::entity_list.end())
    Entity::entity_list.push_back(bone);
  // resize sets the length to exactly n: n = 3 on an empty list gives three slots, the first two
  // null until their own calls, and a list longer than n is cut back to n.
  mesh->bones.resize(static_cast<size_t>(n), nullptr);
  // Slot n - 1 now exists for any n of at least 1, so the index is in range.
  mesh->bones[static_cast<size_t>(n) - 1] = bone;
}

// The new object comes from plain new, so it is released with delete.
AnimationKeys* AnimationKeysCopy(AnimationKeys* keys) {
  auto* copy = new AnimationKeys;
  *copy = *keys;  // frames, flags and the ten per-frame arrays, element by element
  return copy;
}

void AnimationKeysResize(AnimationKeys* keys, int n) {
  // n + 1 entries cover frames 0 to n; a negative n would leave no entry at all.
  if (n < 0) return;
  // n = 0 gives one entry and n = 30 gives 31; the cast to size_t comes before adding 1, so even
  // the largest int adds without overflow.
  keys->Resize(static_cast<size_t>(n) + 1);
}

}  // namespace commands
