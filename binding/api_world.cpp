// Procedural commands of the world, texture, brush, picking, maths and shader families, and the
// commands that call the command layer themselves.
#include "binding/api.h"
#include "binding/api_support.h"
#include "engine/commands/commands.h"
#include "engine/commands/glue.h"
#include "engine/geometry/mesh.h"

namespace api {

// World commands have no receiver, so they skip With and always reach the TGlobal static of the
// same name.
void AmbientLight(float red, float green, float blue) {
  return TGlobal::AmbientLight(red, green, blue);
}

void ClearCollisions() {
  return TGlobal::ClearCollisions();
}

// The three int flags pass through unchanged, so which kinds of object are cleared is decided
// inside TGlobal::ClearWorld.
void ClearWorld(int entities, int brushes, int textures) {
  return TGlobal::ClearWorld(entities, brushes, textures);
}

// Source type, destination type, method and response are forwarded in that order with no checking
// here.
void Collisions(int src_type, int dest_type, int method, int response) {
  return TGlobal::Collisions(src_type, dest_type, method, response);
}

void RenderWorld() {
  return TGlobal::RenderWorld();
}

// The animation speed goes through untouched.
void UpdateWorld(float anim_speed) {
  return TGlobal::UpdateWorld(anim_speed);
}

// A null texture gives an empty TextureP, since With default-constructs the shared-pointer result.
TextureP TextureCopy(const TextureP& texture) {
  return With(texture, [&](TTexture& self) { return self.Copy(); });
}

// The caller's handle comes by const reference and is not reset by this call.
void FreeTexture(const TextureP& texture) {
  return With(texture, [&](TTexture& self) { return self.FreeTexture(); });
}

void PositionTexture(const TextureP& texture, float u, float v) {
  return With(texture, [&](TTexture& self) { return self.PositionTexture(u, v); });
}

void RotateTexture(const TextureP& texture, float angle) {
  return With(texture, [&](TTexture& self) { return self.RotateTexture(angle); });
}

void ScaleTexture(const TextureP& texture, float u_scale, float v_scale) {
  return With(texture, [&](TTexture& self) { return self.ScaleTexture(u_scale, v_scale); });
}

void TextureBlend(const TextureP& texture, int blend) {
  return With(texture, [&](TTexture& self) { return self.TextureBlend(blend); });
}

void TextureCoords(const TextureP& texture, int coords) {
  return With(texture, [&](TTexture& self) { return self.TextureCoords(coords); });
}

void TextureFlags(const TextureP& texture, int flags) {
  return With(texture, [&](TTexture& self) { return self.TextureFlags(flags); });
}

// For a null texture the answer is an empty std::string, the value With builds for a string
// result.
std::string TextureName(const TextureP& texture) {
  return With(texture, [&](TTexture& self) { return self.TextureName(); });
}

// Static commands on the texture filter list run without any receiver test.
void ClearTextureFilters() {
  return TTexture::ClearTextureFilters();
}

// All four ints are forwarded; nothing here checks sizes or the frame count.
TextureP CreateTexture(int width, int height, int flags, int frames) {
  return TTexture::CreateTexture(width, height, flags, frames);
}

TextureP LoadAlphaTexture(const std::string& file, int flags, int mask) {
  return TTexture::LoadAlphaTexture(file, flags, mask);
}

TextureP LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame, int frame_count) {
  return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame, frame_count);
}

TextureP LoadTexture(const std::string& file, int flags) {
  return TTexture::LoadTexture(file, flags);
}

void TextureFilter(const std::string& text, int flags) {
  return TTexture::TextureFilter(text, flags);
}

// Builds through TMaterial but hands back a TextureP; the tile values pass through in order.
TextureP LoadMaterial(const std::string& file, int flags, int tile_width, int tile_height, int first_tile, int tile_count) {
  return TMaterial::LoadMaterial(file, flags, tile_width, tile_height, first_tile, tile_count);
}

