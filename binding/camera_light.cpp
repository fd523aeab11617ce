// Camera, light and pivot wrappers.
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "binding/camera_light.h"

#include <GL/glew.h>

#include <algorithm>

#include "binding/global.h"
#include "binding/pick_maths.h"
#include "binding/surface.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/sprite.h"
#include "engine/scene/pivot.h"

const EntityMirrorPtr TCamera::camera_list = std::make_shared<EntityMirror>();
int TCamera::camera_list_id = 0;
// These stay null until InitGlobals binds them to the Camera class's static fields 26 to 28.
float* TCamera::projected_x = nullptr;
float* TCamera::projected_y = nullptr;
float* TCamera::projected_z = nullptr;

const EntityMirrorPtr TLight::light_list = std::make_shared<EntityMirror>();
int TLight::light_list_id = 0;
int* TLight::light_no = nullptr;
int* TLight::no_lights = nullptr;
int* TLight::max_lights = nullptr;
int* TLight::gl_light = nullptr;
// Indexed as [parameter][light][value]: ten GL parameters in kLightParameters order, for eight
// lights, each with room for up to four floats.
float TLight::light_values[10][8][4] = {};

namespace {

// The casts are unchecked. They are used only inside TCamera and TLight methods, whose wrappers
// CreateObject makes from a Camera or a Light.
Camera* CameraOf(const TEntity& w) { return static_cast<Camera*>(w.instance); }
Light* LightOf(const TEntity& w) { return static_cast<Light*>(w.instance); }

template <class W>
std::shared_ptr<W> Copied(const TEntity& source, const std::shared_ptr<TEntity>& parent) {
  // A wrapper with no engine entity copies to null.
  if (source.instance == nullptr) return nullptr;
  // The copy is made under new_parent's engine entity and wrapped in a new wrapper of the same
  // class W. For example, TCamera::CopyEntity gives a TCamera around the copied Camera.
  Entity* copy = commands::CopyEntity(source.instance, TEntity::GetInstance(parent));
  return W::CreateObject(static_cast<typename W::EngineClass*>(copy));
}

}  // namespace

// ---- TCamera ---------------------------------------------------------------------------------------

std::shared_ptr<TCamera> TCamera::CreateObject(Camera* camera) { return Wrap<TCamera>(camera); }
std::shared_ptr<TCamera> TCamera::GetObject(const Entity* address) {
  // Looks the wrapper up by address and gives null when the entity there is not wrapped as a
  // camera.
  return std::dynamic_pointer_cast<TCamera>(TEntity::GetObject(address));
}

// Must run before projected_x, projected_y or projected_z are read through these pointers.
void TCamera::InitGlobals() {
  projected_x = commands::StaticFloatField(commands::kCameraClass, 26);
  projected_y = commands::StaticFloatField(commands::kCameraClass, 27);
  projected_z = commands::StaticFloatField(commands::kCameraClass, 28);
}

void TCamera::InitFields() {
  // The base entity fields are bound first, then the camera's own. Indices 26 to 28 are skipped
  // here because they are the class's static projection fields.
  TEntity::InitFields();
  Camera* c = CameraOf(*this);
  vx = commands::CameraIntField(c, 3);
  vy = commands::CameraIntField(c, 4);
  vwidth = commands::CameraIntField(c, 5);
  vheight = commands::CameraIntField(c, 6);
  cls_r = commands::CameraFloatField(c, 7);
  cls_g = commands::CameraFloatField(c, 8);
  cls_b = commands::CameraFloatField(c, 9);
  cls_color = commands::CameraByteField(c, 10);
  cls_zbuffer = commands::CameraByteField(c, 11);
  range_near = commands::CameraFloatField(c, 12);
  range_far = commands::CameraFloatField(c, 13);
  zoom = commands::CameraFloatField(c, 14);
  proj_mode = commands::CameraIntField(c, 15);
  fog_mode = commands::CameraIntField(c, 16);
  fog_r = commands::CameraFloatField(c, 17);
  fog_g = commands::CameraFloatField(c, 18);
  fog_b = commands::CameraFloatField(c, 19);
  fog_range_near = commands::CameraFloatField(c, 20);
  fog_range_far = commands::CameraFloatField(c, 21);
  project_enabled = commands::CameraIntField(c, 22);
  mod_mat = commands::CameraFloatField(c, 23);
  proj_mat = commands::CameraFloatField(c, 24);
  Viewport = commands::CameraIntField(c, 25);
  frustum = commands::CameraFloatField(c, 29);
}

