// Procedural commands of the entity, camera, light and pivot families.
#include "binding/api.h"
#include "binding/api_support.h"

namespace api {

// With receives the wrapper and a lambda that takes the engine-side class by reference; the lambda
// captures the arguments by reference, which holds because it runs within this call. The lambda's
// return type (here int) decides what With hands back, so changing the method's result type means
// changing this signature to match.
int AddAnimSeq(const EntityP& entity, int length) {
  return With(entity, [&](TEntity& self) { return self.AddAnimSeq(length); });
}

// A void command still writes return With(...). Returning a void expression from a void function
// is legal C++, so every command in this file keeps the same shape whatever the method returns.
void AlignToVector(const EntityP& entity, float x, float y, float z, int axis, float rate) {
  return With(entity, [&](TEntity& self) { return self.AlignToVector(x, y, z, axis, rate); });
}

// mode, speed, seq and trans pass through unchecked. Their defaults sit only on the declarations
// in binding/api.h; repeating a default argument on a definition that already sees the declaration
// is ill-formed in C++.
void Animate(const EntityP& entity, int mode, float speed, int seq, int trans) {
  return With(entity, [&](TEntity& self) { return self.Animate(mode, speed, seq, trans); });
}

int AnimLength(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.AnimLength(); });
}

float AnimTime(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.AnimTime(); });
}

// The result is an EntityP, so the method's return has to convert to std::shared_ptr<TEntity>.
// index goes on unchecked, and any range rule belongs to the method.
EntityP CollisionEntity(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionEntity(index); });
}

float CollisionNX(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionNX(index); });
}

float CollisionNY(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionNY(index); });
}

float CollisionNZ(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionNZ(index); });
}

// This differs from CollisionEntity only in the pointer type carried back: the lambda's result is
// converted to SurfaceP on return.
SurfaceP CollisionSurface(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionSurface(index); });
}

float CollisionTime(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionTime(index); });
}

int CollisionTriangle(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionTriangle(index); });
}

float CollisionX(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionX(index); });
}

float CollisionY(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionY(index); });
}

float CollisionZ(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.CollisionZ(index); });
}

// Only the receiver goes through With. parent is handed to the method exactly as given, null
// included, so any check on it is the method's.
EntityP CopyEntity(const EntityP& entity, const EntityP& parent) {
  return With(entity, [&](TEntity& self) { return self.CopyEntity(parent); });
}

int CountChildren(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.CountChildren(); });
}

int CountCollisions(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.CountCollisions(); });
}

// other is a second object argument. It goes to the method untouched, so the pair's handling of no
// object as other is decided by TEntity, not here.
float DeltaPitch(const EntityP& entity, const EntityP& other) {
  return With(entity, [&](TEntity& self) { return self.DeltaPitch(other); });
}

float DeltaYaw(const EntityP& entity, const EntityP& other) {
  return With(entity, [&](TEntity& self) { return self.DeltaYaw(other); });
}

void EntityAlpha(const EntityP& entity, float alpha) {
  return With(entity, [&](TEntity& self) { return self.EntityAlpha(alpha); });
}

void EntityBlend(const EntityP& entity, int blend) {
  return With(entity, [&](TEntity& self) { return self.EntityBlend(blend); });
}

void EntityBox(const EntityP& entity, float x, float y, float z, float w, float h, float d) {
  return With(entity, [&](TEntity& self) { return self.EntityBox(x, y, z, w, h, d); });
}

// The string comes back by value through the lambda and With, so the caller owns its copy.
std::string EntityClass(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.EntityClass(); });
}

EntityP EntityCollided(const EntityP& entity, int type) {
  return With(entity, [&](TEntity& self) { return self.EntityCollided(type); });
}

void EntityColor(const EntityP& entity, float red, float green, float blue) {
  return With(entity, [&](TEntity& self) { return self.EntityColor(red, green, blue); });
}

float EntityDistance(const EntityP& entity, const EntityP& other) {
  return With(entity, [&](TEntity& self) { return self.EntityDistance(other); });
}

void EntityFX(const EntityP& entity, int fx) {
  return With(entity, [&](TEntity& self) { return self.EntityFX(fx); });
}

std::string EntityName(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.EntityName(); });
}

void EntityOrder(const EntityP& entity, int order) {
  return With(entity, [&](TEntity& self) { return self.EntityOrder(order); });
}

// global defaults to 1 in binding/api.h for this command, while the position, rotation, scale and
// read-back commands default it to 0.
void EntityParent(const EntityP& entity, const EntityP& parent, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityParent(parent, global); });
}

EntityP EntityPick(const EntityP& entity, float range) {
  return With(entity, [&](TEntity& self) { return self.EntityPick(range); });
}

void EntityPickMode(const EntityP& entity, int mode, int obscurer) {
  return With(entity, [&](TEntity& self) { return self.EntityPickMode(mode, obscurer); });
}