// The buffer commands below skip the transfer entirely on a null texture, so any raw buffer
// pointer passed in is left untouched then.
void BackBufferToTex(const TextureP& texture, int frame) {
  return With(texture, [&](TTexture& self) { return self.BackBufferToTex(frame); });
}

// The buffer pointer is not tested here; only the texture receiver is.
void BufferToTex(const TextureP& texture, unsigned char* buffer, int frame) {
  return With(texture, [&](TTexture& self) { return self.BufferToTex(buffer, frame); });
}

// The camera handle is forwarded unchecked; only the texture decides whether the call happens.
void CameraToTex(const TextureP& texture, const CameraP& camera, int frame) {
  return With(texture, [&](TTexture& self) { return self.CameraToTex(camera, frame); });
}

void DepthBufferToTex(const TextureP& texture, const CameraP& camera) {
  return With(texture, [&](TTexture& self) { return self.DepthBufferToTex(camera); });
}

void TexToBuffer(const TextureP& texture, unsigned char* buffer, int frame) {
  return With(texture, [&](TTexture& self) { return self.TexToBuffer(buffer, frame); });
}

// A null brush gives an empty BrushP and no copy is made.
BrushP BrushCopy(const BrushP& brush) {
  return With(brush, [&](TBrush& self) { return self.Copy(); });
}

void BrushAlpha(const BrushP& brush, float alpha) {
  return With(brush, [&](TBrush& self) { return self.BrushAlpha(alpha); });
}

void BrushBlend(const BrushP& brush, int blend) {
  return With(brush, [&](TBrush& self) { return self.BrushBlend(blend); });
}

void BrushColor(const BrushP& brush, float red, float green, float blue) {
  return With(brush, [&](TBrush& self) { return self.BrushColor(red, green, blue); });
}

void BrushFX(const BrushP& brush, int fx) {
  return With(brush, [&](TBrush& self) { return self.BrushFX(fx); });
}

void BrushShininess(const BrushP& brush, float shininess) {
  return With(brush, [&](TBrush& self) { return self.BrushShininess(shininess); });
}

// The texture, frame and index go through unchecked; a null brush makes the call a no-op.
void BrushTexture(const BrushP& brush, const TextureP& texture, int frame, int index) {
  return With(brush, [&](TBrush& self) { return self.BrushTexture(texture, frame, index); });
}

void FreeBrush(const BrushP& brush) {
  return With(brush, [&](TBrush& self) { return self.FreeBrush(); });
}

// Answers an empty TextureP for a null brush; index is not range-checked here.
TextureP GetBrushTexture(const BrushP& brush, int index) {
  return With(brush, [&](TBrush& self) { return self.GetBrushTexture(index); });
}

// Static maker: the three colour values pass through without clamping.
BrushP CreateBrush(float red, float green, float blue) {
  return TBrush::CreateBrush(red, green, blue);
}

BrushP LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return TBrush::LoadBrush(file, flags, u_scale, v_scale);
}

AnimationKeysP CreateAnimationKeys() {
  return TAnimationKeys::CreateAnimationKeys();
}

// Both entities go to the static TPick call unchecked.
int EntityVisible(const EntityP& source, const EntityP& dest) {
  return TPick::EntityVisible(source, dest);
}

EntityP LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

// The Picked queries take no arguments, so their answers come from state held by TPick, not from
// anything given here.
EntityP PickedEntity() {
  return TPick::PickedEntity();
}

float PickedNX() {
  return TPick::PickedNX();
}

float PickedNY() {
  return TPick::PickedNY();
}

float PickedNZ() {
  return TPick::PickedNZ();
}

SurfaceP PickedSurface() {
  return TPick::PickedSurface();
}

float PickedTime() {
  return TPick::PickedTime();
}

int PickedTriangle() {
  return TPick::PickedTriangle();
}

float PickedX() {
  return TPick::PickedX();
}

float PickedY() {
  return TPick::PickedY();
}

float PickedZ() {
  return TPick::PickedZ();
}

