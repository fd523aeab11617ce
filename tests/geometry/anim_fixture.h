// Builders for meshes made in code: meshes with surfaces of given vertices, bones with key arrays
// sized for a number of frames, and position and rotation keys written into them; checks of
// vertices and matrices against expected values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/quaternion.h"
#include "scene/scene_fixture.h"

struct Vec3 {
  float x, y, z;
};

// A mesh with one surface per list, holding the listed vertices (command frame).
inline Mesh* MeshWithSurfaces(std::initializer_list<std::initializer_list<Vec3>> surfaces,
                              Entity* parent = nullptr) {
  Mesh* m = Mesh::CreateMesh(parent);
  for (const auto& verts : surfaces) {
    Surface* s = m->CreateSurface();
    for (const Vec3& v : verts) s->AddVertex(v.x, v.y, v.z);
  }
  return m;
}

// A bone of mesh under parent with key arrays for frames 0 to frames, all empty.
inline Bone* KeyedBone(Mesh* mesh, Entity* parent, int frames) {
  Bone* b = mesh->CreateBone(parent);
  b->keys->frames = frames;
  b->keys->Resize(static_cast<size_t>(frames) + 1);
  return b;
}

// A position key in the stored frame (z as the arrays hold it).
inline void PositionKey(Bone* b, int frame, float x, float y, float z) {
  b->keys->flags[frame] |= 1;
  b->keys->px[frame] = x;
  b->keys->py[frame] = y;
  b->keys->pz[frame] = z;
}

// A rotation key: a turn by angle degrees about the z axis, as the quaternion (cos, 0, 0, sin)
// of half the angle in the key convention.
inline void RollKey(Bone* b, int frame, float angle) {
  const float h = angle * 0.5f * static_cast<float>(M_PI) / 180.0f;
  b->keys->flags[frame] |= 4;
  b->keys->qw[frame] = std::cos(h);
  b->keys->qx[frame] = 0;
  b->keys->qy[frame] = 0;
  b->keys->qz[frame] = std::sin(h);
}

// The rotation matrix that the key convention gives for a turn by angle about z.
inline Matrix RollMatrix(float angle) {
  const float h = angle * 0.5f * static_cast<float>(M_PI) / 180.0f;
  Matrix m;
  Quaternion::QuatToMat(std::cos(h), 0, 0, std::sin(h), &m);
  return m;
}

inline void ExpectMatrixNear(const Matrix& got, const Matrix& want, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.grid[i], want.grid[i], tol) << "element " << i;
}

// Vertex v of a surface in the command frame.
inline void ExpectVertex(const Surface* s, int v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(s->VertexX(v), x, tol) << "vertex " << v;
  EXPECT_NEAR(s->VertexY(v), y, tol) << "vertex " << v;
  EXPECT_NEAR(s->VertexZ(v), z, tol) << "vertex " << v;
}

// Binds vertex v of animated surface s to up to four bones.
inline void Bind(Surface* s, int v, std::initializer_list<std::pair<int, float>> bones) {
  std::vector<int>* numbers[4] = {&s->vert_bone1_no, &s->vert_bone2_no, &s->vert_bone3_no,
                                  &s->vert_bone4_no};
  std::vector<float>* weights[4] = {&s->vert_weight1, &s->vert_weight2, &s->vert_weight3,
                                    &s->vert_weight4};
  int k = 0;
  for (const auto& [no, w] : bones) {
    (*numbers[k])[v] = no;
    (*weights[k])[v] = w;
    ++k;
  }
}
