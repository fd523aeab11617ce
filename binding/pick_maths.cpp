// Picking and maths wrappers.
#include "binding/pick_maths.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"

#include <algorithm>
#include <cmath>

#include "binding/camera_light.h"
#include "binding/surface.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"
#include "engine/scene/matrix.h"
#include "engine/scene/quaternion.h"
#include "framework/graphics.h"

// AddList_ and CopyList_ act only when handed this very object, compared as shared_ptr values.
const EntityMirrorPtr TPick::pick_list = std::make_shared<EntityMirror>();
int TPick::pick_list_id = 0;
// Each of these points into a static field of the picker class and stays null until InitGlobals
// has run, so InitGlobals must come before any of them is read.
float* TPick::picked_x = nullptr;
float* TPick::picked_y = nullptr;
float* TPick::picked_z = nullptr;
float* TPick::picked_nx = nullptr;
float* TPick::picked_ny = nullptr;
float* TPick::picked_nz = nullptr;
float* TPick::picked_time = nullptr;
int* TPick::picked_triangle = nullptr;
// Holding the last result as a shared_ptr keeps that wrapper alive until the next PickedEntity or
// PickedSurface call replaces it.
std::shared_ptr<TEntity> TPick::picked_ent;
std::shared_ptr<TSurface> TPick::picked_surface;

namespace {

// Maps an engine entity back to its wrapper, so every pick returns the binding's object rather
// than the engine address.
std::shared_ptr<TEntity> Found(const Entity* e) { return TEntity::GetObject(e); }

constexpr double kDegreesPerRadian = 57.29577951308232;

// The height of the display that window rows count down from: the open graphics', else (no
// graphics open, as off screen) the height the engine was set up with.
int DisplayHeight() {
  // Example: with graphics 800 by 600 open this is 600; with none open (a height of 0 or less)
  // Global::height is used instead.
  const int height = GetGraphicsHeight();
  return height > 0 ? height : Global::height;
}

}  // namespace

// ---- TPick -----------------------------------------------------------------------------------------

void TPick::InitGlobals() {
  // Each pointer is bound once, so later reads see whatever the last pick wrote into those fields
  // without another call.
  picked_x = commands::StaticFloatField(commands::kPickerClass, 2);
  picked_y = commands::StaticFloatField(commands::kPickerClass, 3);
  picked_z = commands::StaticFloatField(commands::kPickerClass, 4);
  picked_nx = commands::StaticFloatField(commands::kPickerClass, 5);
  picked_ny = commands::StaticFloatField(commands::kPickerClass, 6);
  picked_nz = commands::StaticFloatField(commands::kPickerClass, 7);
  picked_time = commands::StaticFloatField(commands::kPickerClass, 8);
  picked_triangle = commands::StaticIntField(commands::kPickerClass, 11);
}

void TPick::AddList_(const EntityMirrorPtr& list) {
  // Any other mirror is ignored: a pick wrapper only ever joins the pick list.
  if (list == pick_list) TEntity::AddList_(list);
}
void TPick::CopyList_(const EntityMirrorPtr& list) {
  if (list == pick_list) TEntity::CopyList_(list);
}