void TCamera::UnbindFields() {
  vx = vy = vwidth = vheight = nullptr;
  cls_r = cls_g = cls_b = nullptr;
  cls_color = cls_zbuffer = nullptr;
  range_near = range_far = zoom = nullptr;
  proj_mode = fog_mode = nullptr;
  fog_r = fog_g = fog_b = fog_range_near = fog_range_far = nullptr;
  project_enabled = nullptr;
  mod_mat = proj_mat = frustum = nullptr;
  Viewport = nullptr;
  // The camera's pointers are cleared first, then the base ones, the reverse of InitFields.
  TEntity::UnbindFields();
}

std::shared_ptr<TEntity> TCamera::CopyEntity(const std::shared_ptr<TEntity>& new_parent) {
  return Copied<TCamera>(*this, new_parent);
}

void TCamera::Update() {
  if (instance) commands::CameraUpdate(CameraOf(*this));
}

std::shared_ptr<TCamera> TCamera::CreateCamera(const std::shared_ptr<TEntity>& new_parent) {
  auto camera = CreateObject(commands::CreateCamera(GetInstance(new_parent)));
  // Only a camera that was actually created becomes TGlobal::current_camera. A failed create
  // leaves the current camera as it was.
  if (camera) TGlobal::current_camera = camera;
  return camera;
}

void TCamera::CameraViewport(int x, int y, int w, int h) {
  if (instance) commands::CameraViewport(CameraOf(*this), x, y, w, h);
}
void TCamera::CameraClsColor(float r, float g, float b) {
  if (instance) commands::CameraClsColor(CameraOf(*this), r, g, b);
}
void TCamera::CameraClsMode(int color, int zbuffer) {
  if (instance) commands::CameraClsMode(CameraOf(*this), color, zbuffer);
}
void TCamera::CameraRange(float near, float far) {
  if (instance) commands::CameraRange(CameraOf(*this), near, far);
}
void TCamera::CameraZoom(float new_zoom) {
  if (instance) commands::CameraZoom(CameraOf(*this), new_zoom);
}
void TCamera::CameraProjMode(int new_mode) {
  if (instance) commands::CameraProjMode(CameraOf(*this), new_mode);
}
std::shared_ptr<TEntity> TCamera::CameraPick(float x, float y) {
  // The cast holds because this method runs only on a TCamera.
  return TPick::CameraPick(std::static_pointer_cast<TCamera>(shared_from_this()), x, y);
}
void TCamera::CameraFogMode(int new_mode) {
  if (instance) commands::CameraFogMode(CameraOf(*this), new_mode);
}
void TCamera::CameraFogColor(float r, float g, float b) {
  if (instance) commands::CameraFogColor(CameraOf(*this), r, g, b);
}
void TCamera::CameraFogRange(float near, float far) {
  if (instance) commands::CameraFogRange(CameraOf(*this), near, far);
}
void TCamera::CameraProject(float x, float y, float z) {
  if (instance) commands::CameraProject(CameraOf(*this), x, y, z);
}
// These read through the commands, not through the projected_x, projected_y and projected_z
// pointers.
float TCamera::ProjectedX() { return commands::ProjectedX(); }
float TCamera::ProjectedY() { return commands::ProjectedY(); }
float TCamera::ProjectedZ() { return commands::ProjectedZ(); }
int TCamera::EntityInView(const std::shared_ptr<TEntity>& entity) {
  Entity* e = GetInstance(entity);
  // Gives 0 when either this camera or the entity has no engine object.
  return instance && e ? commands::EntityInView(e, CameraOf(*this)) : 0;
}
void TCamera::Render() {
  if (instance) commands::CameraRender(CameraOf(*this));
}
void TCamera::UpdateSprite(const std::shared_ptr<TEntity>& sprite) {
  // The sprite must wrap an engine Sprite; anything else is ignored, as is a retired camera.
  if (auto* s = dynamic_cast<Sprite*>(GetInstance(sprite)); instance && s) commands::UpdateSprite(CameraOf(*this), s);
}
void TCamera::AddTransformedSpriteToSurface(const std::shared_ptr<TEntity>& sprite,
                                            const std::shared_ptr<TSurface>& surface) {
  auto* s = dynamic_cast<Sprite*>(GetInstance(sprite));
  Surface* surf = TSurface::GetInstance(surface);
  if (instance && s && surf) commands::AddTransformedSpriteToSurface(CameraOf(*this), s, surf);
}
void TCamera::RenderListAdd(const std::shared_ptr<TEntity>& mesh) {
  // Only an entity whose engine object is a Mesh is added.
  if (auto* m = dynamic_cast<Mesh*>(GetInstance(mesh)); instance && m) commands::RenderListAdd(CameraOf(*this), m);
}
void TCamera::ExtractFrustum() {
  if (instance) commands::ExtractFrustum(CameraOf(*this));
}
float TCamera::EntityInFrustum(const std::shared_ptr<TEntity>& entity) {
  Entity* e = GetInstance(entity);
  // Gives 0 when either side is missing.
  return instance && e ? commands::EntityInFrustum(CameraOf(*this), e) : 0;
}
void TCamera::accPerspective(float fovy, float aspect, float near, float far, float pixdx, float pixdy,
                             float eyedx, float eyedy, float focus) {
  if (instance) commands::accPerspective(CameraOf(*this), fovy, aspect, near, far, pixdx, pixdy, eyedx, eyedy, focus);
}
void TCamera::accFrustum(float left, float right, float bottom, float top, float near, float far, float pixdx,
                         float pixdy, float eyedx, float eyedy, float focus) {
  if (instance)
    commands::accFrustum(CameraOf(*this), left, right, bottom, top, near, far, pixdx, pixdy, eyedx, eyedy, focus);
}
void TCamera::UpdateProjMatrix() {
  if (instance) commands::UpdateProjMatrix(CameraOf(*this));
}
// this camera plays no part. The camera argument must wrap an engine Camera, or nothing happens.
void TCamera::UpdateEntityRender(const std::shared_ptr<TEntity>& entity, const std::shared_ptr<TEntity>& camera) {
  Entity* e = GetInstance(entity);
  auto* c = dynamic_cast<Camera*>(GetInstance(camera));
  if (e && c) commands::UpdateEntityRender(e, c);
}

