// MeshCSG forwards its operands and method in order.
#include <gtest/gtest.h>

#include "engine/commands/commands.h"
#include "scene/scene_fixture.h"

namespace {

using CsgCommandTest = SceneTest;

TEST_F(CsgCommandTest, SubtractsTheSecondOperandFromTheFirst) {
  Mesh* a = Mesh::CreateCube();
  Mesh* b = Mesh::CreateCube();
  b->PositionEntity(1, 0, 0);
  b->ScaleEntity(1, 2, 2);  // covers a's half at x > 0
  Mesh* result = commands::MeshCSG(a, b, 0);
  ASSERT_NE(result, nullptr);
  // Every corner of a minus b lies at x <= 0.
  for (int s = 1; s <= result->CountSurfaces(); ++s) {
    Surface* surf = result->GetSurface(s);
    for (int v = 0; v < surf->CountVertices(); ++v) EXPECT_LE(surf->VertexX(v), 1e-4f);
  }
  EXPECT_GT(result->GetSurface(1)->CountTriangles(), 0);
  Mesh* swapped = commands::MeshCSG(a, b, 2);  // the common part: 0 <= x <= 1
  for (int s = 1; s <= swapped->CountSurfaces(); ++s) {
    Surface* surf = swapped->GetSurface(s);
    for (int v = 0; v < surf->CountVertices(); ++v) EXPECT_GE(surf->VertexX(v), -1e-4f);
  }
  for (Mesh* m : {a, b, result, swapped}) m->FreeEntity();
}

}  // namespace
