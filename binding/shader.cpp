// TShader and TStencil: forwarding to the command layer.
#include "binding/shader.h"

#include "binding/entity.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"

std::shared_ptr<TShader> TShader::CreateObject(Shader* shader) { return Bind<TShader>(shader); }

std::shared_ptr<TShader> TShader::LoadShader(const std::string& name, const std::string& vertex_file,
                                             const std::string& fragment_file) {
  return CreateObject(commands::LoadShader(name.c_str(), vertex_file.c_str(), fragment_file.c_str()));
}

std::shared_ptr<TShader> TShader::CreateShader(const std::string& name, const std::string& vertex_source,
                                               const std::string& fragment_source) {
  return CreateObject(commands::CreateShader(name.c_str(), vertex_source.c_str(), fragment_source.c_str()));
}

void TShader::ShadeSurface(const std::shared_ptr<TSurface>& surface) {
  Surface* s = TSurface::GetInstance(surface);
  if (!instance || !s) return;
  commands::ShadeSurface(s, instance);
  surface->ShaderMat = std::static_pointer_cast<TShader>(shared_from_this());
}

void TShader::ShadeMesh(const std::shared_ptr<TMesh>& mesh) {
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!instance || !m) return;
  commands::ShadeMesh(m, instance);
  mesh->RefreshSurfaceShaders();
}

void TShader::ShadeEntity(const std::shared_ptr<TEntity>& entity) {
  Entity* e = TEntity::GetInstance(entity);
  if (!instance || !e) return;
  commands::ShadeEntity(e, instance);
  if (auto mesh = std::dynamic_pointer_cast<TMesh>(entity)) mesh->RefreshSurfaceShaders();
}

std::shared_ptr<TTexture> TShader::ShaderTexture(const std::shared_ptr<TTexture>& texture, const std::string& name,
                                                 int slot) {
  if (!instance) return nullptr;
  return TTexture::GetOrCreate(commands::ShaderTexture(instance, TTexture::GetInstance(texture), name.c_str(), slot));
}

void TShader::ShaderMaterial(const std::shared_ptr<TTexture>& material, const std::string& name, int slot) {
  if (instance) commands::ShaderMaterial(instance, TTexture::GetInstance(material), name.c_str(), slot);
}

void TShader::SetFloat(const std::string& name, float x) {
  if (instance) commands::SetFloat(instance, name.c_str(), x);
}
void TShader::SetFloat2(const std::string& name, float x, float y) {
  if (instance) commands::SetFloat2(instance, name.c_str(), x, y);
}
void TShader::SetFloat3(const std::string& name, float x, float y, float z) {
  if (instance) commands::SetFloat3(instance, name.c_str(), x, y, z);
}
void TShader::SetFloat4(const std::string& name, float x, float y, float z, float w) {
  if (instance) commands::SetFloat4(instance, name.c_str(), x, y, z, w);
}
void TShader::SetInteger(const std::string& name, int x) {
  if (instance) commands::SetInteger(instance, name.c_str(), x);
}
void TShader::SetInteger2(const std::string& name, int x, int y) {
  if (instance) commands::SetInteger2(instance, name.c_str(), x, y);
}
void TShader::SetInteger3(const std::string& name, int x, int y, int z) {
  if (instance) commands::SetInteger3(instance, name.c_str(), x, y, z);
}
void TShader::SetInteger4(const std::string& name, int x, int y, int z, int w) {
  if (instance) commands::SetInteger4(instance, name.c_str(), x, y, z, w);
}
void TShader::UseFloat(const std::string& name, float* x) {
  if (instance) commands::UseFloat(instance, name.c_str(), x);
}
void TShader::UseFloat2(const std::string& name, float* x, float* y) {
  if (instance) commands::UseFloat2(instance, name.c_str(), x, y);
}
void TShader::UseFloat3(const std::string& name, float* x, float* y, float* z) {
  if (instance) commands::UseFloat3(instance, name.c_str(), x, y, z);
}
void TShader::UseFloat4(const std::string& name, float* x, float* y, float* z, float* w) {
  if (instance) commands::UseFloat4(instance, name.c_str(), x, y, z, w);
}
void TShader::UseInteger(const std::string& name, int* x) {
  if (instance) commands::UseInteger(instance, name.c_str(), x);
}
void TShader::UseInteger2(const std::string& name, int* x, int* y) {
  if (instance) commands::UseInteger2(instance, name.c_str(), x, y);
}
void TShader::UseInteger3(const std::string& name, int* x, int* y, int* z) {
  if (instance) commands::UseInteger3(instance, name.c_str(), x, y, z);
}
void TShader::UseInteger4(const std::string& name, int* x, int* y, int* z, int* w) {
  if (instance) commands::UseInteger4(instance, name.c_str(), x, y, z, w);
}
void TShader::UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surface, int array_number) {
  if (instance) commands::UseSurface(instance, name.c_str(), TSurface::GetInstance(surface), array_number);
}
void TShader::UseMatrix(const std::string& name, int kind) {
  if (instance) commands::UseMatrix(instance, name.c_str(), kind);
}

void TShader::AmbientShader() {
  if (instance) commands::AmbientShader(instance);
}

void TShader::FreeShader() {
  Shader* s = instance;
  if (!s) return;
  if (TGlobal::ambient_shader && TGlobal::ambient_shader->instance == s) TGlobal::ambient_shader = nullptr;
  RetireAddress(s);
  commands::FreeShader(s);
}

// ---- TStencil --------------------------------------------------------------------------------------

std::shared_ptr<TStencil> TStencil::CreateObject(Stencil* stencil) { return Bind<TStencil>(stencil); }

std::shared_ptr<TStencil> TStencil::CreateStencil() { return CreateObject(commands::CreateStencil()); }

void TStencil::StencilAlpha(float alpha) {
  if (instance) commands::StencilAlpha(instance, alpha);
}
void TStencil::StencilClsColor(float red, float green, float blue) {
  if (instance) commands::StencilClsColor(instance, red, green, blue);
}
void TStencil::StencilClsMode(int clear_color, int clear_depth) {
  if (instance) commands::StencilClsMode(instance, clear_color, clear_depth);
}

void TStencil::StencilMesh(const std::shared_ptr<TMesh>& mesh, int mode) {
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!instance || !m) return;
  commands::StencilMesh(instance, m, mode);
  // The engine took the mesh off its parent's child list: the parent's mirror follows.
  if (TEntity* host = mesh->mirror_host) host->CopyList(host->child_list);
}

void TStencil::StencilMode(int mode, int offset) {
  if (instance) commands::StencilMode(instance, mode, offset);
}

void TStencil::UseStencil(const std::shared_ptr<TStencil>& stencil) { commands::UseStencil(GetInstance(stencil)); }

void TStencil::FreeStencil() {
  Stencil* s = instance;
  if (!s) return;
  RetireAddress(s);
  commands::FreeStencil(s);
}
