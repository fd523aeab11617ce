// TShader, TStencil and TShadowObject: forwarding to the command layer.
#include "binding/shader.h"

#include "binding/camera_light.h"
#include "binding/entity.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/geometry/mesh.h"
#include "engine/render/shadow_object.h"

std::shared_ptr<TShader> TShader::CreateObject(Shader* shader) { return Bind<TShader>(shader); }

std::shared_ptr<TShader> TShader::LoadShader(const std::string& name, const std::string& vertex_file,
                                             const std::string& fragment_file) {
  // The names pass as C strings for the length of the call; the wrapper is bound to whatever
  // shader the command returns.
  return CreateObject(commands::LoadShader(name.c_str(), vertex_file.c_str(), fragment_file.c_str()));
}

std::shared_ptr<TShader> TShader::CreateShader(const std::string& name, const std::string& vertex_source,
                                               const std::string& fragment_source) {
  return CreateObject(commands::CreateShader(name.c_str(), vertex_source.c_str(), fragment_source.c_str()));
}

void TShader::ShadeSurface(const std::shared_ptr<TSurface>& surface) {
  Surface* s = TSurface::GetInstance(surface);
  // A retired shader or a surface wrapper without an engine surface leaves both the engine and the
  // wrapper unchanged.
  if (!instance || !s) return;
  commands::ShadeSurface(s, instance);
  // The surface wrapper's ShaderMat is kept in step with the engine; shared_from_this needs this
  // shader to be held by a shared_ptr.
  surface->ShaderMat = std::static_pointer_cast<TShader>(shared_from_this());
}

void TShader::ShadeMesh(const std::shared_ptr<TMesh>& mesh) {
  Mesh* m = EngineOf<Mesh>(mesh);
  if (!instance || !m) return;
  commands::ShadeMesh(m, instance);
  // After the engine assignment, the mesh wrapper updates its surface wrappers' view of their
  // shaders.
  mesh->RefreshSurfaceShaders();
}

void TShader::ShadeEntity(const std::shared_ptr<TEntity>& entity) {
  Entity* e = TEntity::GetInstance(entity);
  if (!instance || !e) return;
  commands::ShadeEntity(e, instance);
  // Only a mesh wrapper has surfaces to refresh; for any other entity the cast gives null and the
  // engine call stands alone.
  if (auto mesh = std::dynamic_pointer_cast<TMesh>(entity)) mesh->RefreshSurfaceShaders();
}

std::shared_ptr<TTexture> TShader::ShaderTexture(const std::shared_ptr<TTexture>& texture, const std::string& name,
                                                 int slot) {
  if (!instance) return nullptr;
  // A retired shader returns null; otherwise the command's texture is turned into a wrapper by
  // TTexture::GetOrCreate.
  return TTexture::GetOrCreate(commands::ShaderTexture(instance, TTexture::GetInstance(texture), name.c_str(), slot));
}

void TShader::ShaderMaterial(const std::shared_ptr<TTexture>& material, const std::string& name, int slot) {
  if (instance) commands::ShaderMaterial(instance, TTexture::GetInstance(material), name.c_str(), slot);
}

// Each setter below does nothing on a retired shader and passes the value as it is at the time of
// the call.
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
// The Use calls hand on the addresses of the caller's variables, not their current values, unlike
// the Set calls above.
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
  // The global ambient shader is dropped first if it is this one, so TGlobal holds no wrapper of
  // the freed shader.
  if (TGlobal::ambient_shader && TGlobal::ambient_shader->instance == s) TGlobal::ambient_shader = nullptr;
  // The wrappers are retired before the engine frees the shader, and s keeps the address for the
  // free.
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
  // Read now, while the mesh still has its host; FollowHost needs the old one afterwards.
  Entity* old_host = TEntity::HostOf(m);
  commands::StencilMesh(instance, m, mode);
  // The engine took the mesh off its parent's child list and cleared its parent: the mirrors follow.
  TEntity::FollowHost(m, old_host);
  mesh->parent = nullptr;
}

void TStencil::StencilMode(int mode, int offset) {
  if (instance) commands::StencilMode(instance, mode, offset);
}