float EntityPitch(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityPitch(global); });
}

void EntityRadius(const EntityP& entity, float radius_x, float radius_y) {
  return With(entity, [&](TEntity& self) { return self.EntityRadius(radius_x, radius_y); });
}

float EntityRoll(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityRoll(global); });
}

float EntityScaleX(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityScaleX(global); });
}

float EntityScaleY(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityScaleY(global); });
}

float EntityScaleZ(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityScaleZ(global); });
}

void EntityShininess(const EntityP& entity, float shininess) {
  return With(entity, [&](TEntity& self) { return self.EntityShininess(shininess); });
}

// texture, frame and index are forwarded without checks. A null texture reaches the method as a
// null TextureP.
void EntityTexture(const EntityP& entity, const TextureP& texture, int frame, int index) {
  return With(entity, [&](TEntity& self) { return self.EntityTexture(texture, frame, index); });
}

void EntityType(const EntityP& entity, int type, int recursive) {
  return With(entity, [&](TEntity& self) { return self.EntityType(type, recursive); });
}

float EntityX(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityX(global); });
}

float EntityY(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityY(global); });
}

float EntityYaw(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityYaw(global); });
}

float EntityZ(const EntityP& entity, int global) {
  return With(entity, [&](TEntity& self) { return self.EntityZ(global); });
}

// first_frame, last_frame and seq reach the method as given; this layer neither orders nor clamps
// them.
int ExtractAnimSeq(const EntityP& entity, int first_frame, int last_frame, int seq) {
  return With(entity, [&](TEntity& self) { return self.ExtractAnimSeq(first_frame, last_frame, seq); });
}

// name is a const reference captured by reference, so this layer forwards the caller's string to
// the method without copying it first.
EntityP FindChild(const EntityP& entity, const std::string& name) {
  return With(entity, [&](TEntity& self) { return self.FindChild(name); });
}

// entity is a const reference to the caller's shared_ptr, so the caller's wrapper handle is still
// held when this returns, whatever FreeEntity does to the engine object.
void FreeEntity(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.FreeEntity(); });
}

EntityP GetChild(const EntityP& entity, int index) {
  return With(entity, [&](TEntity& self) { return self.GetChild(index); });
}

BrushP GetEntityBrush(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.GetEntityBrush(); });
}

int GetEntityType(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.GetEntityType(); });
}

// row and column are passed through unchecked; any bound on them is kept inside the method.
float GetMatElement(const EntityP& entity, int row, int column) {
  return With(entity, [&](TEntity& self) { return self.GetMatElement(row, column); });
}

EntityP GetParent(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.GetParent(); });
}

void HideEntity(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.HideEntity(); });
}

int LoadAnimSeq(const EntityP& entity, const std::string& file) {
  return With(entity, [&](TEntity& self) { return self.LoadAnimSeq(file); });
}

void MoveEntity(const EntityP& entity, float x, float y, float z) {
  return With(entity, [&](TEntity& self) { return self.MoveEntity(x, y, z); });
}

void NameEntity(const EntityP& entity, const std::string& name) {
  return With(entity, [&](TEntity& self) { return self.NameEntity(name); });
}

// brush is the one object argument besides the receiver, and it is forwarded as given.
void PaintEntity(const EntityP& entity, const BrushP& brush) {
  return With(entity, [&](TEntity& self) { return self.PaintEntity(brush); });
}

// target and roll go straight to the method; roll defaults to 0 in the header.
void PointEntity(const EntityP& entity, const EntityP& target, float roll) {
  return With(entity, [&](TEntity& self) { return self.PointEntity(target, roll); });
}

void PositionEntity(const EntityP& entity, float x, float y, float z, int global) {
  return With(entity, [&](TEntity& self) { return self.PositionEntity(x, y, z, global); });
}

void ResetEntity(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.ResetEntity(); });
}

void RotateEntity(const EntityP& entity, float pitch, float yaw, float roll, int global) {
  return With(entity, [&](TEntity& self) { return self.RotateEntity(pitch, yaw, roll, global); });
}

void ScaleEntity(const EntityP& entity, float x, float y, float z, int global) {
  return With(entity, [&](TEntity& self) { return self.ScaleEntity(x, y, z, global); });
}

void SetAnimKey(const EntityP& entity, float frame, int pos_key, int rot_key, int scale_key) {
  return With(entity, [&](TEntity& self) { return self.SetAnimKey(frame, pos_key, rot_key, scale_key); });
}

void SetAnimTime(const EntityP& entity, float time, int seq) {
  return With(entity, [&](TEntity& self) { return self.SetAnimTime(time, seq); });
}

void ShowEntity(const EntityP& entity) {
  return With(entity, [&](TEntity& self) { return self.ShowEntity(); });
}

