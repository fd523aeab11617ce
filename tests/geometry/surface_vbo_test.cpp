// Vertex buffer upload, read back from OpenGL: buffers hold exactly the arrays, only dirty or
// outgrown buffers are refilled, and the index buffer never names a missing vertex.
#include <GL/glew.h>

#include <vector>

#include "engine/geometry/surface.h"
#include "support/gl_context.h"

namespace {

class SurfaceVBOTest : public GLTest {
 protected:
  template <typename T>
  static std::vector<T> ReadBuffer(GLenum target, GLuint name) {
    glBindBuffer(target, name);
    GLint bytes = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    std::vector<T> out(bytes / sizeof(T));
    if (bytes > 0) glGetBufferSubData(target, 0, bytes, out.data());
    return out;
  }
  static std::vector<float> Floats(const Surface& s, int slot) {
    return ReadBuffer<float>(GL_ARRAY_BUFFER, s.vbo_id[slot]);
  }
  static std::vector<uint16_t> Indices(const Surface& s) {
    return ReadBuffer<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, s.vbo_id[5]);
  }
  static void Build(Surface& s) {
    s.AddVertex(1, 2, 3, 0.1f, 0.2f);
    s.AddVertex(4, 5, 6, 0.3f, 0.4f);
    s.AddVertex(7, 8, 9, 0.5f, 0.6f);
    s.VertexNormal(0, 0, 0, 1);
    s.VertexColor(1, 255, 0, 0, 0.5f);
    s.VertexTexCoords(2, 0.7f, 0.8f, 0, 1);
    s.AddTriangle(0, 1, 2);
  }
};

TEST_F(SurfaceVBOTest, FirstUpdateMakesSixBuffersHoldingTheArrays) {
  Surface s;
  Build(s);
  s.UpdateVBO();
  for (int i = 0; i < 6; ++i) EXPECT_NE(s.vbo_id[i], 0u) << i;
  EXPECT_EQ(s.vbo_id[6], 0u);
  EXPECT_EQ(s.reset_vbo, 0);
  EXPECT_EQ(Floats(s, 0), s.vert_coords);
  EXPECT_EQ(Floats(s, 1), s.vert_tex_coords0);
  EXPECT_EQ(Floats(s, 2), s.vert_tex_coords1);
  EXPECT_EQ(Floats(s, 3), s.vert_norm);
  EXPECT_EQ(Floats(s, 4), s.vert_col);
  EXPECT_EQ(Indices(s), s.tris);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SurfaceVBOTest, OnlyDirtyBuffersAreRefilled) {
  Surface s;
  Build(s);
  s.UpdateVBO();
  const std::vector<float> colours = s.vert_col;
  s.SurfaceColor(0, 255, 0, 1);  // sets no bit: the buffer keeps the old colours
  s.UpdateVBO();
  EXPECT_EQ(Floats(s, 4), colours);
  s.VertexCoords(0, -1, -2, -3);  // bit 1 only
  s.UpdateVBO();
  EXPECT_EQ(Floats(s, 0), s.vert_coords);
  EXPECT_EQ(Floats(s, 4), colours);
  s.reset_vbo = 8;
  s.UpdateVBO();
  EXPECT_EQ(Floats(s, 4), s.vert_col);
}

TEST_F(SurfaceVBOTest, BuffersThatTheArraysOutgrewAreRefilledWhole) {
  Surface s;
  Build(s);
  s.UpdateVBO();
  // New vertices and a triangle set only the coordinate, texture and triangle bits; the normal
  // and colour buffers would be shorter than the arrays drawing reads.
  s.AddVertex(10, 11, 12);
  s.VertexNormal(3, 1, 0, 0);
  s.reset_vbo = 0;
  s.AddTriangle(1, 2, 3);
  EXPECT_EQ(s.reset_vbo, 19);
  EXPECT_TRUE(s.VBOStale());
  s.UpdateVBO();
  EXPECT_EQ(Floats(s, 3), s.vert_norm);
  EXPECT_EQ(Floats(s, 4), s.vert_col);
  EXPECT_FALSE(s.VBOStale());
  // Growing without any dirty bit still makes the surface stale for drawing.
  s.AddVertex(0, 0, 0);
  EXPECT_TRUE(s.VBOStale());
}

TEST_F(SurfaceVBOTest, TrianglesPastTheVerticesGoUpAsEmptyTriangles) {
  Surface s;
  Build(s);
  s.AddTriangle(0, 2, 40);
  s.UpdateVBO();
  EXPECT_EQ(Indices(s), (std::vector<uint16_t>{2, 1, 0, 0, 0, 0}));
  s.ClearSurface(1, 0);  // vertices gone, triangles kept
  s.UpdateVBO();
  EXPECT_EQ(Indices(s), (std::vector<uint16_t>(6, 0)));
  EXPECT_TRUE(Floats(s, 0).empty());
}

TEST_F(SurfaceVBOTest, SetOneGoesUpTwoFloatsAVertexAndShortArraysArePadded) {
  Surface s;
  Build(s);
  s.UpdateTexCoords();  // three floats a vertex now
  s.vert_norm.resize(4);  // an array shorter than its count, as a careless writer might leave
  s.reset_vbo = -1;
  s.UpdateVBO();
  const std::vector<float> set1 = Floats(s, 2);
  ASSERT_EQ(set1.size(), 6u);
  EXPECT_TRUE(std::equal(set1.begin(), set1.end(), s.vert_tex_coords1.begin()));
  EXPECT_EQ(Floats(s, 3), (std::vector<float>{0, 0, -1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SurfaceVBOTest, FreedBuffersKeepTheirNamesAndRefillOnNextUpdate) {
  Surface s;
  Build(s);
  s.UpdateVBO();
  unsigned names[7];
  std::copy(std::begin(s.vbo_id), std::end(s.vbo_id), names);
  s.FreeVBO();
  EXPECT_TRUE(std::equal(std::begin(names), std::end(names), std::begin(s.vbo_id)));
  s.UpdateVBO();  // reset_vbo is 0, but the buffers were emptied
  EXPECT_TRUE(std::equal(std::begin(names), std::end(names), std::begin(s.vbo_id)));
  EXPECT_EQ(Floats(s, 0), s.vert_coords);
  EXPECT_EQ(Indices(s), s.tris);
}

}  // namespace
