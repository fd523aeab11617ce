// Picking and maths wrappers: TPick (the engine's picking functions, the last pick's results and
// the mirror of the pick list), TVector (a 3-vector of the binding's own), TMatrix and TQuaternion
// (wrappers of engine matrices and quaternions), and four box and triangle helpers. Angles are in
// degrees throughout.
#pragma once

#include <memory>

#include "binding/entity.h"
#include "binding/wrapper.h"

class Matrix;
class Quaternion;
class TCamera;
class TSurface;

class TPick : public Object {
 public:
  static const EntityMirrorPtr pick_list;  // mirror of the engine's pick list
  static int pick_list_id;
  static float *picked_x, *picked_y, *picked_z, *picked_nx, *picked_ny, *picked_nz, *picked_time;
  static int* picked_triangle;
  static std::shared_ptr<TEntity> picked_ent;       // as the last PickedEntity read it
  static std::shared_ptr<TSurface> picked_surface;  // as the last PickedSurface read it
  static constexpr float EPSILON = 0.0001f;

  static void InitGlobals();
  static void AddList_(const EntityMirrorPtr& list);
  static void CopyList_(const EntityMirrorPtr& list);
  // y counts from the top of the display: the engine gets the graphics height minus y.
  static std::shared_ptr<TEntity> CameraPick(const std::shared_ptr<TCamera>& camera, float x, float y);
  static std::shared_ptr<TEntity> EntityPick(const std::shared_ptr<TEntity>& entity, float range);
  static std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz,
                                           float radius);
  static std::shared_ptr<TEntity> Pick(float x, float y, float z, float dx, float dy, float dz, float radius);
  static int EntityVisible(const std::shared_ptr<TEntity>& src, const std::shared_ptr<TEntity>& dest);
  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  static int PickedTriangle();
  static std::shared_ptr<TEntity> PickedEntity();
  static std::shared_ptr<TSurface> PickedSurface();
};

class TVector : public Object {
 public:
  float x = 0, y = 0, z = 0;
  static constexpr float EPSILON = 0.0001f;

  static std::shared_ptr<TVector> Create(float x, float y, float z);
  static float Magnitude(float x, float y, float z);
  std::shared_ptr<TVector> Copy() const;
  std::shared_ptr<TVector> Add(const TVector& other) const;
  std::shared_ptr<TVector> Subtract(const TVector& other) const;
  std::shared_ptr<TVector> Multiply(float s) const;
  std::shared_ptr<TVector> Divide(float s) const;
  float Dot(const TVector& other) const;
  std::shared_ptr<TVector> Cross(const TVector& other) const;
  float Length() const;
  float SquaredLength() const;
  // In place to unit length; the zero vector stays zero.
  void Normalize();
  // Normalize, then scale to length; returns 0. The zero vector stays zero.
  float SetLength(float length);
  // 1, -1 or 0 by x, then y, then z, each equal within EPSILON; another object than a vector
  // compares as the zero vector.
  int Compare(const Object& other) const;
  static float VectorYaw(float x, float y, float z);
  // Straight up is -90, horizontal 0, straight down 90.
  static float VectorPitch(float x, float y, float z);
};

class TMatrix : public FamilyWrapper<TMatrix, Matrix> {
 public:
  float* grid = nullptr;  // the engine matrix's 16 floats

  // The matrices this binding makes (CreateMatrix, Copy, Inverse) belong to their first wrapper.
  std::shared_ptr<Matrix> owned;

  static std::shared_ptr<TMatrix> CreateObject(Matrix* matrix);
  void InitFields();
  void Retire() override;

  static std::shared_ptr<TMatrix> CreateMatrix();
  void LoadIdentity();
  void Transpose();
  std::shared_ptr<TMatrix> Copy();
  void Overwrite(const std::shared_ptr<TMatrix>& other);
  std::shared_ptr<TMatrix> GetInverse(const std::shared_ptr<TMatrix>& other);
  // A new matrix: the inverse of this one taken as rotation plus translation.
  std::shared_ptr<TMatrix> Inverse();
  void Multiply(const std::shared_ptr<TMatrix>& other);
  void Multiply2(const std::shared_ptr<TMatrix>& other);
  void GetInverse2(const std::shared_ptr<TMatrix>& other);
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  void Rotate(float pitch, float yaw, float roll);
  void SetTranslate(float x, float y, float z);
  void RotatePitch(float angle);
  void RotateYaw(float angle);
  void RotateRoll(float angle);
  void FromQuaternion(float x, float y, float z, float w);
  void FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
  void TransformVec(float& x, float& y, float& z, int flag);
  void ToQuat(float& x, float& y, float& z, float& w);
  float GetPitch();
  float GetYaw();
  float GetRoll();
  std::shared_ptr<TVector> GetMatrixScale();
  static float Magnitude(float x, float y, float z);
  static void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y,
                                       float& z, float& w);
  static void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2,
                                      float w2, float& x, float& y, float& z, float& w);
  static void InterpolateMatrix(const std::shared_ptr<TMatrix>& a, const std::shared_ptr<TMatrix>& b, float t);
};

class TQuaternion : public FamilyWrapper<TQuaternion, Quaternion> {
 public:
  float *x = nullptr, *y = nullptr, *z = nullptr, *w = nullptr;

  std::shared_ptr<Quaternion> owned;  // a quaternion of CreateQuaternion

  static std::shared_ptr<TQuaternion> CreateObject(Quaternion* quaternion);
  void InitFields();
  void Retire() override;

  static std::shared_ptr<TQuaternion> CreateQuaternion();
  static void QuatToMat(float w, float x, float y, float z, const std::shared_ptr<TMatrix>& matrix);
  static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  static void Slerp(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float& x,
                    float& y, float& z, float& w, float t);
};

// The box of two corners: minima and maxima per axis.
void OrderBoxCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y,
                     float& min_z, float& max_x, float& max_y, float& max_z);
// The box of a triangle, from its corners (whatever their size).
void TriangleBounds(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                    float& min_x, float& min_y, float& min_z, float& max_x, float& max_y, float& max_z);
// 1 when the boxes overlap or touch on all three axes.
int BoxesOverlap(float a_min_x, float a_min_y, float a_min_z, float a_max_x, float a_max_y, float a_max_z,
                 float b_min_x, float b_min_y, float b_min_z, float b_max_x, float b_max_y, float b_max_z);
// 1 when the squared distance from the centre to the box is at most radius squared.
int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float cx,
                     float cy, float cz, float radius);
