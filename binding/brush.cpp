// Brush and animation wrappers.
#include "binding/brush.h"

#include "binding/entity.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"

// ---- TBrush ----------------------------------------------------------------------------------------

std::shared_ptr<TBrush> TBrush::CreateObject(Brush* brush) {
  // Fields are read only when Bind returns a wrapper; a null result is passed back unchanged, with
  // nothing initialised.
  auto w = Bind<TBrush>(brush);
  if (w) w->InitFields();
  return w;
}

std::shared_ptr<TBrush> TBrush::GetOrCreateEmbedded(Brush* brush) {
  // An existing wrapper comes back as it is, keeping whatever embedded flag it already has. Only a
  // newly bound wrapper is marked embedded, so FreeBrush on it later leaves the engine brush to
  // the entity or surface holding it.
  if (auto w = GetObject(brush)) return w;
  auto w = Bind<TBrush>(brush);
  if (!w) return nullptr;
  w->embedded = true;
  w->InitFields();
  return w;
}

void TBrush::InitFields() {
  // Nothing is bound when no brush is attached. Each field is the pointer the commands glue
  // returns for the given field index. Index 2 is the name, which name() and BrushName read at
  // each call instead of caching it.
  Brush* b = instance;
  if (b == nullptr) return;
  no_texs = commands::BrushIntField(b, 1);
  red = commands::BrushFloatField(b, 3);
  green = commands::BrushFloatField(b, 4);
  blue = commands::BrushFloatField(b, 5);
  alpha = commands::BrushFloatField(b, 6);
  shine = commands::BrushFloatField(b, 7);
  blend = commands::BrushIntField(b, 8);
  fx = commands::BrushIntField(b, 9);
  cache_frame = commands::BrushUIntField(b, 10);
  // Every slot is refreshed, not just the first no_texs. An empty engine slot clears the wrapper's
  // slot. A filled one gets its texture's wrapper through GetOrCreate, so two brushes sharing a
  // texture share one wrapper.
  for (int slot = 0; slot < kBrushTextureSlots; ++slot) {
    Texture* t = commands::BrushTextureField(b, 11, slot);
    tex[slot] = t != nullptr ? TTexture::GetOrCreate(t) : nullptr;
  }
  // FreeBrush checks this mark, and Retire sets it back to 0.
  exists = 1;
}

void TBrush::Retire() {
  // Every field pointer, slot wrapper and the instance are dropped, so each later call on this
  // wrapper finds a null instance and does nothing. owned-style data is not involved here. A later
  // FreeBrush returns at once.
  no_texs = nullptr;
  red = green = blue = alpha = shine = nullptr;
  blend = fx = nullptr;
  cache_frame = nullptr;
  for (auto& slot : tex) slot.reset();
  exists = 0;
  instance = nullptr;
}

// Gives null once retired, where BrushName gives an empty string instead.
const char* TBrush::name() const { return instance ? commands::BrushStringField(instance, 2) : nullptr; }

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
  Surface* s = TSurface::GetInstance(surface);
  return s ? GetOrCreate(commands::GetSurfaceBrush(s)) : nullptr;
}
int TBrush::CompareBrushes(const std::shared_ptr<TBrush>& a, const std::shared_ptr<TBrush>& b) {
  return commands::CompareBrushes(GetInstance(a), GetInstance(b));
}
std::shared_ptr<TTexture> TBrush::GetBrushTexture(int index) {
  // Uses GetObject rather than the GetOrCreate of InitFields, so a texture that has no wrapper yet
  // comes back as null.
  return instance ? TTexture::GetObject(commands::GetBrushTexture(instance, index)) : nullptr;
}
std::string TBrush::BrushName() { return instance ? commands::BrushStringField(instance, 2) : std::string(); }
void TBrush::NameBrush(const std::string& new_name) {
  if (instance) commands::NameBrush(instance, new_name.c_str());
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
  // InitFields runs again after the command, so that tex[] and no_texs match the slots the brush
  // now holds.
  InitFields();
}
void TBrush::BrushBlend(int b) {
  if (instance) commands::BrushBlend(instance, b);
}
void TBrush::BrushFX(int f) {
  if (instance) commands::BrushFX(instance, f);
}
// The copy gets a new wrapper that is not embedded, so FreeBrush on it frees the engine copy.
std::shared_ptr<TBrush> TBrush::Copy() { return instance ? CreateObject(commands::BrushCopy(instance)) : nullptr; }