std::shared_ptr<TEntity> TPick::CameraPick(const std::shared_ptr<TCamera>& camera, float x, float y) {
  auto* c = static_cast<Camera*>(TEntity::GetInstance(camera));
  // A null or retired camera picks nothing rather than reaching the engine.
  if (c == nullptr) return nullptr;
  // The engine counts rows up from the bottom: on a 600-high display, y 100 from the top reaches
  // it as 500.
  return Found(commands::CameraPick(c, x, static_cast<float>(DisplayHeight()) - y));
}
std::shared_ptr<TEntity> TPick::EntityPick(const std::shared_ptr<TEntity>& entity, float range) {
  Entity* e = TEntity::GetInstance(entity);
  return e ? Found(commands::EntityPick(e, range)) : nullptr;
}
std::shared_ptr<TEntity> TPick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Found(commands::LinePick(x, y, z, dx, dy, dz, radius));
}
std::shared_ptr<TEntity> TPick::Pick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Found(commands::Pick(x, y, z, dx, dy, dz, radius));
}
int TPick::EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest) {
  Entity* s = TEntity::GetInstance(src);
  Entity* d = TEntity::GetInstance(dest);
  return s && d ? commands::EntityVisible(s, d) : 0;
}
float TPick::PickedX() { return commands::PickedX(); }
float TPick::PickedY() { return commands::PickedY(); }
float TPick::PickedZ() { return commands::PickedZ(); }
float TPick::PickedNX() { return commands::PickedNX(); }
float TPick::PickedNY() { return commands::PickedNY(); }
float TPick::PickedNZ() { return commands::PickedNZ(); }
float TPick::PickedTime() { return commands::PickedTime(); }
int TPick::PickedTriangle() { return commands::PickedTriangle(); }
std::shared_ptr<TEntity> TPick::PickedEntity() {
  picked_ent = Found(commands::PickedEntity());
  return picked_ent;
}
std::shared_ptr<TSurface> TPick::PickedSurface() {
  picked_surface = TSurface::GetObject(commands::PickedSurface());
  return picked_surface;
}

// ---- TVector ---------------------------------------------------------------------------------------

