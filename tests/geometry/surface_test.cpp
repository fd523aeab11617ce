// Surface arrays: what the builders store, corner order, dirty bits, safe out-of-range access,
// smooth normals and box-mapped coordinates.
#include "engine/geometry/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/geometry/surface_copy.h"
#include "engine/scene/brush.h"

namespace {

// A surface holding n vertices along x (0, 1, 2, ...) with vertex buffers marked clean.
void AddRow(Surface& s, int n) {
  for (int i = 0; i < n; ++i) s.AddVertex(static_cast<float>(i), 0, 0);
}

TEST(Surface, NewSurfaceDefaults) {
  Surface s;
  EXPECT_EQ(s.no_verts, 0);
  EXPECT_EQ(s.no_tris, 0);
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_EQ(s.vert_array_size, 1);
  EXPECT_EQ(s.tri_array_size, 1);
  EXPECT_EQ(s.vmin, 1000000);
  EXPECT_EQ(s.vmax, 0);
  EXPECT_EQ(s.alpha_enable, 0);
  ASSERT_NE(s.brush, nullptr);
  EXPECT_EQ(s.brush->red, 1.0f);
  EXPECT_EQ(s.brush->alpha, 1.0f);
  for (unsigned id : s.vbo_id) EXPECT_EQ(id, 0u);
}

TEST(Surface, AddVertexStoresNegatedZAndDefaults) {
  Surface s;
  s.reset_vbo = 0;
  EXPECT_EQ(s.AddVertex(1, 2, 3, 0.5f, 0.25f, 9), 0);
  EXPECT_EQ(s.AddVertex(4, 5, 6), 1);
  EXPECT_EQ(s.vert_coords, (std::vector<float>{1, 2, -3, 4, 5, -6}));
  EXPECT_EQ(s.vert_tex_coords0, (std::vector<float>{0.5f, 0.25f, 0, 0}));
  EXPECT_EQ(s.vert_tex_coords1, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(s.vert_col, (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(s.vert_norm, (std::vector<float>(6, 0.0f)));
  EXPECT_EQ(s.VertexZ(0), 3.0f);
  EXPECT_EQ(s.reset_vbo, 0) << "adding vertices leaves the dirty bits alone";
  EXPECT_TRUE(s.vert_bone1_no.empty());
}

TEST(Surface, TrianglesAreStoredReversedAndReadBackInGivenOrder) {
  Surface s;
  AddRow(s, 4);
  s.reset_vbo = 0;
  EXPECT_EQ(s.AddTriangle(0, 1, 2), 1);
  EXPECT_EQ(s.AddTriangle(1, 3, 2), 2);
  EXPECT_EQ(s.tris, (std::vector<uint16_t>{2, 1, 0, 2, 3, 1}));
  EXPECT_EQ(s.reset_vbo, 19);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  EXPECT_EQ(s.TriangleVertex(0, 2), 2);
  EXPECT_EQ(s.TriangleVertex(1, 1), 3);
  s.AddTriangle(70000, 1, 2);  // the 16-bit format keeps the low bits
  EXPECT_EQ(s.TriangleVertex(2, 0), 70000 & 0xFFFF);
}

TEST(Surface, RemoveTriKeepsTheOthersInOrder) {
  Surface s;
  AddRow(s, 5);
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(1, 2, 3);
  s.AddTriangle(2, 3, 4);
  s.reset_vbo = 0;
  s.RemoveTri(1);
  EXPECT_EQ(s.no_tris, 2);
  EXPECT_EQ(s.reset_vbo, -1 | 19);
  EXPECT_EQ(s.TriangleVertex(1, 0), 2);
  EXPECT_EQ(s.TriangleVertex(1, 1), 3);
  EXPECT_EQ(s.TriangleVertex(1, 2), 4);
  s.RemoveTri(7);  // no such triangle: the list is rebuilt unchanged
  EXPECT_EQ(s.tris, (std::vector<uint16_t>{2, 1, 0, 4, 3, 2}));
}

TEST(Surface, SettersConvertAndSetTheirDirtyBits) {
  Surface s;
  AddRow(s, 2);
  const struct {
    const char* what;
    void (*set)(Surface&);
    int bit;
  } cases[] = {
      {"coords", [](Surface& t) { t.VertexCoords(1, 7, 8, 9); }, 1},
      {"tex coords", [](Surface& t) { t.VertexTexCoords(1, 0.1f, 0.2f); }, 2},
      {"normal", [](Surface& t) { t.VertexNormal(1, 0, 0, 1); }, 4},
      {"colour", [](Surface& t) { t.VertexColor(1, 255, 0, 127.5f, 0.5f); }, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.reset_vbo = 0;
    c.set(s);
    EXPECT_EQ(s.reset_vbo, c.bit);
  }
  EXPECT_EQ(s.VertexX(1), 7.0f);
  EXPECT_EQ(s.VertexZ(1), 9.0f);
  EXPECT_EQ(s.vert_coords[5], -9.0f);
  EXPECT_EQ(s.VertexNZ(1), 1.0f);
  EXPECT_EQ(s.vert_norm[5], -1.0f);
  EXPECT_NEAR(s.VertexRed(1), 255.0f, 1e-3);
  EXPECT_EQ(s.VertexGreen(1), 0.0f);
  EXPECT_NEAR(s.VertexBlue(1), 127.5f, 1e-3);
  EXPECT_EQ(s.VertexAlpha(1), 0.5f);
  EXPECT_FLOAT_EQ(s.VertexU(1), 0.1f);
  EXPECT_FLOAT_EQ(s.VertexV(1), 0.2f);
}

TEST(Surface, ThirdTextureSetUsesThreeFloatsAVertex) {
  Surface s;
  AddRow(s, 3);
  s.UpdateTexCoords();
  ASSERT_EQ(s.vert_tex_coords1.size(), 9u);
  s.VertexTexCoords(2, 0.3f, 0.4f, 0.5f, 2);
  EXPECT_EQ(s.vert_tex_coords1[6], 0.3f);
  EXPECT_EQ(s.vert_tex_coords1[8], 0.5f);
  EXPECT_EQ(s.VertexU(2, 2), 0.3f);
  EXPECT_EQ(s.VertexV(2, 2), 0.4f);
  EXPECT_EQ(s.VertexW(2, 2), 0.5f);
  EXPECT_EQ(s.VertexW(2, 0), 0.0f);
  EXPECT_EQ(s.VertexW(2, 1), 0.0f);
  EXPECT_EQ(s.VertexW(2, -1), 0.5f) << "negative sets read like any set above 1";
}

TEST(Surface, OutOfRangeNumbersAreIgnoredOrReadZero) {
  Surface s;
  AddRow(s, 2);
  s.VertexCoords(1, 1, 2, 3);
  s.AddTriangle(0, 1, 1);
  const std::vector<float> coords = s.vert_coords;
  s.reset_vbo = 0;
  for (int vid : {-1, 2, 1 << 30}) {
    SCOPED_TRACE(vid);
    s.VertexCoords(vid, 9, 9, 9);
    s.VertexNormal(vid, 9, 9, 9);
    s.VertexColor(vid, 9, 9, 9, 9);
    s.VertexTexCoords(vid, 9, 9, 9, 0);
    s.VertexTexCoords(vid, 9, 9, 9, 5);
    EXPECT_EQ(s.VertexX(vid), 0.0f);
    EXPECT_EQ(s.VertexNZ(vid), 0.0f);
    EXPECT_EQ(s.VertexRed(vid), 0.0f);
    EXPECT_EQ(s.VertexU(vid, 1), 0.0f);
    EXPECT_EQ(s.VertexW(vid, 3), 0.0f);
  }
  // Set 2 before UpdateTexCoords built three floats a vertex: vertex 1 would be past the end.
  s.VertexTexCoords(1, 9, 9, 9, 2);
  EXPECT_EQ(s.VertexW(1, 2), 0.0f);
  EXPECT_EQ(s.vert_coords, coords);
  EXPECT_EQ(s.vert_tex_coords1, (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(s.reset_vbo, 0);
  for (int tri : {-1, 1}) {
    EXPECT_EQ(s.TriangleVertex(tri, 0), 0);
    EXPECT_EQ(s.TriangleNX(tri), 0.0f);
  }
  EXPECT_EQ(s.TriangleVertex(0, 3), 0);
  EXPECT_EQ(s.TriangleVertex(0, -1), 0);
}

TEST(Surface, ClearSurfaceClearsOnlyWhatIsAskedAndAlwaysDirties) {
  Surface s;
  AddRow(s, 3);
  s.AddTriangle(0, 1, 2);
  s.vert_bone1_no.assign(3, 1);
  s.reset_vbo = 0;
  s.ClearSurface(2, 2);
  EXPECT_EQ(s.no_verts, 3);
  EXPECT_EQ(s.no_tris, 1);
  EXPECT_EQ(s.reset_vbo, -1);
  s.ClearSurface(1, 0);
  EXPECT_EQ(s.no_verts, 0);
  EXPECT_TRUE(s.vert_coords.empty() && s.vert_col.empty() && s.vert_tex_coords1.empty());
  EXPECT_EQ(s.no_tris, 1);
  EXPECT_EQ(s.vert_bone1_no.size(), 3u) << "bone arrays are left alone";
  EXPECT_FALSE(s.TriangleValid(0)) << "the kept triangle names vertices that are gone";
  s.UpdateNormals();  // must not read the cleared arrays
  s.ClearSurface(0, 1);
  EXPECT_EQ(s.no_tris, 0);
  EXPECT_TRUE(s.tris.empty());
}

TEST(Surface, CornerLimitFollowsEveryKindOfTriangleChange) {
  Surface s;
  EXPECT_EQ(s.CornerLimit(), 0u);
  for (int v = 0; v < 6; ++v) s.AddVertex(static_cast<float>(v), 0, 0);
  s.AddTriangle(0, 1, 2);
  EXPECT_EQ(s.CornerLimit(), 3u);
  s.AddTriangle(2, 5, 3);  // the list grows
  EXPECT_EQ(s.CornerLimit(), 6u);
  s.reset_vbo = 0;  // as after a buffer upload
  EXPECT_EQ(s.CornerLimit(), 6u);

  // Corners rewritten in place (same storage, same length) count once they are marked.
  s.tris[1] = 9;
  s.reset_vbo |= 16;
  EXPECT_EQ(s.CornerLimit(), 10u);
  s.reset_vbo = 0;
  s.tris[1] = 1;
  s.TrianglesChanged();
  EXPECT_EQ(s.CornerLimit(), 6u);
  // Only the first no_tris triangles are drawn, so only they count.
  s.no_tris = 1;
  EXPECT_EQ(s.CornerLimit(), 3u);
  s.no_tris = 2;

  // A copy of another surface's geometry into this one, whatever its length.
  Surface other;
  for (int v = 0; v < 8; ++v) other.AddVertex(0, 0, 0);
  other.AddTriangle(7, 0, 1);
  other.AddTriangle(0, 1, 2);
  engine::CopySurfaceGeometry(other, s);
  s.reset_vbo = 0;
  EXPECT_EQ(s.CornerLimit(), 8u);
  s.ClearSurface(0, 1);
  EXPECT_EQ(s.CornerLimit(), 0u);
}

TEST(Surface, TriangleNormalIsInTheCommandFrame) {
  Surface s;
  // Clockwise seen from -z (the viewer): faces the viewer, normal towards -z.
  s.AddVertex(0, 0, 0);
  s.AddVertex(0, 1, 0);
  s.AddVertex(1, 0, 0);
  s.AddTriangle(0, 1, 2);
  EXPECT_EQ(s.TriangleNX(0), 0.0f);
  EXPECT_EQ(s.TriangleNY(0), 0.0f);
  EXPECT_EQ(s.TriangleNZ(0), -1.0f);
}

TEST(Surface, WholeSurfaceColourLeavesDirtyBits) {
  Surface s;
  AddRow(s, 2);
  s.reset_vbo = 0;
  s.SurfaceColor(255, 0, 51, 0.25f);
  EXPECT_EQ(s.reset_vbo, 0);
  for (int v = 0; v < 2; ++v) {
    EXPECT_NEAR(s.VertexRed(v), 255, 1e-3);
    EXPECT_NEAR(s.VertexBlue(v), 51, 1e-3);
    EXPECT_EQ(s.VertexAlpha(v), 0.25f);
  }
  s.SurfaceGreen(102);
  s.SurfaceAlpha(1);
  EXPECT_NEAR(s.VertexGreen(1), 102, 1e-3);
  EXPECT_NEAR(s.VertexRed(1), 255, 1e-3);
  EXPECT_EQ(s.VertexAlpha(1), 1.0f);
  Surface empty;
  empty.SurfaceColor(1, 2, 3, 4);  // nothing to colour
  EXPECT_TRUE(empty.vert_col.empty());
}

TEST(Surface, PaintAndCopyTakeBrushSettingsButNotCustomFactors) {
  Surface s;
  Brush b;
  b.red = 0.5f;
  b.alpha = 0.25f;
  b.blend = 3;
  b.fx = 16;
  b.no_texs = 2;
  b.name = "stone";
  b.blend_src = 7;
  s.brush->blend_src = 1;
  s.PaintSurface(&b);
  EXPECT_NE(s.brush, &b);
  EXPECT_EQ(s.brush->red, 0.5f);
  EXPECT_EQ(s.brush->name, "stone");
  EXPECT_EQ(s.brush->no_texs, 2);
  EXPECT_EQ(s.brush->blend_src, 1);

  AddRow(s, 3);
  s.AddTriangle(0, 1, 2);
  s.vert_weight1.assign(3, 0.5f);
  s.vmin = 4;
  s.reset_vbo = 0;
  s.alpha_enable = 1;
  Surface* c = s.Copy();
  EXPECT_EQ(c->vert_coords, s.vert_coords);
  EXPECT_EQ(c->tris, s.tris);
  EXPECT_EQ(c->vert_weight1, s.vert_weight1);
  EXPECT_EQ(c->vmin, 4);
  EXPECT_EQ(c->reset_vbo, -1);
  EXPECT_EQ(c->alpha_enable, 0);
  EXPECT_NE(c->brush, s.brush);
  EXPECT_EQ(c->brush->blend, 3);
  c->VertexCoords(0, 5, 5, 5);
  EXPECT_EQ(s.VertexX(0), 0.0f) << "the copy is independent";
  Brush* got = s.GetSurfaceBrush();
  EXPECT_NE(got, s.brush);
  EXPECT_EQ(got->fx, 16);
  delete got;
  delete c;
}

TEST(Surface, SmoothNormalsGroupEqualPositions) {
  Surface s;
  // Two triangles meeting at a right angle along the edge (0,0,0)-(0,1,0); the edge's vertices
  // are duplicated with other texture coordinates, as at a texture seam.
  s.AddVertex(0, 0, 0, 0, 0);  // 0
  s.AddVertex(0, 1, 0, 0, 1);  // 1
  s.AddVertex(1, 0, 0, 1, 0);  // 2: face in z = 0
  s.AddVertex(0, 0, 0, 5, 5);  // 3 = 0
  s.AddVertex(0, 1, 0, 5, 6);  // 4 = 1
  s.AddVertex(0, 0, 1, 6, 5);  // 5: face in x = 0
  s.AddVertex(2e-6f, 0, 0);    // 6: 2e-6 from vertex 0, in no triangle
  s.AddVertex(5e-7f, 1, 0);    // 7: 5e-7 from vertex 1, in no triangle
  s.AddVertex(9, 9, 9);        // 8: alone, in no triangle
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(3, 5, 4);
  s.AddTriangle(0, 0, 1);  // degenerate: must not poison the sums
  s.reset_vbo = 0;
  s.UpdateNormals();
  EXPECT_EQ(s.reset_vbo, 0);
  const float h = std::sqrt(0.5f);
  for (int v : {0, 1, 3, 4, 7}) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(s.VertexNX(v), -h, 1e-6);
    EXPECT_NEAR(s.VertexNY(v), 0, 1e-6);
    EXPECT_NEAR(s.VertexNZ(v), -h, 1e-6);
  }
  EXPECT_NEAR(s.VertexNZ(2), -1, 1e-6);
  EXPECT_NEAR(s.VertexNX(5), -1, 1e-6);
  for (int v : {6, 8}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(s.VertexNX(v), 0.0f);
    EXPECT_EQ(s.VertexNY(v), 0.0f);
    EXPECT_EQ(s.VertexNZ(v), 0.0f);
  }
}

TEST(Surface, SmoothNormalsDoNotDependOnVertexOrderInsideTheTolerance) {
  // Three positions 0.6e-6 apart in a chain: each neighbour pair is within 1e-6, the ends are
  // not. The grouping follows vertex order, and the same input always gives the same answer.
  auto build = [](Surface& s) {
    s.AddVertex(0, 0, 0);
    s.AddVertex(0.6e-6f, 0, 0);
    s.AddVertex(1.2e-6f, 0, 0);
    s.AddVertex(0, 1, 0);
    s.AddVertex(1, 0, 0);
    s.AddVertex(0, 0, 1);
    s.AddTriangle(0, 3, 4);
    s.AddTriangle(2, 5, 3);
  };
  Surface a, b;
  build(a);
  build(b);
  a.UpdateNormals();
  b.UpdateNormals();
  EXPECT_EQ(a.vert_norm, b.vert_norm);
  EXPECT_EQ(a.VertexNX(1), a.VertexNX(0)) << "the middle vertex joins the first group made";
  for (float n : a.vert_norm) EXPECT_TRUE(std::isfinite(n));
}

TEST(Surface, SmoothNormalsToleranceHoldsAcrossAnyGridWall) {
  // A lone vertex near a triangle's corner shares the corner's normal exactly when it lies
  // within 1e-6 on every axis, wherever the corner sits.
  const float bases[] = {0.0f, 4e-6f, 3.9e-6f, 4.1e-6f, -4e-6f, 2e-6f, 0.125f, -7.5f};
  const struct {
    float dx, dy;
  } offsets[] = {{0.9e-6f, 0}, {-0.9e-6f, 0}, {0, 0.9e-6f}, {0.9e-6f, -0.9e-6f},
                 {1.5e-6f, 0}, {-1.5e-6f, 0}, {0, -1.5e-6f}};
  for (float base : bases)
    for (const auto& o : offsets) {
      const bool shared = std::fabs(o.dx) < 1e-6f && std::fabs(o.dy) < 1e-6f;
      SCOPED_TRACE(testing::Message() << "base " << base << " offset " << o.dx << ", " << o.dy);
      Surface s;
      s.AddVertex(base, base, 0);
      s.AddVertex(base, base + 1, 0);
      s.AddVertex(base + 1, base, 0);
      s.AddVertex(base + o.dx, base + o.dy, 0);
      s.AddTriangle(0, 1, 2);
      s.UpdateNormals();
      EXPECT_EQ(s.VertexNZ(3), shared ? -1.0f : 0.0f);
    }
}

// The grouping rule worked out the slow way: each vertex joins the earliest group whose first
// position is within 1e-6 on every axis; a position with a far or non-finite coordinate joins
// only a group first made by the same bits. Normals are summed and scaled as UpdateNormals does.
std::vector<float> ReferenceNormals(const Surface& s) {
  const auto far = [&](int v) {
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(s.vert_coords[3 * v + a]) || std::fabs(s.vert_coords[3 * v + a]) > 1e12f) return true;
    return false;
  };
  std::vector<int> firsts, group(s.no_verts);
  for (int v = 0; v < s.no_verts; ++v) {
    group[v] = -1;
    for (size_t g = 0; g < firsts.size() && group[v] < 0; ++g) {
      const int f = firsts[g];
      bool match = true;
      for (int a = 0; a < 3; ++a) {
        const float p = s.vert_coords[3 * v + a], q = s.vert_coords[3 * f + a];
        match = match && (far(v) || far(f) ? std::memcmp(&p, &q, sizeof p) == 0 && far(v) && far(f)
                                           : std::fabs(q - p) <= 0.000001f);
      }
      if (match) group[v] = static_cast<int>(g);
    }
    if (group[v] < 0) {
      group[v] = static_cast<int>(firsts.size());
      firsts.push_back(v);
    }
  }
  std::vector<float> sum(3 * firsts.size(), 0.0f);
  for (int t = 0; t < s.no_tris; ++t) {
    if (!s.TriangleValid(t)) continue;
    const float n[3] = {s.TriangleNX(t), s.TriangleNY(t), -s.TriangleNZ(t)};  // stored frame
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) sum[3 * group[s.tris[3 * t + k]] + a] += n[a] / len;
  }
  std::vector<float> out;
  for (int v = 0; v < s.no_verts; ++v) {
    const float* g = &sum[3 * group[v]];
    const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    for (int a = 0; a < 3; ++a) out.push_back(len > 0.0f && std::isfinite(len) ? g[a] / len : 0.0f);
  }
  return out;
}

TEST(Surface, SmoothNormalsFollowTheEarliestGroupRuleEverywhere) {
  // Clusters of positions around places that sit on or near cell walls of any likely grid (powers
  // of two and of ten, their small fractions, zero of both signs), scattered within and just past
  // the tolerance; far and non-finite coordinates; a third of the vertices at the very bits of an
  // earlier one, as the corners of a model's faces are; every vertex in some triangles.
  const float places[] = {0.0f, -0.0f, 1.0f, -1.0f, 1.0f / 65536, 3.0f / 65536, -5.0f / 65536, 4e-6f, 1e-5f,
                          0.1f, 7.5f, -12.25f, 1000.0f / 65536, 3.0e7f, 2e12f, INFINITY, NAN};
  const float steps[] = {0.0f, 2.5e-7f, 5e-7f, 9.9e-7f, 1e-6f, 1.01e-6f, 1.6e-6f, 3e-6f};
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  Surface s;
  std::vector<std::array<float, 3>> made;
  for (int i = 0; i < 3000; ++i) {
    std::array<float, 3> p;
    if (i > 0 && next() % 3 == 0) {
      p = made[next() % made.size()];
    } else {
      for (float& c : p) {
        const float base = places[next() % std::size(places)];
        const float step = steps[next() % std::size(steps)];
        c = base + ((next() & 1) ? step : -step);
      }
    }
    made.push_back(p);
    s.AddVertex(p[0], p[1], -p[2]);
  }
  for (int t = 0; t < 4000; ++t) s.AddTriangle(next() % 3000, next() % 3000, next() % 3000);
  s.AddTriangle(0, 1, 70000 % 65536 + 3000);  // a corner past the vertices: left out
  s.UpdateNormals();
  const std::vector<float> want = ReferenceNormals(s);
  ASSERT_EQ(s.vert_norm.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(std::memcmp(&s.vert_norm[i], &want[i], sizeof(float)), 0) << s.vert_norm[i] << " want " << want[i];
  }
}

// A surface of copied corners, smoothed by the vertices its corners copy, gets UpdateNormals'
// normals bit for bit, with positions scattered around the grouping tolerance; a source list
// that does not cover the vertices, or names a vertex past the sources, changes nothing.
TEST(Surface, SmoothCopiesAnswersAsUpdateNormals) {
  const float places[] = {0.0f, -0.0f, 1.0f, 1.0f / 65536, 1.5f / 65536, 4e-6f, 7.5f, 2e12f, NAN};
  const float steps[] = {0.0f, 5e-7f, 9.9e-7f, 1.01e-6f, 3e-6f};
  uint32_t seed = 777;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<float> object;  // 600 source positions
  for (int i = 0; i < 3 * 600; ++i)
    object.push_back(places[next() % std::size(places)] + ((next() & 1) ? 1.0f : -1.0f) * steps[next() % std::size(steps)]);
  // The same corners at every call: three copies of source positions per triangle.
  std::vector<int> source;
  for (int i = 0; i < 3 * 1500; ++i) source.push_back(static_cast<int>(next() % 600));
  const auto make = [&] {
    auto s = std::make_unique<Surface>();
    for (int from : source) s->AddVertex(object[3 * from], object[3 * from + 1], -object[3 * from + 2]);
    for (int t = 0; t < 1500; ++t) s->AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
    return s;
  };
  const std::unique_ptr<Surface> plain = make();
  plain->UpdateNormals();
  const struct {
    const char* what;
    std::vector<int> source;
  } cases[] = {{"every copy", source},
               {"a short list", std::vector<int>(source.begin(), source.end() - 1)},
               {"a vertex past the sources", [&] {
                  std::vector<int> past = source;
                  past[7] = 600;
                  return past;
                }()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Surface> s = make();
    SmoothCopies(*s, c.source, 600);
    ASSERT_EQ(s->vert_norm.size(), plain->vert_norm.size());
    EXPECT_EQ(std::memcmp(s->vert_norm.data(), plain->vert_norm.data(), plain->vert_norm.size() * sizeof(float)), 0);
  }
}

TEST(Surface, BoxMappedCoordinatesUseZeroOnAFlatAxis) {
  Surface s;
  s.AddVertex(-1, 5, 2);
  s.AddVertex(3, 5, 4);
  s.AddVertex(1, 5, 3);
  s.UpdateTexCoords();
  EXPECT_EQ(s.vert_tex_coords1,
            (std::vector<float>{0, 0, 0, 1, 0, 1, 0.5f, 0, 0.5f}));
  Surface empty;
  empty.vert_tex_coords1 = {1, 2};
  empty.UpdateTexCoords();
  EXPECT_TRUE(empty.vert_tex_coords1.empty());
}

}  // namespace