void TStencil::UseStencil(const std::shared_ptr<TStencil>& stencil) { commands::UseStencil(GetInstance(stencil)); }

void TStencil::FreeStencil() {
  Stencil* s = instance;
  if (!s) return;
  // Wrappers are retired before the engine frees the stencil, in the same order as FreeShader.
  RetireAddress(s);
  commands::FreeStencil(s);
  // The meshes no other stencil holds are back under the root.
  if (TGlobal::root_pivot) TGlobal::root_pivot->CopyList(TGlobal::root_pivot->child_list);
}

// ---- TShadowObject ---------------------------------------------------------------------------------

const std::shared_ptr<ShadowMirror> TShadowObject::shadow_list = std::make_shared<ShadowMirror>();
int TShadowObject::shadow_list_id = 0;
float* TShadowObject::VolumeLength = nullptr;
uint8_t* TShadowObject::VolumeCaps = nullptr;
int* TShadowObject::LightShift = nullptr;
float *TShadowObject::LightPosX = nullptr, *TShadowObject::LightPosY = nullptr, *TShadowObject::LightPosZ = nullptr;
int* TShadowObject::StencilClear = nullptr;
float *TShadowObject::ShadowRed = nullptr, *TShadowObject::ShadowGreen = nullptr, *TShadowObject::ShadowBlue = nullptr,
      *TShadowObject::ShadowAlpha = nullptr;

// Binds each static pointer once to a field of the shadow-object class; all stay null until this
// runs.
void TShadowObject::InitGlobals() {
  using commands::kShadowObjectClass;
  VolumeLength = commands::StaticFloatField(kShadowObjectClass, 9);
  VolumeCaps = commands::StaticByteField(kShadowObjectClass, 10);
  LightShift = commands::StaticIntField(kShadowObjectClass, 11);
  LightPosX = commands::StaticFloatField(kShadowObjectClass, 12);
  LightPosY = commands::StaticFloatField(kShadowObjectClass, 13);
  LightPosZ = commands::StaticFloatField(kShadowObjectClass, 14);
  StencilClear = commands::StaticIntField(kShadowObjectClass, 15);
  ShadowRed = commands::StaticFloatField(kShadowObjectClass, 16);
  ShadowGreen = commands::StaticFloatField(kShadowObjectClass, 17);
  ShadowBlue = commands::StaticFloatField(kShadowObjectClass, 18);
  ShadowAlpha = commands::StaticFloatField(kShadowObjectClass, 19);
}

std::shared_ptr<TShadowObject> TShadowObject::CreateObject(ShadowObject* shadow) {
  auto w = Bind<TShadowObject>(shadow);
  if (w) w->InitFields();
  return w;
}

void TShadowObject::InitFields() {
  ShadowObject* s = instance;
  // A wrapper with no instance binds nothing.
  if (s == nullptr) return;
  Render = commands::ShadowObjectByteField(s, 6);
  Static = commands::ShadowObjectByteField(s, 7);
  VCreated = commands::ShadowObjectByteField(s, 8);
  cnt_tris = commands::ShadowObjectIntField(s, 3);
  // Parent is only looked up, so a parent mesh with no wrapper leaves it null.
  Parent = TMesh::GetObject(commands::ShadowObjectMeshField(s, 2));
  Mesh* volume_mesh = commands::ShadowObjectMeshField(s, 4);
  ShadowMesh = TMesh::GetObject(volume_mesh);
  // The volume mesh, unlike the parent, gets a wrapper made when it has none, so ShadowMesh is
  // null only when the engine has no volume mesh.
  if (!ShadowMesh && volume_mesh != nullptr) ShadowMesh = TMesh::CreateObject(volume_mesh);
  // Rebuilds the whole shadow mirror from the engine's list, which is how this wrapper joins it.
  AddList_(shadow_list);
  exists = 1;
}

