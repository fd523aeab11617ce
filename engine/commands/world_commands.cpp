// Graphics, world, camera, light, picking and shader commands. Most forward to the engine
// operation of the same name; Graphics3D, Wireframe, the projected and vector commands,
// EntityInView, the shader creators and the shading commands do their own small piece of work.
#include <cmath>
#include <string>

#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shader.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"

namespace commands {

// ---- Graphics and world ----

// New cameras take the stored width and height as their viewport; depth, mode and rate are not
// used.
void Graphics3D(int width, int height, int /*depth*/, int /*mode*/, int /*rate*/) {
  Global::Graphics();
  Global::width = width;
  Global::height = height;
}

// Front faces only; any value but 0 (the whole int is tested) draws them as lines.
void Wireframe(int enable) { Global::Wireframe(enable); }

void AmbientLight(float red, float green, float blue) { Global::AmbientLight(red, green, blue); }
void ClearWorld(int entities, int brushes, int textures) {
  Global::ClearWorld(Switch(entities), Switch(brushes), Switch(textures));
}
void Collisions(int src_type, int dest_type, int method, int response) {
  Global::Collisions(src_type, dest_type, method, response);
}
void ClearCollisions() { Global::ClearCollisions(); }
void UpdateWorld(float anim_speed) { Global::UpdateWorld(anim_speed); }
void RenderWorld() { Global::RenderWorld(); }

// ---- Cameras ----

Camera* CreateCamera(Entity* parent) { return Camera::CreateCamera(parent); }
void CameraViewport(Camera* cam, int x, int y, int width, int height) {
  cam->CameraViewport(x, y, width, height);
}
void CameraClsColor(Camera* cam, float red, float green, float blue) {
  cam->CameraClsColor(red, green, blue);
}
void CameraClsMode(Camera* cam, int clear_color, int clear_depth) {
  cam->CameraClsMode(clear_color, clear_depth);
}
void CameraRange(Camera* cam, float near_range, float far_range) {
  cam->CameraRange(near_range, far_range);
}
void CameraZoom(Camera* cam, float zoom) { cam->CameraZoom(zoom); }
void CameraProjMode(Camera* cam, int mode) { cam->CameraProjMode(mode); }
void CameraFogMode(Camera* cam, int mode) { cam->CameraFogMode(mode); }
void CameraFogColor(Camera* cam, float red, float green, float blue) {
  cam->CameraFogColor(red, green, blue);
}
void CameraFogRange(Camera* cam, float near_range, float far_range) {
  cam->CameraFogRange(near_range, far_range);
}
void CameraProject(Camera* cam, float x, float y, float z) { cam->CameraProject(x, y, z); }
float ProjectedX() { return Camera::projected_x; }
float ProjectedY() { return Camera::projected_y; }
float ProjectedZ() { return Camera::projected_z; }

// The camera's answer (0 out of view, else depth plus radius) truncated toward zero, so an entity
// in view whose answer is below 1 also gives 0. An answer past the int range (a huge cull radius)
// gives the largest int, one that is no number 0.
int EntityInView(Entity* ent, Camera* cam) { return SaturatingCast<int>(cam->EntityInView(ent)); }

// ---- Lights ----

Light* CreateLight(int type, Entity* parent) { return Light::CreateLight(type, parent); }
void LightColor(Light* light, float red, float green, float blue) {
  light->LightColor(red, green, blue);
}
void LightRange(Light* light, float range) { light->LightRange(range); }
void LightConeAngles(Light* light, float inner, float outer) {
  light->LightConeAngles(inner, outer);
}

// ---- Picking ----

Entity* CameraPick(Camera* cam, float x, float y) { return Picker::CameraPick(cam, x, y); }
Entity* EntityPick(Entity* ent, float range) { return Picker::EntityPick(ent, range); }
Entity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Picker::LinePick(x, y, z, dx, dy, dz, radius);
}
int EntityVisible(Entity* source, Entity* dest) { return Picker::EntityVisible(source, dest); }
float PickedX() { return Picker::PickedX(); }
float PickedY() { return Picker::PickedY(); }
float PickedZ() { return Picker::PickedZ(); }
float PickedNX() { return Picker::PickedNX(); }
float PickedNY() { return Picker::PickedNY(); }
float PickedNZ() { return Picker::PickedNZ(); }
float PickedTime() { return Picker::PickedTime(); }
Entity* PickedEntity() { return Picker::PickedEntity(); }
Surface* PickedSurface() { return Picker::PickedSurface(); }
int PickedTriangle() { return Picker::PickedTriangle(); }

// ---- Vector angles ----

// The yaw that turns +z towards the vector: +x is -90.
float VectorYaw(float x, float /*y*/, float z) { return static_cast<float>(atan2deg(-x, z)); }

// The elevation above the x-z plane: straight up is +90.
float VectorPitch(float x, float y, float z) {
  const double h = std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z);
  const double pitch = 90.0 - atan2deg(h, y);
  return std::fabs(pitch) < 0.0001 ? 0.0f : static_cast<float>(pitch);
}

// ---- Shaders ----

// The shader comes back even when a file is missing or a stage does not compile; the engine
// reports that its own way.
Shader* LoadShader(const char* name, const char* vertex_file, const char* fragment_file) {
  Shader* shader = Shader::CreateShaderMaterial(name);
  shader->LoadShader(vertex_file, fragment_file);
  return shader;
}