void TranslateEntity(const EntityP& entity, float x, float y, float z, int global) {
  return With(entity, [&](TEntity& self) { return self.TranslateEntity(x, y, z, global); });
}

void TurnEntity(const EntityP& entity, float pitch, float yaw, float roll, int global) {
  return With(entity, [&](TEntity& self) { return self.TurnEntity(pitch, yaw, roll, global); });
}

// This is a class-function command, so there is no receiver for With to check. It calls
// TEntity::TFormPoint directly with source and dest, either of which may be null.
void TFormPoint(float x, float y, float z, const EntityP& source, const EntityP& dest) {
  return TEntity::TFormPoint(x, y, z, source, dest);
}

// It has the same shape as TFormPoint and forwards all five arguments to the class function of the
// same name.
void TFormVector(float x, float y, float z, const EntityP& source, const EntityP& dest) {
  return TEntity::TFormVector(x, y, z, source, dest);
}

void TFormNormal(float x, float y, float z, const EntityP& source, const EntityP& dest) {
  return TEntity::TFormNormal(x, y, z, source, dest);
}

// It takes no arguments, so the value it answers comes from whatever TEntity::TFormedX reads, not
// from anything passed here.
float TFormedX() {
  return TEntity::TFormedX();
}

float TFormedY() {
  return TEntity::TFormedY();
}

float TFormedZ() {
  return TEntity::TFormedZ();
}

// The lambda takes TCamera&, so it can reach camera methods TEntity lacks. An EntityP does not
// convert implicitly to const CameraP&, because shared_ptr only converts implicitly toward a base
// class.
void CameraClsColor(const CameraP& camera, float red, float green, float blue) {
  return With(camera, [&](TCamera& self) { return self.CameraClsColor(red, green, blue); });
}

void CameraClsMode(const CameraP& camera, int color, int zbuffer) {
  return With(camera, [&](TCamera& self) { return self.CameraClsMode(color, zbuffer); });
}

void CameraFogColor(const CameraP& camera, float red, float green, float blue) {
  return With(camera, [&](TCamera& self) { return self.CameraFogColor(red, green, blue); });
}

void CameraFogMode(const CameraP& camera, int mode) {
  return With(camera, [&](TCamera& self) { return self.CameraFogMode(mode); });
}

void CameraFogRange(const CameraP& camera, float near_range, float far_range) {
  return With(camera, [&](TCamera& self) { return self.CameraFogRange(near_range, far_range); });
}

// The receiver is a camera, but the result is converted to the general EntityP, since a pick can
// answer any entity.
EntityP CameraPick(const CameraP& camera, float x, float y) {
  return With(camera, [&](TCamera& self) { return self.CameraPick(x, y); });
}

// It returns void, so no projected value comes back through this call.
void CameraProject(const CameraP& camera, float x, float y, float z) {
  return With(camera, [&](TCamera& self) { return self.CameraProject(x, y, z); });
}

void CameraProjMode(const CameraP& camera, int mode) {
  return With(camera, [&](TCamera& self) { return self.CameraProjMode(mode); });
}

void CameraRange(const CameraP& camera, float near_range, float far_range) {
  return With(camera, [&](TCamera& self) { return self.CameraRange(near_range, far_range); });
}

void CameraViewport(const CameraP& camera, int x, int y, int width, int height) {
  return With(camera, [&](TCamera& self) { return self.CameraViewport(x, y, width, height); });
}

void CameraZoom(const CameraP& camera, float zoom) {
  return With(camera, [&](TCamera& self) { return self.CameraZoom(zoom); });
}

// Only camera goes through With. entity is forwarded unchecked to the camera's method.
int EntityInView(const CameraP& camera, const EntityP& entity) {
  return With(camera, [&](TCamera& self) { return self.EntityInView(entity); });
}

// A maker has no receiver to check, so it bypasses With and returns TCamera::CreateCamera's result
// unchanged, with parent forwarded as given.
CameraP CreateCamera(const EntityP& parent) {
  return TCamera::CreateCamera(parent);
}

// The light commands repeat the camera pattern with TLight&, so only a LightP, or something that
// converts to one, is accepted.
void LightColor(const LightP& light, float red, float green, float blue) {
  return With(light, [&](TLight& self) { return self.LightColor(red, green, blue); });
}

void LightConeAngles(const LightP& light, float inner, float outer) {
  return With(light, [&](TLight& self) { return self.LightConeAngles(inner, outer); });
}

void LightRange(const LightP& light, float range) {
  return With(light, [&](TLight& self) { return self.LightRange(range); });
}

// type defaults to 1 in the header; both arguments go to TLight::CreateLight unchecked.
LightP CreateLight(int type, const EntityP& parent) {
  return TLight::CreateLight(type, parent);
}

// Like the other makers, it calls the class function directly and hands its PivotP back to the
// caller.
PivotP CreatePivot(const EntityP& parent) {
  return TPivot::CreatePivot(parent);
}

}  // namespace api