void TCamera::UpdateFog() {
  if (instance == nullptr) return;
  // Fog is turned on only when the global flag is bound and equals 1. It is then always linear,
  // with alpha 1, and its settings are read straight from the engine camera at each call rather
  // than through the field pointers. For example, with a near range of 10 and a far range of 100,
  // GL blends in no fog at depth 10 and full fog colour at depth 100 and beyond.
  if (TGlobal::fog_enabled != nullptr && *TGlobal::fog_enabled == 1) {
    Camera* c = CameraOf(*this);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, c->fog_range_near);
    glFogf(GL_FOG_END, c->fog_range_far);
    const GLfloat colour[4] = {c->fog_r, c->fog_g, c->fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
  } else {
    // Any other state, including an unbound flag, turns GL fog off.
    glDisable(GL_FOG);
  }
}

// ---- TLight ----------------------------------------------------------------------------------------

std::shared_ptr<TLight> TLight::CreateObject(Light* light) { return Wrap<TLight>(light); }
std::shared_ptr<TLight> TLight::GetObject(const Entity* address) {
  return std::dynamic_pointer_cast<TLight>(TEntity::GetObject(address));
}

void TLight::InitGlobals() {
  light_no = commands::StaticIntField(commands::kLightClass, 1);
  no_lights = commands::StaticIntField(commands::kLightClass, 2);
  max_lights = commands::StaticIntField(commands::kLightClass, 3);
  gl_light = commands::StaticIntField(commands::kLightClass, 4);  // the first of the eight names
}

void TLight::InitFields() {
  // The base fields are bound first. The light's own fields start at index 6.
  TEntity::InitFields();
  Light* l = LightOf(*this);
  cast_shadow = commands::LightByteField(l, 6);
  light_type = commands::LightByteField(l, 7);
  Range = commands::LightFloatField(l, 8);
  red = commands::LightFloatField(l, 9);
  green = commands::LightFloatField(l, 10);
  blue = commands::LightFloatField(l, 11);
  inner_ang = commands::LightFloatField(l, 12);
  outer_ang = commands::LightFloatField(l, 13);
}