Shader* CreateShader(const char* name, const char* vertex_source, const char* fragment_source) {
  Shader* shader = Shader::CreateShaderMaterial(name);
  shader->CreateShader(vertex_source, fragment_source);
  return shader;
}

void FreeShader(Shader* shader) { shader->FreeShader(); }
void ShadeSurface(Surface* surf, Shader* shader) { surf->ShaderMat = shader; }

// The count is asked again before each step, as the surfaces may change under it.
void ShadeMesh(Mesh* mesh, Shader* shader) {
  for (int i = 1; i <= mesh->CountSurfaces(); ++i) mesh->GetSurface(i)->ShaderMat = shader;
}

// Terrains of every kind draw with the shader; meshes (and their kinds) get it on every
// surface; other kinds of entity are left as they are.
void ShadeEntity(Entity* ent, Shader* shader) {
  if (auto* terrain = dynamic_cast<Terrain*>(ent)) terrain->ShaderMat = shader;
  if (auto* mesh = dynamic_cast<Mesh*>(ent)) ShadeMesh(mesh, shader);
}

// Surfaces made from now on start with this shader; those made before keep theirs.
void AmbientShader(Shader* shader) { Global::ambient_shader = shader; }

// The engine takes the slot arguments as (texture, name, index) and keeps its samplers for the
// next activation.
Texture* ShaderTexture(Shader* shader, Texture* tex, const char* name, int slot) {
  return shader->ShaderTexture(tex, name, slot);
}
// The engine's slot count is not handed on.
void ShaderMaterial(Shader* shader, Texture* material, const char* name, int slot) {
  shader->ShaderMaterial(material, name, slot);
}

void SetFloat(Shader* shader, const char* name, float x) { shader->SetFloat(name, x); }
void SetFloat2(Shader* shader, const char* name, float x, float y) {
  shader->SetFloat2(name, x, y);
}
void SetFloat3(Shader* shader, const char* name, float x, float y, float z) {
  shader->SetFloat3(name, x, y, z);
}
void SetFloat4(Shader* shader, const char* name, float x, float y, float z, float w) {
  shader->SetFloat4(name, x, y, z, w);
}
void SetInteger(Shader* shader, const char* name, int x) { shader->SetInteger(name, x); }
void SetInteger2(Shader* shader, const char* name, int x, int y) {
  shader->SetInteger2(name, x, y);
}
void SetInteger3(Shader* shader, const char* name, int x, int y, int z) {
  shader->SetInteger3(name, x, y, z);
}
void SetInteger4(Shader* shader, const char* name, int x, int y, int z, int w) {
  shader->SetInteger4(name, x, y, z, w);
}
void UseFloat(Shader* shader, const char* name, float* x) { shader->UseFloat(name, x); }
void UseFloat2(Shader* shader, const char* name, float* x, float* y) {
  shader->UseFloat2(name, x, y);
}
void UseFloat3(Shader* shader, const char* name, float* x, float* y, float* z) {
  shader->UseFloat3(name, x, y, z);
}
void UseFloat4(Shader* shader, const char* name, float* x, float* y, float* z, float* w) {
  shader->UseFloat4(name, x, y, z, w);
}
void UseInteger(Shader* shader, const char* name, int* x) { shader->UseInteger(name, x); }
void UseInteger2(Shader* shader, const char* name, int* x, int* y) {
  shader->UseInteger2(name, x, y);
}
void UseInteger3(Shader* shader, const char* name, int* x, int* y, int* z) {
  shader->UseInteger3(name, x, y, z);
}
void UseInteger4(Shader* shader, const char* name, int* x, int* y, int* z, int* w) {
  shader->UseInteger4(name, x, y, z, w);
}
void UseSurface(Shader* shader, const char* name, Surface* surf, int set) {
  shader->UseSurface(name, surf, set);
}
void UseMatrix(Shader* shader, const char* name, int mode) { shader->UseMatrix(name, mode); }

// ---- Stencils ----

Stencil* CreateStencil() { return Stencil::CreateStencil(); }
void FreeStencil(Stencil* stencil) {
  if (stencil != nullptr) stencil->FreeStencil();
}
void StencilMesh(Stencil* stencil, Mesh* mesh, int mode) { stencil->StencilMesh(mesh, mode); }
void StencilClsColor(Stencil* stencil, float red, float green, float blue) {
  stencil->StencilClsColor(red, green, blue);
}
void StencilClsMode(Stencil* stencil, int clear_color, int clear_depth) {
  stencil->StencilClsMode(clear_color, clear_depth);
}
void StencilAlpha(Stencil* stencil, float alpha) { stencil->StencilAlpha(alpha); }
// The command takes the compare mode first; the engine takes the reference offset first.
void StencilMode(Stencil* stencil, int mode, int offset) { stencil->StencilMode(offset, mode); }
// No stencil is how drawing stops being limited by one.
void UseStencil(Stencil* stencil) {
  if (stencil != nullptr)
    stencil->UseStencil();
  else
    Stencil::UseNoStencil();
}

// ---- Stencil shadows ----

// The switch reaches the engine as a signed byte.
ShadowObject* CreateShadow(Mesh* mesh, int static_shadow) {
  return ShadowObject::CreateShadow(mesh, static_cast<int8_t>(static_shadow));
}
void FreeShadow(ShadowObject* shadow) { shadow->FreeShadow(); }
// The volume is built anew at the next shadow pass.
void ResetShadow(ShadowObject* shadow) { shadow->VCreated = 0; }

}  // namespace commands