void TBrush::FreeBrush() {
  // Both a retired wrapper and a second call stop here, because exists is 0 or instance is null.
  if (exists == 0 || instance == nullptr) return;
  // Holds a reference to this wrapper until the method returns, in case forgetting it below drops
  // the last other one.
  auto self = shared_from_this();
  // Each slot's texture wrapper is forgotten (a wrapper shared with another brush or entity
  // too) and the slot emptied; the textures themselves live on, and so does every wrapper
  // still referenced.
  for (auto& slot : tex) {
    if (slot && slot->instance) TTexture::FreeObject(slot->instance);
    slot.reset();
  }
  Brush* b = instance;
  if (!embedded) commands::FreeBrush(b);  // a held brush goes with its entity or surface
  RetireAddress(b);
}

// ---- TAnimation ------------------------------------------------------------------------------------

namespace {
// The dynamic_cast gives null for any entity whose engine object is not a Mesh. The animation
// steps below then do nothing for such an entity.
Mesh* MeshOf(const std::shared_ptr<TEntity>& w) { return dynamic_cast<Mesh*>(TEntity::GetInstance(w)); }
}  // namespace

// A pose may put other surfaces into the mesh's anim_surf_list (a baked frame): the mirror follows.
void TAnimation::AnimateMesh(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame) {
  // The mirror is refreshed only after the engine has posed the mesh, so it picks up whichever
  // surfaces the pose put in place. Both steps are skipped for a non-mesh.
  if (Mesh* m = MeshOf(entity)) {
    commands::AnimateMesh(m, time, first_frame, last_frame);
    entity->RefreshPosedMirror();
  }
}
void TAnimation::AnimateMesh2(const std::shared_ptr<TEntity>& entity, float time, int first_frame, int last_frame) {
  if (Mesh* m = MeshOf(entity)) {
    commands::AnimateMesh2(m, time, first_frame, last_frame);
    entity->RefreshPosedMirror();
  }
}
void TAnimation::AnimateMesh3(const std::shared_ptr<TEntity>& entity) {
  if (Mesh* m = MeshOf(entity)) {
    commands::AnimateMesh3(m);
    entity->RefreshPosedMirror();
  }
}
void TAnimation::VertexDeform(const std::shared_ptr<TEntity>& mesh) {
  // Unlike the three AnimateMesh calls, this step refreshes no mirror.
  if (Mesh* m = MeshOf(mesh)) commands::VertexDeform(m);
}

// ---- TAnimationKeys --------------------------------------------------------------------------------

std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateObject(AnimationKeys* keys) {
  auto w = Bind<TAnimationKeys>(keys);
  if (w) w->InitFields();
  return w;
}
// frames is the only field held as a pointer. The key arrays go through the accessors below, and
// each accessor returns null once the wrapper is retired.
void TAnimationKeys::InitFields() { frames = instance ? commands::AnimationKeysIntField(instance, 1) : nullptr; }
void TAnimationKeys::Retire() {
  frames = nullptr;
  instance = nullptr;
}

int* TAnimationKeys::flags() const { return instance ? commands::AnimationKeysIntField(instance, 2) : nullptr; }
float* TAnimationKeys::px() const { return instance ? commands::AnimationKeysFloatField(instance, 3) : nullptr; }
float* TAnimationKeys::py() const { return instance ? commands::AnimationKeysFloatField(instance, 4) : nullptr; }
float* TAnimationKeys::pz() const { return instance ? commands::AnimationKeysFloatField(instance, 5) : nullptr; }
float* TAnimationKeys::sx() const { return instance ? commands::AnimationKeysFloatField(instance, 6) : nullptr; }
float* TAnimationKeys::sy() const { return instance ? commands::AnimationKeysFloatField(instance, 7) : nullptr; }
float* TAnimationKeys::sz() const { return instance ? commands::AnimationKeysFloatField(instance, 8) : nullptr; }
float* TAnimationKeys::qw() const { return instance ? commands::AnimationKeysFloatField(instance, 9) : nullptr; }
float* TAnimationKeys::qx() const { return instance ? commands::AnimationKeysFloatField(instance, 10) : nullptr; }
float* TAnimationKeys::qy() const { return instance ? commands::AnimationKeysFloatField(instance, 11) : nullptr; }
float* TAnimationKeys::qz() const { return instance ? commands::AnimationKeysFloatField(instance, 12) : nullptr; }

namespace {
// The result is dereferenced without a check. owned takes ownership of the record with a default
// delete, and Retire does not reset owned. The record therefore lasts as long as the wrapper holds
// it.
std::shared_ptr<TAnimationKeys> Adopt(AnimationKeys* keys) {
  auto w = TAnimationKeys::CreateObject(keys);
  w->owned.reset(keys);
  return w;
}
}  // namespace

// New and copied records are adopted. A bone's keys wrapped by CreateObject alone stay owned by
// the engine.
std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateAnimationKeys() { return Adopt(commands::NewAnimationKeys()); }

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() { return instance ? Adopt(commands::AnimationKeysCopy(instance)) : nullptr; }