void TShadowObject::Retire() {
  if (instance == nullptr) return;
  auto self = shared_from_this();
  // Remove is repeated until it finds no copy, so a wrapper listed twice leaves no entry; the
  // count falls with each removal but never below 0.
  while (shadow_list->Remove(self))
    if (shadow_list_id > 0) --shadow_list_id;
  Parent.reset();
  ShadowMesh.reset();
  cnt_tris = nullptr;
  Render = Static = VCreated = nullptr;
  exists = 0;
  // Cleared last; every member guarded by instance or exists then does nothing.
  instance = nullptr;
}

// Joining and copying are the same here: both rebuild the mirror from the engine.
void TShadowObject::AddList_(const std::shared_ptr<ShadowMirror>& list) { CopyList_(list); }

void TShadowObject::CopyList_(const std::shared_ptr<ShadowMirror>& list) {
  if (list != shadow_list) return;
  // Each engine shadow object is mapped to its wrapper with GetObject.
  RebuildMirror(*list, ShadowObject::shadow_list, [](ShadowObject* s) { return GetObject(s); });
  // shadow_list_id ends as the engine list's size, e.g. 3 when three shadows exist, whatever
  // Retire counted down before.
  shadow_list_id = static_cast<int>(ShadowObject::shadow_list.size());
}

std::shared_ptr<TShadowObject> TShadowObject::CreateShadow(const std::shared_ptr<TMesh>& mesh, int static_shadow) {
  Mesh* m = EngineOf<Mesh>(mesh);
  // A mesh wrapper with no engine mesh makes no shadow and returns null.
  return m ? CreateObject(commands::CreateShadow(m, static_shadow)) : nullptr;
}

void TShadowObject::FreeShadow() {
  ShadowObject* s = instance;
  // exists is 0 before InitFields and after Retire, so either case skips the free.
  if (exists == 0 || s == nullptr) return;
  RetireAddress(s);
  commands::FreeShadow(s);  // the engine's free of the volume mesh retires its wrapper
}

void TShadowObject::FreeAll() {
  // The engine list is copied first because each FreeShadow changes it while the loop runs.
  const std::vector<ShadowObject*> all(ShadowObject::AllShadows());
  for (ShadowObject* s : all) {
    RetireAddress(s);
    commands::FreeShadow(s);
  }
  // One rebuild at the end brings the mirror in line with what the engine still holds.
  CopyList_(shadow_list);
}

void TShadowObject::RefreshVolumeMirrors() {
  for (ShadowObject* s : ShadowObject::AllShadows())
    if (auto volume = TMesh::GetObject(s->ShadowMesh)) volume->CopyList(volume->surf_list);
}

void TShadowObject::ShadowInit() { commands::ShadowInit(); }
void TShadowObject::RemoveShadowfromMesh(const std::shared_ptr<TMesh>& mesh) {
  if (!instance) return;
  commands::RemoveShadowfromMesh(instance, EngineOf<Mesh>(mesh));
  // The mirror is rebuilt after the command so it matches the engine's list.
  CopyList_(shadow_list);
}
void TShadowObject::Update(const std::shared_ptr<TCamera>& camera) {
  if (Camera* c = static_cast<Camera*>(TCamera::GetInstance(camera))) commands::ShadowObjectUpdate(c);
  // Volume mirrors are refreshed even when the camera has no instance and the command was skipped.
  RefreshVolumeMirrors();
}
void TShadowObject::RenderVolume() { commands::RenderVolume(); }
void TShadowObject::UpdateAnim() {
  if (instance) commands::UpdateAnim(instance);
}
void TShadowObject::Init() {
  if (instance) commands::Init(instance);
}
void TShadowObject::InitShadow() {
  if (instance) commands::InitShadow(instance);
}
void TShadowObject::UpdateCaster() {
  if (instance) commands::UpdateCaster(instance);
  // As in Update, the volume mirrors refresh after the command, whether or not this wrapper still
  // has an instance.
  RefreshVolumeMirrors();
}
void TShadowObject::ShadowRenderWorldZFail() { commands::ShadowRenderWorldZFail(); }
void TShadowObject::ResetShadow() {
  // Clears the created flag through the field pointer; after Retire the pointer is null and
  // nothing is written.
  if (VCreated) *VCreated = 0;
}