std::shared_ptr<TVector> TVector::Create(float x, float y, float z) {
  // No engine instance stands behind a TVector, so every operation below works on these three
  // floats alone.
  auto v = std::make_shared<TVector>();
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}
float TVector::Magnitude(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
std::shared_ptr<TVector> TVector::Copy() const { return Create(x, y, z); }
std::shared_ptr<TVector> TVector::Add(const TVector& o) const { return Create(x + o.x, y + o.y, z + o.z); }
std::shared_ptr<TVector> TVector::Subtract(const TVector& o) const { return Create(x - o.x, y - o.y, z - o.z); }
std::shared_ptr<TVector> TVector::Multiply(float s) const { return Create(x * s, y * s, z * s); }
std::shared_ptr<TVector> TVector::Divide(float s) const { return Create(x / s, y / s, z / s); }
float TVector::Dot(const TVector& o) const { return x * o.x + y * o.y + z * o.z; }
std::shared_ptr<TVector> TVector::Cross(const TVector& o) const {
  // (1,0,0) cross (0,1,0) gives (0*0-0*1, 0*0-1*0, 1*1-0*0) = (0,0,1).
  return Create(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}
float TVector::Length() const { return std::sqrt(SquaredLength()); }
float TVector::SquaredLength() const { return x * x + y * y + z * z; }

void TVector::Normalize() {
  const float length = Length();
  if (length == 0) return;  // no direction to keep: the zero vector stays zero
  // One division, then three multiplications: (3,0,4) has length 5 and scale 0.2, giving
  // (0.6,0,0.8).
  const float scale = 1 / length;
  x *= scale;
  y *= scale;
  z *= scale;
}

float TVector::SetLength(float length) {
  // After Normalize the vector has length 1 or is still zero, so scaling by length sets the new
  // length: (0,3,0) with length 2 becomes (0,2,0).
  Normalize();
  x *= length;
  y *= length;
  z *= length;
  return 0;
}

int TVector::Compare(const Object& other) const {
  const auto* o = dynamic_cast<const TVector*>(&other);
  // A zero vector on the stack stands in for a non-vector argument, so the loop below needs no
  // second path.
  const TVector zero;
  if (o == nullptr) o = &zero;
  const float mine[3] = {x, y, z};
  const float theirs[3] = {o->x, o->y, o->z};
  // Components are compared in order and the first that differs by more than EPSILON decides:
  // (1,2,3) against (1.00005,5,0) passes x as equal and returns -1 on y.
  for (int i = 0; i < 3; ++i) {
    if (mine[i] - theirs[i] > EPSILON) return 1;
    if (theirs[i] - mine[i] > EPSILON) return -1;
  }
  return 0;
}

float TVector::VectorYaw(float x, float /*y*/, float z) {
  // Yaw uses only x and z: (0,0,1) gives atan2(0,1) = 0, and (1,0,0) gives atan2(-1,0) = -90
  // degrees.
  return static_cast<float>(std::atan2(-x, z) * kDegreesPerRadian);
}

float TVector::VectorPitch(float x, float y, float z) {
  // atan2 of the horizontal length against y runs from 0 (straight up) to 180 (straight down);
  // minus 90 maps that to -90 .. 90, so (0,0,1) gives 90 - 90 = 0.
  const float pitch = static_cast<float>(std::atan2(std::sqrt(x * x + z * z), y) * kDegreesPerRadian) - 90;
  // Results within EPSILON of zero are snapped to exactly 0, so a horizontal vector never reports
  // a tiny float residue.
  return pitch >= -EPSILON && pitch <= EPSILON ? 0.0f : pitch;
}

// ---- TMatrix ---------------------------------------------------------------------------------------

std::shared_ptr<TMatrix> TMatrix::CreateObject(Matrix* matrix) {
  auto w = Bind<TMatrix>(matrix);
  if (w) w->InitFields();
  return w;
}
// grid points straight into the engine matrix, so writes through either side are seen by the
// other; with no instance it stays null.
void TMatrix::InitFields() { grid = instance ? commands::MatrixFloatField(instance, 1) : nullptr; }
void TMatrix::Retire() {
  // Once instance is cleared, every non-static member below returns early, because each checks
  // instance first.
  grid = nullptr;
  instance = nullptr;
}

namespace {
// Wraps a matrix made here; the wrapper owns it.
std::shared_ptr<TMatrix> Adopt(Matrix* matrix) {
  auto w = TMatrix::CreateObject(matrix);
  // owned takes the matrix passed in, so it is deleted when the last shared_ptr to it, this
  // wrapper's, goes.
  w->owned.reset(matrix);
  return w;
}
}  // namespace

// The identity, made with its count in one block: readers make working matrices by the dozen.
std::shared_ptr<TMatrix> TMatrix::CreateMatrix() {
  // The wrapper is bound to the raw address first; moving the shared_ptr into owned afterwards
  // keeps the matrix alive as long as this wrapper holds it.
  auto matrix = std::make_shared<Matrix>();
  auto w = TMatrix::CreateObject(matrix.get());
  w->owned = std::move(matrix);
  return w;
}
void TMatrix::LoadIdentity() {
  if (instance) commands::LoadIdentity(instance);
}
void TMatrix::Transpose() {
  if (instance) commands::Transpose(instance);
}
std::shared_ptr<TMatrix> TMatrix::Copy() { return instance ? Adopt(commands::MatrixCopy(instance)) : nullptr; }
void TMatrix::Overwrite(const std::shared_ptr<TMatrix>& other) {
  if (Matrix* o = GetInstance(other); instance && o) commands::Overwrite(instance, o);
}
std::shared_ptr<TMatrix> TMatrix::GetInverse(const std::shared_ptr<TMatrix>& other) {
  Matrix* o = GetInstance(other);
  if (!instance || !o) return nullptr;
  commands::GetInverse(instance, o);
  // The result is the wrapper of other, found through the family lookup, not a new matrix.
  return GetObject(o);
}

std::shared_ptr<TMatrix> TMatrix::Inverse() {
  if (!instance) return nullptr;
  auto result = CreateMatrix();
  const float* m = instance->grid;
  float* r = result->grid;
  // The rotation block transposed; the translation carried back through it.
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) r[column * 4 + row] = m[row * 4 + column];
  // The last entry of each of the first three groups is 0 and the final entry 1, the fixed part of
  // an affine matrix.
  r[3] = r[7] = r[11] = 0;
  r[15] = 1;
  // Each new translation part is minus the old translation dotted with one group of the rotation:
  // for a pure translation (1,2,3) this gives (-1,-2,-3).
  for (int k = 0; k < 3; ++k) r[12 + k] = -(m[12] * m[4 * k] + m[13] * m[4 * k + 1] + m[14] * m[4 * k + 2]);
  return result;
}

void TMatrix::Multiply(const std::shared_ptr<TMatrix>& other) {
  if (Matrix* o = GetInstance(other); instance && o) commands::Multiply(instance, o);
}
void TMatrix::Multiply2(const std::shared_ptr<TMatrix>& other) {
  if (Matrix* o = GetInstance(other); instance && o) commands::Multiply2(instance, o);
}
void TMatrix::GetInverse2(const std::shared_ptr<TMatrix>& other) {
  if (Matrix* o = GetInstance(other); instance && o) commands::GetInverse2(instance, o);
}
void TMatrix::Translate(float x, float y, float z) {
  if (instance) commands::Translate(instance, x, y, z);
}
void TMatrix::Scale(float x, float y, float z) {
  if (instance) commands::Scale(instance, x, y, z);
}
void TMatrix::Rotate(float pitch, float yaw, float roll) {
  if (instance) commands::Rotate(instance, pitch, yaw, roll);
}
void TMatrix::SetTranslate(float x, float y, float z) {
  if (instance) commands::SetTranslate(instance, x, y, z);
}
void TMatrix::RotatePitch(float angle) {
  if (instance) commands::RotatePitch(instance, angle);
}
void TMatrix::RotateYaw(float angle) {
  if (instance) commands::RotateYaw(instance, angle);
}
void TMatrix::RotateRoll(float angle) {
  if (instance) commands::RotateRoll(instance, angle);
}
void TMatrix::FromQuaternion(float x, float y, float z, float w) {
  if (instance) commands::FromQuaternion(instance, x, y, z, w);
}
void TMatrix::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
  if (instance) commands::FromToRotation(instance, fx, fy, fz, tx, ty, tz);
}
void TMatrix::TransformVec(float& x, float& y, float& z, int flag) {
  // The floats are passed by address so the command can write into the caller's x, y and z;
  // without an instance they are left as given.
  if (instance) commands::TransformVec(instance, &x, &y, &z, flag);
}
void TMatrix::ToQuat(float& x, float& y, float& z, float& w) {
  if (instance) commands::ToQuat(instance, &x, &y, &z, &w);
}
float TMatrix::GetPitch() { return instance ? commands::GetPitch(instance) : 0; }
float TMatrix::GetYaw() { return instance ? commands::GetYaw(instance) : 0; }
float TMatrix::GetRoll() { return instance ? commands::GetRoll(instance) : 0; }