// VectorPitch and VectorYaw are pure forwards of the three components.
float VectorPitch(float x, float y, float z) {
  return TVector::VectorPitch(x, y, z);
}

float VectorYaw(float x, float y, float z) {
  return TVector::VectorYaw(x, y, z);
}

MatrixP CreateMatrix() {
  return TMatrix::CreateMatrix();
}

QuaternionP CreateQuaternion() {
  return TQuaternion::CreateQuaternion();
}

// A null shader makes FreeShader and every setter below a no-op.
void FreeShader(const ShaderP& shader) {
  return With(shader, [&](TShader& self) { return self.FreeShader(); });
}

// The Set commands forward the name and values in order; no name lookup happens at this layer.
void SetFloat(const ShaderP& shader, const std::string& name, float x) {
  return With(shader, [&](TShader& self) { return self.SetFloat(name, x); });
}

void SetFloat2(const ShaderP& shader, const std::string& name, float x, float y) {
  return With(shader, [&](TShader& self) { return self.SetFloat2(name, x, y); });
}

void SetFloat3(const ShaderP& shader, const std::string& name, float x, float y, float z) {
  return With(shader, [&](TShader& self) { return self.SetFloat3(name, x, y, z); });
}

void SetFloat4(const ShaderP& shader, const std::string& name, float x, float y, float z, float w) {
  return With(shader, [&](TShader& self) { return self.SetFloat4(name, x, y, z, w); });
}

void SetInteger(const ShaderP& shader, const std::string& name, int x) {
  return With(shader, [&](TShader& self) { return self.SetInteger(name, x); });
}

void SetInteger2(const ShaderP& shader, const std::string& name, int x, int y) {
  return With(shader, [&](TShader& self) { return self.SetInteger2(name, x, y); });
}

void SetInteger3(const ShaderP& shader, const std::string& name, int x, int y, int z) {
  return With(shader, [&](TShader& self) { return self.SetInteger3(name, x, y, z); });
}

void SetInteger4(const ShaderP& shader, const std::string& name, int x, int y, int z, int w) {
  return With(shader, [&](TShader& self) { return self.SetInteger4(name, x, y, z, w); });
}

void ShaderMaterial(const ShaderP& shader, const TextureP& material, const std::string& name, int slot) {
  return With(shader, [&](TShader& self) { return self.ShaderMaterial(material, name, slot); });
}

// Answers an empty TextureP for a null shader, otherwise whatever the member call gives back.
TextureP ShaderTexture(const ShaderP& shader, const TextureP& texture, const std::string& name, int slot) {
  return With(shader, [&](TShader& self) { return self.ShaderTexture(texture, name, slot); });
}

// The Use commands hand over the pointers themselves; nothing here dereferences them, and a null
// shader means they are never handed on.
void UseFloat(const ShaderP& shader, const std::string& name, float* x) {
  return With(shader, [&](TShader& self) { return self.UseFloat(name, x); });
}

void UseFloat2(const ShaderP& shader, const std::string& name, float* x, float* y) {
  return With(shader, [&](TShader& self) { return self.UseFloat2(name, x, y); });
}

void UseFloat3(const ShaderP& shader, const std::string& name, float* x, float* y, float* z) {
  return With(shader, [&](TShader& self) { return self.UseFloat3(name, x, y, z); });
}

void UseFloat4(const ShaderP& shader, const std::string& name, float* x, float* y, float* z, float* w) {
  return With(shader, [&](TShader& self) { return self.UseFloat4(name, x, y, z, w); });
}

void UseInteger(const ShaderP& shader, const std::string& name, int* x) {
  return With(shader, [&](TShader& self) { return self.UseInteger(name, x); });
}

void UseInteger2(const ShaderP& shader, const std::string& name, int* x, int* y) {
  return With(shader, [&](TShader& self) { return self.UseInteger2(name, x, y); });
}

void UseInteger3(const ShaderP& shader, const std::string& name, int* x, int* y, int* z) {
  return With(shader, [&](TShader& self) { return self.UseInteger3(name, x, y, z); });
}

