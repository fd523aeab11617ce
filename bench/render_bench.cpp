// Frame cost of the engine's drawing at 1280 x 720 in the headless context: about 40,000 lit
// triangles in 20 surfaces, each with its own texture, drawn through Global::RenderWorld (camera
// set-up, light, scene walk, culling, render list, per-surface state), next to a bare program
// that draws the same triangles with one texture in a single call and changes no state between
// frames, which is what the driver can do on this machine at best.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "tools/sample/headless_gl.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSurfaces = 20;
constexpr int kCells = 32;  // 32 x 32 quads: 2,048 triangles a surface, 40,960 in all

bool Context() {
  static const bool ok = [] {
    std::string why;
    return headless::CreateContext(kWidth, kHeight, &why);
  }();
  return ok;
}

Texture* Checker(int seed) {
  std::vector<unsigned char> texels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool on = ((x / 8) + (y / 8)) % 2 == 0;
      texels.insert(texels.end(), {static_cast<unsigned char>(on ? 200 : 40 + seed * 9),
                                   static_cast<unsigned char>(on ? 180 : 90), static_cast<unsigned char>(seed * 12),
                                   255});
    }
  Texture* t = Texture::CreateTexture(64, 64, 8);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

// A gently bent grid of kCells x kCells quads, 2 x 2 units, facing the camera, in the tile (col,
// row) of a 5 x 4 wall.
void FillTile(Surface& s, int col, int row) {
  const float x0 = -5.0f + 2.0f * col, y0 = -4.0f + 2.0f * row;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float u = static_cast<float>(i) / kCells, v = static_cast<float>(j) / kCells;
      const float bulge = 0.3f * (u - u * u + v - v * v);
      const int vid = s.AddVertex(x0 + 2 * u, y0 + 2 * v, 6 - bulge, u, 1 - v);
      s.VertexNormal(vid, 0, 0, -1);
    }
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      s.AddTriangle(a, c, d);
      s.AddTriangle(a, d, b);
    }
}

void BM_RenderWorld(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Global::Graphics();
  Global::width = kWidth;
  Global::height = kHeight;
  Camera* cam = Camera::CreateCamera();
  Light* light = Light::CreateLight(1);
  light->RotateEntity(-20, 10, 0);
  int triangles = 0;
  std::vector<Texture*> textures;
  for (int k = 0; k < kSurfaces; ++k) {
    Mesh* mesh = Mesh::CreateMesh();
    Surface* s = mesh->CreateSurface();
    FillTile(*s, k % 5, k / 5);
    textures.push_back(Checker(k));
    mesh->EntityTexture(textures.back());
    triangles += s->CountTriangles();
  }
  Global::RenderWorld();  // the first frame fills the buffers
  glFinish();
  for (auto _ : state) {
    Global::RenderWorld();
    glFinish();
  }
  state.counters["triangles"] = triangles;
  state.counters["surfaces_drawn"] = static_cast<double>(Camera::render_list.size());
  Global::root_ent->FreeEntity();
  for (Texture* t : textures) t->FreeTexture();
  (void)cam;
}
BENCHMARK(BM_RenderWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same triangles as one buffer, one texture, one draw call: nothing but the clear and the
// draw each frame.
void BM_BareSingleDraw(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Surface all;
  for (int k = 0; k < kSurfaces; ++k) {
    Surface tile;
    FillTile(tile, k % 5, k / 5);
    const int base = all.CountVertices();
    for (int v = 0; v < tile.CountVertices(); ++v) {
      const int vid = all.AddVertex(tile.VertexX(v), tile.VertexY(v), tile.VertexZ(v), tile.VertexU(v), tile.VertexV(v));
      all.VertexNormal(vid, 0, 0, -1);
    }
    for (int t = 0; t < tile.CountTriangles(); ++t)
      all.AddTriangle(base + tile.TriangleVertex(t, 0), base + tile.TriangleVertex(t, 1),
                      base + tile.TriangleVertex(t, 2));
  }
  // 21,780 vertices: 32-bit indices for the single call.
  std::vector<uint32_t> indices(all.tris.begin(), all.tris.end());
  GLuint buffers[4];
  glGenBuffers(4, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, all.vert_coords.size() * 4, all.vert_coords.data(), GL_STATIC_DRAW);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, all.vert_norm.size() * 4, all.vert_norm.data(), GL_STATIC_DRAW);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
  glBufferData(GL_ARRAY_BUFFER, all.vert_tex_coords0.size() * 4, all.vert_tex_coords0.data(), GL_STATIC_DRAW);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);

  Texture* tex = Checker(3);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.5625, 0.5625, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLsizei count = static_cast<GLsizei>(indices.size());
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    glFinish();
  }
  state.counters["triangles"] = count / 3;
  glDeleteBuffers(4, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  tex->FreeTexture();
}
BENCHMARK(BM_BareSingleDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