std::shared_ptr<TVector> TMatrix::GetMatrixScale() {
  if (!instance) return nullptr;
  const float* g = instance->grid;
  // Each scale factor is the length of one of the first three groups of three floats: a first
  // group of (2,0,0) reports an x scale of 2.
  return TVector::Create(Magnitude(g[0], g[1], g[2]), Magnitude(g[4], g[5], g[6]), Magnitude(g[8], g[9], g[10]));
}
float TMatrix::Magnitude(float x, float y, float z) { return TVector::Magnitude(x, y, z); }
void TMatrix::Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z,
                                       float& w) {
  commands::Quaternion_FromAngleAxis(angle, ax, ay, az, &x, &y, &z, &w);
}
void TMatrix::Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2,
                                      float w2, float& x, float& y, float& z, float& w) {
  commands::Quaternion_MultiplyQuat(x1, y1, z1, w1, x2, y2, z2, w2, &x, &y, &z, &w);
}
void TMatrix::InterpolateMatrix(const std::shared_ptr<TMatrix>& a, const std::shared_ptr<TMatrix>& b, float t) {
  // Both a and b need engine matrices; otherwise the call is skipped.
  if (Matrix *ma = GetInstance(a), *mb = GetInstance(b); ma && mb) commands::InterpolateMatrix(ma, mb, t);
}

// ---- TQuaternion -----------------------------------------------------------------------------------