void UseInteger4(const ShaderP& shader, const std::string& name, int* x, int* y, int* z, int* w) {
  return With(shader, [&](TShader& self) { return self.UseInteger4(name, x, y, z, w); });
}

// The mode int goes through unchanged.
void UseMatrix(const ShaderP& shader, const std::string& name, int mode) {
  return With(shader, [&](TShader& self) { return self.UseMatrix(name, mode); });
}

// The surface handle is forwarded unchecked alongside the array number.
void UseSurface(const ShaderP& shader, const std::string& name, const SurfaceP& surface, int array_number) {
  return With(shader, [&](TShader& self) { return self.UseSurface(name, surface, array_number); });
}

// Static makers: the name and both sources or file names go through unchecked.
ShaderP CreateShader(const std::string& name, const std::string& vertex_source, const std::string& fragment_source) {
  return TShader::CreateShader(name, vertex_source, fragment_source);
}

ShaderP LoadShader(const std::string& name, const std::string& vertex_file, const std::string& fragment_file) {
  return TShader::LoadShader(name, vertex_file, fragment_file);
}

// ---- Stencils ----

void FreeStencil(const StencilP& stencil) {
  // Stencil commands follow the With rule: a null stencil means no call.
  return With(stencil, [&](TStencil& self) { return self.FreeStencil(); });
}

void StencilAlpha(const StencilP& stencil, float alpha) {
  return With(stencil, [&](TStencil& self) { return self.StencilAlpha(alpha); });
}

void StencilClsColor(const StencilP& stencil, float red, float green, float blue) {
  return With(stencil, [&](TStencil& self) { return self.StencilClsColor(red, green, blue); });
}

// The two clear flags pass through as given.
void StencilClsMode(const StencilP& stencil, int clear_color, int clear_depth) {
  return With(stencil, [&](TStencil& self) { return self.StencilClsMode(clear_color, clear_depth); });
}

// The mesh is forwarded unchecked; only the stencil is tested.
void StencilMesh(const StencilP& stencil, const MeshP& mesh, int mode) {
  return With(stencil, [&](TStencil& self) { return self.StencilMesh(mesh, mode); });
}

void StencilMode(const StencilP& stencil, int mode, int offset) {
  return With(stencil, [&](TStencil& self) { return self.StencilMode(mode, offset); });
}

// Static maker with no arguments, so it always runs.
StencilP CreateStencil() {
  return TStencil::CreateStencil();
}

// ---- Stencil shadows ----

void FreeShadow(const ShadowP& shadow) {
  // Does nothing when shadow is null.
  return With(shadow, [&](TShadowObject& self) { return self.FreeShadow(); });
}

// Neither the mesh nor the flag is tested before TShadowObject::CreateShadow gets them.
ShadowP CreateShadow(const MeshP& mesh, int static_shadow) {
  return TShadowObject::CreateShadow(mesh, static_shadow);
}

// ---- Commands that call the command layer themselves ----

void Wireframe(int enable) { commands::Wireframe(enable); }

// No early return here: even a null shader is stored first.
void AmbientShader(const ShaderP& shader) {
  // The wrapper is kept in TGlobal before the command layer is told, so both sides are set by the
  // same call.
  TGlobal::ambient_shader = shader;
  // The engine pointer may be null here and is passed to the command layer as is.
  commands::AmbientShader(TShader::GetInstance(shader));
}

// Answers 0 when the entity has no engine object, the same zero a With-based query would give.
int Animating(const EntityP& entity) {
  Entity* e = TEntity::GetInstance(entity);
  return e ? commands::Animating(e) : 0;
}

// Same zero-on-missing rule as Animating.
int AnimSeq(const EntityP& entity) {
  Entity* e = TEntity::GetInstance(entity);
  return e ? commands::AnimSeq(e) : 0;
}

// Runs the command only when the brush has an engine object; otherwise the two factors are
// dropped.
void BrushGLBlend(const BrushP& brush, int source_factor, int dest_factor) {
  if (Brush* b = TBrush::GetInstance(brush)) commands::BrushGLBlend(b, source_factor, dest_factor);
}