void TLight::UnbindFields() {
  // The light's pointers are cleared before the base class clears its own.
  cast_shadow = light_type = nullptr;
  Range = red = green = blue = inner_ang = outer_ang = nullptr;
  TEntity::UnbindFields();
}

std::shared_ptr<TEntity> TLight::CopyEntity(const std::shared_ptr<TEntity>& new_parent) {
  return Copied<TLight>(*this, new_parent);
}
void TLight::Update() {
  if (instance) commands::LightUpdate(LightOf(*this));
}
std::shared_ptr<TLight> TLight::CreateLight(int type, const std::shared_ptr<TEntity>& new_parent) {
  // new_parent may be empty, and its engine entity is passed as the parent.
  return CreateObject(commands::CreateLight(type, GetInstance(new_parent)));
}
void TLight::LightRange(float range) {
  if (instance) commands::LightRange(LightOf(*this), range);
}
void TLight::LightColor(float r, float g, float b) {
  if (instance) commands::LightColor(LightOf(*this), r, g, b);
}
void TLight::LightConeAngles(float inner, float outer) {
  if (instance) commands::LightConeAngles(LightOf(*this), inner, outer);
}

namespace {

// The GL light parameters in the order of light_values, with their value counts.
constexpr struct {
  // The rows are in the same order as the first index of light_values.
  GLenum name;
  int count;
} kLightParameters[10] = {
    {GL_AMBIENT, 4},          {GL_DIFFUSE, 4},         {GL_SPECULAR, 4},
    {GL_POSITION, 4},         {GL_SPOT_DIRECTION, 3},  {GL_SPOT_EXPONENT, 1},
    {GL_SPOT_CUTOFF, 1},      {GL_CONSTANT_ATTENUATION, 1}, {GL_LINEAR_ATTENUATION, 1},
    {GL_QUADRATIC_ATTENUATION, 1},
};

// The lights in use, never more rows than light_values holds.
int LightRows() { return std::clamp(Light::no_lights, 0, kGLLights); }

}  // namespace

void TLight::GetLightValues() {
  // For each light in use, all ten parameters of GL_LIGHT0 + i are read into light_values[p][i].
  // GL writes only as many floats as the parameter has: three for the spot direction and one for
  // each single-value parameter, leaving the rest of the row untouched. For example, no_lights 3
  // reads lights 0 to 2, a count above kGLLights reads kGLLights lights, and a negative count
  // reads none.
  for (int i = 0; i < LightRows(); ++i)
    for (int p = 0; p < 10; ++p) glGetLightfv(GL_LIGHT0 + i, kLightParameters[p].name, light_values[p][i]);
}

void TLight::SetLightValues() {
  // Writes the same rows back from light_values. Called after GetLightValues, it restores the
  // parameters that were read, for the same number of lights.
  for (int i = 0; i < LightRows(); ++i)
    for (int p = 0; p < 10; ++p) glLightfv(GL_LIGHT0 + i, kLightParameters[p].name, light_values[p][i]);
}

// ---- TPivot ----------------------------------------------------------------------------------------

std::shared_ptr<TPivot> TPivot::CreateObject(Pivot* pivot) { return Wrap<TPivot>(pivot); }
std::shared_ptr<TPivot> TPivot::GetObject(const Entity* address) {
  // Gives null when the wrapper at the address is not a pivot.
  return std::dynamic_pointer_cast<TPivot>(TEntity::GetObject(address));
}
// Pivots bind no fields beyond the base entity's.
void TPivot::InitFields() { TEntity::InitFields(); }
std::shared_ptr<TEntity> TPivot::CopyEntity(const std::shared_ptr<TEntity>& new_parent) {
  return Copied<TPivot>(*this, new_parent);
}
std::shared_ptr<TPivot> TPivot::CreatePivot(const std::shared_ptr<TEntity>& new_parent) {
  // The pivot is created under new_parent's engine entity and wrapped.
  return CreateObject(commands::CreatePivot(GetInstance(new_parent)));
}