std::shared_ptr<TQuaternion> TQuaternion::CreateObject(Quaternion* quaternion) {
  auto w = Bind<TQuaternion>(quaternion);
  if (w) w->InitFields();
  return w;
}
void TQuaternion::InitFields() {
  // The four pointers address the engine quaternion's own fields, so reading *x sees the current
  // value.
  x = commands::QuaternionFloatField(instance, 1);
  y = commands::QuaternionFloatField(instance, 2);
  z = commands::QuaternionFloatField(instance, 3);
  w = commands::QuaternionFloatField(instance, 4);
}
void TQuaternion::Retire() {
  x = y = z = w = nullptr;
  instance = nullptr;
}
std::shared_ptr<TQuaternion> TQuaternion::CreateQuaternion() {
  auto* quaternion = commands::NewQuaternion();
  auto w = CreateObject(quaternion);
  // owned takes the quaternion from the command, so it is released with this wrapper.
  w->owned.reset(quaternion);
  return w;
}
void TQuaternion::QuatToMat(float w, float x, float y, float z, const std::shared_ptr<TMatrix>& matrix) {
  if (Matrix* m = TMatrix::GetInstance(matrix)) commands::QuatToMat(w, x, y, z, m);
}
void TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
  commands::QuatToEuler(w, x, y, z, &pitch, &yaw, &roll);
}
void TQuaternion::Slerp(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                        float& y, float& z, float& w, float t) {
  commands::Slerp(x1, y1, z1, w1, x2, y2, z2, w2, &x, &y, &z, &w, t);
}

// ---- Boxes -----------------------------------------------------------------------------------------

void OrderBoxCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y,
                     float& min_z, float& max_x, float& max_y, float& max_z) {
  // Example: corners (3,0,5) and (1,2,4) give the box (1,0,4) to (3,2,5).
  min_x = std::min(x1, x2);
  min_y = std::min(y1, y2);
  min_z = std::min(z1, z2);
  max_x = std::max(x1, x2);
  max_y = std::max(y1, y2);
  max_z = std::max(z1, z2);
}

void TriangleBounds(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                    float& min_x, float& min_y, float& min_z, float& max_x, float& max_y, float& max_z) {
  // Starting from the first corner (not from a large constant) keeps far triangles right.
  min_x = std::min({x1, x2, x3});
  min_y = std::min({y1, y2, y3});
  min_z = std::min({z1, z2, z3});
  max_x = std::max({x1, x2, x3});
  max_y = std::max({y1, y2, y3});
  max_z = std::max({z1, z2, z3});
}

int BoxesOverlap(float a_min_x, float a_min_y, float a_min_z, float a_max_x, float a_max_y, float a_max_z,
                 float b_min_x, float b_min_y, float b_min_z, float b_max_x, float b_max_y, float b_max_z) {
  // Each axis is a closed interval: a from 0 to 1 and b from 1 to 2 on x share x = 1 and count as
  // overlapping.
  return a_min_x <= b_max_x && b_min_x <= a_max_x && a_min_y <= b_max_y && b_min_y <= a_max_y &&
                 a_min_z <= b_max_z && b_min_z <= a_max_z
             ? 1
             : 0;
}

int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float cx,
                     float cy, float cz, float radius) {
  float distance = 0;
  const float centre[3] = {cx, cy, cz};
  const float low[3] = {min_x, min_y, min_z};
  const float high[3] = {max_x, max_y, max_z};
  for (int i = 0; i < 3; ++i) {
    // Per axis only the side the centre lies beyond adds a squared gap; a centre inside the span
    // adds nothing.
    if (centre[i] < low[i]) distance += (centre[i] - low[i]) * (centre[i] - low[i]);
    if (centre[i] > high[i]) distance += (centre[i] - high[i]) * (centre[i] - high[i]);
  }
  // Example: box 0..1 on each axis, centre (2,0.5,0.5), radius 1: the gap on x is 1, squared 1,
  // which equals radius squared, so the result is 1.
  return distance <= radius * radius ? 1 : 0;
}
