// Brush and animation wrappers.
#include "binding/brush.h"

#include "binding/entity.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"

// ---- TBrush ----------------------------------------------------------------------------------------

std::shared_ptr<TBrush> TBrush::CreateObject(Brush* brush) {
  auto w = Bind<TBrush>(brush);
  if (w) w->InitFields();
  return w;
}

std::shared_ptr<TBrush> TBrush::GetOrCreateEmbedded(Brush* brush) {
  if (auto w = GetObject(brush)) return w;
  auto w = Bind<TBrush>(brush);
  if (!w) return nullptr;
  w->embedded = true;
  w->InitFields();
  return w;
}

void TBrush::InitFields() {
  Brush* b = instance;
  if (b == nullptr) return;
  no_texs = &b->no_texs;
  red = &b->red;
  green = &b->green;
  blue = &b->blue;
  alpha = &b->alpha;
  shine = &b->shine;
  blend = &b->blend;
  fx = &b->fx;
  cache_frame = b->cache_frame;
  for (int slot = 0; slot < kBrushTextureSlots; ++slot) tex[slot] = TTexture::GetOrCreate(b->tex[slot]);
  exists = 1;
}

void TBrush::Retire() {
  no_texs = nullptr;
  red = green = blue = alpha = shine = nullptr;
  blend = fx = nullptr;
  cache_frame = nullptr;
  for (auto& slot : tex) slot.reset();
  exists = 0;
  instance = nullptr;
}

const char* TBrush::name() const { return instance ? instance->name.c_str() : nullptr; }

std::shared_ptr<TBrush> TBrush::CreateBrush(float r, float g, float b) {
  return CreateObject(commands::CreateBrush(r, g, b));
}
std::shared_ptr<TBrush> TBrush::LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return CreateObject(commands::LoadBrush(file.c_str(), flags, u_scale, v_scale));
}
std::shared_ptr<TBrush> TBrush::GetEntityBrush(const std::shared_ptr<TEntity>& entity) {
  Entity* e = TEntity::GetInstance(entity);
  return e ? GetOrCreate(commands::GetEntityBrush(e)) : nullptr;
}
std::shared_ptr<TBrush> TBrush::GetSurfaceBrush(const std::shared_ptr<TSurface>& surface) {
  Surface* s = SurfaceInstanceOf(surface);
  return s ? GetOrCreate(commands::GetSurfaceBrush(s)) : nullptr;
}
int TBrush::CompareBrushes(const std::shared_ptr<TBrush>& a, const std::shared_ptr<TBrush>& b) {
  return Brush::CompareBrushes(GetInstance(a), GetInstance(b));
}
std::shared_ptr<TTexture> TBrush::GetBrushTexture(int index) {
  return instance ? TTexture::GetObject(commands::GetBrushTexture(instance, index)) : nullptr;
}
std::string TBrush::BrushName() { return instance ? instance->name : std::string(); }
void TBrush::NameBrush(const std::string& new_name) {
  if (instance) instance->NameBrush(new_name);
}
void TBrush::BrushColor(float r, float g, float b) {
  if (instance) commands::BrushColor(instance, r, g, b);
}
void TBrush::BrushAlpha(float a) {
  if (instance) commands::BrushAlpha(instance, a);
}
void TBrush::BrushShininess(float s) {
  if (instance) commands::BrushShininess(instance, s);
}
void TBrush::BrushTexture(const std::shared_ptr<TTexture>& texture, int frame, int index) {
  if (!instance) return;
  commands::BrushTexture(instance, TTexture::GetInstance(texture), frame, index);
  InitFields();
}
void TBrush::BrushBlend(int b) {
  if (instance) commands::BrushBlend(instance, b);
}
void TBrush::BrushFX(int f) {
  if (instance) commands::BrushFX(instance, f);
}
std::shared_ptr<TBrush> TBrush::Copy() { return instance ? CreateObject(instance->Copy()) : nullptr; }

void TBrush::FreeBrush() {
  if (exists == 0 || instance == nullptr) return;
  auto self = shared_from_this();
  // The slots are emptied here only: the textures live on in other brushes and entities, and
  // their wrappers stay where they are filed.
  for (auto& slot : tex) slot.reset();
  Brush* b = instance;
  if (!embedded) commands::FreeBrush(b);  // a held brush goes with its entity or surface
  RetireAddress(b);
}

// ---- TAnimation ------------------------------------------------------------------------------------

namespace {
Mesh* MeshOf(const std::shared_ptr<TEntity>& w) { return dynamic_cast<Mesh*>(TEntity::GetInstance(w)); }
}  // namespace

void TAnimation::AnimateMesh(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame) {
  if (Mesh* m = MeshOf(entity)) Animation::AnimateMesh(m, time, first_frame, last_frame);
}
void TAnimation::AnimateMesh2(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame) {
  if (Mesh* m = MeshOf(entity)) Animation::AnimateMesh2(m, time, first_frame, last_frame);
}
void TAnimation::AnimateMesh3(const std::shared_ptr<TEntity>& entity) {
  if (Mesh* m = MeshOf(entity)) Animation::AnimateMesh3(m);
}
void TAnimation::VertexDeform(const std::shared_ptr<TEntity>& mesh) {
  if (Mesh* m = MeshOf(mesh)) Animation::VertexDeform(m);
}

// ---- TAnimationKeys --------------------------------------------------------------------------------

std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateObject(AnimationKeys* keys) {
  auto w = Bind<TAnimationKeys>(keys);
  if (w) w->InitFields();
  return w;
}
void TAnimationKeys::InitFields() { frames = instance ? &instance->frames : nullptr; }
void TAnimationKeys::Retire() {
  frames = nullptr;
  instance = nullptr;
}

namespace {
template <class T>
T* FirstOf(std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}
}  // namespace

int* TAnimationKeys::flags() const { return instance ? FirstOf(instance->flags) : nullptr; }
float* TAnimationKeys::px() const { return instance ? FirstOf(instance->px) : nullptr; }
float* TAnimationKeys::py() const { return instance ? FirstOf(instance->py) : nullptr; }
float* TAnimationKeys::pz() const { return instance ? FirstOf(instance->pz) : nullptr; }
float* TAnimationKeys::sx() const { return instance ? FirstOf(instance->sx) : nullptr; }
float* TAnimationKeys::sy() const { return instance ? FirstOf(instance->sy) : nullptr; }
float* TAnimationKeys::sz() const { return instance ? FirstOf(instance->sz) : nullptr; }
float* TAnimationKeys::qw() const { return instance ? FirstOf(instance->qw) : nullptr; }
float* TAnimationKeys::qx() const { return instance ? FirstOf(instance->qx) : nullptr; }
float* TAnimationKeys::qy() const { return instance ? FirstOf(instance->qy) : nullptr; }
float* TAnimationKeys::qz() const { return instance ? FirstOf(instance->qz) : nullptr; }

namespace {
std::shared_ptr<TAnimationKeys> Adopt(AnimationKeys* keys) {
  auto w = TAnimationKeys::CreateObject(keys);
  w->owned.reset(keys);
  return w;
}
}  // namespace

std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateAnimationKeys() { return Adopt(new AnimationKeys()); }

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() { return instance ? Adopt(new AnimationKeys(*instance)) : nullptr; }