void BrushGLColor(const BrushP& brush, float red, float green, float blue, float alpha) {
  if (Brush* b = TBrush::GetInstance(brush)) commands::BrushGLColor(b, red, green, blue, alpha);
}

// Takes any entity handle; the call is skipped when it has no engine object.
void MeshCullRadius(const EntityP& entity, float radius) {
  if (Entity* e = TEntity::GetInstance(entity)) commands::MeshCullRadius(e, radius);
}

// The three Projected queries take no arguments and read straight from the command layer.
float ProjectedX() { return commands::ProjectedX(); }
float ProjectedY() { return commands::ProjectedY(); }
float ProjectedZ() { return commands::ProjectedZ(); }

// Both cube commands skip the call when the texture has no engine object.
void SetCubeFace(const TextureP& texture, int face) {
  if (Texture* t = TTexture::GetInstance(texture)) commands::SetCubeFace(t, face);
}

void SetCubeMode(const TextureP& texture, int mode) {
  if (Texture* t = TTexture::GetInstance(texture)) commands::SetCubeMode(t, mode);
}

// The engine entity must exist; the shader may not.
void ShadeEntity(const EntityP& entity, const ShaderP& shader) {
  Entity* e = TEntity::GetInstance(entity);
  if (!e) return;
  // A shader with no engine object reaches the command layer as a null pointer.
  commands::ShadeEntity(e, TShader::GetInstance(shader));
  // Runs after the engine change; dynamic_pointer_cast gives null for any entity that is not a
  // TMesh, so only meshes refresh their surface shaders.
  if (auto mesh = std::dynamic_pointer_cast<TMesh>(entity)) mesh->RefreshSurfaceShaders();
}

void ShadeMesh(const MeshP& mesh, const ShaderP& shader) {
  // EngineOf gives the engine mesh, and a null result stops the call before either step below.
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!m) return;
  commands::ShadeMesh(m, TShader::GetInstance(shader));
  // Comes after the engine call, as in ShadeEntity.
  mesh->RefreshSurfaceShaders();
}

void ShadeSurface(const SurfaceP& surface, const ShaderP& shader) {
  // A surface with no engine object leaves both the engine and the ShaderMat field untouched.
  Surface* s = TSurface::GetInstance(surface);
  if (!s) return;
  commands::ShadeSurface(s, TShader::GetInstance(shader));
  // ShaderMat keeps the wrapper only when that shader has an engine object; a non-null ShaderP
  // whose GetInstance is null clears the field to nullptr.
  surface->ShaderMat = TShader::GetInstance(shader) ? shader : nullptr;
}

// All three GL values are forwarded unchanged once the texture has an engine object.
void TextureGLTexEnv(const TextureP& texture, int target, int pname, int param) {
  if (Texture* t = TTexture::GetInstance(texture)) commands::TextureGLTexEnv(t, target, pname, param);
}

// TextureHeight and TextureWidth answer 0 when there is no engine texture.
int TextureHeight(const TextureP& texture) {
  Texture* t = TTexture::GetInstance(texture);
  return t ? commands::TextureHeight(t) : 0;
}

int TextureWidth(const TextureP& texture) {
  Texture* t = TTexture::GetInstance(texture);
  return t ? commands::TextureWidth(t) : 0;
}

// No test here: the engine pointer, null for a missing stencil, goes straight to the command
// layer.
void UseStencil(const StencilP& stencil) { commands::UseStencil(TStencil::GetInstance(stencil)); }

void ResetShadow(const ShadowP& shadow) {
  // Writes 0 through VCreated only when both the shadow handle and that pointer are non-null;
  // otherwise nothing happens.
  if (shadow && shadow->VCreated) *shadow->VCreated = 0;
}

// Global shadow colour; the four values pass through without clamping.
void ShadowColor(float red, float green, float blue, float alpha) { commands::ShadowColor(red, green, blue, alpha); }

}  // namespace api
