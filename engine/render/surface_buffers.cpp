// Surface vertex buffer objects: making, filling and deleting the six buffers a surface draws
// from. Surface is declared in engine/geometry/surface.h; these bodies call OpenGL, so they live
// with the drawing code.
#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "engine/geometry/surface.h"

// ---- Vertex buffer objects ----

namespace {

struct BufferPlan {
  int slot;
  int bit;
  GLenum target;
  int floats_per_vertex;  // 0 for the triangle list
};

constexpr BufferPlan kBuffers[] = {
    {0, 1, GL_ARRAY_BUFFER, 3},  {1, 2, GL_ARRAY_BUFFER, 2},         {2, 2, GL_ARRAY_BUFFER, 2},
    {3, 4, GL_ARRAY_BUFFER, 3},  {4, 8, GL_ARRAY_BUFFER, 4},         {5, 16, GL_ELEMENT_ARRAY_BUFFER, 0},
};

const std::vector<float>& SourceOf(const Surface& s, int slot) {
  switch (slot) {
    case 0: return s.vert_coords;
    case 1: return s.vert_tex_coords0;
    case 2: return s.vert_tex_coords1;
    case 3: return s.vert_norm;
    default: return s.vert_col;
  }
}

int BytesNeeded(const Surface& s, const BufferPlan& b) {
  if (b.floats_per_vertex == 0) return std::max(s.no_tris, 0) * 6;
  return std::max(s.no_verts, 0) * b.floats_per_vertex * 4;
}

// Fills one vertex array buffer with no_verts entries straight from the array; a short array is
// padded with zeros. Set 1 goes up two floats a vertex whether it holds two or three.
void FillVertexBuffer(const Surface& s, const BufferPlan& b, int bytes) {
  const std::vector<float>& src = SourceOf(s, b.slot);
  const size_t floats = static_cast<size_t>(bytes) / 4;
  if (src.size() >= floats) {
    glBufferData(b.target, bytes, floats ? src.data() : nullptr, GL_STATIC_DRAW);
    return;
  }
  std::vector<float> data(src.begin(), src.end());
  data.resize(floats, 0.0f);
  glBufferData(b.target, bytes, data.data(), GL_STATIC_DRAW);
}

// Fills the index buffer; a triangle with a corner past the vertices goes up as (0, 0, 0), so
// drawing from the buffer never reads outside the vertex buffers.
void FillIndexBuffer(const Surface& s, int bytes) {
  bool all_valid = s.tris.size() >= static_cast<size_t>(bytes) / 2;
  for (int t = 0; t < s.no_tris && all_valid; ++t) all_valid = s.TriangleValid(t);
  if (all_valid) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, bytes ? s.tris.data() : nullptr, GL_STATIC_DRAW);
    return;
  }
  std::vector<uint16_t> data(bytes / 2, 0);
  for (int t = 0; t < s.no_tris; ++t)
    if (s.TriangleValid(t))
      for (int k = 0; k < 3; ++k) data[3 * t + k] = s.tris[3 * t + k];
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, data.data(), GL_STATIC_DRAW);
}

}  // namespace

bool Surface::VBOStale() const {
  if (reset_vbo != 0 || vbo_id[0] == 0) return true;
  for (const BufferPlan& b : kBuffers)
    if (BytesNeeded(*this, b) > vbo_size[b.slot]) return true;
  return false;
}

void Surface::UpdateVBO() {
  if (vbo_id[0] == 0) {
    glGenBuffers(6, vbo_id);
    for (int& size : vbo_size) size = 0;
  }
  const int bits = reset_vbo;  // -1 refills everything
  if (bits & 16) RefreshCornerLimit();  // the triangle bit is taken away below
  for (const BufferPlan& b : kBuffers) {
    const int bytes = BytesNeeded(*this, b);
    if (!(bits & b.bit) && bytes <= vbo_size[b.slot]) continue;
    glBindBuffer(b.target, vbo_id[b.slot]);
    if (b.floats_per_vertex == 0)
      FillIndexBuffer(*this, bytes);
    else
      FillVertexBuffer(*this, b, bytes);
    vbo_size[b.slot] = bytes;
  }
  reset_vbo = 0;
}

void Surface::FreeVBO() {
  if (vbo_id[0] != 0) {
    glDeleteBuffers(6, vbo_id);
    for (int& size : vbo_size) size = 0;
  }
}
